/* The C interface as a C host sees it: compiled as C89, linked against the
   shared library. Each check prints a line on failure; the exit status is
   the number of failures (0: all passed). */
#include "dravik3/dravik3_c.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Shared by all the checks: check adds to it and main reads it at the end. */
static int failures = 0;

/* Counts a failed check and returns, so the checks after it still run and one run can report
   several failures. A check whose outcome depends on an earlier one may therefore fail along with
   it. */
static void check(int condition, const char* what, int line)
{
    if (!condition) {
        printf("c_api_test.c:%d: failed: %s\n", line, what);
        ++failures;
    }
}
/* A macro, so that the text of the condition and the line number are those of the place where the
   check is written. The condition is evaluated once. */
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* Messages are compared by a part of their text, so the wording around that part may change
   without breaking a test. */
static int contains(const char* text, const char* part)
{
    return strstr(text, part) != NULL;
}

/* Accepts three numbers joined by dots and nothing after them. */
static void version_is_three_numbers(void)
{
    int major = -1, minor = -1, patch = -1;
    char rest = 0;
    const char* version = dravik3_version();
    CHECK(version != NULL);
    /* The final %c catches trailing text: "1.2.3" gives 3 conversions, while "1.2.3x" would give 4
       and fail. */
    CHECK(sscanf(version, "%d.%d.%d%c", &major, &minor, &patch, &rest) == 3);
    CHECK(major >= 1 && minor >= 0 && patch >= 0);
}

/* Covers the cumulative function, its inverse on the same array, and the two places where a null
   pointer is accepted. */
static void distributions_over_an_array(void)
{
    /* Weibull with shape 2, scale 100: F(100) = 1 - exp(-1); the quantile
       at that probability is 100 again (to rounding). */
    double parameters[2];
    /* The points 0, 100 and 200 are 0, 1 and 2 times the scale, so with shape 2 the exponents are
       0, 1 and 4 and the expected values can be written down directly. */
    double x[3];
    double out[3];
    dravik3_status status;
    parameters[0] = 2;
    parameters[1] = 100;
    x[0] = 0;
    x[1] = 100;
    x[2] = 200;
    CHECK(dravik3_distribution("weibull", "cdf", parameters, 2, x, 3, out, &status) == DRAVIK3_OK);
    /* Success must also clear the message: status was not initialised, so an empty string shows
       that the call wrote it. */
    CHECK(status.code == DRAVIK3_OK && status.message[0] == '\0');
    /* Exact equality, because the function starts at 0 without any rounding. */
    CHECK(out[0] == 0.0);
    CHECK(fabs(out[1] - (1 - exp(-1.0))) < 1e-15);
    CHECK(fabs(out[2] - (1 - exp(-4.0))) < 1e-15);
    /* In place: out may be x. */
    CHECK(dravik3_distribution("weibull", "quantile", parameters, 2, out, 3, out, &status) == DRAVIK3_OK);
    /* Each probability has been replaced by the point it came from. The tolerance is wider than
       above, since the rounding error of a probability grows when it is turned back into a value
       of size 100 or 200. */
    CHECK(out[0] == 0.0 && fabs(out[1] - 100) < 1e-12 && fabs(out[2] - 200) < 1e-12);
    /* A null status is allowed; the code still comes back. */
    CHECK(dravik3_distribution("normal", "pdf", parameters, 2, x, 1, out, NULL) == DRAVIK3_OK);
    /* n = 0 with null arrays does nothing. */
    CHECK(dravik3_distribution("exponential", "cdf", parameters, 1, NULL, 0, NULL, &status) == DRAVIK3_OK);
}

/* Bad arguments: the code, a message naming the culprit, the output left
   as it was. */
