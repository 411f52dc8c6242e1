// The rank-regression location of the three-parameter models.
#include "rr_location.h"

#include "ordered_terms.h"

#include <boost/math/distributions/normal.hpp>

#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace dravik3::detail {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Weighted sums over failures at one location g, of y and of u = ln(t - g) - c
// and d = 1/(t - g) = -du/dg. The constant c keeps the sums of u small (the
// correlation does not depend on it).
struct Sums {
    double w = 0, y = 0, yy = 0, u = 0, uu = 0, uy = 0, d = 0, du = 0, dy = 0;

    void add(double t, double yv, double wt, double g, double c)
    {
        double e = t - g;
        double uv = std::log(e) - c;
        double dv = 1 / e;
        double wu = wt * uv, wd = wt * dv;
        w += wt;
        y += wt * yv;
        yy += wt * yv * yv;
        u += wu;
        uu += wu * uv;
        uy += wu * yv;
        d += wd;
        du += wd * uv;
        dy += wd * yv;
    }

    void add(const Sums& o)
    {
        w += o.w;
        y += o.y;
        yy += o.yy;
        u += o.u;
        uu += o.uu;
        uy += o.uy;
        d += o.d;
        du += o.du;
        dy += o.dy;
    }
};

// The correlation r and its derivative in the location.
struct Slope {
    double r = -inf;
    double dr = std::numeric_limits<double>::quiet_NaN();
};

Slope slope_of(const Sums& s)
{
    double sxy = s.uy - s.u * s.y / s.w;
    double sxx = s.uu - s.u * s.u / s.w;
    double syy = s.yy - s.y * s.y / s.w;
    // d(sxy)/dg and d(sxx)/dg, with du/dg = -d.
    double dsxy = -(s.dy - s.d * s.y / s.w);
    double dsxx = -2 * (s.du - s.u * s.d / s.w);
    Slope out;
    if (!(sxx > 0) || !(syy > 0) || !std::isfinite(sxx) || !std::isfinite(sxy))
        return out;
    double root = std::sqrt(sxx * syy);
    out.r = sxy / root;
    // r = sxy sxx^-1/2 syy^-1/2, so r' = (sxy' sxx - sxy sxx' / 2) / (sxx^3/2 syy^1/2).
    out.dr = (dsxy * sxx - 0.5 * sxy * dsxx) / (sxx * root);
    return out;
}

struct Point {
    double t, y, w;
};

// Sums are added a block at a time, which keeps their rounding error small
// for millions of failures.
constexpr std::size_t block = 4096;
// From this many blocks, their sums are made side by side.
constexpr std::size_t blocks_side_by_side = 32;

class Failures {
public:
    // The failure times are taken multiplied by `scale`, a power of 2.
    Failures(const double* sample, std::size_t n, const double* y, std::size_t m, double scale)
        : sample_(sample), n_(n), y_(y), scale_(scale)
    {
        // The subsample: the earliest failures one by one, then one failure
        // in the middle of each run of `stride`, weighted by the run's length.
        const std::size_t head = std::min<std::size_t>(m, 4096);
        const std::size_t spread = 16384;
        const std::size_t rest = m - head;
        const std::size_t stride = rest > spread ? (rest + spread - 1) / spread : 1;
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!(sample[i] > 0))
                continue;
            if (k % block == 0)
                block_start_.push_back(i);
            double t = sample[i] * scale;
            if (k < head) {
                sub_.push_back(Point{t, y[k], 1});
            } else {
                std::size_t j = k - head;
                std::size_t start = j - j % stride;
                std::size_t length = std::min(stride, rest - start);
                if (j - start == length / 2)
                    sub_.push_back(Point{t, y[k], static_cast<double>(length)});
            }
            ++k;
        }
        failures_ = k;
        middle_ = sub_.empty() ? 1 : sub_[sub_.size() / 2].t;
    }

    Slope subsample(double g) const
    {
        Sums total, part;
        double c = shift(g);
        for (std::size_t i = 0; i < sub_.size(); ++i) {
            part.add(sub_[i].t, sub_[i].y, sub_[i].w, g, c);
            if ((i + 1) % block == 0) {
                total.add(part);
                part = Sums{};
            }
        }
        total.add(part);
        return slope_of(total);
    }

    Slope all(double g) const
    {
        if (block_start_.size() >= blocks_side_by_side)
            return all_side_by_side(g);
        Sums total, part;
        double c = shift(g);
        std::size_t k = 0, filled = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            if (!(sample_[i] > 0))
                continue;
            part.add(sample_[i] * scale_, y_[k++], 1, g, c);
            if (++filled == block) {
                total.add(part);
                part = Sums{};
                filled = 0;
            }
        }
        total.add(part);
        return slope_of(total);
    }

