// The inputs and outputs of a command run for the server: while a ServedIo
// scope is alive on a thread, read_input() on that thread takes the texts
// given to the scope by name (never a file or standard input), and
// write_plot() keeps each plot's SVG in the scope instead of writing a file.
// The server runs the very command the command line runs, so that the JSON,
// the SVG and the messages have one owner.
#ifndef DRAVIK3_TOOL_SERVE_IO_H
#define DRAVIK3_TOOL_SERVE_IO_H

#include <map>
#include <string>

namespace dravik3_tool {

class ServedIo {
public:
    // The inputs by the names the command is given as its FILEs.
    explicit ServedIo(std::map<std::string, std::string> inputs);
    ServedIo(const ServedIo&) = delete;
    ServedIo& operator=(const ServedIo&) = delete;
    ~ServedIo();

    // The plots written, by the names given to their options (SVG text).
    const std::map<std::string, std::string>& plots() const { return plots_; }

    // The scope of this thread, or null outside one.
    static ServedIo* current();

    // The text of input `name`; throws DataError when there is none.
    std::string take_input(const std::string& name);
    void keep_plot(const std::string& name, std::string svg);

private:
    std::map<std::string, std::string> inputs_;
    std::map<std::string, std::string> plots_;
    ServedIo* outer_;
};

} // namespace dravik3_tool

#endif