static void bad_arguments_are_refused_with_a_message(void)
{
    /* Each row breaks one rule: a name, the number of parameters, a parameter's value or the
       domain of x. The parameter count is stored separately because the array has two places in
       every row, also for a one-parameter distribution. The last two rows sit on the edge of a
       domain, at p = 1. */
    static const struct {
        const char* distribution;
        const char* function;
        double parameters[2];
        size_t n_parameters;
        double x;
        const char* message;
    } cases[] = {
        {"gamma", "cdf", {1, 1}, 2, 1, "unknown distribution \"gamma\""},
        {"weibull", "sf", {1, 1}, 2, 1, "unknown function \"sf\""},
        {"weibull", "cdf", {1, 1}, 1, 1, "takes 2 parameters, not 1"},
        {"weibull", "cdf", {0, 1}, 2, 1, "shape = 0 must be a finite number > 0"},
        {"normal", "cdf", {0, -1}, 2, 1, "sigma = -1 must be a finite number > 0"},
        {"exponential", "pdf", {-2, 0}, 1, 1, "rate = -2 must be"},
        {"lognormal", "cdf", {0, 1}, 2, -1, "x[0] = -1 is outside the domain of the lognormal cdf (x >= 0)"},
        {"normal", "quantile", {0, 1}, 2, 1, "x[0] = 1 is outside the domain of the normal quantile (0 < p < 1)"},
        {"exponential", "quantile", {1, 0}, 1, 1, "(0 <= p < 1)"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* A marker that a refused call must leave in place; it is compared again at the end of the
           pass. */
        double out = 12345;
        dravik3_status status;
        int code = dravik3_distribution(cases[i].distribution, cases[i].function, cases[i].parameters,
                                        cases[i].n_parameters, &cases[i].x, 1, &out, &status);
        CHECK(code == DRAVIK3_INVALID_ARGUMENT);
        CHECK(status.code == code);
        /* Prints the whole message first, since CHECK itself shows only the text of the condition
           and not which row failed. */
        if (!contains(status.message, cases[i].message))
            printf("  case %u: message \"%s\"\n", (unsigned)i, status.message);
        CHECK(contains(status.message, cases[i].message));
        CHECK(out == 12345);
    }
}

/* Puts a NaN first among the points and then among the parameters. Ordinary range comparisons are
   false for a NaN, so a test written as x < 0 alone would let it through. */
static void nan_anywhere_is_refused(void)
{
    double parameters[2];
    double x[2];
    double out[2];
    dravik3_status status;
    parameters[0] = 0;
    parameters[1] = 1;
    x[0] = 1;
    /* C89 has no NAN macro, so the value comes from an invalid square root. x[0] stays valid,
       which makes the index 1 in the expected message meaningful. */
    x[1] = sqrt(-1.0);
    CHECK(dravik3_distribution("normal", "cdf", parameters, 2, x, 2, out, &status) == DRAVIK3_INVALID_ARGUMENT);
    CHECK(contains(status.message, "x[1] = nan"));
    parameters[0] = x[1];
    /* One point only, so the NaN in x[1] is not passed as data and mu is the single bad value. */
    CHECK(dravik3_distribution("normal", "cdf", parameters, 2, x, 1, out, &status) == DRAVIK3_INVALID_ARGUMENT);
    CHECK(contains(status.message, "mu = nan"));
}

/* Takes one sample through the median ranks and the line fit, then damages the sample or the
   arguments step by step. The refusals at the end depend on what the earlier lines left in sample. */
static void rank_regression_and_median_ranks(void)
{
    /* Eight failures and two suspensions (negated). */
    double sample[10];
    double times[10];
    double ranks[10];
    size_t n_failures = 0;
    dravik3_line_fit line;
    dravik3_status status;
    static const double values[10] = {16, 34, -45, 53, 75, 93, -110, 120, 150, 191};
    /* The calls work on a copy, so that values can show afterwards whether the sample was altered. */
    memcpy(sample, values, sizeof sample);
    CHECK(dravik3_median_ranks(sample, 10, times, ranks, &n_failures, &status) == DRAVIK3_OK);
    CHECK(n_failures == 8);
    /* The suspensions take no place in the output: -45 is left out, so the third time is 53 and
       the eighth and last is 191. */
    CHECK(times[0] == 16 && times[2] == 53 && times[7] == 191);
    CHECK(ranks[0] > 0 && ranks[7] < 1 && ranks[0] < ranks[7]);
    CHECK(dravik3_rank_regression("weibull", 1, sample, 10, &line, &status) == DRAVIK3_OK);
    CHECK(line.failures == 8);
    /* The scale comes first and the shape second here. The parameters passed to
       dravik3_distribution for the Weibull above are in the opposite order. */
    CHECK(fabs(line.parameters[0] - 118.117) < 1e-3 && fabs(line.parameters[1] - 1.38438) < 1e-5);
    CHECK(line.r > 0.99 && line.r < 1);
    /* The sample is only read. */
    CHECK(memcmp(sample, values, sizeof sample) == 0);

    /* 10 now follows the suspension at 45, so the magnitudes no longer ascend. */
    sample[3] = 10;
    CHECK(dravik3_rank_regression("weibull", 1, sample, 10, &line, &status) == DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "sample[3] = 10 is out of order"));
    /* Passes only the first value, which leaves one failure, too few for a line. */
    CHECK(dravik3_rank_regression("weibull", 1, sample, 1, &line, &status) == DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "needs at least 2"));
    /* This and the next two calls are refused for their arguments, before the disordered sample is
       reported as bad data. The order of the library's checks is thus part of what is tested. */
    CHECK(dravik3_rank_regression("exponential", 1, sample, 10, &line, &status) == DRAVIK3_INVALID_ARGUMENT);
    CHECK(dravik3_rank_regression("weibull", 2, sample, 10, &line, &status) == DRAVIK3_INVALID_ARGUMENT);
    CHECK(dravik3_rank_regression("weibull", 1, NULL, 10, &line, &status) == DRAVIK3_INVALID_ARGUMENT);
    CHECK(contains(status.message, "sample is a null pointer"));
}

