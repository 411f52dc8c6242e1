// Helpers for tests that see the library as a host does: the text it writes
// to standard output and to the debug channel, the exception that leaves a
// call, bit patterns and significant digits.
#ifndef DRAVIK3_TESTS_HOST_VIEW_H
#define DRAVIK3_TESTS_HOST_VIEW_H

#include "support/bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravik3_test {

// What a call did, as a host catching across the library boundary sees it.
struct Outcome {
    enum class Kind { returned, int_thrown, bad_alloc_thrown, runtime_error_thrown, other_exception, unknown };
    Kind kind = Kind::returned;
    int int_value = 0;
    std::string what;
    std::string out;   // standard output
    std::string debug; // the debug channel (standard error on this platform)
};

// Runs f with standard output and standard error captured. The int handler
// stands after the std::exception handler: a thrown int must not be a
// std::exception.
template <class F>
Outcome run_as_host(F&& f)
{
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (const std::bad_alloc& e) {
        o.kind = Outcome::Kind::bad_alloc_thrown;
        o.what = e.what();
    } catch (const std::runtime_error& e) {
        o.kind = Outcome::Kind::runtime_error_thrown;
        o.what = e.what();
    } catch (const std::exception& e) {
        o.kind = Outcome::Kind::other_exception;
        o.what = e.what();
    } catch (int value) {
        o.kind = Outcome::Kind::int_thrown;
        o.int_value = value;
    } catch (...) {
        o.kind = Outcome::Kind::unknown;
    }
    o.debug = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

// Splits text into lines that each end with '\n'; false when the text does
// not end with one.
inline bool split_lines(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

inline bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The domain-error report: exactly two lines naming the message and a line
// of the expected source file, and the int 1. Returns the line number.
inline int expect_domain_error(const Outcome& o, const std::string& message, const std::string& source_file)
{
    EXPECT_EQ(o.kind, Outcome::Kind::int_thrown) << "expected the int 1 for " << message;
    EXPECT_EQ(o.int_value, 1);
    EXPECT_TRUE(o.debug.empty()) << o.debug;
    std::vector<std::string> lines;
    const std::string head = "ERROR: ", where = "     in file ", at = " at line ";
    if (!split_lines(o.out, lines) || lines.size() != 2 || lines[0].rfind(head, 0) != 0 ||
        lines[1].rfind(where, 0) != 0 || lines[1].rfind(at) == std::string::npos) {
        ADD_FAILURE() << "not a domain-error report: [" << o.out << "]";
        return -1;
    }
    EXPECT_EQ(lines[0].substr(head.size()), message);
    auto at_pos = lines[1].rfind(at);
    std::string path = lines[1].substr(where.size(), at_pos - where.size());
    std::string number = lines[1].substr(at_pos + at.size());
    EXPECT_TRUE(ends_with(path, "source/" + source_file)) << path << " does not end in source/" << source_file;
    EXPECT_TRUE(all_digits(number)) << number;
    return std::atoi(number.c_str());
}

// The allocation-failure report on the debug channel: exactly the three
// strings, each followed by the newline this platform's sink adds. Returns
// the line number.
inline int expect_alloc_debug_strings(const std::string& debug)
{
    std::vector<std::string> lines;
    if (!split_lines(debug, lines) || lines.size() != 3 || lines[0] != "mem alloc failure" ||
        !all_digits(lines[2])) {
        ADD_FAILURE() << "not an allocation-failure report: [" << debug << "]";
        return -1;
    }
    EXPECT_TRUE(ends_with(lines[1], "source/dravik3_math.cpp")) << lines[1];
    return std::atoi(lines[2].c_str());
}

// Bit-for-bit equality, NaN payloads and the sign of zero included.
#define EXPECT_BITS_EQ(actual, expected)                                                                              \
    EXPECT_EQ(::dravik3_test::bits(actual), ::dravik3_test::bits(expected))                                          \
        << #actual << " = " << ::dravik3_test::show(actual) << ", expected " << ::dravik3_test::show(expected)

inline std::string show(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// True when actual agrees with the decimal text expected to its `digits`
// significant digits: within half a unit of the last digit given.
inline testing::AssertionResult agrees_to_digits(double actual, const char* expected, int digits)
{
    double e = std::strtod(expected, nullptr);
    double unit = e == 0.0 ? std::pow(10.0, -digits) : std::pow(10.0, std::floor(std::log10(std::fabs(e))) - digits + 1);
    if (std::fabs(actual - e) <= 0.5 * unit * (1.0 + 1e-9))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << show(actual) << " does not agree with " << expected << " to " << digits
                                       << " digits";
}

} // namespace dravik3_test

#endif
