// Shared pieces of the fuzz targets: reading typed values from the fuzzer's
// bytes, and a standard output that can be inspected after each call.
#ifndef DRAVIK3_FUZZ_SUPPORT_H
#define DRAVIK3_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace dravik3_fuzz {

// Consumes the fuzzer's bytes front to back; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T take()
    {
        T value{};
        std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    std::string take_string(std::size_t length)
    {
        std::size_t n = length < size_ ? length : size_;
        std::string s(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return s;
    }

    std::string rest() { return take_string(size_); }
    std::size_t left() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Standard output goes to a temporary file, so that a target can read what
// the library printed during one call.
class StdoutProbe {
public:
    static void install()
    {
        if (std::freopen(path(), "w+", stdout) == nullptr)
            std::abort();
    }

    // Forgets what was printed so far.
    static void reset()
    {
        std::fflush(stdout);
        if (std::freopen(path(), "w+", stdout) == nullptr)
            std::abort();
    }

    // Everything printed since the last reset.
    static std::string printed()
    {
        std::fflush(stdout);
        std::FILE* f = std::fopen(path(), "r");
        if (f == nullptr)
            std::abort();
        std::string s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
        return s;
    }

private:
    static const char* path()
    {
        static std::string p = [] {
            const char* dir = std::getenv("TMPDIR");
            return std::string(dir ? dir : "/tmp") + "/dravik3_fuzz_stdout." + std::to_string(::getpid());
        }();
        return p.c_str();
    }
};

// A domain-error report: "ERROR: <message>\n     in file <path> at line <n>\n".
inline bool is_domain_report(const std::string& text)
{
    if (text.rfind("ERROR: ", 0) != 0)
        return false;
    auto first_end = text.find('\n');
    if (first_end == std::string::npos)
        return false;
    std::string second = text.substr(first_end + 1);
    return second.rfind("     in file ", 0) == 0 && second.find(" at line ") != std::string::npos &&
           second.back() == '\n' && second.find('\n') == second.size() - 1;
}

#define DRAVIK3_FUZZ_CHECK(condition)                                                                                 \
    do {                                                                                                              \
        if (!(condition)) {                                                                                           \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                      \
            std::abort();                                                                                             \
        }                                                                                                             \
    } while (0)

} // namespace dravik3_fuzz

#endif
