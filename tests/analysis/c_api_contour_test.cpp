// The C interface to the likelihood contours against the C++ interface it
// wraps: the same bits, the statuses and reasons of its refusals, and
// outputs left as they were on a refusal.
#include "dravik3/contour.h"
#include "dravik3/dravik3_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Marks a suspension when it stands as the upper end.
const double inf = std::numeric_limits<double>::infinity();

// Bit for bit and without a tolerance: the C function is expected to pass on the same numbers and
// not merely close ones.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Exact failures, suspensions and an interval.
struct Data {
    // Nine rows in parallel: equal ends are exact failures, the two infinite ends are suspensions
    // at 45 and 110, and 60 to 80 is the interval.
    std::vector<double> lower{16, 34, 53, 75, 93, 120, 45, 110, 60};
    std::vector<double> upper{16, 34, 53, 75, 93, 120, inf, inf, 80};
    std::vector<dravik3_int64> counts{1, 1, 2, 1, 1, 1, 3, 1, 1};

    dravik3::LifeData data() const
    {
        dravik3::LifeData d;
        for (std::size_t i = 0; i < lower.size(); ++i)
            d.add_interval(lower[i], upper[i], counts[i]);
        return d;
    }
    // Fits through the C interface, because the contour function takes a C result. The check is an
    // EXPECT, as an ASSERT cannot be used in a function that returns a value; the result starts
    // zeroed so that a failed fit does not hand back undefined contents.
    dravik3_fit_result fit(const char* model) const
    {
        dravik3_fit_options o;
        dravik3_fit_options_default(&o);
        o.method = DRAVIK3_METHOD_LIKELIHOOD;
        dravik3_fit_result r{};
        dravik3_status s;
        EXPECT_EQ(dravik3_fit(model, lower.data(), upper.data(), counts.data(), lower.size(), &o, &r, &s), DRAVIK3_OK)
            << s.message;
        return r;
    }
};

TEST(CContour, GivesTheCppBits)
{
    const Data d;
    for (const char* model : {"weibull", "lognormal3"}) {
        SCOPED_TRACE(model);
        const dravik3_fit_result r = d.fit(model);
        const double levels[] = {0.5, 0.9};
        const int points = 16;
        // The contours lie one after the other in flat arrays, with 16 points for each of the two
        // levels. Point k of contour j is at j * 16 + k, so point 3 of the second contour is at
        // 19.
        std::vector<double> a(2 * points), b(2 * points);
        std::vector<int> edges(2 * points);
        // -1 is neither of the values expected later, 0 or 1, so a flag that was not written
        // cannot pass.
        int closed[2] = {-1, -1};
        double estimate[2] = {0, 0};
        dravik3_status s;
        // The two null pointers are the names of the parameters to draw. Leaving out both picks a
        // default pair, which must be the same as the one the C++ options choose when they name
        // none.
        ASSERT_EQ(dravik3_likelihood_contours(d.lower.data(), d.upper.data(), d.counts.data(), d.lower.size(), &r,
                                              nullptr, nullptr, levels, 2, points, DRAVIK3_CONTOUR_EVEN_ARC, a.data(), b.data(), edges.data(),
                                              closed, estimate, &s),
                  DRAVIK3_OK)
            << s.message;
        dravik3::FitOptions o;
        o.method = dravik3::Method::likelihood;
        const dravik3::LifeData data = d.data();
        // Levels and points are set and the rest keeps its defaults, so the default spacing has to
        // correspond to the DRAVIK3_CONTOUR_EVEN_ARC asked for above.
        dravik3::ContourOptions co;
        co.levels = {0.5, 0.9};
        co.points = points;
        // The C++ side makes its own fit from the same observations and method, so a difference in
        // the fit would show here too.
        const dravik3::ContourSet set =
            dravik3::likelihood_contours(data, dravik3::fit(data, dravik3::model_from_name(model), o), co);
        EXPECT_TRUE(same_bits(estimate[0], set.first_estimate));
        EXPECT_TRUE(same_bits(estimate[1], set.second_estimate));
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(closed[j], set.contours[j].closed ? 1 : 0);
            for (int k = 0; k < points; ++k) {
                const auto& p = set.contours[j].points[static_cast<std::size_t>(k)];
                const std::size_t at = j * points + static_cast<std::size_t>(k);
                EXPECT_TRUE(same_bits(a[at], p.first)) << at;
                EXPECT_TRUE(same_bits(b[at], p.second)) << at;
                // The C interface gives the edge as a plain int, which has to equal the numeric
                // value of the C++ enumerator.
                EXPECT_EQ(edges[at], static_cast<int>(p.edge)) << at;
            }
        }
    }
}