/* Uses gaps between failures, not cumulative times: 1, 3, 5 and 7 add up to 1, 4, 9 and 16. */
static void duane_line(void)
{
    /* Cumulative times 1, 4, 9, 16: cumulative MTBF T/i = sqrt(T), so the
       slope is exactly 1/2 and the MTBF at unit time 1. */
    double between[4];
    dravik3_duane_fit fit;
    dravik3_status status;
    between[0] = 1;
    between[1] = 3;
    between[2] = 5;
    between[3] = 7;
    CHECK(dravik3_duane(between, 4, &fit, &status) == DRAVIK3_OK);
    CHECK(fabs(fit.slope - 0.5) < 1e-14 && fabs(fit.mtbf_at_unit_time - 1) < 1e-14);
    /* The same line in the power-law form: beta is 1 minus the slope, and lambda is the reciprocal
       of the MTBF at time 1. */
    CHECK(fabs(fit.beta - 0.5) < 1e-14 && fabs(fit.lambda - 1) < 1e-14);
    /* A gap of 0 is a failure at the same time as the one before; a
       negative gap, or a first time of 0, is refused. */
    between[2] = 0;
    CHECK(dravik3_duane(between, 4, &fit, &status) == DRAVIK3_OK);
    between[2] = -1;
    CHECK(dravik3_duane(between, 4, &fit, &status) == DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "times_between[2] = -1 must be a finite time >= 0"));
    between[0] = 0;
    /* Restores the third gap, so that the first time of 0 is the one remaining error. */
    between[2] = 5;
    CHECK(dravik3_duane(between, 4, &fit, &status) == DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "times_between[0] = 0 must be a finite time > 0"));
    CHECK(dravik3_duane(between, 1, &fit, &status) == DRAVIK3_INVALID_DATA);
}

#ifdef DRAVIK3_TEST_GROWTH
/* Fits the same failures once by their exact times and once as counts in three intervals, with a
   refused end of test in between. */
static void crow_amsaa(void)
{
    /* The 22 failures of the MIL-HDBK-189 example: beta 0.6142 by
       likelihood, failure-terminated at 620 hours. */
    static const double times[22] = {2.7,   10.3,  12.5,  30.6,  57,    61.3,  80,    109.5, 125,   128.6, 143.8,
                                     167.9, 229.2, 296.7, 320.6, 328.2, 366.2, 396.7, 421.1, 438.2, 501.2, 620};
    /* The same 22 failures, counted up to 100, from there to 200 and from there to 620 hours; the
       arrays must stay in step with times. */
    static const dravik3_int64 counts[3] = {7, 5, 10};
    static const double ends[3] = {100, 200, 620};
    dravik3_growth_options options;
    dravik3_crow_amsaa_fit fit;
    dravik3_grouped_growth_fit grouped;
    double expected[3];
    dravik3_status status;
    dravik3_growth_options_default(&options);
    CHECK(dravik3_crow_amsaa(times, 22, &options, &fit, &status) == DRAVIK3_OK);
    /* With default options the test ends at the last failure, 620. */
    CHECK(fit.time_terminated == 0 && fit.failures == 22 && fit.end == 620);
    CHECK(fabs(fit.beta - 0.6142) < 5e-5);
    CHECK(fit.beta_bounds.lower < fit.beta && fit.beta < fit.beta_bounds.upper && fit.beta_bounds.method[0] != 0);
    CHECK(strcmp(fit.laplace.name, "laplace") == 0);
    /* A test said to end at 600 cannot contain the failure at 620. */
    options.time_terminated = 1;
    options.end = 600;
    CHECK(dravik3_crow_amsaa(times, 22, &options, &fit, &status) == DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "before the last failure"));
    /* Resets the options, which would otherwise still carry the end at 600 into the grouped fit. */
    dravik3_growth_options_default(&options);
    CHECK(dravik3_crow_amsaa_grouped(ends, counts, 3, &options, &grouped, expected, &status) == DRAVIK3_OK);
    /* The likelihood estimate makes the expected number of failures over the whole test equal the
       observed one, so the three expected counts add up to 22 although each may differ from its
       own count. */
    CHECK(grouped.failures == 22 && fabs(expected[0] + expected[1] + expected[2] - 22) < 1e-9);
}
#endif

