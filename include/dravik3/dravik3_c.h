/* The analysis library's C interface: plain types, usable from C89 and C99
   and from any language that calls C (ctypes, P/Invoke, R, Julia, VBA).

   Every function that can fail returns a status code (DRAVIK3_OK, 0, on
   success) and, when the caller passes a dravik3_status, writes the same
   code, the reason as a number (DRAVIK3_REASON_...) and a message for the
   user into it. The message belongs to that one
   call: there is no global "last error", so threads need no coordination.
   The status pointer may be null. No C++ exception leaves a function, and
   nothing is printed. On failure the outputs keep their contents.

   Array lengths are size_t; an array pointer may be null only when its
   length is 0 or where a function says so. */
#ifndef DRAVIK3_C_H
#define DRAVIK3_C_H

/* A C header: C's headers and typedefs, not C++'s.
   NOLINTBEGIN(modernize-deprecated-headers, modernize-use-using, modernize-redundant-void-arg) */

#include "dravik3/export.h"

#include <stddef.h>

/* A 64-bit signed count: int64_t where C99 or C++ has it, the compiler's
   own 64-bit type otherwise. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#  include <stdint.h>
typedef int64_t dravik3_int64;
typedef uint64_t dravik3_uint64;
#elif defined(_MSC_VER)
typedef __int64 dravik3_int64;
typedef unsigned __int64 dravik3_uint64;
#elif defined(__GNUC__)
__extension__ typedef long long dravik3_int64;
__extension__ typedef unsigned long long dravik3_uint64;
#else
#  error "dravik3_c.h needs a 64-bit integer type"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define DRAVIK3_OK 0
#define DRAVIK3_INVALID_ARGUMENT 1 /* an argument the function does not take */
#define DRAVIK3_INVALID_DATA 2     /* data that cannot be analysed as asked */
#define DRAVIK3_NOT_ESTIMABLE 3    /* no convergence, no maximum, singular information */
#define DRAVIK3_OUT_OF_MEMORY 4
#define DRAVIK3_UNAVAILABLE 5      /* not in this build of the library */
#define DRAVIK3_INTERNAL_ERROR 6   /* an unexpected failure inside the library */

/* Reasons: why a call failed, as data (DRAVIK3_REASON_NONE on success). */
#define DRAVIK3_REASON_NONE 0
#define DRAVIK3_REASON_INVALID_OBSERVATION 1
#define DRAVIK3_REASON_TOO_MANY_UNITS 2
#define DRAVIK3_REASON_EMPTY_DATA 3
#define DRAVIK3_REASON_ALL_SUSPENDED 4
#define DRAVIK3_REASON_TOO_FEW_FAILURES 5
#define DRAVIK3_REASON_FAILURE_AT_ZERO 6
#define DRAVIK3_REASON_CENSORING_NOT_SUPPORTED 7
#define DRAVIK3_REASON_NO_SPREAD 8
#define DRAVIK3_REASON_UNORDERED_TIMES 9
#define DRAVIK3_REASON_TOO_FEW_INTERVALS 10
#define DRAVIK3_REASON_TOO_FEW_STRESS_LEVELS 11
#define DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN 12
#define DRAVIK3_REASON_FAILURES_AT_TOO_FEW_LEVELS 13
#define DRAVIK3_REASON_NO_MAXIMUM 20
#define DRAVIK3_REASON_UNBOUNDED_LIKELIHOOD 21
#define DRAVIK3_REASON_FALLING_LINE 22
#define DRAVIK3_REASON_SINGULAR_INFORMATION 23
#define DRAVIK3_REASON_NOT_FINITE 24
#define DRAVIK3_REASON_BOUND_NOT_CLOSED 25
#define DRAVIK3_REASON_TIMES_TOO_LARGE 26
#define DRAVIK3_REASON_NOT_ENOUGH_MEMORY 27
#define DRAVIK3_REASON_FIXED_LIBRARY_REFUSED 28
#define DRAVIK3_REASON_BOUNDARY_MAXIMUM 29
#define DRAVIK3_REASON_LEVEL_OUT_OF_RANGE 40
#define DRAVIK3_REASON_LEVEL_TOO_CLOSE_TO_ONE 41
#define DRAVIK3_REASON_ONE_SIDED_LEVEL 42
#define DRAVIK3_REASON_B_PERCENT_OUT_OF_RANGE 43
#define DRAVIK3_REASON_DUPLICATE_B_PERCENT 44
#define DRAVIK3_REASON_UNKNOWN_NAME 45
#define DRAVIK3_REASON_NOT_AN_ENUMERATOR 46
#define DRAVIK3_REASON_OUTSIDE_DOMAIN 47
#define DRAVIK3_REASON_PARAMETER_OUT_OF_RANGE 48
#define DRAVIK3_REASON_OPTIONS_DISAGREE 49
#define DRAVIK3_REASON_NOT_THE_FITS_DATA 50
#define DRAVIK3_REASON_CRITERION_NOT_FOR_METHOD 51
#define DRAVIK3_REASON_NOT_A_TIME 52
#define DRAVIK3_REASON_OPTION_OUT_OF_RANGE 53
#define DRAVIK3_REASON_METHOD_NOT_FOR_MODEL 54
#define DRAVIK3_REASON_NOT_FOR_VARYING_SHAPE 55
#define DRAVIK3_REASON_EVENT_OUTSIDE_WINDOW 14
#define DRAVIK3_REASON_MISSING_END 15
#define DRAVIK3_REASON_LENGTHS_DIFFER 56
#define DRAVIK3_REASON_UNDEFINED_STATISTIC 31
#define DRAVIK3_REASON_NULL_POINTER 60      /* an argument is a null pointer */
#define DRAVIK3_REASON_WRONG_COUNT 61       /* an array or a number of parameters of the wrong size */
#define DRAVIK3_REASON_FAILURES_EXCEED_UNITS 16 /* more failures than a test's units allow */
#define DRAVIK3_REASON_NO_FINITE_OPTIMUM 32     /* no replacement interval is best */
#define DRAVIK3_REASON_RELIABILITY_OUT_OF_RANGE 58 /* a reliability not strictly between 0 and 1 */
#define DRAVIK3_REASON_PLAN_UNKNOWNS 59         /* a test plan not left exactly one quantity to solve for */
#define DRAVIK3_REASON_PLAN_UNREACHABLE 62      /* no whole number meets the test plan */

/* "too_few_failures", ...: a reason's name; a static string. */
DRAVIK3_ANALYSIS_API const char* dravik3_reason_name(int reason);

#define DRAVIK3_MESSAGE_SIZE 256

/* The outcome of one call: its code, its reason and a NUL-terminated
   message ("" on success). */
typedef struct dravik3_status {
    int code;
    int reason;
    char message[DRAVIK3_MESSAGE_SIZE];
} dravik3_status;

/* "major.minor.patch" of the library the program runs against; a static
   string. */
DRAVIK3_ANALYSIS_API const char* dravik3_version(void);

/* A short English name of a status code ("ok", "invalid argument", ...); a
   static string. */
DRAVIK3_ANALYSIS_API const char* dravik3_status_name(int code);

/* ---- The library's tables ----------------------------------------------

   The life models and the distributions, as the library defines them, so
   that a binding takes its names from here. */

#define DRAVIK3_NAME_SIZE 24      /* of a model's, parameter's or estimate's name */
#define DRAVIK3_MAX_PARAMETERS 8  /* of a model */
#define DRAVIK3_MAX_COORDINATES 5 /* of a fit's estimate theta (see dravik3_fit_result) */

