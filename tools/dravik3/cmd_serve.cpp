// dravik3 serve [--port P] [--bind ADDR] [--open] [--time-limit S]
// [--memory-limit MIB]: prints the page's address (with its token) and
// serves until SIGINT or SIGTERM. `serve --worker ANALYSIS` (not in the
// help) is the child process that answers one request (serve_worker.h).
#include "cmd_serve.h"

#include "files.h"
#include "tool_errors.h"

#ifdef DRAVIK3_HAVE_SERVER
#include "serve_api.h"
#include "serve_http.h"
#include "serve_worker.h"

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef DRAVIK3_HAVE_SERVER
extern char** environ;
#endif

namespace dravik3_tool {
namespace {

struct ServeOptions {
    int port = 0;
    std::string bind = "127.0.0.1";
    bool open = false;
    double time_limit = 60;
    // MiB of memory each analysis may write; -1: half of the machine's memory.
    long long memory_limit = -1;
    std::string worker; // the analysis of a child process answering one request
    // The options given, to refuse the server's own beside --worker.
    std::vector<const CLI::Option*> server_options;
};

// A number option's check, made on its text before CLI11 converts it: a
// number from `lowest` to `highest` (whole when `whole`), never NaN, which
// passes every comparison and would then be converted to an integer.
CLI::Validator number_from(double lowest, double highest, bool whole, const std::string& what)
{
    const auto text_of = [whole](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%g", v);
        return std::string(buf);
    };
    const std::string range = what + " from " + text_of(lowest) + " to " + text_of(highest);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const char* begin = text.c_str();
            char* end = nullptr;
            const double value = std::strtod(begin, &end);
            const bool number = !text.empty() && end == begin + text.size() &&
                                std::isspace(static_cast<unsigned char>(text[0])) == 0 && !std::isnan(value);
            if (!number)
                return text + " is not a number: give " + range;
            if (whole && text.find_first_not_of("0123456789", text[0] == '-' || text[0] == '+' ? 1 : 0) !=
                             std::string::npos)
                return text + " is not a whole number: give " + range;
            if (!(value >= lowest && value <= highest))
                return text + " is out of range: give " + range;
            return std::string();
        },
        range, "NUMBER");
}

#ifdef DRAVIK3_HAVE_SERVER
bool is_address(const std::string& text)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Opens the page in the desktop's browser; says so when it cannot.
void open_browser(const std::string& url)
{
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::cerr << "dravik3 serve: cannot start xdg-open to open the page: open the address above in a browser\n";
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::cerr << "dravik3 serve: xdg-open could not open the page: open the address above in a browser\n";
}

AnalysisLimits limits_of(const ServeOptions& o)
{
    AnalysisLimits limits;
    limits.seconds = o.time_limit;
    limits.memory_bytes = o.memory_limit >= 0 ? static_cast<std::uint64_t>(o.memory_limit) << 20U
                                              : memory_limit() / 2;
    return limits;
}

// `serve --worker`: the child's reply on standard output, the exit status
// that of its refusal (1 or 2; 0 when answered).
std::string run_worker(const ServeOptions& o)
{
    for (const CLI::Option* given : o.server_options)
        if (given->count() > 0)
            throw UsageError("serve --worker takes no " + given->get_name() +
                             ": it is the child process of a server, which has its own");
    if (::isatty(STDIN_FILENO) != 0)
        throw UsageError("serve --worker is internal to dravik3 serve (the child process that answers one "
                         "request, its body on standard input): start the server with dravik3 serve");
    const ApiReply reply = worker_answer(o.worker, limits_of(o));
    // Written here, the reply's body not copied once more.
    const std::string head = worker_frame(reply);
    std::fwrite(head.data(), 1, head.size(), stdout);
    std::fwrite(reply.body.data(), 1, reply.body.size(), stdout);
    if (reply.status == 200)
        return "";
    // A refusal: its exit status once the reply is out. The message is in
    // the reply; standard error is the server's.
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    const int status = reply.status == 400 || reply.status == 404 || reply.status == 413 || reply.status == 415 ? 2 : 1;
    std::_Exit(written ? status : 1);
}

std::string run_serve(const ServeOptions& o)
{
    if (!o.worker.empty())
        return run_worker(o);
    if (!is_address(o.bind))
        throw UsageError("--bind " + o.bind + ": give an IP address of this machine, e.g. 127.0.0.1 or ::1 (not a "
                         "name)");
    const bool loopback = o.bind.rfind("127.", 0) == 0 || o.bind == "::1";
    ServeSettings settings;
    settings.address = o.bind;
    settings.port = o.port;
    settings.on_stop = [] {
        std::cerr << "dravik3 serve: stopping: the analyses running are answered, those waiting are refused (a "
                     "second Ctrl-C stops at once)\n";
        api_stop_starting();
    };
    settings.on_stop_at_once = [] {
        const int killed = kill_workers();
        std::cerr << "dravik3 serve: stopped at once" +
                         (killed == 1  ? ": the analysis running was stopped unanswered"
                          : killed > 1 ? ": " + std::to_string(killed) + " analyses running were stopped unanswered"
                                       : std::string())
                  << "\n";
        std::cerr.flush();
        std::_Exit(killed > 0 ? 1 : 0);
    };
    const AnalysisLimits limits = limits_of(o);
    set_api_limits(2, std::chrono::seconds(120), limits);
    serve(settings, [&](const ServeStarted& s) {
        std::cout << "dravik3 serve: the analyses at " << s.url << "\n";
        if (!loopback)
            std::cout << "dravik3 serve: listening on " << s.address
                      << ", which other machines may reach: whoever has the address with its token can run "
                         "analyses here and see the page\n";
        std::cout << "Stop with Ctrl-C." << std::endl;
        if (o.open)
            open_browser(s.url);
    });
    std::cerr << "dravik3 serve: stopped\n";
    return "";
}
#else
std::string run_serve(const ServeOptions&)
{
    throw UsageError("this build of dravik3 has no server (built without cpp-httplib, Debian libcpp-httplib-dev)");
}
#endif

} // namespace

Command add_serve_command(CLI::App& app)
{
    auto options = std::make_shared<ServeOptions>();
    ServeOptions& o = *options;
    CLI::App* cmd = app.add_subcommand("serve", "The analyses in a browser: a page and its API served on this machine");
    o.server_options.push_back(
        cmd->add_option("--port", o.port, "the port to listen on; 0 (the default) takes a free one, which the address "
                                          "printed names")
            ->check(number_from(0, 65535, true, "a port")));
    o.server_options.push_back(
        cmd->add_option("--bind", o.bind,
                        "the address to listen on (default 127.0.0.1, this machine only); another address lets\n"
                        "other machines reach the server")
            ->capture_default_str());
    o.server_options.push_back(cmd->add_flag("--open", o.open, "open the page in the desktop's browser"));
    cmd->add_option("--time-limit", o.time_limit,
                    "the seconds (wall clock) one analysis may take; beyond them it is stopped and its\n"
                    "request answered 504")
        ->check(number_from(0.01, 86400, false, "seconds"))
        ->capture_default_str();
    cmd->add_option("--memory-limit", o.memory_limit,
                    "the MiB of memory one analysis may write (its heap, mappings and stacks; default: half\n"
                    "of this machine's memory); 0: no limit but the server's own")
        ->check(number_from(0, static_cast<double>(1LL << 40U), true, "MiB"));
    cmd->add_option("--worker", o.worker)->group("");
    return Command{cmd, [options] { return run_serve(*options); }};
}

} // namespace dravik3_tool