private:
    // all(g) with each block's sums made side by side (a block's sums
    // depend on its failures alone), then added up in order: the same bits.
    Slope all_side_by_side(double g) const
    {
        const double c = shift(g);
        const std::size_t blocks = block_start_.size();
        std::vector<Sums> parts(blocks);
        constexpr std::size_t per_chunk = 8;
        for_each_chunk((blocks + per_chunk - 1) / per_chunk, [&](std::size_t chunk) {
            const std::size_t last = std::min(blocks, (chunk + 1) * per_chunk);
            for (std::size_t b = chunk * per_chunk; b < last; ++b) {
                Sums part;
                std::size_t k = b * block, filled = 0;
                for (std::size_t i = block_start_[b]; i < n_ && filled < block; ++i) {
                    if (!(sample_[i] > 0))
                        continue;
                    part.add(sample_[i] * scale_, y_[k++], 1, g, c);
                    ++filled;
                }
                parts[b] = part;
            }
        });
        Sums total;
        for (const Sums& part : parts)
            total.add(part);
        // One reading adds the last, partial run even when it is empty.
        if (failures_ % block == 0)
            total.add(Sums{});
        return slope_of(total);
    }

    double shift(double g) const { return std::log(middle_ - g); }

    const double* sample_;
    std::size_t n_;
    const double* y_;
    double scale_;
    std::vector<Point> sub_;
    double middle_ = 1;
    // Where each run of `block` failures starts in the sample.
    std::vector<std::size_t> block_start_;
    std::size_t failures_ = 0;
};

// Stops when the bracket is within 2^-40 of its larger end.
struct Tolerance {
    bool operator()(double a, double b) const { return std::fabs(b - a) <= 0x1p-40 * std::max(std::fabs(a), std::fabs(b)); }
};