#define DRAVIK3_SCALING_NONE 0      /* unchanged when the times are multiplied by c */
#define DRAVIK3_SCALING_TIMES 1     /* multiplied by c */
#define DRAVIK3_SCALING_PER_TIME 2  /* divided by c */
#define DRAVIK3_SCALING_LOG_SHIFT 3 /* moved by ln c */

typedef struct dravik3_parameter_info {
    char name[DRAVIK3_NAME_SIZE]; /* "scale": its name in dravik3_fit_result */
    char symbol[8];   /* UTF-8, "" for none */
    char meaning[48]; /* "scale", "mean of ln t", ... */
    int scaling;      /* DRAVIK3_SCALING_... */
    int positive;     /* 1: the parameter is > 0 */
} dravik3_parameter_info;

typedef struct dravik3_model_info {
    char name[DRAVIK3_NAME_SIZE]; /* "weibull" */
    char title[48];       /* "two-parameter Weibull" */
    char short_title[24]; /* "Weibull" */
    char paper[16];       /* "weibull", "normal", "lognormal", "loglogistic", "gumbel" or "gamma" */
    int log_time;
    int has_location;
    int estimated;        /* parameters estimated */
    int rank_regression;  /* 1: fitted by rank regression too (else by likelihood only) */
    int in_all;           /* 1: among the models "all" stands for */
    size_t n_parameters;
    dravik3_parameter_info parameters[DRAVIK3_MAX_PARAMETERS];
} dravik3_model_info;

/* Writes the models, at most room of them, and their number to *n_models
   (refused when room is too small, *n_models then the room needed). */
DRAVIK3_ANALYSIS_API int dravik3_models(dravik3_model_info* models, size_t room, size_t* n_models,
                                        dravik3_status* status);

typedef struct dravik3_distribution_info {
    char name[16];                 /* "normal", "lognormal", "exponential", "weibull" */
    size_t n_parameters;
    char parameter_names[2][16];   /* in the order the functions take them */
    int parameter_positive[2];
    int has_mean;
} dravik3_distribution_info;

/* The same for the distributions of dravik3_distribution. */
DRAVIK3_ANALYSIS_API int dravik3_distributions(dravik3_distribution_info* distributions, size_t room,
                                               size_t* n_distributions, dravik3_status* status);

/* ---- Distributions ----------------------------------------------------

   distribution: "normal" (mu, sigma), "lognormal" (mu, sigma of ln x),
   "exponential" (rate), "weibull" (shape, scale).
   function: "pdf", "cdf", "quantile" (the inverse cdf) or "mean" (Weibull
   only; x is not read but for its count).
   out[i] = function(x[i]) for i < n; out may be x itself. Every x and every
   parameter must be finite and inside the function's domain (the message
   names the first that is not); on failure out is left as it was. */
DRAVIK3_ANALYSIS_API int dravik3_distribution(const char* distribution, const char* function,
                                              const double* parameters, size_t n_parameters,
                                              const double* x, size_t n, double* out,
                                              dravik3_status* status);

/* ---- Rank regression through the fixed library -------------------------

   A sample in the fixed library's form: ascending times, where an entry
   greater than 0 is a failure and any other entry a suspension that counts
   only by its position. n >= 1 and no larger than INT_MAX. */

/* Median ranks of the failures (Johnson's adjusted ranks, Benard's
   approximation): writes the failure times to failure_times and their ranks
   to ranks (each with room for n values) and their count to *n_failures. */
DRAVIK3_ANALYSIS_API int dravik3_median_ranks(const double* sample, size_t n, double* failure_times, double* ranks,
                                              size_t* n_failures, dravik3_status* status);

/* A rank-regression line through the fixed library. on_x: 1 regresses time
   on the probability axis (rank regression on X), 0 the probability axis on
   time. parameters: weibull scale, shape; normal mean, sd; lognormal mean,
   sd of the time itself (not of ln t). */
typedef struct dravik3_line_fit {
    double parameters[2];
    double r;
    size_t failures;
} dravik3_line_fit;

DRAVIK3_ANALYSIS_API int dravik3_rank_regression(const char* distribution, int on_x, const double* sample, size_t n,
                                                 dravik3_line_fit* result, dravik3_status* status);

/* The same two from times with a failed flag and counts, as the life-data
   fits take them (failed and counts may be null: all failed, one unit
   each), in any order: the library puts them in the fixed library's form
   (ascending, a failure before a suspension at the same time), refusing a
   failure at time 0, left- or interval-censored units and more units than
   the fixed library counts. */
DRAVIK3_ANALYSIS_API int dravik3_rank_regression_times(const char* distribution, int on_x, const double* times,
                                                       const unsigned char* failed, const dravik3_int64* counts,
                                                       size_t n, dravik3_line_fit* result, dravik3_status* status);

/* Every unit in that order: its time, whether it failed, and its median
   rank (NaN for a suspension). Each output array has room for `room`
   units; *n_units receives their number (refused when room is too small,
   with *n_units set to the room needed). */
DRAVIK3_ANALYSIS_API int dravik3_ranked_units(const double* times, const unsigned char* failed,
                                              const dravik3_int64* counts, size_t n, double* unit_times,
                                              unsigned char* unit_failed, double* ranks, size_t room,
                                              size_t* n_units, dravik3_status* status);

/* ---- Reliability growth: the Duane line --------------------------------

   The least-squares line of ln(cumulative MTBF) on ln(cumulative time) of
   n >= 2 times between failures: the first > 0, the others >= 0 (a 0 is a
   failure at the same time as the one before), their sum finite. */
typedef struct dravik3_duane_fit {
    double mtbf_at_unit_time; /* exp(intercept) */
    double slope;             /* the growth rate */
    double lambda;            /* 1 / mtbf_at_unit_time */
    double beta;              /* 1 - slope */
} dravik3_duane_fit;

DRAVIK3_ANALYSIS_API int dravik3_duane(const double* times_between, size_t n, dravik3_duane_fit* result,
                                       dravik3_status* status);

/* ---- Life-data fits of the analysis library ----------------------------

   A data set of n observations, each a group of counts[i] units (counts
   null: one unit each) whose lives lie in [lower[i], upper[i]]:
     exact failure     lower == upper
     suspension        upper == +infinity (HUGE_VAL)
     left-censored     lower == 0
     interval          0 < lower < upper < infinity
   The _times variants take times and a failed flag instead (failed null:
   all failed; a unit not failed is a suspension at its time). */

#define DRAVIK3_MAX_B_LIVES 16

/* Methods, regressions, bound types and sides. */
#define DRAVIK3_METHOD_RANK_REGRESSION 0
#define DRAVIK3_METHOD_LIKELIHOOD 1
#define DRAVIK3_REGRESSION_ON_X 0
#define DRAVIK3_REGRESSION_ON_Y 1
#define DRAVIK3_BOUNDS_FISHER 0
#define DRAVIK3_BOUNDS_LIKELIHOOD_RATIO 1
#define DRAVIK3_SIDES_TWO 0
#define DRAVIK3_SIDES_LOWER 1
#define DRAVIK3_SIDES_UPPER 2

typedef struct dravik3_fit_options {
    int method;          /* DRAVIK3_METHOD_... */
    int regression;      /* DRAVIK3_REGRESSION_... (rank regression) */
    int with_bounds;     /* 0 or 1 */
    int bound_type;      /* DRAVIK3_BOUNDS_... */
    double level;        /* of the bounds, in (0, 1); for two-sided bounds
                            not within rounding of 1 */
    int sides;           /* DRAVIK3_SIDES_... */
    size_t n_b_lives;    /* B lives wanted, at most DRAVIK3_MAX_B_LIVES */
    double b_percent[DRAVIK3_MAX_B_LIVES];
} dravik3_fit_options;

