// Life-data analysis: sample screening, least squares, median ranks,
// rank-regression fits, the reliability-growth fit, the analysis-method rule
// and the test routines. Every check of the allocation-failure report stands
// in this file.
//
// The work arrays. The interface fixes which work arrays each routine
// requests from the heap and in which order it checks them, and a host sees
// both: a request that fails (or a negative count, which no heap can
// satisfy) raises the allocation-failure report, which names the line of the
// check. Each group is requested in full, then checked in the order
// requested (n: the count passed; m: the number of failures):
//
//   calcBarnerdsRanks            RankArrays: reverse ranks (n), adjusted ranks (m)
//   NormalRRFit, WeibullRRFit,   FitArrays: failures (n), rank values (n)
//   LogNormalRRFit
//   fitDistribution              median ranks (n), checked at once; then
//                                RankArrays; then, for codes 1 to 3, FitArrays
//   RGrowthFit                   T, X, Q, M, Y, P (n + 1 each)
//
// tests/alloc_failure_test.cpp holds the same table and checks it from a
// host, request by request.
//
// The arithmetic does not use these arrays. It streams through blocks small
// enough for the cache, in the order of the array-by-array course and so with
// its bits; filling large fresh arrays would cost more in page faults than
// the arithmetic that passes through them. The arrays are still requested,
// and released untouched, because the requests and their checks are part of
// what the routines promise a host.
#include "Dravik3DLL.h"
#include "kernels.h"
#include "report.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Quorvel {
namespace {

// A work array of doubles from the general heap, released when it goes out
// of scope (see the top of the file for why it is never written). A negative
// count, or one whose byte size cannot be represented, yields no array, as
// does a heap that cannot satisfy the request; a count of zero yields a
// valid empty array.
class WorkArray {
public:
    explicit WorkArray(std::int64_t count) noexcept : data_(obtain(count)) {}
    ~WorkArray() { ::operator delete[](data_); }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;

    explicit operator bool() const noexcept { return data_ != nullptr; }

private:
    static double* obtain(std::int64_t count) noexcept
    {
        if (count < 0 || static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(double))
            return nullptr;
        return static_cast<double*>(::operator new[](static_cast<std::size_t>(count) * sizeof(double), std::nothrow));
    }

    double* data_;
};

inline bool is_failure(double entry)
{
    return entry > 0.0;
}

// The five raw sums of a least-squares line, each added to in index order.
struct LineSums {
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;

    void add(double x, double y)
    {
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
};

// Intercept, slope and correlation from the sums of n pairs; direction 2
// regresses X on Y, every other value Y on X. Writes slope, intercept,
// correlation, in that order.
void line_from_sums(const LineSums& s, int direction, int n, double* intercept, double* slope, double* correlation)
{
    bool x_on_y = direction == 2;
    double su = x_on_y ? s.sy : s.sx, suu = x_on_y ? s.syy : s.sxx;
    double sv = x_on_y ? s.sx : s.sy, svv = x_on_y ? s.sxx : s.syy;
    double N = static_cast<double>(n);

    double suu_c = suu - (su * su) / N;
    double suv_c = s.sxy - (su * sv) / N;
    double svv_c = svv - (sv * sv) / N;

    double b = suv_c / suu_c;
    double a = sv / N - (su / N) * b;
    double r = suv_c / (std::sqrt(svv_c) * std::sqrt(suu_c));

    *slope = b;
    *intercept = a;
    *correlation = r;
}

enum class Fit { normal, weibull, lognormal };

// The time axis of a fit: the time itself, or its logarithm for the Weibull
// and log-normal fits. It is taken as the failures are gathered, so that
// each logarithm runs beside the serial recurrence of the median ranks
// instead of after it.
double time_value(Fit fit, double time) { return fit == Fit::normal ? time : std::log(time); }

// Puts the ranks of a block of failures on the fit's linear scale.
void linearise(Fit fit, const double* ranks, double* rank_values, int count)
{
    if (fit == Fit::weibull) {
        for (int i = 0; i < count; ++i)
            rank_values[i] = std::log(-std::log(1.0 - ranks[i]));
        return;
    }
    detail::standard_normal_quantiles(ranks, rank_values, count);
}

// The two work arrays of the median-rank routine, requested together and
// then checked, the reverse ranks first.
struct RankArrays {
    WorkArray reverse, adjusted;
    RankArrays(int n, int m) : reverse(n), adjusted(m)
    {
        if (!reverse) detail::report_alloc_failure(__FILE__, __LINE__);
        if (!adjusted) detail::report_alloc_failure(__FILE__, __LINE__);
    }
};

// The two work arrays of a fit, requested together and then checked, the
// failure array first.
struct FitArrays {
    WorkArray failures, rank_values;
    explicit FitArrays(int n) : failures(n), rank_values(n)
    {
        if (!failures) detail::report_alloc_failure(__FILE__, __LINE__);
        if (!rank_values) detail::report_alloc_failure(__FILE__, __LINE__);
    }
};

// Median ranks of the failures of a sample of n, one failure at a time in
// sample order: Johnson's adjusted rank from the reverse rank n - j of the
// failure's position j, in closed form, then Benard's approximation.
//
// Up to the first suspension the failure at position j follows failures at
// every earlier position, its predecessor's adjusted rank is exactly j, and
// the recurrence gives ((n - j) * j + n + 1) / (n - j + 1) = j + 1 exactly:
// every intermediate is an integer of at most n * n / 4 + n + 1, which for
// n <= 2^27 stays below 2^53, so each operation is exact and the rounded
// quotient is j + 1 itself. That stretch skips the chain of divisions,
// with the same bits.
class MedianRanks {
public:
    explicit MedianRanks(int n)
        : n_(n), N_(static_cast<double>(n)), denominator_(N_ + 0.4), in_prefix_(n <= exact_prefix_limit)
    {
    }

