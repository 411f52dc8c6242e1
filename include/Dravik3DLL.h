// Dravik3DLL: numerical routines for reliability engineering.
//
// Every operation is a public static member of one of six classes in the
// namespace Quorvel. The classes hold no data and are never instantiated;
// they only name a scope. Failures leave an operation in one of three ways:
//   - a domain error prints "ERROR: <message>" and the source position to
//     standard output and throws the int 1;
//   - an unobtainable work array writes "mem alloc failure", the source file
//     and the line to the debug channel and throws std::bad_alloc (what() is
//     "bad allocation");
//   - an operation without an implementation throws std::runtime_error.
// Outputs that were not written before a failure keep their contents.
#ifndef DRAVIK3DLL_H
#define DRAVIK3DLL_H

#include <string>

// DRAVIK3_API marks what the shared library exports. Define DRAVIK3_STATIC
// when the library is linked statically into the host.
#if defined(DRAVIK3_STATIC)
#  define DRAVIK3_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(Dravik3DLL_EXPORTS)
#    define DRAVIK3_API __declspec(dllexport)
#  else
#    define DRAVIK3_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define DRAVIK3_API __attribute__((visibility("default")))
#else
#  define DRAVIK3_API
#endif

namespace Quorvel {

// Probability distributions on the library's own special-function kernels.
class DRAVIK3_API Dravik3StatFuncs {
public:
    // Normal density at x with mean mu and standard deviation sig (> 0).
    static double NormalP(double x, double mu, double sig);
    // Normal cumulative probability P(X <= x).
    static double NormalCDF(double x, double mu, double sig);
    // Normal quantile: the x with NormalCDF(x) = p, for 0 < p < 1.
    static double NormalInvCDF(double p, double mu, double sig);
    // Log-normal density at x >= 0; mu and sig are the mean and deviation of ln x.
    static double LogNormalP(double x, double mu, double sig);
    // Log-normal cumulative probability; 0 at x = 0.
    static double LogNormalCDF(double x, double mu, double sig);
    // Log-normal quantile, for 0 < p < 1.
    static double LogNormalInvCDF(double p, double mu, double sig);
    // Weibull density at x (unchecked arguments).
    static double WeibullP(double x, double shape, double scale);
    // Weibull cumulative probability 1 - exp(-(x/scale)^shape).
    static double WeibullCDF(double x, double shape, double scale);
    // Weibull quantile (-ln(1-p))^(1/shape) * scale.
    static double WeibullInvCDF(double p, double shape, double scale);
    // Exponential density at x >= 0 with rate bet > 0.
    static double ExpP(double x, double bet);
    // Exponential cumulative probability at x >= 0.
    static double ExpCDF(double x, double bet);
    // Exponential quantile, for 0 <= p < 1.
    static double ExpInvCDF(double p, double bet);
    // Weibull mean scale * Gamma(1 + 1/shape); note the scale comes first.
    static double WeibullMean(double scale, double shape);
    // Natural logarithm of the gamma function, for x > 0.
    static double Gammln(double x);
    // Uniform deviate in [0, 1] from a generator seeded with the clock's
    // second; the arguments are ignored. (A 64-bit draw times 2^-64, rounded
    // to the nearest double: draws within 2^10 of 2^64 give 1.)
    static double NormalRan(double mu, double sig);
    // Not implemented: throws std::runtime_error.
    static double LogNormalRan(double mu, double sig);
    // Not implemented: throws std::runtime_error.
    static double WeibullRan(double shape, double scale);
    // The same clock-seeded uniform deviate as NormalRan; the argument is ignored.
    static double ExpRan(double bet);
};

// Life-data analysis: screening, least squares, median ranks, rank-regression
// fits, reliability growth and the analysis-method rule. In a sample an entry
// greater than 0.0 is a failure time; every other entry (zeros, negatives,
// NaN) is a suspension that counts only by its position.
class DRAVIK3_API Dravik3MathFuncs {
public:
    // Copies the failures of sample[0..n-1], in order, to out; returns their count.
    static int GetPositiveElement(double* const sample, int n, double* const out);
    // Counts the failures among sample[0..n-1].
    static int PositiveNumber(double* const sample, int n);
    // Least-squares line and Pearson correlation of the pairs (X[i], Y[i]).
    // direction 2 fits X = a + b*Y; every other value fits Y = a + b*X.
    // Writes slope, intercept and correlation, in that order.
    static void calcLeastSquaresAndCorrelation(int direction, double* const X, double* const Y, int n,
                                               double* intercept, double* slope, double* correlation);
    // Median ranks (Johnson's adjusted ranks, Benard's approximation) of the
    // failures of sample[0..n-1], written to out in failure order.
    static void calcBarnerdsRanks(double* const sample, int n, double* const out);
    // Normal rank-regression fit: writes mean, standard deviation and r.
    // direction 2 regresses time on the rank axis (rank regression on X);
    // every other value regresses the rank axis on time (on Y).
    static void NormalRRFit(int direction, double* const sample, int n, double* const ranks,
                            double* mean, double* deviation, double* correlation);
    // Weibull rank-regression fit: writes scale, shape and r. Directions as
    // in NormalRRFit; a value other than 1 or 2 is taken as 1.
    static void WeibullRRFit(int direction, double* const sample, int n, double* const ranks,
                             double* scale, double* shape, double* correlation);
    // Log-normal rank-regression fit: writes the mean and standard deviation
    // of the time itself (not of ln t) and r. Directions as in NormalRRFit; a
    // value other than 1 or 2 is taken as 1.
    static void LogNormalRRFit(int direction, double* const sample, int n, double* const ranks,
                               double* mean, double* deviation, double* correlation);
    // Median ranks, then the fit chosen by distribution (1 normal, 2 Weibull,
    // 3 log-normal; any other code leaves the slots alone). unused is never touched.
    static void fitDistribution(double* const sample, int n, int distribution, double* first, double* second,
                                double* correlation, int direction, double* unused);
    // Duane growth fit of the inter-failure times x[1..n] (x[0] is not read):
    // writes exp(a), the slope b, lambda = 1/exp(a) and beta = 1 - b.
    static void RGrowthFit(double* const x, int n, double* mtbfAtUnitTime, double* slope, double* lambda,
                           double* beta);
    // Analysis-method code 1..5 from the count difference p - q and three values.
    static int Select(int p, int q, double u, double v, double w);
    // The same Weibull mean as Dravik3StatFuncs::WeibullMean(scale, shape).
    static double WeibullMean(double scale, double shape);
    // Test routine: returns a + b.
    static double Add(double a, double b);
    // Test routine: appends "I am here" to text, copies it to *copy and
    // returns *copy; the caller provides the room. Null pointers give null.
    static char* CharTest(char* text, char** copy);
    // Test routine: stores a + b (wrapping around) through out and returns it.
    static int SumOut(int a, int b, int* out);
};

// Text utilities for paths with drive letters and backslashes. Backslash and
// colon are the only separators; the extension follows the file name's last dot.
class DRAVIK3_API FileTools {
public:
    // The text without tab, line feed, vertical tab, carriage return and space at either end.
    static std::string Trim(std::string text);
    // True when the file can be opened for reading (never for a directory).
    static bool File_Exist(const std::string& path);
    // The directory part, up to and including the last separator.
    static std::string File_GetFilePath(const std::string& path);
    // The extension of the file name, without its dot.
    static std::string File_GetFileExt(const std::string& path);
    // The file name before its last dot.
    static std::string File_GetFileNameWithoutExt(const std::string& path);
    // The bytes after the last separator.
    static std::string File_GetFileName(const std::string& path);
    // The trimmed path, ending with a separator unless it is empty.
    static std::string Path_AddBackSlash(const std::string& path);
    // The path with suffix inserted before the extension.
    static std::string File_FileName_AddSuffix(const std::string& path, const std::string& suffix);
    // The path with "_" and the decimal index inserted before the extension.
    static std::string File_FileName_AddIndex(const std::string& path, int index);
};

// In-place sorting.
class DRAVIK3_API AlgTools {
public:
    // Sorts a[0..n-1] ascending.
    static void Sort_Int(int* const a, int n);
    // Sorts a[0..n-1] ascending; NaNs, if any, end up last.
    static void Sort_Double(double* const a, int n);
};

// Placeholder.
class DRAVIK3_API Dravik3Core {
public:
    // Does nothing.
    static void ShipSpare(int unused);
};

// Placeholder.
class DRAVIK3_API Dravik3Util {
public:
    // Does nothing.
    static void sortdblArray(int unused);
};

} // namespace Quorvel

#endif // DRAVIK3DLL_H