/* The library's defaults: rank regression on X, two-sided Fisher bounds at
   90 % (for a likelihood fit; on the log scale for positive quantities),
   B1, B10 and B50. */
DRAVIK3_ANALYSIS_API void dravik3_fit_options_default(dravik3_fit_options* options);

typedef struct dravik3_estimate {
    char name[DRAVIK3_NAME_SIZE]; /* e.g. "scale", "B10" */
    double value;
    int has_bounds;
    double lower;
    double upper;
} dravik3_estimate;

/* A fit, complete in itself: dravik3_fit_evaluate works from it alone. */
typedef struct dravik3_fit_result {
    char model[DRAVIK3_NAME_SIZE]; /* "weibull", "weibull3", "exponential", "normal", "lognormal" */
    int method;
    size_t n_parameters;
    dravik3_estimate parameters[DRAVIK3_MAX_PARAMETERS];
    size_t n_b_lives;
    dravik3_estimate b_lives[DRAVIK3_MAX_B_LIVES];
    double level;
    int bound_type;
    int sides;
    double r;
    double loglik;
    double aicc;
    double bic;
    double anderson_darling;
    int has_anderson_darling; /* 0: not computed (censored data), the value 0 */
    char note[DRAVIK3_MESSAGE_SIZE];
    dravik3_int64 units;              /* of the data fitted */
    dravik3_uint64 data_fingerprint;  /* a digest of the data fitted */
    /* What the Fisher bounds of a likelihood fit made with bounds need
       (has_covariance 1): the estimate theta = (mu, ln sigma, location) of
       the location-scale model of ln(t - location) (of t for the normal
       model) on the working scale, where the times are multiplied by
       2^-time_exponent, and the covariance of its first n_free entries. */
    int has_covariance;
    int n_free;
    int time_exponent;
    double theta[DRAVIK3_MAX_COORDINATES];
    double covariance[DRAVIK3_MAX_COORDINATES][DRAVIK3_MAX_COORDINATES];
} dravik3_fit_result;

/* Fits one model ("weibull", "weibull3", "exponential", "normal",
   "lognormal") to interval data; options null means the defaults. */
DRAVIK3_ANALYSIS_API int dravik3_fit(const char* model, const double* lower, const double* upper,
                                     const dravik3_int64* counts, size_t n, const dravik3_fit_options* options,
                                     dravik3_fit_result* result, dravik3_status* status);

/* Fits one model to times, each a failure (failed[i] != 0) or a suspension;
   failed and counts may be null. */
DRAVIK3_ANALYSIS_API int dravik3_fit_times(const char* model, const double* times, const unsigned char* failed,
                                           const dravik3_int64* counts, size_t n,
                                           const dravik3_fit_options* options, dravik3_fit_result* result,
                                           dravik3_status* status);

/* out[i] = function(x[i]) of a fitted distribution; function "cdf" (the
   unreliability), "pdf" or "quantile" (x a probability in (0, 1)). A time
   of +-infinity gives the exact limits (cdf 0 or 1, pdf 0); NaN is refused,
   and so is a quantile beyond the range of a double (NOT_ESTIMABLE). */
DRAVIK3_ANALYSIS_API int dravik3_fit_evaluate(const dravik3_fit_result* fit, const char* function,
                                              const double* x, size_t n, double* out, dravik3_status* status);

/* Bounds on the unreliability curve of a fit of these times (the same data,
   options and result as dravik3_fit_times) at the times at[0..m-1]: Fisher
   or likelihood-ratio for a likelihood fit, beta-binomial for rank
   regression, at the options' level and sides. The data must be the fit's
   (INVALID_ARGUMENT, NOT_THE_FITS_DATA, when their fingerprint differs).
   times may be null (and n 0) for the bounds that need no data: those of
   rank regression and the Fisher bounds of a fit made with bounds. */
DRAVIK3_ANALYSIS_API int dravik3_unreliability_bounds(const double* times, const unsigned char* failed,
                                                      const dravik3_int64* counts, size_t n,
                                                      const dravik3_fit_options* options,
                                                      const dravik3_fit_result* fit, const double* at, size_t m,
                                                      double* unreliability, double* lower, double* upper,
                                                      dravik3_status* status);

/* Criteria for ranking fits. */
#define DRAVIK3_CRITERION_DEFAULT (-1) /* r for rank regression, AICc for likelihood */
#define DRAVIK3_CRITERION_R 0
#define DRAVIK3_CRITERION_LOGLIK 1
#define DRAVIK3_CRITERION_AICC 2
#define DRAVIK3_CRITERION_BIC 3
#define DRAVIK3_CRITERION_ANDERSON_DARLING 4

/* One entry of a comparison of models: the fit, or why there is none. */
typedef struct dravik3_ranked {
    char model[DRAVIK3_NAME_SIZE];
    int usable;
    dravik3_fit_result fit;          /* when usable */
    char problem[DRAVIK3_MESSAGE_SIZE]; /* when not */
    int reason;                      /* when not: DRAVIK3_REASON_... */
} dravik3_ranked;

/* Fits each of the n_models models to the times and writes them to
   ranked[0..n_models-1], the usable fits best first by the criterion, the
   unusable ones after them with their reason. */
DRAVIK3_ANALYSIS_API int dravik3_fit_and_rank(const char* const* models, size_t n_models, const double* times,
                                              const unsigned char* failed, const dravik3_int64* counts, size_t n,
                                              const dravik3_fit_options* options, int criterion,
                                              dravik3_ranked* ranked, dravik3_status* status);

/* Kaplan-Meier estimate of right-censored times (failed and counts may be
   null), with Greenwood's standard error and bounds at level: one step per
   distinct failure time, at most n. Writes the number of steps to *n_steps;
   each output array has room for n values. */
DRAVIK3_ANALYSIS_API int dravik3_kaplan_meier(const double* times, const unsigned char* failed,
                                              const dravik3_int64* counts, size_t n, double level,
                                              double* step_times, double* reliability, double* greenwood_se,
                                              double* lower, double* upper, size_t* n_steps,
                                              dravik3_status* status);

/* ---- Reliability growth: the Crow-AMSAA power-law process --------------

   Cumulative failure times of one system, ascending, each finite and > 0
   (equal times are simultaneous failures); at least 3 failures. */

typedef struct dravik3_growth_options {
    int time_terminated;  /* 1: the test ended at end; 0: at the last failure */
    double end;           /* the end of a time-terminated test */
    double level;         /* two-sided confidence level of the bounds, in (0, 1) */
    double significance;  /* of the goodness-of-fit and trend tests; for the
                             Crow-AMSAA fit of failure times one of the
                             tabulated 0.20, 0.15, 0.10, 0.05, 0.01 */
    int has_at;           /* 1: also evaluate the process at time at */
    double at;
} dravik3_growth_options;

/* Failure-terminated, bounds at 90 %, tests at 10 % significance. */
DRAVIK3_ANALYSIS_API void dravik3_growth_options_default(dravik3_growth_options* options);

/* The fitted process at one time. */
typedef struct dravik3_growth_at {
    double time;
    double cumulative_mtbf;
    double instantaneous_mtbf;
    double intensity;
    double expected_failures;
} dravik3_growth_at;