/* A code outside the known ones still gets a readable name, so the result can be printed without
   testing for null. */
static void status_names(void)
{
    CHECK(strcmp(dravik3_status_name(DRAVIK3_OK), "ok") == 0);
    CHECK(strcmp(dravik3_status_name(DRAVIK3_INVALID_DATA), "invalid data") == 0);
    CHECK(strcmp(dravik3_status_name(-7), "unknown status") == 0);
}

#ifdef DRAVIK3_TEST_LIFE_FITS
/* Fits the same units through both entry points, then uses that fit for evaluation, curve bounds
   and ranking, and ends with refusals. The later steps need by_times to hold a successful fit. */
static void life_data_fit(void)
{
    /* Exact failures and suspensions at the same times, by both routes. */
    static const double times[6] = {16, 34, 53, 75, 93, 120};
    static const unsigned char failed[6] = {1, 1, 0, 1, 1, 0};
    double lower[6], upper[6];
    dravik3_int64 counts[6];
    dravik3_fit_options options;
    dravik3_fit_result by_times, by_intervals;
    dravik3_status status;
    double p = 0.5, q = 0, back = 0;
    size_t i;
    /* Rewrites each unit as an interval: a failure at 16 becomes 16 to 16, the suspension at 53
       becomes 53 to infinity. A count of 2 on each row makes 12 units in all. */
    for (i = 0; i < 6; ++i) {
        lower[i] = times[i];
        upper[i] = failed[i] ? times[i] : HUGE_VAL;
        counts[i] = 2;
    }
    dravik3_fit_options_default(&options);
    options.method = DRAVIK3_METHOD_LIKELIHOOD;
    CHECK(dravik3_fit_times("weibull", times, failed, counts, 6, &options, &by_times, &status) == DRAVIK3_OK);
    CHECK(dravik3_fit("weibull", lower, upper, counts, 6, &options, &by_intervals, &status) == DRAVIK3_OK);
    CHECK(strcmp(by_times.model, "weibull") == 0 && by_times.n_parameters == 2);
    /* Equal bits, not merely close values, show that both routes lead to the same calculation. */
    CHECK(memcmp(&by_times.parameters[0].value, &by_intervals.parameters[0].value, sizeof(double)) == 0);
    CHECK(by_times.n_b_lives == 3 && strcmp(by_times.b_lives[1].name, "B10") == 0);
    /* The median from the quantile goes straight back into the cdf, which has to return 0.5 again. */
    CHECK(dravik3_fit_evaluate(&by_times, "quantile", &p, 1, &q, &status) == DRAVIK3_OK);
    CHECK(dravik3_fit_evaluate(&by_times, "cdf", &q, 1, &back, &status) == DRAVIK3_OK);
    CHECK(fabs(back - 0.5) < 1e-12);
    {
        /* Curve bounds of the fit: F inside its bounds; the ranking of three
           models, best first by AICc. */
        static const double at[2] = {20, 60};
        static const char* const models[3] = {"normal", "weibull", "lognormal"};
        /* These smaller arrays hide the outer lower and upper inside this block, so the interval
           ends above are not overwritten. */
        double F[2], lower[2], upper[2];
        dravik3_ranked ranked[3];
        CHECK(dravik3_unreliability_bounds(times, failed, counts, 6, &options, &by_times, at, 2, F, lower, upper,
                                           &status) == DRAVIK3_OK);
        CHECK(lower[0] < F[0] && F[0] < upper[0] && F[0] < F[1]);
        CHECK(dravik3_fit_and_rank(models, 3, times, failed, counts, 6, &options, DRAVIK3_CRITERION_DEFAULT, ranked,
                                   &status) == DRAVIK3_OK);
        CHECK(ranked[0].usable && ranked[1].usable && ranked[2].usable);
        /* The smallest AICc must come first, though which model that is remains open. */
        CHECK(ranked[0].fit.aicc <= ranked[1].fit.aicc && ranked[1].fit.aicc <= ranked[2].fit.aicc);
        /* 9 is not a known criterion; the remaining arguments are those of the successful call
           before. */
        CHECK(dravik3_fit_and_rank(models, 3, times, failed, counts, 6, &options, 9, ranked, &status) ==
              DRAVIK3_INVALID_ARGUMENT);
    }
    /* The message counts observations from 0, so the bad count at index 2 is reported as
       observation 2. */
    counts[2] = -1;
    CHECK(dravik3_fit_times("weibull", times, failed, counts, 6, &options, &by_times, &status) ==
          DRAVIK3_INVALID_DATA);
    CHECK(contains(status.message, "observation 2"));
    /* The null counts are allowed here; the unknown model name is what gets refused. */
    CHECK(dravik3_fit_times("frechet", times, failed, NULL, 6, &options, &by_times, &status) ==
          DRAVIK3_INVALID_ARGUMENT);
    {
        /* Edges a host reaches: a level within rounding of 1 and unit totals
           that would wrap are refused with the library's message, not as an
           internal error. */
        dravik3_int64 huge[6] = {1, 1, 1, 1, 1, 1};
        dravik3_fit_options near_one;
        /* Cast before the shift, because 1 << 62 does not fit an ordinary int. The limit in the
           expected message is 2^53, up to which a double represents every whole number. */
        huge[0] = (dravik3_int64)1 << 62;
        dravik3_fit_options_default(&near_one);
        near_one.method = DRAVIK3_METHOD_LIKELIHOOD;
        /* This rounds to the largest double below 1, so it is still less than 1 and a plain range
           test would accept it. */
        near_one.level = 1 - 1e-16;
        CHECK(dravik3_fit_times("weibull", times, failed, NULL, 6, &near_one, &by_times, &status) ==
              DRAVIK3_INVALID_ARGUMENT);
        CHECK(contains(status.message, "too close to 1 for its quantile"));
        /* Goes back to the ordinary options, so that the number of units is the only thing wrong. */
        CHECK(dravik3_fit_times("weibull", times, failed, huge, 6, &options, &by_times, &status) ==
              DRAVIK3_INVALID_DATA);
        CHECK(contains(status.message, "the data set's units add up to more than 9007199254740992"));
    }
}
#endif

