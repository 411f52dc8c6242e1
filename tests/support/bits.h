// Bit patterns of doubles, for comparisons that must hold bit for bit.
#ifndef DRAVIK3_TESTS_BITS_H
#define DRAVIK3_TESTS_BITS_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dravik3_test {

inline std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The bits of a result with every NaN made one: IEEE 754 leaves open which
// operand's NaN an operation passes on (x86 keeps the first operand's, and a
// compiler may swap the operands of a commutative operation), so the sign and
// payload of a NaN are not part of a result.
inline std::uint64_t value_bits(double x)
{
    return std::isnan(x) ? 0x7ff8000000000000ULL : bits(x);
}

} // namespace dravik3_test

#endif