typedef struct dravik3_bound {
    double lower;
    double upper;
    char method[DRAVIK3_MESSAGE_SIZE]; /* how the bound was had */
} dravik3_bound;

#define DRAVIK3_TREND_GROWTH 0
#define DRAVIK3_TREND_DETERIORATION 1
#define DRAVIK3_TREND_NONE 2

/* A test of a constant failure intensity against a trend. */
typedef struct dravik3_trend_test {
    char name[DRAVIK3_NAME_SIZE];         /* "laplace", "mil-hdbk-189" */
    double statistic;
    char distribution[DRAVIK3_NAME_SIZE * 2]; /* of the statistic without a trend */
    double degrees_of_freedom;            /* 0 for a normal statistic */
    double p_value;                       /* two-sided */
    double significance;
    double acceptance_lower;              /* no trend while lower <= statistic <= upper */
    double acceptance_upper;
    int verdict;                          /* DRAVIK3_TREND_... */
} dravik3_trend_test;

typedef struct dravik3_crow_amsaa_fit {
    int time_terminated;
    dravik3_int64 failures;
    double end;
    double beta;               /* maximum likelihood */
    double beta_unbiased;
    double lambda;
    double log_likelihood;
    dravik3_growth_at at_end;
    int has_at;
    dravik3_growth_at at;
    double level;
    dravik3_bound beta_bounds;
    dravik3_bound lambda_bounds;
    dravik3_bound instantaneous_mtbf_bounds; /* at the end of the test */
    dravik3_int64 cvm_m;       /* Cramer-von Mises goodness of fit */
    double cvm_statistic;
    double cvm_significance;
    double cvm_critical_value;
    int cvm_passed;            /* 1: the power law is not rejected */
    dravik3_trend_test laplace;
    dravik3_trend_test mil_hdbk_189;
} dravik3_crow_amsaa_fit;

DRAVIK3_ANALYSIS_API int dravik3_crow_amsaa(const double* cumulative_times, size_t n,
                                            const dravik3_growth_options* options, dravik3_crow_amsaa_fit* result,
                                            dravik3_status* status);

/* Failures counted per interval: interval i runs from interval_ends[i-1] (0
   for the first) to interval_ends[i]. At least 3 intervals and 3 failures.
   expected, when not null, receives the fitted failures of each interval. */
typedef struct dravik3_grouped_growth_fit {
    dravik3_int64 failures;
    double end;
    double beta;
    double lambda;
    double log_likelihood;
    dravik3_growth_at at_end;
    int has_at;
    dravik3_growth_at at;
    double chi_square;          /* goodness of fit */
    dravik3_int64 degrees_of_freedom;
    double p_value;
    double significance;
    double critical_value;
    int passed;
} dravik3_grouped_growth_fit;

DRAVIK3_ANALYSIS_API int dravik3_crow_amsaa_grouped(const double* interval_ends, const dravik3_int64* counts,
                                                    size_t n, const dravik3_growth_options* options,
                                                    dravik3_grouped_growth_fit* result, double* expected,
                                                    dravik3_status* status);

/* ---- Nonparametric estimates: Turnbull's, Nelson-Aalen -----------------

   (The Kaplan-Meier estimate is dravik3_kaplan_meier above.) */

/* The self-consistency iteration's defaults: it stops when the largest
   change of a mass in one iteration is at most the tolerance. */
#define DRAVIK3_TURNBULL_TOLERANCE 1e-12
#define DRAVIK3_TURNBULL_MAX_ITERATIONS 100000

/* Turnbull's nonparametric maximum likelihood estimate from observations in
   the form of dravik3_fit (lower == upper an exact failure, upper = +inf a
   suspension, lower = 0 left-censored, else (lower, upper]; counts may be
   null). Writes the innermost intervals, at most n, ascending: their ends
   (an exact failure time is [t, t]; the last upper end may be +inf), their
   masses and the survival just after each, and their number to
   *n_intervals; each of those arrays has room for n values. iterations and
   log_likelihood may be null. An iteration that has not converged after
   max_iterations is refused (DRAVIK3_NOT_ESTIMABLE, DRAVIK3_REASON_NO_MAXIMUM). */
DRAVIK3_ANALYSIS_API int dravik3_turnbull(const double* lower, const double* upper, const dravik3_int64* counts,
                                          size_t n, double tolerance, dravik3_int64 max_iterations,
                                          double* interval_lower, double* interval_upper, double* mass,
                                          double* survival, size_t* n_intervals, dravik3_int64* iterations,
                                          double* log_likelihood, dravik3_status* status);

/* The Nelson-Aalen cumulative hazard of right-censored times (failed and
   counts may be null): one step per distinct failure time, at most n, with
   the units at risk and failed, the cumulative hazard, its standard error,
   its bounds at level on the log scale and the reliability exp(-H). Writes
   the number of steps to *n_steps (0 when every unit is suspended); each
   output array has room for n values. */
DRAVIK3_ANALYSIS_API int dravik3_nelson_aalen(const double* times, const unsigned char* failed,
                                              const dravik3_int64* counts, size_t n, double level,
                                              double* step_times, dravik3_int64* at_risk, dravik3_int64* failures,
                                              double* cumulative_hazard, double* se, double* lower, double* upper,
                                              double* reliability, size_t* n_steps, dravik3_status* status);

/* ---- Competing failure modes known per unit ---------------------------

   Observations in the form of dravik3_fit, each failure with the name of
   its failure mode: modes[i] a NUL-terminated name (at most
   DRAVIK3_MODE_NAME_SIZE - 1 bytes), or null or "" for a suspension (upper
   == +inf). Each mode is fitted by its own model with the other modes'
   failures as suspensions at the lowest time the unit is known to have lived
   (an interval failure's lower end, 0 for a left-censored one); the system
   of the modes in series has S(t) = prod S_i(t), with Fisher bounds on
   ln(-ln S) (the library's dravik3/competing.h and docs/analysis.md). */

#define DRAVIK3_MODE_NAME_SIZE 64

typedef struct dravik3_mode_fit {
    char mode[DRAVIK3_MODE_NAME_SIZE];
    dravik3_int64 failures;          /* of this mode */
    dravik3_fit_result fit;          /* the mode's fit to its data set */
} dravik3_mode_fit;

typedef struct dravik3_competing_result {
    int method;
    size_t n_modes;
    size_t n_b_lives;
    dravik3_estimate b_lives[DRAVIK3_MAX_B_LIVES]; /* the system's, Fisher bounds when has_bounds */
    int has_bounds;
    double level;
    int sides;
    double loglik;                   /* the modes' log-likelihoods summed */
    int estimated;                   /* parameters, summed over the modes */
    dravik3_int64 units;
} dravik3_competing_result;

/* Fits every mode: model (e.g. "weibull") for each mode not named in
   mode_names[0..n_mode_models-1], whose models are mode_models[k].
   mode_fits has room for `room` modes, written in the order of the sorted
   mode names; with too little room the call is refused (WRONG_COUNT) and
   result->n_modes is the room needed. Likelihood-ratio bounds are refused
   (INVALID_ARGUMENT, OPTION_OUT_OF_RANGE): the system's are Fisher only. */
DRAVIK3_ANALYSIS_API int dravik3_fit_competing(const double* lower, const double* upper,
                                               const dravik3_int64* counts, const char* const* modes, size_t n,
                                               const char* model, const char* const* mode_names,
                                               const char* const* mode_models, size_t n_mode_models,
                                               const dravik3_fit_options* options,
                                               dravik3_competing_result* result, dravik3_mode_fit* mode_fits,
                                               size_t room, dravik3_status* status);