    double next(int position)
    {
        if (in_prefix_) {
            if (position == failures_) {
                ++failures_;
                adjusted_ = static_cast<double>(position) + 1.0;
                return (adjusted_ - 0.3) / denominator_;
            }
            in_prefix_ = false; // the first suspension has passed
        }
        double reverse_rank = static_cast<double>(n_ - position);
        adjusted_ = (reverse_rank * adjusted_ + N_ + 1.0) / (reverse_rank + 1.0);
        return (adjusted_ - 0.3) / denominator_;
    }

    // The largest n for which the shortcut is exact (see above).
    static constexpr int exact_prefix_limit = 1 << 27;

private:
    int n_;
    double N_, denominator_;
    double adjusted_ = 0.0;
    bool in_prefix_;   // no suspension seen yet
    int failures_ = 0; // failures ranked in the prefix
};

constexpr int block_size = 256;

// The common course of the three rank-regression fits. rank_of(position, k)
// gives the rank of failure k, found at that position of the sample; it is
// an assignable object, called once per failure in sample order.
template <class RankOf>
void rank_regression(Fit fit, int direction, const double* sample, int n, RankOf rank_of, double* first,
                     double* second, double* third)
{
    FitArrays arrays(n);

    // The failures, compacted in sample order and on the time axis, are
    // linearised and summed a block at a time; the sums run in index order.
    double failures[block_size], ranks[block_size], values[block_size];
    LineSums sums;
    int m = 0, filled = 0;
    auto flush = [&] {
        linearise(fit, ranks, values, filled);
        for (int i = 0; i < filled; ++i)
            sums.add(failures[i], values[i]);
        filled = 0;
    };
    // A block is gathered with a copy of rank_of that lives only in the loop,
    // so that the state of the median-rank recurrence can stay in registers.
    int j = 0;
    do {
        RankOf gathering = rank_of;
        for (; j < n && filled < block_size; ++j) {
            double entry = sample[j];
            if (is_failure(entry)) {
                failures[filled] = time_value(fit, entry);
                ranks[filled++] = gathering(j, m++);
            }
        }
        rank_of = gathering;
        flush();
    } while (j < n);

    double a, b, r;
    line_from_sums(sums, direction, m, &a, &b, &r);

    if (fit == Fit::weibull) {
        if (direction == 2) {
            *first = std::exp(a);
            *second = 1.0 / b;
        } else {
            *first = std::exp(-a / b);
            *second = b;
        }
    } else {
        if (direction == 2) {
            *first = a;
            *second = b;
        } else {
            *first = -a / b;
            *second = 1.0 / b;
        }
    }
    *third = r;

    if (fit == Fit::lognormal) {
        // From the log-scale mu and sigma to the mean and standard deviation
        // of the time itself.
        double sigma = *second;
        double mu = *first;
        *first = std::exp((sigma * 0.5) * sigma + mu);
        *second = std::sqrt(std::exp((mu + mu) + sigma * sigma) * (std::exp(sigma * sigma) - 1.0));
    }
}

// The ranks of a fit: supplied by the caller, or the median ranks.
struct GivenRanks {
    const double* ranks;
    double operator()(int, int k) const { return ranks[k]; }
};
struct SampleRanks {
    MedianRanks ranks;
    double operator()(int position, int) { return ranks.next(position); }
};

// A fit on ranks the caller supplies.
void fit_with_ranks(Fit fit, int direction, const double* sample, int n, const double* ranks, double* first,
                    double* second, double* third)
{
    rank_regression(fit, direction, sample, n, GivenRanks{ranks}, first, second, third);
}

} // namespace

namespace detail {

void add_growth_terms(const double* x, std::int64_t first, std::int64_t last, GrowthSums& sums)
{
    // Per failure i: cumulative time T, X = ln T, Q = X*X, cumulative MTBF
    // M (T itself for the first failure, T / i after), Y = ln M, P = Y*X.
    // The index is 64 bits wide: last may be the largest int.
    for (std::int64_t i = first; i <= last; ++i) {
        sums.cumulative = i == 1 ? x[1] : sums.cumulative + x[i];
        double log_time = std::log(sums.cumulative);
        double square = log_time * log_time;
        double mtbf = i == 1 ? sums.cumulative : sums.cumulative / static_cast<double>(i);
        double log_mtbf = std::log(mtbf);
        double product = log_mtbf * log_time;
        sums.x += log_time;
        sums.xx += square;
        sums.y += log_mtbf;
        sums.xy += product;
    }
}

} // namespace detail

int Dravik3MathFuncs::PositiveNumber(double* const sample, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (is_failure(sample[i]))
            ++count;
    return count;
}

int Dravik3MathFuncs::GetPositiveElement(double* const sample, int n, double* const out)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        double entry = sample[i];
        if (is_failure(entry))
            out[k++] = entry;
    }
    return k;
}

