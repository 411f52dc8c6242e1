// The C interface to the competing failure modes against the C++ interface
// it wraps: the same bits for the modes' fits, the system's B lives and its
// curve, and the statuses and reasons of its refusals, with the outputs left
// as they were.
#include "dravik3/competing.h"
#include "dravik3/dravik3_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Used as the upper end of a suspension, which has a last time seen running but no failure time.
const double inf = std::numeric_limits<double>::infinity();

// Equality of the bytes: stricter than == for zeros of opposite sign, and true for NaNs with
// identical bits.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two modes, exact failures, an interval failure, a left-censored one and
// suspensions with counts.
struct Units {
    // Rows run in parallel across the vectors. The wear failures between 700 and 750 count twice,
    // the shock failure between 0 and 300 is the left-censored one, and the last two rows are
    // suspensions of 4 and 6 units. One has a null mode and the other an empty one, so both ways
    // of leaving out the mode are used.
    std::vector<double> lower{120, 340, 560, 610, 800, 95, 410, 700, 0, 900, 1000};
    std::vector<double> upper{120, 340, 560, 610, 800, 95, 410, 750, 300, inf, inf};
    std::vector<dravik3_int64> counts{1, 2, 1, 1, 1, 1, 1, 2, 1, 4, 6};
    std::vector<const char*> modes{"wear", "wear", "wear", "wear", "wear", "shock", "shock", "wear", "shock",
                                   nullptr, ""};

    dravik3::CompetingData data() const
    {
        dravik3::CompetingData d;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            // The null test has to come first, since the second half reads through the pointer. A
            // row without a mode is added as a suspension from its lower value and count; its
            // infinite upper end is not passed on.
            if (modes[i] == nullptr || *modes[i] == '\0')
                d.add_suspension(lower[i], counts[i]);
            else
                d.add_interval(modes[i], lower[i], upper[i], counts[i]);
        }
        return d;
    }
};

// The defaults are filled in first and the method set after them. In the reverse order the call
// would overwrite the method.
dravik3_fit_options c_mle()
{
    dravik3_fit_options o;
    dravik3_fit_options_default(&o);
    o.method = DRAVIK3_METHOD_LIKELIHOOD;
    return o;
}

TEST(CCompeting, GivesTheCppBits)
{
    const Units u;
    const dravik3_fit_options o = c_mle();
    // Names and models are paired by index, and the 1 in the call below is their common length.
    // Shock gets a lognormal, while wear is not listed and falls back to the "weibull" given for
    // all modes.
    const char* names[] = {"shock"};
    const char* models[] = {"lognormal"};
    dravik3_competing_result r;
    dravik3_mode_fit fits[2];
    dravik3_status status;
    ASSERT_EQ(dravik3_fit_competing(u.lower.data(), u.upper.data(), u.counts.data(), u.modes.data(), u.lower.size(),
                                    "weibull", names, models, 1, &o, &r, fits, 2, &status),
              DRAVIK3_OK)
        << status.message;

    // Has to say the same as c_mle(): defaults apart from the likelihood method. These options
    // also go to the system's curve further down.
    dravik3::FitOptions cpp;
    cpp.method = dravik3::Method::likelihood;
    const dravik3::CompetingFit f =
        dravik3::fit_competing(u.data(), {dravik3::Model::weibull2, {{"shock", dravik3::Model::lognormal}}}, cpp);
    ASSERT_EQ(r.n_modes, 2U);
    // Both interfaces must list the modes in the same order, since k indexes both; the comparison
    // of the names would show a difference.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_STREQ(fits[k].mode, f.modes[k].mode.c_str());
        EXPECT_EQ(fits[k].failures, f.modes[k].failures);
        EXPECT_STREQ(fits[k].fit.model, dravik3::name_of(f.modes[k].fit.model));
        for (std::size_t p = 0; p < fits[k].fit.n_parameters; ++p)
            EXPECT_TRUE(same_bits(fits[k].fit.parameters[p].value, f.modes[k].fit.parameters[p].value));
    }
    EXPECT_EQ(r.has_bounds, 1);
    EXPECT_TRUE(same_bits(r.loglik, f.loglik));
    ASSERT_EQ(r.n_b_lives, f.b_lives.size());
    for (std::size_t k = 0; k < r.n_b_lives; ++k) {
        EXPECT_STREQ(r.b_lives[k].name, f.b_lives[k].name.c_str());
        EXPECT_TRUE(same_bits(r.b_lives[k].value, f.b_lives[k].value));
        EXPECT_TRUE(same_bits(r.b_lives[k].lower, f.b_lives[k].bounds.lower));
        EXPECT_TRUE(same_bits(r.b_lives[k].upper, f.b_lives[k].bounds.upper));
    }

    // The times run from below the first exact failure at 95 to twice the longest observed time of
    // 1000, so the curve is also compared where it extrapolates.
    const std::vector<double> at{50, 300, 900, 2000};
    std::vector<double> F(4), lo(4), hi(4);
    // The C function works from the stored result and the modes' fits and takes no observations,
    // so r and fits must come from the same successful call.
    ASSERT_EQ(dravik3_competing_unreliability(&r, fits, &o, at.data(), at.size(), F.data(), lo.data(), hi.data(),
                                              &status),
              DRAVIK3_OK)
        << status.message;
    const dravik3::SystemCurve curve = dravik3::system_unreliability(f, cpp, at);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_TRUE(same_bits(F[i], curve.points[i].unreliability));
        EXPECT_TRUE(same_bits(lo[i], curve.points[i].bounds.lower));
        EXPECT_TRUE(same_bits(hi[i], curve.points[i].bounds.upper));
    }
}