/* The system's unreliability at at[0..m-1] and its bounds (equal to it when
   the result has no bounds), from a result and its result->n_modes mode
   fits as dravik3_fit_competing wrote them; the options' method, level and
   bound type must be the result's. */
DRAVIK3_ANALYSIS_API int dravik3_competing_unreliability(const dravik3_competing_result* result,
                                                         const dravik3_mode_fit* mode_fits,
                                                         const dravik3_fit_options* options, const double* at,
                                                         size_t m, double* unreliability, double* lower,
                                                         double* upper, dravik3_status* status);
/* ---- Likelihood contours ------------------------------------------------

   The joint likelihood-ratio region of two parameters of a likelihood fit,
   2 (loglik_max - profile_loglik(a, b)) <= the chi-square quantile with 2
   degrees of freedom at the level, traced as a polygon of `points` points
   per level (see dravik3/contour.h for the rays). */

/* Where a ray from the estimate ended. */
#define DRAVIK3_CONTOUR_ON_CONTOUR 0 /* a point of the contour */
#define DRAVIK3_CONTOUR_AT_LIMIT 1   /* the limit of a parameter's range (a location of 0), inside the region */
#define DRAVIK3_CONTOUR_UNBOUNDED 2  /* the profile never fell far enough: the region is unbounded this way */
#define DRAVIK3_CONTOUR_MAX_POINTS 100000
/* How the rays are spaced: at the angles 2 pi k / points in the
   coordinates the Fisher covariance standardises, or placed again so that
   the points lie evenly along the polygon in the parameters' units (the
   library's default; an open region keeps the even angles). */
#define DRAVIK3_CONTOUR_EVEN_ANGLES 0
#define DRAVIK3_CONTOUR_EVEN_ARC 1

/* The contours of `fit` (a likelihood fit made with bounds by dravik3_fit
   or dravik3_fit_times) of its data, in the form of dravik3_fit (lower ==
   upper an exact failure, upper = +inf a suspension, ...; counts may be
   null). first and second name the parameters, or are both null for the
   model's first two; spacing is DRAVIK3_CONTOUR_EVEN_.... For level j of
   the n_levels, the points j * points
   ... (j + 1) * points - 1 of first_values, second_values and edges (each
   with room for n_levels * points values; edges DRAVIK3_CONTOUR_...) and
   closed[j] (1: every ray met the contour, a closed polygon). estimate (2
   values, may be null) receives the fit's estimates of the two. */
DRAVIK3_ANALYSIS_API int dravik3_likelihood_contours(const double* lower, const double* upper,
                                                     const dravik3_int64* counts, size_t n,
                                                     const dravik3_fit_result* fit, const char* first,
                                                     const char* second, const double* levels, size_t n_levels,
                                                     int points, int spacing, double* first_values,
                                                     double* second_values,
                                                     int* edges, int* closed, double* estimate,
                                                     dravik3_status* status);

/* ---- Accelerated life tests ----------------------------------------------

   Observations in the form of dravik3_fit (lower == upper an exact failure,
   upper = +inf a suspension, lower 0 left-censored, else an interval;
   counts may be null), each with its stresses: stress[i * n_stresses + j]
   the j-th stress of observation i (temperatures in kelvin). Observations
   of equal stresses form a stress level. The relationship ("arrhenius",
   "eyring", "power", "exponential", "peck", "tnt", "loglinear") and the
   distribution ("weibull", "lognormal", "exponential", "normal") as in
   dravik3/alt.h; transforms (DRAVIK3_TRANSFORM_..., one per stress) for the
   log-linear model only, or null (linear each). */

#define DRAVIK3_ALT_MAX_STRESSES 3
#define DRAVIK3_ALT_MAX_COORDINATES 5
#define DRAVIK3_TRANSFORM_LINEAR 0
#define DRAVIK3_TRANSFORM_LOG 1
#define DRAVIK3_TRANSFORM_RECIPROCAL 2

typedef struct dravik3_lr_test {
    int available;     /* 0 when the test could not be made */
    double statistic;  /* 2 (loglik of the larger model - of the smaller) */
    int df;
    double p_value;
} dravik3_lr_test;

typedef struct dravik3_alt_result {
    char relationship[DRAVIK3_NAME_SIZE];
    char distribution[DRAVIK3_NAME_SIZE];
    size_t n_stresses;
    int transforms[DRAVIK3_ALT_MAX_STRESSES];  /* DRAVIK3_TRANSFORM_..., as fitted */
    size_t n_parameters;
    dravik3_estimate parameters[DRAVIK3_ALT_MAX_COORDINATES]; /* "a", the coefficients, the spread */
    int has_bounds;
    double level;
    int sides;
    double loglik;
    double aicc;
    double bic;
    int estimated;
    dravik3_int64 units;
    dravik3_int64 failures;
    size_t n_levels;
    double common_shape_loglik;
    dravik3_lr_test common_shape_test;  /* the levels' own fits against a common shape */
    dravik3_lr_test relationship_test;  /* a life per level against the relationship */
    /* What dravik3_alt_at needs: the estimate and its covariance on the
       fit's standardised coordinates. */
    int n_coordinates;
    int has_spread;    /* 0 none, 1 common to all stresses, 2 varying with the stress (its last two coordinates) */
    double centre[DRAVIK3_ALT_MAX_STRESSES];
    double spread[DRAVIK3_ALT_MAX_STRESSES];
    double coordinates[DRAVIK3_ALT_MAX_COORDINATES];
    double covariance[DRAVIK3_ALT_MAX_COORDINATES][DRAVIK3_ALT_MAX_COORDINATES];
} dravik3_alt_result;

/* Fits the relationship and distribution; bounds at level (in (0, 1)) and
   sides (DRAVIK3_SIDES_...). */
DRAVIK3_ANALYSIS_API int dravik3_fit_alt(const double* lower, const double* upper, const dravik3_int64* counts,
                                         const double* stress, size_t n, size_t n_stresses,
                                         const char* relationship, const char* distribution,
                                         const int* transforms, double level, int sides,
                                         dravik3_alt_result* result, dravik3_status* status);

/* The same fit with a spread that varies with the stress: ln sigma = c0 +
   c1 x1, x1 the relationship's first transformed stress (1/T for
   Arrhenius, ln S for the power law). The parameters are "a", the
   coefficients, then "ln_shape0" and "ln_shape1" (the Weibull: ln shape =
   ln_shape0 + ln_shape1 x1), "ln_sigma0" and "ln_sigma1", or "ln_sd0" and
   "ln_sd1"; has_spread is 2; dravik3_alt_at uses the spread at the stress
   asked for. shape_test: the likelihood-ratio test against the common
   spread (1 degree of freedom). Refused (DRAVIK3_REASON_NOT_FOR_VARYING_SHAPE)
   for the exponential distribution and three stresses. */
DRAVIK3_ANALYSIS_API int dravik3_fit_alt_varying_shape(const double* lower, const double* upper,
                                                       const dravik3_int64* counts, const double* stress, size_t n,
                                                       size_t n_stresses, const char* relationship,
                                                       const char* distribution, const int* transforms, double level,
                                                       int sides, dravik3_alt_result* result,
                                                       dravik3_lr_test* shape_test, dravik3_status* status);

/* A quantity of the fitted distribution at a stress (result->n_stresses
   values), with the fit's bounds: "life" (L), "mean", "b" (the B life at x
   percent), "reliability" (at the time x), "acceleration" (L(reference) /
   L(stress); reference the use stress, else null). */
