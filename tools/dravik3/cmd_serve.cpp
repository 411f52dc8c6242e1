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
#endif

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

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
    // MiB of address space for each analysis; -1: half of the machine's memory.
    long long memory_limit = -1;
    std::string worker; // the analysis of a child process answering one request
};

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

std::string run_serve(const ServeOptions& o)
{
    if (!o.worker.empty())
        return worker_reply(o.worker, limits_of(o));
    if (!is_address(o.bind))
        throw UsageError("--bind " + o.bind + ": give an IP address of this machine, e.g. 127.0.0.1 or ::1 (not a "
                         "name)");
    const bool loopback = o.bind.rfind("127.", 0) == 0 || o.bind == "::1";
    ServeSettings settings;
    settings.address = o.bind;
    settings.port = o.port;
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
    cmd->add_option("--port", o.port, "the port to listen on; 0 (the default) takes a free one, which the address "
                                      "printed names")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--bind", o.bind,
                    "the address to listen on (default 127.0.0.1, this machine only); another address lets\n"
                    "other machines reach the server")
        ->capture_default_str();
    cmd->add_flag("--open", o.open, "open the page in the desktop's browser");
    cmd->add_option("--time-limit", o.time_limit,
                    "the seconds (wall clock) one analysis may take; beyond them it is stopped and its\n"
                    "request answered 504")
        ->check(CLI::Range(0.01, 86400.0))
        ->capture_default_str();
    cmd->add_option("--memory-limit", o.memory_limit,
                    "the MiB of memory (address space) one analysis may take (default: half of this\n"
                    "machine's memory); 0: no limit but the server's own")
        ->check(CLI::Range(0LL, 1LL << 40U));
    cmd->add_option("--worker", o.worker)->group("");
    return Command{cmd, [options] { return run_serve(*options); }};
}

} // namespace dravik3_tool
