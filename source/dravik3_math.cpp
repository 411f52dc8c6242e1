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

enum class Fit { normal, weibull, lognormal };

// Rank-axis value of a median rank.
inline double rank_axis(Fit fit, double rank)
{
    if (fit == Fit::weibull)
        return std::log(-std::log(1.0 - rank));
    return detail::normal_inv_cdf(rank, 0.0, 1.0);
}

// Time-axis value of a failure time.
inline double time_axis(Fit fit, double time)
{
    return fit == Fit::normal ? time : std::log(time);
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
    for (int i = 0; i < m; ++i) {
        rank_values[i] = rank_axis(fit, ranks[i]);
        failures[i] = time_axis(fit, failures[i]);
    }

    double a, b, r;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(direction, failures.get(), rank_values.get(), m, &a, &b, &r);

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
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        double x = X[i], y = Y[i];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    bool x_on_y = direction == 2;
    double su = x_on_y ? sy : sx, suu = x_on_y ? syy : sxx;
    double sv = x_on_y ? sx : sy, svv = x_on_y ? sxx : syy;
    double N = static_cast<double>(n);

    double suu_c = suu - (su * su) / N;
    double suv_c = sxy - (su * sv) / N;
    double svv_c = svv - (sv * sv) / N;

    double b = suv_c / suu_c;
    double a = sv / N - (su / N) * b;
    double r = suv_c / (std::sqrt(svv_c) * std::sqrt(suu_c));

    *slope = b;
    *intercept = a;
    *correlation = r;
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