DRAVIK3_ANALYSIS_API int dravik3_alt_at(const dravik3_alt_result* fit, const char* quantity, const double* stress,
                                        const double* reference, double x, dravik3_estimate* out,
                                        dravik3_status* status);

/* Likelihood-ratio bounds of a fit by dravik3_fit_alt, at its level and
   sides, from its own observations (the arrays it was given; others are
   INVALID_ARGUMENT, NOT_THE_FITS_DATA): of the parameter `name`
   (dravik3_alt_lr_parameter), or of a quantity at a stress as
   dravik3_alt_at takes it ("life", "mean", "b", "reliability",
   "acceleration"). open (2 ints, may be null) receives 1 for an open lower
   and upper end: the profile likelihood never falls to its limit on that
   side, and the bound is the end of the range (0, an infinity; 0 or 1 of a
   reliability). */
DRAVIK3_ANALYSIS_API int dravik3_alt_lr_parameter(const double* lower, const double* upper,
                                                  const dravik3_int64* counts, const double* stress, size_t n,
                                                  const dravik3_alt_result* fit, const char* name,
                                                  dravik3_estimate* out, int* open, dravik3_status* status);
DRAVIK3_ANALYSIS_API int dravik3_alt_lr_at(const double* lower, const double* upper, const dravik3_int64* counts,
                                           const double* stress, size_t n, const dravik3_alt_result* fit,
                                           const char* quantity, const double* at, const double* reference,
                                           double x, dravik3_estimate* out, int* open, dravik3_status* status);

/* The fit of each stress level alone beside the joint one (the common-shape
   test of dravik3_alt_result is made from them). */
typedef struct dravik3_alt_level {
    double stress[DRAVIK3_ALT_MAX_STRESSES];
    dravik3_int64 units;
    dravik3_int64 failures;
    int usable;                          /* 0: too few failures, or no maximum of its own */
    double life;                         /* L at this level alone */
    double spread;                       /* its shape, sigma or sd (0 for the exponential) */
    double loglik;
    char problem[DRAVIK3_MESSAGE_SIZE];  /* why not, when not usable */
} dravik3_alt_level;

/* The levels of `fit` (result->n_levels of them, in the order of their
   stresses, ascending) each fitted alone, from the fit's own observations
   (NOT_THE_FITS_DATA for others); capacity entries of levels (fewer than
   n_levels is INVALID_ARGUMENT, WRONG_COUNT). */
DRAVIK3_ANALYSIS_API int dravik3_alt_levels(const double* lower, const double* upper, const dravik3_int64* counts,
                                            const double* stress, size_t n, const dravik3_alt_result* fit,
                                            dravik3_alt_level* levels, size_t capacity, dravik3_status* status);

/* The stress levels of observations (stress as dravik3_fit_alt takes it)
   in the order in which every alt function takes and reports them: the
   distinct stresses ascending, by the first stress, ties by the second
   and so on (equal stresses, 0 and -0 among them, one level with its first
   observation's values). levels[l * n_stresses + j] receives stress j of
   level l, for capacity levels; *n_levels their number (set also when
   capacity is too small: INVALID_ARGUMENT, WRONG_COUNT). A NaN stress is
   INVALID_DATA (STRESS_OUTSIDE_DOMAIN). */
DRAVIK3_ANALYSIS_API int dravik3_alt_stress_levels(const double* stress, size_t n, size_t n_stresses,
                                                   double* levels, size_t capacity, size_t* n_levels,
                                                   dravik3_status* status);

/* Stresses of n observations (stress as dravik3_fit_alt takes it) in the
   relationship's units: each temperature of the relationship (the stress
   of Arrhenius and Eyring, the first of Peck and tnt; none of the
   log-linear model) from `unit` to kelvin, "C" (degrees Celsius: + 273.15)
   or "K" (kelvin, and null: as given); the other stresses as given. out
   (may be stress) receives the n * n_stresses values. A temperature at or
   below absolute zero is INVALID_DATA (STRESS_OUTSIDE_DOMAIN; out as it
   was), a unit of another name INVALID_ARGUMENT (UNKNOWN_NAME).
   Observations apart in degrees Celsius can be one stress in kelvin (0 and
   1e-17 both 273.15): the alt functions take them as one level. */
DRAVIK3_ANALYSIS_API int dravik3_alt_stresses_in_kelvin(const char* relationship, const char* unit,
                                                        const double* stress, size_t n, size_t n_stresses,
                                                        double* out, dravik3_status* status);
/* ---- Recurrent events of a fleet: the mean cumulative function ----------

   Rows as a table holds them: row k belongs to system[k] (a NUL-terminated
   name) and holds an event at age[k], or none when age[k] is NaN (a row that
   only gives a system's window). end[k] is the system's end of observation
   (NaN: given on another of its rows); start, when not null, its start
   (null: every system from 0); cost, when not null, each event's cost. A
   system is observed over (start, end]: an event at its end age is observed.
   At most n_rows steps: `steps` has room for n_rows. */

#define DRAVIK3_MCF_NAIVE 0  /* Poisson variance */
#define DRAVIK3_MCF_ROBUST 1 /* Lawless-Nadeau robust variance */

/* The estimate just after one distinct event age (ascending). */
typedef struct dravik3_mcf_step {
    double age;
    dravik3_int64 events;     /* of every system at this age */
    dravik3_int64 at_risk;    /* systems with start < age <= end */
    double mcf;
    double naive_variance;
    double robust_variance;
    double se;                /* by the chosen variance */
    double lower;             /* log-scale bounds at the level */
    double upper;
    double rate;              /* the MCF's increase over the gap before the age, per unit age */
    double cost;              /* with costs: the costs at this age, the cost MCF and the same figures; else 0 */
    double cost_mcf;
    double cost_naive_variance;
    double cost_robust_variance;
    double cost_se;
    double cost_lower;
    double cost_upper;
} dravik3_mcf_step;

DRAVIK3_ANALYSIS_API int dravik3_mcf(const char* const* system, const double* age, const double* end,
                                     const double* start, const double* cost, size_t n_rows, double level,
                                     int variance, dravik3_mcf_step* steps, size_t* n_steps,
                                     size_t* n_systems, dravik3_status* status);
/* ---- One analysis per group -------------------------------------------

   The rows of a data set split by the text of their key columns, the groups
   sorted by key (byte by byte, column by column), each group analysed as its
   rows alone would be, side by side on `threads` threads (0: one per usable
   processor; the results do not depend on it). A group whose analysis fails
   has its message and reason; the others go on. */

#define DRAVIK3_REASON_RETURNS_EXCEED_SHIPPED 17  /* warranty table: more returns than units shipped */
#define DRAVIK3_REASON_RETURN_AFTER_CUTOFF 18     /* warranty table: a return at an age not yet reached */
#define DRAVIK3_REASON_GROUP_CODE_OUT_OF_RANGE 64 /* a row's code is not the index of one of its levels */

/* A key column: the distinct values as UTF-8 texts (levels; equal texts are
   one key) and each row's index into them. */
typedef struct dravik3_key_column {
    const char* name;           /* may be null */
    const char* const* levels;  /* n_levels texts, NUL-terminated */
    size_t n_levels;
    const dravik3_int64* codes; /* one per row */
} dravik3_key_column;

/* The groups and their results; released by dravik3_groups_free. */
typedef struct dravik3_groups dravik3_groups;

/* Fits and ranks the n_models models for every group, as
   dravik3_fit_and_rank does for the group's rows alone. The rows are times
   (failed and counts may be null) or, with times null, lower and upper ends
   in the form of dravik3_fit. On success *groups holds the results. */