#ifdef DRAVIK3_TEST_LIFE_FITS
/* Checks two estimators on samples small enough to work out by hand. The arrays are sized for one
   entry per observation, and k tells how many were filled. */
static void nonparametric_estimates(void)
{
    /* Two units failed by 1.5, one at 2, one in (1, 3], one suspended at
       2.5: masses 1/2, 1/4, 1/4 on (1, 1.5], [2, 2], (2.5, 3]. */
    static const double lower[4] = {0, 2, 1, 2.5};
    double upper[4];
    static const dravik3_int64 counts[4] = {2, 1, 1, 1};
    static const double times[4] = {1, 3, 3, 5};
    static const unsigned char failed[4] = {1, 1, 0, 0};
    double lo[4], hi[4], mass[4], survival[4], loglik = 0;
    double t[4], h[4], se[4], bl[4], bu[4], r[4];
    dravik3_int64 iterations = 0, at_risk[4], died[4];
    size_t k = 0;
    dravik3_status status;
    upper[0] = 1.5;
    upper[1] = 2;
    upper[2] = 3;
    /* An infinite upper end marks the unit suspended at 2.5. */
    upper[3] = HUGE_VAL;
    CHECK(dravik3_turnbull(lower, upper, counts, 4, DRAVIK3_TURNBULL_TOLERANCE, DRAVIK3_TURNBULL_MAX_ITERATIONS, lo,
                           hi, mass, survival, &k, &iterations, &loglik, &status) == DRAVIK3_OK);
    /* The survival after the last interval is 0 because the three masses use up the whole
       probability. */
    CHECK(k == 3 && lo[1] == 2 && hi[1] == 2 && fabs(mass[0] - 0.5) < 1e-12 && survival[2] == 0);
    /* The two units up to 1.5 give 1/2 each, the one at 2 and the suspended one 1/4 each, and the
       one in (1, 3] gives 1 because all the mass lies there. The product is 2^-6. */
    CHECK(fabs(loglik + 6 * log(2.0)) < 1e-12 && iterations >= 1);
    CHECK(dravik3_nelson_aalen(times, failed, NULL, 4, 0.9, t, at_risk, died, h, se, bl, bu, r, &k, &status) ==
          DRAVIK3_OK);
    /* Four units are at risk at time 1 and three at time 3, where the suspension at the same time
       still counts. The hazard therefore steps to 1/4 and then to 1/4 + 1/3, and the first
       reliability is exp(-1/4). */
    CHECK(k == 2 && at_risk[1] == 3 && fabs(h[1] - (0.25 + 1.0 / 3)) < 1e-15 && fabs(r[0] - exp(-0.25)) < 1e-15);
    CHECK(dravik3_nelson_aalen(times, failed, NULL, 4, 0.0, t, at_risk, died, h, se, bl, bu, r, &k, &status) ==
          DRAVIK3_INVALID_ARGUMENT);
    /* k still has the value from the successful call, so the refusal did not touch it. */
    CHECK(status.reason == DRAVIK3_REASON_LEVEL_OUT_OF_RANGE && k == 2);
}
#endif

