#include "report.h"

#include "platform.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace Quorvel {
namespace detail {
namespace {

// std::bad_alloc whose description is "bad allocation" on every standard
// library; hosts catch it as std::bad_alloc or std::exception.
class bad_allocation final : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

} // namespace

void report_domain_error(const char* message, const char* file, int line)
{
    std::printf("ERROR: %s\n     in file %s at line %d\n", message, file, line);
    throw 1;
}

void report_alloc_failure(const char* file, int line)
{
    debug_output("mem alloc failure");
    debug_output(file);
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits - 1, line, 10).ptr;
    *end = '\0';
    debug_output(digits);
    throw bad_allocation();
}

void report_not_implemented(const char* message)
{
    throw std::runtime_error(message);
}

} // namespace detail
} // namespace Quorvel