DRAVIK3_ANALYSIS_API int dravik3_fit_groups(const dravik3_key_column* keys, size_t n_keys, const char* const* models,
                                            size_t n_models, const double* times, const unsigned char* failed,
                                            const double* lower, const double* upper, const dravik3_int64* counts,
                                            size_t n, const dravik3_fit_options* options, int criterion,
                                            unsigned threads, dravik3_groups** groups, dravik3_status* status);

/* The Crow-AMSAA fit of every group's cumulative failure times (rows with
   failed[i] == 0 left out; failed may be null), in their row order. */
DRAVIK3_ANALYSIS_API int dravik3_growth_groups(const dravik3_key_column* keys, size_t n_keys, const double* times,
                                               const unsigned char* failed, size_t n,
                                               const dravik3_growth_options* options, unsigned threads,
                                               dravik3_groups** groups, dravik3_status* status);

/* The number of groups (0 for null). */
DRAVIK3_ANALYSIS_API size_t dravik3_groups_count(const dravik3_groups* groups);

/* For each group g and key column c, the first level of column c with the
   group's text at levels[g * n_keys + c]; the group's rows at rows[g] (rows
   may be null). */
DRAVIK3_ANALYSIS_API int dravik3_groups_levels(const dravik3_groups* groups, dravik3_int64* levels,
                                               dravik3_int64* rows, dravik3_status* status);

/* The fits of dravik3_fit_groups: group g's models ranked at
   ranked[g * n_models .. g * n_models + n_models - 1]. A group whose rows
   the data set refused has every model unusable with that reason. */
DRAVIK3_ANALYSIS_API int dravik3_groups_ranked(const dravik3_groups* groups, dravik3_ranked* ranked,
                                               dravik3_status* status);

/* One group's growth fit, or why there is none. */
typedef struct dravik3_group_growth {
    int usable;
    dravik3_crow_amsaa_fit fit;         /* when usable */
    char problem[DRAVIK3_MESSAGE_SIZE]; /* when not */
    int reason;                         /* when not: DRAVIK3_REASON_... */
} dravik3_group_growth;

/* The fits of dravik3_growth_groups, one per group. */
DRAVIK3_ANALYSIS_API int dravik3_groups_growth(const dravik3_groups* groups, dravik3_group_growth* fits,
                                               dravik3_status* status);

DRAVIK3_ANALYSIS_API void dravik3_groups_free(dravik3_groups* groups);

/* The rows of a data set in the order of its groups, as every per-group
   analysis reports them (by key, byte by byte, column by column), each
   group's rows in their order: order receives the n row indices (from 0).
   For a caller that puts rows of its own (results gathered from several
   places) in that order. */
DRAVIK3_ANALYSIS_API int dravik3_group_order(const dravik3_key_column* keys, size_t n_keys, size_t n,
                                             dravik3_int64* order, dravik3_status* status);

/* ---- Warranty returns: the shipment-and-return table ------------------

   shipped[i] units shipped in period i (the oldest first) and
   returns[i * n_months + m - 1] of them returned in their m-th month in
   service; at the data's end period i has been in service n_periods - i
   months. Writes the table's units as observations in the form of
   dravik3_fit (a return in (m - 1, m], or exactly at m with
   DRAVIK3_WARRANTY_MONTH_END; the units still in service suspended at their
   age, upper = +inf), at most room of them (n_periods * (n_months + 1)
   suffice), and their number to *n_out. */
#define DRAVIK3_WARRANTY_INTERVAL 0
#define DRAVIK3_WARRANTY_MONTH_END 1

DRAVIK3_ANALYSIS_API int dravik3_warranty_data(const dravik3_int64* shipped, const dravik3_int64* returns,
                                               size_t n_periods, size_t n_months, int failures, double* lower,
                                               double* upper, dravik3_int64* counts, size_t room, size_t* n_out,
                                               dravik3_status* status);
/* ---- Demonstration test plans -------------------------------------------

   The quantities of a plan, NaN for the one left out (solved for) and for
   those outside its form: "zero-failure" (reliability, confidence, units),
   "weibayes" (reliability, confidence, units, failures, time per unit,
   required_time, shape), "binomial" (reliability, confidence, units,
   failures), "exponential" (confidence, failures, total time, mtbf;
   failure_truncated). The failures are 0 when left out, except in a
   binomial plan whose other quantities are all given, which solves for
   them. */
typedef struct dravik3_plan_input {
    double reliability;
    double confidence;
    double units;
    double failures;
    double time;
    double required_time;
    double shape;
    double mtbf;
    int failure_truncated;
} dravik3_plan_input;

/* Every quantity of the plan's form (NaN for the others); the whole numbers
   solved for (units rounded up, failures down) with the unrounded value in
   exact and the confidence they achieve. */
typedef struct dravik3_test_plan {
    char solved[DRAVIK3_NAME_SIZE]; /* "units", "reliability", ... */
    double reliability;
    double confidence;
    double units;
    double failures;
    double time;
    double required_time;
    double shape;
    double mtbf;
    int failure_truncated;
    double exact;
    double achieved_confidence;
} dravik3_test_plan;

/* Sets every quantity to NaN, failure_truncated to 0. */
DRAVIK3_ANALYSIS_API void dravik3_plan_input_default(dravik3_plan_input* input);

/* Solves the plan of that kind for the quantity left out. */
DRAVIK3_ANALYSIS_API int dravik3_solve_plan(const char* kind, const dravik3_plan_input* input,
                                            dravik3_test_plan* result, dravik3_status* status);

/* What a finished Weibull test of known shape showed: the lower bound of
   the characteristic life from every unit's time on test (n of them) and
   the failures among them, and the reliability at required_time (NaN for
   none; then *reliability is NaN). reliability may be null. */
DRAVIK3_ANALYSIS_API int dravik3_weibayes_bound(const double* times, size_t n, double failures, double shape,
                                                double confidence, double required_time, double* eta_lower,
                                                double* reliability, dravik3_status* status);

/* ---- Optimal replacement ------------------------------------------------

   Age replacement of a life model of the table (model its name, parameters
   those of dravik3_life_parameters' order: the table's parameters that have
   a symbol, e.g. "scale", "shape" for the Weibull, "rate" for the
   exponential), a planned replacement costing cost_planned and one at
   failure cost_unplanned. No finite optimum (a hazard that does not rise, a
   failure no dearer) is DRAVIK3_NOT_ESTIMABLE with
   DRAVIK3_REASON_NO_FINITE_OPTIMUM. */
#define DRAVIK3_COST_CURVE_POINTS 121

typedef struct dravik3_age_replacement {
    double interval;       /* T* */
    double cost_rate;      /* C(T*), per unit time */
    double run_to_failure; /* unplanned cost x F(inf) / the mean life (0 when that is infinite) */
    double mean_life;      /* integral of R over (0, inf); inf when it diverges */
    double reliability;    /* R(T*) */
    double mean_cycle;     /* integral of R over (0, T*) */
    double saving;         /* 1 - C(T*) / C(inf) */
} dravik3_age_replacement;

/* The names of the model's parameters, in order, into names (room of them,
   each DRAVIK3_NAME_SIZE bytes; may be null when room is 0), their number
   to *n_names. */
DRAVIK3_ANALYSIS_API int dravik3_life_parameters(const char* model, char (*names)[DRAVIK3_NAME_SIZE], size_t room,
                                                 size_t* n_names, dravik3_status* status);