#ifdef DRAVIK3_TEST_LIFE_FITS
/* Traces one contour with eight points and checks its place relative to the estimate, without
   fixing any coordinates. */
static void likelihood_contour(void)
{
    /* The ball bearings' first ten lives: the 90 % region of the Weibull
       fit's scale and shape, closed, around the estimate. */
    static const double times[10] = {17.88, 28.92, 33, 41.52, 42.12, 45.6, 48.48, 51.84, 51.96, 54.12};
    static const double level = 0.9;
    double first[8], second[8], estimate[2];
    int edges[8], closed = 0, k, below = 0, above = 0;
    dravik3_fit_options options;
    dravik3_fit_result fit;
    dravik3_status status;
    dravik3_fit_options_default(&options);
    options.method = DRAVIK3_METHOD_LIKELIHOOD;
    /* The same array as lower and upper ends makes each life an exact failure. */
    CHECK(dravik3_fit("weibull", times, times, NULL, 10, &options, &fit, &status) == DRAVIK3_OK);
    CHECK(dravik3_likelihood_contours(times, times, NULL, 10, &fit, "scale", "shape", &level, 1, 8, DRAVIK3_CONTOUR_EVEN_ARC, first, second,
                                      edges, &closed, estimate, &status) == DRAVIK3_OK);
    CHECK(closed == 1);
    for (k = 0; k < 8; ++k) {
        CHECK(edges[k] == DRAVIK3_CONTOUR_ON_CONTOUR);
        /* Each comparison adds 1 or 0. A closed curve around the estimate must have points with a
           smaller scale and points with a larger one. */
        below += first[k] < estimate[0];
        above += first[k] > estimate[0];
    }
    CHECK(below > 0 && above > 0);
    /* Naming the first parameter but not the second is refused. */
    CHECK(dravik3_likelihood_contours(times, times, NULL, 10, &fit, "scale", NULL, &level, 1, 8, DRAVIK3_CONTOUR_EVEN_ARC, first, second,
                                      edges, &closed, estimate, &status) == DRAVIK3_INVALID_ARGUMENT);
}
#endif

/* Each group sets up its own data, so their order does not matter; the failure counter is the one
   thing they share. The groups behind a macro need the matching part of the library. */
int main(void)
{
    version_is_three_numbers();
    distributions_over_an_array();
    bad_arguments_are_refused_with_a_message();
    nan_anywhere_is_refused();
    rank_regression_and_median_ranks();
    duane_line();
    status_names();
#ifdef DRAVIK3_TEST_GROWTH
    crow_amsaa();
#endif
#ifdef DRAVIK3_TEST_LIFE_FITS
    likelihood_contour();
    life_data_fit();
    nonparametric_estimates();
#endif
    if (failures == 0)
        printf("c_api_test: all checks passed\n");
    /* The status is 1 for any number of failures; the single failures are in the printed lines. */
    return failures == 0 ? 0 : 1;
}