TEST(CContour, Refusals)
{
    const Data d;
    const dravik3_fit_result weibull = d.fit("weibull");
    const dravik3_fit_result exponential = d.fit("exponential");
    const double level = 0.9;
    // Room for one contour of 8 points, filled with -1 to show a write.
    std::vector<double> a(8, -1), b(8, -1);
    std::vector<int> edges(8, -1);
    int closed = -1;
    // Holds what the cases have in common: the observations, one level and the other outputs. The
    // arguments that the cases vary are passed in.
    auto call = [&](const dravik3_fit_result* fit, const char* first, const char* second, const double* levels,
                    int points, int spacing, double* first_values, dravik3_status& s) {
        return dravik3_likelihood_contours(d.lower.data(), d.upper.data(), d.counts.data(), d.lower.size(), fit,
                                           first, second, levels, 1, points, spacing, first_values, b.data(), edges.data(),
                                           &closed, nullptr, &s);
    };
    struct Case {
        const dravik3_fit_result* fit;
        const char* first;
        const char* second;
        const double* levels;
        int points;
        int spacing;
        double* first_values;
        int code, reason;
    };
    // The spoiled arguments in turn are the fit, the levels, the output, the names, the number of
    // points and the model. Naming one parameter without the other is a null pointer, whereas
    // "rate" is no parameter of the Weibull fit and so an unknown name. The exponential has a
    // single parameter, so there is no pair to draw.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, &level, 8, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_NULL_POINTER},
        {&weibull, nullptr, nullptr, nullptr, 8, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_NULL_POINTER},
        {&weibull, nullptr, nullptr, &level, 8, 1, nullptr, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_NULL_POINTER},
        {&weibull, "scale", nullptr, &level, 8, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_NULL_POINTER},
        {&weibull, "scale", "rate", &level, 8, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_UNKNOWN_NAME},
        {&weibull, nullptr, nullptr, &level, 7, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_OPTION_OUT_OF_RANGE},
        {&weibull, nullptr, nullptr, &level, -1, 1, a.data(), DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_OPTION_OUT_OF_RANGE},
        {&exponential, nullptr, nullptr, &level, 8, 1, a.data(), DRAVIK3_INVALID_ARGUMENT,
         DRAVIK3_REASON_OPTION_OUT_OF_RANGE},
    };
    for (const Case& c : cases) {
        dravik3_status s;
        EXPECT_EQ(call(c.fit, c.first, c.second, c.levels, c.points, c.spacing, c.first_values, s), c.code) << s.message;
        EXPECT_EQ(s.reason, c.reason) << s.message;
        // The arrays are not refilled between cases, so a write by one case would also fail the
        // checks of those after it.
        EXPECT_EQ(a[0], -1);
        EXPECT_EQ(closed, -1);
    }
    // Other data than the fit's.
    std::vector<double> lower = d.lower, upper = d.upper;
    // Moves the first exact failure from 16 to 17 at both ends. The number of rows and the counts
    // still agree with the fit, so the function has to notice the changed value itself.
    lower[0] = upper[0] = 17;
    dravik3_status s;
    EXPECT_EQ(dravik3_likelihood_contours(lower.data(), upper.data(), d.counts.data(), lower.size(), &weibull, nullptr,
                                          nullptr, &level, 1, 8, 1, a.data(), b.data(), edges.data(), &closed, nullptr, &s),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(s.reason, DRAVIK3_REASON_NOT_THE_FITS_DATA);
    EXPECT_EQ(a[0], -1);
}

} // namespace