/* T*; curve_age and curve_cost (DRAVIK3_COST_CURVE_POINTS each, or null)
   receive the cost curve for a plot. */
DRAVIK3_ANALYSIS_API int dravik3_optimal_replacement(const char* model, const double* parameters,
                                                     size_t n_parameters, double cost_planned,
                                                     double cost_unplanned, dravik3_age_replacement* result,
                                                     double* curve_age, double* curve_cost, dravik3_status* status);

/* The cost per unit time at each of ages[0..n-1] into cost. */
DRAVIK3_ANALYSIS_API int dravik3_replacement_cost(const char* model, const double* parameters, size_t n_parameters,
                                                  double cost_planned, double cost_unplanned, const double* ages,
                                                  size_t n, double* cost, dravik3_status* status);

typedef struct dravik3_overhaul_interval {
    double interval;         /* T* = (Co / (lambda (beta - 1) Cr))^(1/beta) */
    double cost_rate;        /* C(T*) */
    double expected_repairs; /* lambda T*^beta */
} dravik3_overhaul_interval;

/* The overhaul interval of a power-law process (failure rate
   lambda beta t^(beta - 1)) under minimal repair; beta <= 1 is
   DRAVIK3_NOT_ESTIMABLE (DRAVIK3_REASON_NO_FINITE_OPTIMUM). The curve as
   for dravik3_optimal_replacement. */
DRAVIK3_ANALYSIS_API int dravik3_optimal_overhaul(double shape, double lambda, double cost_overhaul,
                                                  double cost_repair, dravik3_overhaul_interval* result,
                                                  double* curve_age, double* curve_cost, dravik3_status* status);

/* ---- Recurrence models of a fleet and its trend tests -------------------

   The rows as for dravik3_mcf (cost is not read). failure_truncated: 0, every
   system time-truncated at its end; 1, every system failure-truncated at its
   last event (its end must be that age). */

#define DRAVIK3_NHPP_POWER_LAW 0  /* intensity lambda beta t^(beta - 1) */
#define DRAVIK3_NHPP_LOG_LINEAR 1 /* intensity exp(a + b t) */

typedef struct dravik3_nhpp_parameter {
    char name[DRAVIK3_NAME_SIZE]; /* "lambda", "beta", "a", "b" */
    double estimate;
    double se;
    double lower;                 /* Fisher bounds at the level: log scale for lambda and beta */
    double upper;
} dravik3_nhpp_parameter;

typedef struct dravik3_nhpp_fit {
    int model;                    /* DRAVIK3_NHPP_... */
    int closed_form;              /* 1: beta from n / sum ln(T / t_ij) (all from 0 to one end) */
    dravik3_int64 systems;
    dravik3_int64 systems_with_events;
    dravik3_int64 events;
    double level;
    dravik3_nhpp_parameter first;  /* lambda or a */
    dravik3_nhpp_parameter second; /* beta or b */
    double covariance[2][2];       /* of (ln lambda, beta) or of (a, b) */
    double log_likelihood;
    double earliest_start;
    double latest_end;
} dravik3_nhpp_fit;

/* The fitted MCF at an age (the fitted intensity added over the ages at
   which some system is observed) with its delta-method bounds. */
typedef struct dravik3_nhpp_mcf_point {
    double age;
    double mcf;
    double se;
    double lower;
    double upper;
    double intensity;
} dravik3_nhpp_mcf_point;

/* Fits the model; with n_ages > 0 also the fitted MCF at each of ages[],
   into mcf[] (room for n_ages). */
DRAVIK3_ANALYSIS_API int dravik3_nhpp(const char* const* system, const double* age, const double* end,
                                      const double* start, size_t n_rows, int model, double level,
                                      int failure_truncated, const double* ages, size_t n_ages,
                                      dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit, dravik3_status* status);

/* The fleet's MIL-HDBK-189, Laplace and Lewis-Robinson tests, into tests[0],
   tests[1] and tests[2]; gap_cv (when not null) the coefficient of variation
   of the gaps between events that the Lewis-Robinson test divides by. When
   the gaps are fewer than 2 or all equal, that test is not defined: its
   statistic, p-value and gap_cv are NaN, and the other two stand. */
DRAVIK3_ANALYSIS_API int dravik3_fleet_trend_tests(const char* const* system, const double* age, const double* end,
                                                   const double* start, size_t n_rows, double significance,
                                                   int failure_truncated, dravik3_trend_test* tests, double* gap_cv,
                                                   dravik3_status* status);

/* ---- The mean cumulative function of each group ------------------------

   The rows as for dravik3_mcf, grouped by the key columns as for
   dravik3_fit_groups; each group's MCF as dravik3_mcf gives it for the
   group's rows alone (a system's name is its own within its group). The
   level and variance are checked before any group. */

/* One group's MCF, or why there is none. */
typedef struct dravik3_group_mcf {
    int usable;
    size_t n_steps;                     /* its steps (0 when not usable) */
    size_t n_systems;
    dravik3_int64 events;
    char problem[DRAVIK3_MESSAGE_SIZE]; /* when not usable */
    int reason;                         /* when not: DRAVIK3_REASON_... */
} dravik3_group_mcf;

DRAVIK3_ANALYSIS_API int dravik3_mcf_groups(const dravik3_key_column* keys, size_t n_keys, const char* const* system,
                                            const double* age, const double* end, const double* start,
                                            const double* cost, size_t n_rows, double level, int variance,
                                            unsigned threads, dravik3_groups** groups, dravik3_status* status);

/* The steps of every group together (0 for null or groups of another
   analysis). */
DRAVIK3_ANALYSIS_API size_t dravik3_groups_mcf_steps(const dravik3_groups* groups);

/* The MCF of dravik3_mcf_groups: per_group[g] for each group, and their
   steps one group after another into steps[] (room for
   dravik3_groups_mcf_steps). */
DRAVIK3_ANALYSIS_API int dravik3_groups_mcf(const dravik3_groups* groups, dravik3_group_mcf* per_group,
                                            dravik3_mcf_step* steps, dravik3_status* status);

/* ---- Recurrence models with each system's own truncation ---------------

   As dravik3_nhpp and dravik3_fleet_trend_tests, with the truncation of each
   system from a column beside the rows: truncation[k] is row k's,
   DRAVIK3_TRUNCATION_TIME (time-truncated at its end),
   DRAVIK3_TRUNCATION_FAILURE (failure-truncated: its end must be its last
   event) or DRAVIK3_TRUNCATION_UNSTATED (left to the system's other rows).
   Two rows of a system that differ, or a system none of whose rows states
   it, are DRAVIK3_INVALID_DATA (DRAVIK3_REASON_INVALID_OBSERVATION). */

#define DRAVIK3_TRUNCATION_UNSTATED (-1)
#define DRAVIK3_TRUNCATION_TIME 0
#define DRAVIK3_TRUNCATION_FAILURE 1

DRAVIK3_ANALYSIS_API int dravik3_nhpp_truncated(const char* const* system, const double* age, const double* end,
                                                const double* start, const int* truncation, size_t n_rows,
                                                int model, double level, const double* ages, size_t n_ages,
                                                dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit,
                                                dravik3_status* status);

DRAVIK3_ANALYSIS_API int dravik3_fleet_trend_tests_truncated(const char* const* system, const double* age,
                                                             const double* end, const double* start,
                                                             const int* truncation, size_t n_rows,
                                                             double significance, dravik3_trend_test* tests,
                                                             double* gap_cv, dravik3_status* status);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-deprecated-headers, modernize-use-using, modernize-redundant-void-arg) */

#endif