void Dravik3MathFuncs::calcLeastSquaresAndCorrelation(int direction, double* const X, double* const Y, int n,
                                                      double* intercept, double* slope, double* correlation)
{
    LineSums sums;
    for (int i = 0; i < n; ++i)
        sums.add(X[i], Y[i]);
    line_from_sums(sums, direction, n, intercept, slope, correlation);
}

void Dravik3MathFuncs::calcBarnerdsRanks(double* const sample, int n, double* const out)
{
    int m = PositiveNumber(sample, n);
    RankArrays arrays(n, m);
    // out[k] is written after sample[j] (j >= k) has been read, so out may
    // be the sample itself.
    MedianRanks ranks(n);
    int k = 0;
    for (int j = 0; j < n; ++j)
        if (is_failure(sample[j]))
            out[k++] = ranks.next(j);
}

void Dravik3MathFuncs::NormalRRFit(int direction, double* const sample, int n, double* const ranks, double* mean,
                                   double* deviation, double* correlation)
{
    fit_with_ranks(Fit::normal, direction, sample, n, ranks, mean, deviation, correlation);
}

void Dravik3MathFuncs::WeibullRRFit(int direction, double* const sample, int n, double* const ranks, double* scale,
                                    double* shape, double* correlation)
{
    fit_with_ranks(Fit::weibull, direction, sample, n, ranks, scale, shape, correlation);
}

void Dravik3MathFuncs::LogNormalRRFit(int direction, double* const sample, int n, double* const ranks, double* mean,
                                      double* deviation, double* correlation)
{
    fit_with_ranks(Fit::lognormal, direction, sample, n, ranks, mean, deviation, correlation);
}

void Dravik3MathFuncs::fitDistribution(double* const sample, int n, int distribution, double* first, double* second,
                                       double* correlation, int direction, double*)
{
    WorkArray median_ranks(n);
    if (!median_ranks) detail::report_alloc_failure(__FILE__, __LINE__);
    // The median ranks, then the fit on them, with the work arrays of both
    // requested and released in that order. The ranks are computed as the
    // fit consumes them, which gives the bits of computing them first.
    {
        RankArrays rank_arrays(n, PositiveNumber(sample, n));
    }
    if (distribution < 1 || distribution > 3)
        return;
    Fit fit = distribution == 1 ? Fit::normal : distribution == 2 ? Fit::weibull : Fit::lognormal;
    rank_regression(fit, direction, sample, n, SampleRanks{MedianRanks(n)}, first, second, correlation);
}

void Dravik3MathFuncs::RGrowthFit(double* const x, int n, double* mtbfAtUnitTime, double* slope, double* lambda,
                                  double* beta)
{
    // Six arrays of n + 1 doubles, indexed from 1; a negative count is an
    // unsatisfiable request.
    std::int64_t count = n < 0 ? -1 : static_cast<std::int64_t>(n) + 1;
    WorkArray T(count), X(count), Q(count), M(count), Y(count), P(count);
    if (!T) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!X) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!Q) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!M) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!Y) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!P) detail::report_alloc_failure(__FILE__, __LINE__);

    // The four sums, each from 1 to n in increasing index order.
    detail::GrowthSums sums;
    detail::add_growth_terms(x, 1, n, sums);
    double N = static_cast<double>(n);
    double b = (sums.xy - (sums.y * sums.x) / N) / (sums.xx - (sums.x * sums.x) / N);
    double a = (1.0 / N) * (sums.y - sums.x * b);
    double E = std::exp(a);
    *slope = b;
    *mtbfAtUnitTime = E;
    *lambda = 1.0 / E;
    *beta = 1.0 - b;
}

int Dravik3MathFuncs::Select(int p, int q, double u, double v, double w)
{
    // The count difference wraps around like 32-bit two's complement.
    int d = static_cast<int>(static_cast<unsigned>(p) - static_cast<unsigned>(q));
    if (d <= 2)
        return 1;
    if (d > 20 && u > v && u > w)
        return 2;
    if (d <= 6)
        return 3;
    if (v >= w)
        return 4;
    return 5;
}

double Dravik3MathFuncs::Add(double a, double b)
{
    return a + b;
}

int Dravik3MathFuncs::SumOut(int a, int b, int* out)
{
    int sum = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
    *out = sum;
    return sum;
}

char* Dravik3MathFuncs::CharTest(char* text, char** copy)
{
    if (text == nullptr || copy == nullptr || *copy == nullptr)
        return nullptr;
    std::strcat(text, "I am here");
    // memmove: the copy may be the text itself.
    std::memmove(*copy, text, std::strlen(text) + 1);
    return *copy;
}

} // namespace Quorvel
