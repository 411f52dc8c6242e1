// The served inputs and plots of a command run for the server (serve_io.h).
#include "serve_io.h"

#include "csv.h"
#include "tool_errors.h"

#include <utility>

namespace dravik3_tool {
namespace {

thread_local ServedIo* scope = nullptr;

} // namespace

ServedIo::ServedIo(std::map<std::string, std::string> inputs) : inputs_(std::move(inputs)), outer_(scope)
{
    scope = this;
}

ServedIo::~ServedIo()
{
    scope = outer_;
}

ServedIo* ServedIo::current()
{
    return scope;
}

std::string ServedIo::take_input(const std::string& name)
{
    auto it = inputs_.find(name);
    if (it == inputs_.end())
        throw DataError("cannot read '" + printable(name) + "': no such input was sent");
    // Each input is read once: the command holds it from here on.
    std::string text = std::move(it->second);
    inputs_.erase(it);
    return text;
}

void ServedIo::keep_plot(const std::string& name, std::string svg)
{
    plots_[name] = std::move(svg);
}

} // namespace dravik3_tool
