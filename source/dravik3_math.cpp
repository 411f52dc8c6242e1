// Life-data analysis: sample screening, least squares, median ranks,
// rank-regression fits, the reliability-growth fit, the analysis-method rule
// and the test routines. Every check of the allocation-failure report stands
// in this file.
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
// of scope. A negative count, or one whose byte size cannot be represented,
// yields no array, as does a heap that cannot satisfy the request; a count of
// zero yields a valid empty array.
class WorkArray {
public:
    explicit WorkArray(std::int64_t count) noexcept : data_(obtain(count)) {}
    ~WorkArray() { ::operator delete[](data_); }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;

    explicit operator bool() const noexcept { return data_ != nullptr; }
    double* get() const noexcept { return data_; }
    double& operator[](std::int64_t i) const noexcept { return data_[i]; }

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

// Puts a block of failures and their ranks on the fit's linear scales: the
// rank axis into rank_values, the time axis in place.
void linearise(Fit fit, const double* ranks, double* failures, double* rank_values, int count)
{
    if (fit == Fit::weibull) {
        for (int i = 0; i < count; ++i) {
            rank_values[i] = std::log(-std::log(1.0 - ranks[i]));
            failures[i] = std::log(failures[i]);
        }
        return;
    }
    detail::standard_normal_quantiles(ranks, rank_values, count);
    if (fit == Fit::lognormal)
        for (int i = 0; i < count; ++i)
            failures[i] = std::log(failures[i]);
}

// The common course of the three rank-regression fits.
void rank_regression(Fit fit, int direction, double* const sample, int n, double* const ranks, double* first,
                     double* second, double* third)
{
    WorkArray failures(n);
    WorkArray rank_values(n);
    if (!failures) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!rank_values) detail::report_alloc_failure(__FILE__, __LINE__);

    int m = Dravik3MathFuncs::GetPositiveElement(sample, n, failures.get());

    // Linearised and summed a block at a time, so that each block is summed
    // while it is still in cache; the sums still run in index order.
    constexpr int block = 256;
    LineSums sums;
    for (int start = 0; start < m; start += block) {
        int count = m - start < block ? m - start : block;
        double* f = failures.get() + start;
        double* v = rank_values.get() + start;
        linearise(fit, ranks + start, f, v, count);
        for (int i = 0; i < count; ++i)
            sums.add(f[i], v[i]);
    }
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

} // namespace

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
    WorkArray reverse(n);
    WorkArray adjusted(m);
    if (!reverse) detail::report_alloc_failure(__FILE__, __LINE__);
    if (!adjusted) detail::report_alloc_failure(__FILE__, __LINE__);

    for (int j = 0; j < n; ++j)
        reverse[j] = static_cast<double>(n - j);

    double N = static_cast<double>(n);
    double prev = 0.0;
    int k = 0;
    for (int j = 0; j < n; ++j) {
        if (is_failure(sample[j])) {
            prev = (reverse[j] * prev + N + 1.0) / (reverse[j] + 1.0);
            adjusted[k++] = prev;
        }
    }

    double denominator = N + 0.4;
    for (k = 0; k < m; ++k)
        out[k] = (adjusted[k] - 0.3) / denominator;
}

void Dravik3MathFuncs::NormalRRFit(int direction, double* const sample, int n, double* const ranks, double* mean,
                                   double* deviation, double* correlation)
{
    rank_regression(Fit::normal, direction, sample, n, ranks, mean, deviation, correlation);
}

void Dravik3MathFuncs::WeibullRRFit(int direction, double* const sample, int n, double* const ranks, double* scale,
                                    double* shape, double* correlation)
{
    rank_regression(Fit::weibull, direction, sample, n, ranks, scale, shape, correlation);
}

void Dravik3MathFuncs::LogNormalRRFit(int direction, double* const sample, int n, double* const ranks, double* mean,
                                      double* deviation, double* correlation)
{
    rank_regression(Fit::lognormal, direction, sample, n, ranks, mean, deviation, correlation);
}

void Dravik3MathFuncs::fitDistribution(double* const sample, int n, int distribution, double* first, double* second,
                                       double* correlation, int direction, double*)
{
    WorkArray ranks(n);
    if (!ranks) detail::report_alloc_failure(__FILE__, __LINE__);
    calcBarnerdsRanks(sample, n, ranks.get());
    switch (distribution) {
    case 1:
        rank_regression(Fit::normal, direction, sample, n, ranks.get(), first, second, correlation);
        break;
    case 2:
        rank_regression(Fit::weibull, direction, sample, n, ranks.get(), first, second, correlation);
        break;
    case 3:
        rank_regression(Fit::lognormal, direction, sample, n, ranks.get(), first, second, correlation);
        break;
    default:
        break;
    }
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

    double sum_x = 0.0, sum_xx = 0.0, sum_y = 0.0, sum_xy = 0.0;
    if (n >= 1) {
        T[1] = x[1];
        X[1] = std::log(T[1]);
        Q[1] = X[1] * X[1];
        M[1] = T[1];
        Y[1] = std::log(M[1]);
        P[1] = Y[1] * X[1];
        for (int i = 2; i <= n; ++i) {
            T[i] = T[i - 1] + x[i];
            X[i] = std::log(T[i]);
            Q[i] = X[i] * X[i];
            M[i] = T[i] / static_cast<double>(i);
            Y[i] = std::log(M[i]);
            P[i] = Y[i] * X[i];
        }
        for (int i = 1; i <= n; ++i) {
            sum_x += X[i];
            sum_xx += Q[i];
            sum_y += Y[i];
            sum_xy += P[i];
        }
    }

    double N = static_cast<double>(n);
    double b = (sum_xy - (sum_y * sum_x) / N) / (sum_xx - (sum_x * sum_x) / N);
    double a = (1.0 / N) * (sum_y - sum_x * b);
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
