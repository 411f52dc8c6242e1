// The server's analyses in child processes (serve_worker.h).
//
// The server's side starts the child with posix_spawn (never fork alone: a
// copy of a process with many threads may hold their locks), feeds it the
// body and reads its reply in one poll loop against the deadline, then
// reaps it. The child's reply is framed as
//   "dravik3-reply STATUS BODY-BYTES REPORT-OFFSET REPORT-BYTES\n" BODY
// so that a reply cut short (a child killed while writing) is told from a
// whole one.
#include "serve_worker.h"

#include "failure.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dravik3_tool {
namespace {

constexpr const char* frame_word = "dravik3-reply";

// The children running, each until it is reaped (it may have ended, but
// its process id is not reused before), and whether the server is
// stopping at once: then no child starts.
std::mutex children_mutex;
std::set<pid_t> children;
bool killing = false;

std::string seconds_text(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", seconds);
    return buf;
}

ApiReply broken(const std::string& message)
{
    return ApiReply{500, api_error(message, 1)};
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool make_pipe(Fd& read_end, Fd& write_end)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    // Megabytes pass through it: a larger buffer, fewer turns of the two
    // processes (kept as it is where the system refuses).
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    return true;
}

// Why a child that gave no whole reply ended.
std::string ended_how(int status, double seconds)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL)
            return "the analysis was stopped: it used more processor time than the " + seconds_text(seconds) +
                   " seconds of each processor this server gives one (dravik3 serve --time-limit)";
        return std::string("the analysis ended abnormally (signal ") + std::to_string(sig) + ", " +
               strsignal(sig) + ") without an answer";
    }
    if (WIFEXITED(status))
        return "the analysis ended (status " + std::to_string(WEXITSTATUS(status)) + ") without an answer";
    return "the analysis ended without an answer";
}

// The reply of a child's whole output, or status 0 when it is not whole.
ApiReply unframed(const std::string& out)
{
    ApiReply reply;
    reply.status = 0;
    const std::size_t line = out.find('\n');
    if (line == std::string::npos || line > 200)
        return reply;
    std::istringstream head(out.substr(0, line));
    std::string word;
    int status = 0;
    std::size_t bytes = 0, offset = 0, size = 0;
    if (!(head >> word >> status >> bytes >> offset >> size) || word != frame_word ||
        out.size() - line - 1 != bytes || offset > bytes || size > bytes - offset || status < 100 || status > 599)
        return reply;
    reply.status = status;
    reply.body = out.substr(line + 1);
    reply.report_offset = offset;
    reply.report_size = size;
    return reply;
}

// The processors this process may run on.
unsigned processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1U, std::thread::hardware_concurrency());
}

// The request's body, from standard input.
std::string read_body()
{
    std::string body;
    std::vector<char> buffer(std::size_t{1} << 16U);
    // Bounded by the server's body: it closes the pipe once sent, or dies.
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got > 0)
            body.append(buffer.data(), static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return body;
}

// A refusal for want of memory under the server's limit says whose limit
// it was: "this process may use" of the command line's check, or the bare
// "not enough memory" of an allocation refused, would send the user to the
// machine's memory.
std::string within_server_limit(const std::string& body, std::uint64_t bytes)
{
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("error") || !reply["error"].is_string())
        return body;
    const std::string mib = std::to_string(bytes >> 20U);
    std::string error = reply["error"].get<std::string>();
    const std::string process = " this process may use";
    if (const std::size_t at = error.rfind(process); at != std::string::npos && at + process.size() == error.size())
        error.replace(at, process.size(), " this server gives one analysis (its --memory-limit " + mib + ", in MiB)");
    else if (error == "not enough memory")
        error = "not enough memory: the analysis needed more than the " + mib +
                " MiB this server gives one (its --memory-limit " + mib + ")";
    else
        return body;
    reply["error"] = error + "; start the server with a larger --memory-limit, or run the analysis with the "
                             "command line";
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string time_limit_message(double seconds)
{
    return "the analysis took longer than the " + seconds_text(seconds) +
           " seconds this server gives one and was stopped; run it with the command line, or start the server "
           "with a longer --time-limit";
}

