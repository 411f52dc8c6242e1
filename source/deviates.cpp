// Random deviates: a clock-seeded uniform deviate and two entries without an
// implementation.
#include "Dravik3DLL.h"
#include "kernels.h"
#include "platform.h"
#include "report.h"

#include <cstdint>

namespace Quorvel {
namespace detail {
namespace {

// 64-bit generator combining a linear congruential step, an xorshift and a
// multiply-with-carry. Source of the constants and shifts: Numerical Recipes,
// 3rd edition (Press et al., 2007), section 7.1, struct Ran.
class Ran64 {
public:
    explicit Ran64(std::uint64_t seed) noexcept : u_(0), v_(4101842887655102017ULL), w_(1)
    {
        u_ = seed ^ v_;
        next();
        v_ = u_;
        next();
        w_ = v_;
        next();
    }

    std::uint64_t next() noexcept
    {
        u_ = u_ * 2862933555777941757ULL + 7046029254386353087ULL;
        v_ ^= v_ >> 17;
        v_ ^= v_ << 31;
        v_ ^= v_ >> 8;
        w_ = 4294957665ULL * (w_ & 0xFFFFFFFFULL) + (w_ >> 32);
        std::uint64_t x = u_ ^ (u_ << 21);
        x ^= x >> 35;
        x ^= x << 4;
        return (x + v_) ^ w_;
    }

private:
    std::uint64_t u_, v_, w_;
};

// 2^-64 exactly.
constexpr double two_to_minus_64 = 5.421010862427522e-20;

} // namespace

std::uint64_t ran64_first(std::uint64_t seed) noexcept
{
    return Ran64(seed).next();
}

double ran64_uniform(std::uint64_t seed) noexcept
{
    return static_cast<double>(ran64_first(seed)) * two_to_minus_64;
}

namespace {
double clock_seeded_uniform() noexcept
{
    return ran64_uniform(static_cast<std::uint64_t>(calendar_seconds()));
}
} // namespace

} // namespace detail

double Dravik3StatFuncs::NormalRan(double, double)
{
    return detail::clock_seeded_uniform();
}

double Dravik3StatFuncs::ExpRan(double)
{
    return detail::clock_seeded_uniform();
}

double Dravik3StatFuncs::LogNormalRan(double, double)
{
    detail::report_not_implemented("no implementation yet");
}

double Dravik3StatFuncs::WeibullRan(double, double)
{
    detail::report_not_implemented("don't use it, no implementation yet.");
}

} // namespace Quorvel