// The peak of r within the grid's bracket [a, b], on the subsample or on
// all the failures: 0 when r falls from a = 0, hi when it rises to b = hi,
// else the root of r' between a and b; not a number when r' does not change
// sign there.
double peak_within(const Failures& failures, bool on_subsample, double a, double b, double hi)
{
    auto slope = [&](double g) { return on_subsample ? failures.subsample(g) : failures.all(g); };
    Slope at_a = slope(a);
    if (a == 0 && !(at_a.dr > 0))
        return 0; // falls from the location 0
    Slope at_b = slope(b);
    if (b == hi && at_b.dr >= 0)
        return hi; // rises all the way to the limit
    if (at_a.dr > 0 && at_b.dr < 0) {
        std::uintmax_t iterations = 100;
        auto root = boost::math::tools::toms748_solve([&](double g) { return slope(g).dr; }, a, b, at_a.dr, at_b.dr,
                                                      Tolerance{}, iterations);
        return std::clamp((root.first + root.second) / 2, 0.0, hi);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The search on the times multiplied by `scale`, hi among them.
double rr_location_scaled(const double* sample, std::size_t n, const double* ranks, std::size_t m, double hi,
                          double scale, RankAxis rank_axis, double* work)
{
    // y on the ranks' Weibull scale, centred on its mean (for many failures
    // made side by side, the mean added up in order: the same bits).
    double mean = 0;
    if (m < ordered_terms_from) {
        for (std::size_t k = 0; k < m; ++k) {
            work[k] = rank_axis(ranks[k]);
            mean += work[k];
        }
    } else {
        for_each_index(m, [&](std::size_t k) { work[k] = rank_axis(ranks[k]); });
        for (std::size_t k = 0; k < m; ++k)
            mean += work[k];
    }
    mean /= static_cast<double>(m);
    if (m < ordered_terms_from) {
        for (std::size_t k = 0; k < m; ++k)
            work[k] -= mean;
    } else {
        for_each_index(m, [&](std::size_t k) { work[k] -= mean; });
    }
    const Failures failures(sample, n, work, m, scale);

    // Where the correlation of the subsample peaks on a grid.
    constexpr int steps = 40;
    double grid[steps + 1];
    double r[steps + 1];
    for (int j = 0; j <= steps; ++j) {
        grid[j] = j == steps ? hi : hi * j / steps;
        r[j] = failures.subsample(grid[j]).r;
    }
    int best = -1;
    for (int j = 1; j < steps; ++j)
        if (r[j] >= r[j - 1] && r[j] >= r[j + 1] && (best < 0 || r[j] > r[best]))
            best = j;
    double a = 0, b = grid[1];
    if (best > 0) {
        a = grid[best - 1];
        b = grid[best + 1];
    } else if (!(r[1] <= r[0])) {
        a = grid[steps - 1];
        b = hi;
    }

    // On all the failures: the boundaries, or the root of r' between a and b.
    double at = peak_within(failures, false, a, b, hi);
    if (std::isnan(at)) {
        // The subsample misled (a correlation with more than one peak): the
        // largest correlation over the whole range by Brent's method.
        std::uintmax_t iterations = 500;
        at = boost::math::tools::brent_find_minima([&](double g) { return -failures.all(g).r; }, 0.0, hi, 30,
                                                   iterations)
                 .first;
    }
    // The grid's last step, which ends a billionth of the first failure
    // below it, again on a grid that closes in on hi geometrically, about
    // two points a decade of hi - g: near the first failure the correlation
    // changes on the scale of t1 - g, and it can climb there, after a valley
    // or beside the peak found, to a higher peak. The higher of the two is
    // the location.
    constexpr int top_steps = 24;
    double top_grid[top_steps + 1];
    double top_r[top_steps + 1];
    const double width = hi - grid[steps - 1];
    const double ratio = std::pow(4e-8, 1.0 / (top_steps - 1));
    top_grid[0] = grid[steps - 1];
    top_r[0] = r[steps - 1];
    for (int k = 1; k <= top_steps; ++k) {
        top_grid[k] = k == top_steps ? hi : hi - width * std::pow(ratio, k);
        top_r[k] = failures.subsample(top_grid[k]).r;
    }
    int top_best = -1;
    for (int k = 1; k <= top_steps; ++k)
        if (top_r[k] >= top_r[k - 1] && (k == top_steps || top_r[k] >= top_r[k + 1]) &&
            (top_best < 0 || top_r[k] > top_r[top_best]))
            top_best = k;
    if (top_best > 0) {
        // Unless it is the peak found, it is found on the subsample first:
        // all the failures are read only when it is the higher one there.
        const double top_a = top_grid[top_best - 1];
        const double top_b = top_best == top_steps ? hi : top_grid[top_best + 1];
        double guess = at >= top_a && at <= top_b ? at : peak_within(failures, true, top_a, top_b, hi);
        if (guess != at && !std::isnan(guess) && failures.subsample(guess).r > failures.subsample(at).r) {
            double top = peak_within(failures, false, top_a, top_b, hi);
            if (!std::isnan(top) && failures.all(top).r > failures.all(at).r)
                at = top;
        }
    }
    return at;
}

} // namespace

double weibull_rank_axis(double F)
{
    return std::log(-std::log1p(-F));
}

double normal_rank_axis(double F)
{
    return boost::math::quantile(boost::math::normal_distribution<double>(), F);
}

double rr_location(const double* sample, std::size_t n, const double* ranks, std::size_t m, double hi,
                   RankAxis rank_axis, double* work)
{
    if (m == 0 || !(hi > 0))
        return 0;
    // The correlation does not change when the times and the location are
    // scaled together. Times far from 1 are searched scaled by a power of 2
    // (exactly) to near 1: otherwise 1/(t - g), which reaches 1e9/t1 near the
    // first failure, overflows for t1 below about 1e-300, and the grid's hi j
    // overflows for hi above the largest double over 40. (2^1023 is the
    // largest power of 2 there is.)
    const double scale =
        hi < 0x1p-900 || hi > 0x1p+1000 ? std::ldexp(1.0, std::min(-std::ilogb(hi), 1023)) : 1.0;
    if (scale != 1)
        return rr_location_scaled(sample, n, ranks, m, hi * scale, scale, rank_axis, work) / scale;
    return rr_location_scaled(sample, n, ranks, m, hi, 1.0, rank_axis, work);
}

} // namespace dravik3::detail