ApiReply answer_in_worker(const std::string& analysis, const std::string& body, const AnalysisLimits& limits)
{
    Fd child_in, to_child, from_child, child_out;
    if (!make_pipe(child_in, to_child) || !make_pipe(from_child, child_out))
        return broken(std::string("cannot start the analysis: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, child_in.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_out.get(), STDOUT_FILENO);
    // The child takes no signal of the server's: its own process group
    // (Ctrl-C in the terminal stops the server, which finishes its
    // requests), no signal blocked, the stop signals as by default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGUSR1);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));
    std::vector<std::string> args = {"dravik3",       "serve",
                                     "--worker",      analysis,
                                     "--time-limit",  seconds_text(limits.seconds),
                                     "--memory-limit", std::to_string(limits.memory_bytes >> 20U)};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int started = 0;
    {
        // Started and counted at once, so that kill_workers() misses none.
        std::lock_guard<std::mutex> lock(children_mutex);
        started = killing ? -1 : posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
        if (started == 0)
            children.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started < 0)
        return ApiReply{503, api_error(stopping_message(), 1)};
    child_in.close();
    child_out.close();
    if (started != 0)
        return broken(std::string("cannot start the analysis: ") + std::strerror(started));

    ::fcntl(to_child.get(), F_SETFL, ::fcntl(to_child.get(), F_GETFL) | O_NONBLOCK);
    ::fcntl(from_child.get(), F_SETFL, ::fcntl(from_child.get(), F_GETFL) | O_NONBLOCK);
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                             std::chrono::duration<double>(limits.seconds));
    std::string out;
    std::vector<char> buffer(std::size_t{1} << 20U);
    std::size_t sent = 0;
    bool late = false;
    // Bounded by the deadline: every pass waits at most until it.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd fds[2] = {{from_child.get(), POLLIN, 0}, {to_child.get(), POLLOUT, 0}};
        const nfds_t watched = to_child.get() >= 0 ? 2 : 1;
        const int ready = ::poll(fds, watched, static_cast<int>(std::min<long long>(left + 1, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (watched == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const std::size_t chunk = std::min<std::size_t>(body.size() - sent, std::size_t{1} << 16U);
            const ssize_t wrote = chunk == 0 ? 0 : ::write(to_child.get(), body.data() + sent, chunk);
            if (wrote > 0)
                sent += static_cast<std::size_t>(wrote);
            // All of it sent, or the child stopped reading (it has ended:
            // its reply or its end says why).
            if (sent == body.size() || (wrote < 0 && errno != EAGAIN && errno != EINTR))
                to_child.close();
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t got = ::read(from_child.get(), buffer.data(), buffer.size());
            if (got > 0)
                out.append(buffer.data(), static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    if (late)
        ::kill(pid, SIGKILL);
    to_child.close();
    from_child.close();
    int status = 0;
    // Bounded: waitid and waitpid fail with EINTR only when a signal comes,
    // and the child has ended or been killed. It is waited for first and
    // left unreaped, so that its process id stays its own until it is no
    // longer counted.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(children_mutex);
        children.erase(pid);
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (late)
        return ApiReply{504, api_error(time_limit_message(limits.seconds), 1)};
    ApiReply reply = unframed(out);
    if (reply.status == 0)
        return broken(ended_how(status, limits.seconds));
    return reply;
}

int kill_workers()
{
    std::lock_guard<std::mutex> lock(children_mutex);
    killing = true;
    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    // Each has ended before this returns (left for its thread to reap).
    // Bounded: SIGKILL ends a process.
    for (const pid_t pid : children) {
        siginfo_t ended{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
    return static_cast<int>(children.size());
}

ApiReply worker_answer(const std::string& analysis, const AnalysisLimits& limits)
{
    // Ends with the server's thread that started it, should the server end
    // without killing it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Processor time: the wall-clock limit on each processor it may use
    // (the fits run on several), a second bound beside the server's. The
    // limit was checked to be a number from 0.01 to 86400 seconds.
    const double cpu = std::ceil(std::min(limits.seconds, 86400.0) * processors()) + 1;
    rlimit time_limit{};
    time_limit.rlim_cur = static_cast<rlim_t>(cpu);
    time_limit.rlim_max = static_cast<rlim_t>(cpu) + 1;
    ::setrlimit(RLIMIT_CPU, &time_limit);
    bool limited = false;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The memory it may write (RLIMIT_DATA: its heap, the mappings it
    // writes, its threads' stacks), not its address space: that holds the
    // program's code and libraries and the allocator's reserves of 64 MiB
    // for each thread that allocates, none of it memory the analysis takes
    // (a sanitizer's shadow memory is written, terabytes of it). The
    // commands' memory checks see this limit.
    rlimit space{};
    if (limits.memory_bytes > 0 && ::getrlimit(RLIMIT_DATA, &space) == 0 &&
        (space.rlim_cur == RLIM_INFINITY || space.rlim_cur > limits.memory_bytes)) {
        space.rlim_cur = static_cast<rlim_t>(limits.memory_bytes);
        limited = ::setrlimit(RLIMIT_DATA, &space) == 0;
    }
#endif
    ApiReply reply;
    try {
        reply = api_answer(analysis, read_body());
    } catch (...) {
        // Out of memory before the analysis (the body read whole, say).
        const Failure f = failure_of(std::current_exception());
        reply = ApiReply{f.status == 2 ? 400 : 422, api_error(f.message, f.status)};
    }
    if (limited && reply.status == 422)
        reply.body = within_server_limit(reply.body, limits.memory_bytes);
    return reply;
}

std::string worker_frame(const ApiReply& reply)
{
    return std::string(frame_word) + " " + std::to_string(reply.status) + " " + std::to_string(reply.body.size()) +
           " " + std::to_string(reply.report_offset) + " " + std::to_string(reply.report_size) + "\n";
}

} // namespace dravik3_tool