TEST(CCompeting, RefusalsLeaveTheOutputs)
{
    Units u;
    const dravik3_fit_options o = c_mle();
    dravik3_fit_options lr = c_mle();
    lr.bound_type = DRAVIK3_BOUNDS_LIKELIHOOD_RATIO;
    // As many characters as the size of a mode's name, which leaves no room for the terminating
    // zero. The string must outlive the cases, because they hold a pointer into it and not a copy.
    const std::string long_name(DRAVIK3_MODE_NAME_SIZE, 'x');
    struct Case {
        const char* what;
        std::vector<const char*> modes;
        const dravik3_fit_options* options;
        std::size_t room;
        int code, reason;
    };
    // Each list differs from the valid one in a single entry. Row 9 is the suspension at 900, now
    // with a mode; row 0 is the exact failure at 120, now without one; row 3 is a failure whose
    // name is too long.
    std::vector<const char*> named_suspension = u.modes;
    named_suspension[9] = "wear";
    std::vector<const char*> unnamed_failure = u.modes;
    unnamed_failure[0] = "";
    std::vector<const char*> too_long = u.modes;
    too_long[3] = long_name.c_str();
    const std::vector<Case> cases{
        {"too little room", u.modes, &o, 1, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_WRONG_COUNT},
        {"likelihood-ratio bounds", u.modes, &lr, 2, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_OPTION_OUT_OF_RANGE},
        {"a suspension with a mode", named_suspension, &o, 2, DRAVIK3_INVALID_DATA,
         DRAVIK3_REASON_INVALID_OBSERVATION},
        {"a failure without one", unnamed_failure, &o, 2, DRAVIK3_INVALID_DATA, DRAVIK3_REASON_INVALID_OBSERVATION},
        {"a name too long", too_long, &o, 2, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_WRONG_COUNT},
    };
    // The outputs are filled afresh for every case, so a write can be traced to the case that made
    // it.
    for (const Case& c : cases) {
        dravik3_competing_result r;
        std::memset(&r, 0x5a, sizeof r);
        dravik3_mode_fit fits[2];
        std::memset(fits, 0x5a, sizeof fits);
        dravik3_status status;
        EXPECT_EQ(dravik3_fit_competing(u.lower.data(), u.upper.data(), u.counts.data(), c.modes.data(),
                                        u.lower.size(), "weibull", nullptr, nullptr, 0, c.options, &r, fits, c.room,
                                        &status),
                  c.code)
            << c.what;
        EXPECT_EQ(status.reason, c.reason) << c.what << ": " << status.message;
        // Inspecting an object through unsigned char is allowed by the language. An ASSERT stops
        // at the first changed byte instead of reporting each one in turn.
        const auto* bytes = reinterpret_cast<const unsigned char*>(fits);
        for (std::size_t b = 0; b < sizeof fits; ++b)
            ASSERT_EQ(bytes[b], 0x5a) << c.what;
        // With too little room the number of modes is still written, so the caller can learn that
        // 2 are needed and call again. The name that is too long shares the same reason, which is
        // why the room is tested as well.
        if (c.reason == DRAVIK3_REASON_WRONG_COUNT && c.room == 1)
            EXPECT_EQ(r.n_modes, 2U);
        else
            EXPECT_EQ(r.level, [] {
                // Builds the double whose eight bytes are all 0x5a. It is a finite number and not
                // a NaN, so the plain equality holds as long as r.level was left alone.
                double v;
                std::memset(&v, 0x5a, sizeof v);
                return v;
            }()) << c.what;
    }
    dravik3_status status;
    // The lower ends are missing, and so are the result and the fits. The status is the one output
    // supplied, and it must carry the reason.
    EXPECT_EQ(dravik3_fit_competing(nullptr, u.upper.data(), nullptr, u.modes.data(), 3, "weibull", nullptr, nullptr,
                                    0, &o, nullptr, nullptr, 0, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);
}

} // namespace
