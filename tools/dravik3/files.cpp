#include "csv.h"
#include "files.h"

#include "platform_services.h"
#include "serve_io.h"
#include "tool_errors.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravik3_tool {
namespace {

std::string reason()
{
    return std::strerror(errno);
}

// A descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string read_all(int fd, const std::string& name)
{
    // Reads straight into the buffer, which grows only when a pipe or a
    // growing file brings more than its size said.
    std::string text;
    struct stat st {};
    std::size_t size = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        size = static_cast<std::size_t>(st.st_size);
    // An endless or enormous input (a device, a pipe that never ends) is
    // refused once it would take a quarter of the memory the process may
    // use (growing the buffer takes the old and the new one at once).
    const std::uint64_t most = memory_limit() / 4;
    auto too_large = [&]() {
        return DataError("cannot read " + name + ": it is larger than " + std::to_string(most >> 20) +
                         " MB, a quarter of the memory this process may use");
    };
    if (size > most)
        throw too_large();
    text.reserve(size + 1 > 65536 ? size + 1 : 65536);
    dravik3::detail::advise_large_pages(text.data(), text.capacity());
    text.resize(text.capacity());
    std::size_t used = 0;
    while (true) {
        if (used == text.size()) {
            if (used >= most)
                throw too_large();
            text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, std::uint64_t{text.size()} * 2)));
        }
        ssize_t got = ::read(fd, &text[used], text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw DataError("cannot read " + name + ": " + reason());
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return text;
}

FileId id_of(const struct stat& st)
{
    FileId id;
    id.known = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

} // namespace

std::string read_input(const std::string& path, FileId& id)
{
    id = FileId{};
    // A command run for the server reads only what the request sent.
    if (ServedIo* served = ServedIo::current())
        return served->take_input(path);
    if (path == "-") {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) == 0)
            id = id_of(st);
        return read_all(STDIN_FILENO, "standard input");
    }
    std::string name = "'" + printable(path) + "'";
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw DataError("cannot read " + name + ": " + reason());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw DataError("cannot read " + name + ": " + reason());
    if (S_ISDIR(st.st_mode))
        throw DataError("cannot read " + name + ": it is a directory");
    id = id_of(st);
    return read_all(fd.get(), name);
}

namespace {

// The named temporary file of a write in progress, removed by the handler
// of SIGINT, SIGTERM and SIGHUP before the signal ends the process: the
// name is set before the file is made and cleared once it is renamed.
char pending_name[4096];
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_end(int signal)
{
    if (pending != 0)
        ::unlink(pending_name);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Holds the handlers while a named temporary file exists.
class PendingFile {
public:
    explicit PendingFile(const std::string& name)
    {
        if (name.size() >= sizeof pending_name)
            return;
        std::memcpy(pending_name, name.c_str(), name.size() + 1);
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        for (int k = 0; k < 3; ++k)
            ::sigaction(signals[k], &action, &previous_[k]);
        pending = 1;
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile()
    {
        pending = 0;
        for (int k = 0; k < 3; ++k)
            ::sigaction(signals[k], &previous_[k], nullptr);
    }

private:
    static constexpr int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[3] {};
};

// Writes all of content to fd; false with errno set when it cannot.
bool write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        ssize_t put = ::write(fd, content.data(), content.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        if (put == 0) {
            errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace

void write_file_safely(const std::string& path, const std::string& content, const std::vector<FileId>& inputs)
{
    const std::string name = "cannot write '" + printable(path) + "'";
    // What the target is now: refused when it is not a regular file or is
    // an input; its mode and owner are kept when it is replaced.
    struct stat existing {};
    bool exists = false;
    auto check_target = [&]() {
        struct stat st {};
        exists = false;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return;
            throw DataError(name + ": " + reason());
        }
        if (S_ISLNK(st.st_mode))
            throw DataError(name + ": it is a symbolic link, which is not followed");
        if (!S_ISREG(st.st_mode))
            throw DataError(name + ": it exists and is not a regular file");
        FileId target = id_of(st);
        for (const FileId& input : inputs)
            if (input.known && target.device == input.device && target.inode == input.inode)
                throw DataError(name + ": it is the input file");
        existing = st;
        exists = true;
    };
    check_target();

    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        throw DataError(name + ": the name ends in '/'");
    // A new file gets the usual permissions; a replaced one keeps its own.
    mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~mask);
    auto finish_file = [&](int fd) {
        if (::fchmod(fd, mode) != 0)
            return false;
        // The owner where this process may give it (else the writer's).
        if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
            (void)::fchown(fd, existing.st_uid, existing.st_gid);
        return write_all(fd, content);
    };
    std::string temporary = folder + "/." + base + ".XXXXXX";

#if defined(O_TMPFILE)
    // An unnamed file in the target's folder, given a name only when it is
    // complete: an interruption at any point leaves nothing behind.
    {
        Descriptor fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd.get() >= 0) {
            if (!finish_file(fd.get()))
                throw DataError(name + ": " + reason());
            const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            check_target(); // once more, as late as possible
            if (!exists && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return;
            // A file to replace: a unique name beside it, renamed over it.
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string candidate = temporary;
                Descriptor probe(::mkstemp(&candidate[0]));
                if (probe.get() < 0)
                    break;
                PendingFile held(candidate);
                ::unlink(candidate.c_str());
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                    if (errno == EEXIST)
                        continue;
                    break;
                }
                if (::rename(candidate.c_str(), path.c_str()) != 0) {
                    std::string message = name;
                    message += ": ";
                    message += reason();
                    ::unlink(candidate.c_str());
                    throw DataError(message);
                }
                return;
            }
            // linkat through /proc is not open to this process: a named
            // temporary file below.
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            throw DataError(name + ": " + reason());
        }
    }
#endif

    // A named temporary file, removed on failure and on SIGINT, SIGTERM or
    // SIGHUP, renamed over the target when complete.
    PendingFile held(temporary);
    Descriptor fd(::mkstemp(&temporary[0]));
    if (fd.get() < 0)
        throw DataError(name + ": " + reason());
    std::memcpy(pending_name, temporary.c_str(), std::min(temporary.size() + 1, sizeof pending_name));
    auto fail = [&](const std::string& why) {
        ::unlink(temporary.c_str());
        throw DataError(name + ": " + why);
    };
    if (!finish_file(fd.get()))
        fail(reason());
    if (!fd.close())
        fail(reason());
    try {
        check_target(); // once more, as late as possible
    } catch (const DataError&) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        fail(reason());
}

std::uint64_t memory_limit()
{
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        limit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            static_cast<std::uint64_t>(rl.rlim_cur) < limit)
            limit = static_cast<std::uint64_t>(rl.rlim_cur);
    }
    return limit;
}

void return_freed_memory()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void ignore_broken_pipe()
{
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
    // A write past the file-size limit then fails with EFBIG ("File too
    // large"), reported as any failed write, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace dravik3_tool
