// The choice between the quantile variants: the sixteen-lane AVX2 blocks
// where the build has them and the processor can run them, the eight-lane
// baseline blocks everywhere else. Both give the same bits.
#include "kernels.h"
#include "platform.h"

#include <atomic>

#if !defined(DRAVIK3_AVX2_LANES)
#define DRAVIK3_AVX2_LANES 0
#endif

namespace Quorvel {
namespace detail {
namespace {

std::atomic<int> selected{static_cast<int>(QuantileLanes::automatic)};

} // namespace

bool avx2_lanes_built() noexcept
{
    return DRAVIK3_AVX2_LANES != 0;
}

bool avx2_lanes_usable() noexcept
{
    static const bool usable = avx2_lanes_built() && cpu_has_avx2();
    return usable;
}

QuantileLanes select_quantile_lanes(QuantileLanes lanes) noexcept
{
    return static_cast<QuantileLanes>(selected.exchange(static_cast<int>(lanes), std::memory_order_relaxed));
}

void standard_normal_quantiles(const double* p, double* out, int count)
{
    auto lanes = static_cast<QuantileLanes>(selected.load(std::memory_order_relaxed));
    if (lanes != QuantileLanes::baseline && avx2_lanes_usable())
        standard_normal_quantiles_avx2(p, out, count);
    else
        standard_normal_quantiles_baseline(p, out, count);
}

#if !DRAVIK3_AVX2_LANES
// A build without the AVX2 file: stand-ins so that every caller links.
// They are never chosen, since avx2_lanes_usable() is false; each gives the
// bits of its AVX2 counterpart all the same.
void standard_normal_quantiles_avx2(const double* p, double* out, int count)
{
    standard_normal_quantiles_baseline(p, out, count);
}

void erfc_block_avx2(const double* x, double* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = erfc(x[i]);
}

void erfcinv_block_avx2(const double* p, double* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = erfcinv(p[i]);
}
#endif

} // namespace detail
} // namespace Quorvel
