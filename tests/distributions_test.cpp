// Distribution operations as a host calls them: published values, special
// values, round trips and the domain-error reports.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <functional>
#include <limits>
#include <vector>

using namespace dravik3_test;
using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
// Smallest positive double, a subnormal number. It is the hardest probability the normal quantile
// accepts and the smallest positive x given to the log-normal CDF.
const double tiny = std::numeric_limits<double>::denorm_min();
// Equal to 1 - 2^-53, so it is still a valid probability where 1 itself is refused by the normal
// quantile.
const double below_one = 0.99999999999999989; // largest double below 1

using F3 = double (*)(double, double, double);
using F2 = double (*)(double, double);

// One row of the reference table. The value is computed while the table is built, so a call that
// throws ends the test before any row is compared.
struct DigitsCase {
    const char* name;
    double value;
    // Kept as decimal text because the comparison is by printed digits; a trailing zero, as in
    // 0.572364942924700, would be lost in a double.
    const char* expected;
    // Significant digits that must agree. Rows ask for less than 15 where the result cannot be
    // held to that: 14 for Gammln(0.5) and 4 for the quantile of the smallest double.
    int digits;
};

// Reference values from R 4.2.2's distribution functions (pnorm, dnorm,
// qnorm, qlnorm, dexp, pexp, qexp, pweibull, dweibull, gamma, lgamma), made
// by tests/reference/distribution_values.R (R gives -38.4674056171443 for
// the quantile of the smallest double, which the library reaches to 4
// digits).
TEST(Distributions, PublishedValuesToTheirDigits)
{
    const DigitsCase cases[] = {
        {"NormalCDF(1,0,1)", Dravik3StatFuncs::NormalCDF(1, 0, 1), "0.841344746068543", 15},
        {"NormalCDF(-1,0,1)", Dravik3StatFuncs::NormalCDF(-1, 0, 1), "0.158655253931457", 15},
        {"NormalP(3,1,2)", Dravik3StatFuncs::NormalP(3, 1, 2), "0.120985362259572", 15},
        {"NormalInvCDF(0.975,0,1)", Dravik3StatFuncs::NormalInvCDF(0.975, 0, 1), "1.95996398454005", 15},
        {"NormalInvCDF(0.025,0,1)", Dravik3StatFuncs::NormalInvCDF(0.025, 0, 1), "-1.95996398454005", 15},
        {"NormalInvCDF(1e-10,0,1)", Dravik3StatFuncs::NormalInvCDF(1e-10, 0, 1), "-6.36134090240406", 15},
        {"NormalInvCDF(below 1,0,1)", Dravik3StatFuncs::NormalInvCDF(below_one, 0, 1), "8.20953615160139", 15},
        {"NormalInvCDF(denorm_min,0,1)", Dravik3StatFuncs::NormalInvCDF(tiny, 0, 1), "-38.47", 4},
        {"LogNormalInvCDF(0.5,2,1)", Dravik3StatFuncs::LogNormalInvCDF(0.5, 2, 1), "7.38905609893065", 15},
        {"ExpP(1,2)", Dravik3StatFuncs::ExpP(1, 2), "0.270670566473225", 15},
        {"ExpCDF(1,2)", Dravik3StatFuncs::ExpCDF(1, 2), "0.864664716763387", 15},
        {"ExpInvCDF(0.5,2)", Dravik3StatFuncs::ExpInvCDF(0.5, 2), "0.346573590279973", 15},
        {"WeibullCDF(100,2,100)", Dravik3StatFuncs::WeibullCDF(100, 2, 100), "0.632120558828558", 15},
        {"WeibullP(100,2,100)", Dravik3StatFuncs::WeibullP(100, 2, 100), "0.00735758882342885", 15},
        {"WeibullMean(1000,2)", Dravik3StatFuncs::WeibullMean(1000, 2), "886.226925452758", 15},
        {"WeibullMean(1,-2)", Dravik3StatFuncs::WeibullMean(1, -2), "1.77245385090552", 15},
        {"Gammln(5)", Dravik3StatFuncs::Gammln(5), "3.17805383034795", 15},
        {"Gammln(0.5)", Dravik3StatFuncs::Gammln(0.5), "0.572364942924700", 14},
        {"Gammln(10)", Dravik3StatFuncs::Gammln(10), "12.8018274800815", 15},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(agrees_to_digits(c.value, c.expected, c.digits)) << c.name;
}

// For results that have one right double, so no tolerance is given. Comparing bits also tells -0
// from 0, which == would not.
struct BitsCase {
    const char* name;
    double value;
    double expected;
};

TEST(Distributions, ExactValuesBitForBit)
{
    // Zero is the edge most rows probe. LogNormalCDF(0, NaN, 2) must be 0, so x = 0 is answered
    // without letting mu into the result. ExpInvCDF(0, 2) is -ln(1 - 0) / 2, which is -0. The
    // Weibull density at 0 depends on the shape: infinite below 1, 1/scale at exactly 1 (1/4 =
    // 0.25 here) and 0 above 1.
    const BitsCase cases[] = {
        {"NormalP(0,0,1)", Dravik3StatFuncs::NormalP(0, 0, 1), 0.3989422804014327},
        {"LogNormalP(1,0,1)", Dravik3StatFuncs::LogNormalP(1, 0, 1), 0.3989422804014327},
        {"NormalCDF(+inf,0,1)", Dravik3StatFuncs::NormalCDF(inf, 0, 1), 1.0},
        {"NormalCDF(-inf,0,1)", Dravik3StatFuncs::NormalCDF(-inf, 0, 1), 0.0},
        {"LogNormalP(0,...)", Dravik3StatFuncs::LogNormalP(0, 3, 2), 0.0},
        {"LogNormalP(-0,...)", Dravik3StatFuncs::LogNormalP(-0.0, 3, 2), 0.0},
        {"LogNormalCDF(0,...)", Dravik3StatFuncs::LogNormalCDF(0, nan_, 2), 0.0},
        {"ExpP(0,3.5)", Dravik3StatFuncs::ExpP(0, 3.5), 3.5},
        {"ExpCDF(0,3.5)", Dravik3StatFuncs::ExpCDF(0, 3.5), 0.0},
        {"ExpInvCDF(0,2) is -0", Dravik3StatFuncs::ExpInvCDF(0, 2), -0.0},
        {"WeibullP(0,1,4)", Dravik3StatFuncs::WeibullP(0, 1, 4), 0.25},
        {"WeibullP(0,2,4)", Dravik3StatFuncs::WeibullP(0, 2, 4), 0.0},
        {"WeibullP(0,0.5,4)", Dravik3StatFuncs::WeibullP(0, 0.5, 4), inf},
        {"WeibullCDF(0,3,4)", Dravik3StatFuncs::WeibullCDF(0, 3, 4), 0.0},
        {"WeibullInvCDF(1,3,4)", Dravik3StatFuncs::WeibullInvCDF(1, 3, 4), inf},
        {"WeibullMean(0,2)", Dravik3StatFuncs::WeibullMean(0, 2), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_BITS_EQ(c.value, c.expected) << " in " << c.name;
}

TEST(Distributions, ValuesWithinStatedBounds)
{
    for (double mu : {-3.0, 0.0, 2.5, 1e6})
        for (double sig : {0.1, 1.0, 7.0}) {
            // The next double above 0.5 is about 1.1e-16 away, so this bound admits only 0.5
            // itself or the double just below it.
            EXPECT_NEAR(Dravik3StatFuncs::NormalCDF(mu, mu, sig), 0.5, 1e-16) << mu << " " << sig;
            // The bound grows with both parameters because the result is built from mu plus a
            // multiple of sig. At mu = 1e6 it is about 1e-10, less than the spacing of doubles
            // there, so mu must come back exactly.
            EXPECT_NEAR(Dravik3StatFuncs::NormalInvCDF(0.5, mu, sig), mu, 1e-16 * sig + 1e-16 * std::fabs(mu))
                << mu << " " << sig;
        }
    // At x = scale the Weibull CDF is 1 - e^-1 for every shape, so the quantile of that
    // probability is the scale, 100.
    EXPECT_NEAR(Dravik3StatFuncs::WeibullInvCDF(1 - std::exp(-1.0), 2, 100), 100, 1e-12);
    // With shape 1 the mean is scale * gamma(1 + 1/1) = scale * gamma(2) = scale. The bound is
    // relative, as the scales run from 0.5 to 1000.
    for (double scale : {0.5, 3.0, 1000.0})
        EXPECT_NEAR(Dravik3StatFuncs::WeibullMean(scale, 1), scale, 4e-15 * scale);
    // ln gamma is zero at 1 and 2, so a count of significant digits means nothing there and an
    // absolute bound is used.
    EXPECT_NEAR(Dravik3StatFuncs::Gammln(1), 0.0, 1e-15);
    EXPECT_NEAR(Dravik3StatFuncs::Gammln(2), 0.0, 1e-15);
}

// A NaN argument must come back as NaN and not as a domain report. A check written as x < 0 lets
// NaN pass, while the seemingly equal !(x >= 0) would refuse it and fail here.
TEST(Distributions, NotANumberAndUncheckedArgumentsFlowThrough)
{
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::NormalP(nan_, 0, 1)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::NormalCDF(nan_, 0, 1)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::NormalCDF(0, 0, nan_)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::NormalInvCDF(nan_, 0, 1)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::LogNormalCDF(nan_, 0, 1)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::ExpCDF(nan_, 1)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::ExpInvCDF(nan_, 1)));
    // Unlike the normal and exponential quantiles, the Weibull one does not refuse p above 1: ln(1
    // - 1.5) is the logarithm of a negative number, and the NaN reaches the caller.
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::WeibullInvCDF(1.5, 2, 3)));
    EXPECT_TRUE(std::isnan(Dravik3StatFuncs::Gammln(nan_)));
    // The opposite case: the smallest accepted probability must give a finite quantile, not minus
    // infinity.
    EXPECT_TRUE(std::isfinite(Dravik3StatFuncs::NormalInvCDF(tiny, 0, 1)));
}

// Bit equality holds the log-normal CDF to the same roundings as the normal one. A separate
// formula, even a more accurate one, would fail. Zero is left out of the x values because it has
// its own exact case.
TEST(Distributions, LogNormalCdfIsTheNormalCdfOfTheLogarithm)
{
    for (double x : {tiny, 1e-300, 1e-5, 0.3, 1.0, 2.0, 17.25, 1e10, 1e300, inf})
        for (double mu : {-1.0, 0.0, 2.0})
            for (double sig : {0.25, 1.0, 3.0})
                EXPECT_BITS_EQ(Dravik3StatFuncs::LogNormalCDF(x, mu, sig),
                               Dravik3StatFuncs::NormalCDF(std::log(x), mu, sig))
                    << " at x=" << x << " mu=" << mu << " sig=" << sig;
}

TEST(Distributions, CdfOfInverseCdfReturnsTheProbability)
{
    // Steps of 0.01 through the middle, with extra points in both tails. The ends 0 and 1 are
    // absent because the normal and log-normal quantiles refuse them.
    std::vector<double> grid = {1e-12, 1e-6, 0.001, 0.01};
    for (int i = 1; i < 100; ++i)
        grid.push_back(i / 100.0);
    grid.push_back(0.999);
    grid.push_back(1 - 1e-6);
    for (double p : grid) {
        double x = Dravik3StatFuncs::NormalInvCDF(p, 1.5, 2.0);
        // The absolute part of the bound rules in the lower tail: at p = 1e-12 it allows 1e-15,
        // while at p = 0.5 the relative part dominates and allows about 5e-14.
        EXPECT_NEAR(Dravik3StatFuncs::NormalCDF(x, 1.5, 2.0), p, 1e-15 + 1e-13 * p) << "normal p=" << p;
        double y = Dravik3StatFuncs::LogNormalInvCDF(p, 0.5, 0.75);
        EXPECT_NEAR(Dravik3StatFuncs::LogNormalCDF(y, 0.5, 0.75), p, 1e-15 + 1e-13 * p) << "log-normal p=" << p;
        double e = Dravik3StatFuncs::ExpInvCDF(p, 0.3);
        // The exponential pair is held to a tighter bound than the others, about 9e-16 at p = 0.5.
        EXPECT_NEAR(Dravik3StatFuncs::ExpCDF(e, 0.3), p, 4e-16 + 1e-15 * p) << "exponential p=" << p;
        double w = Dravik3StatFuncs::WeibullInvCDF(p, 1.7, 250.0);
        EXPECT_NEAR(Dravik3StatFuncs::WeibullCDF(w, 1.7, 250.0), p, 1e-15 + 1e-13 * p) << "Weibull p=" << p;
    }
}

TEST(Distributions, WeibullMeanIsOneOperationUnderTwoNames)
{
    // The negative shapes stay below -1, where 1 + 1/shape is still positive: -2 gives gamma(0.5).
    // Shapes from -1 up to 0 would raise a domain error instead of a value.
    for (double scale : {0.0, 1.0, 35.5, 1e5})
        for (double shape : {-3.0, -2.0, 0.5, 1.0, 1.5, 4.0})
            EXPECT_BITS_EQ(Dravik3MathFuncs::WeibullMean(scale, shape), Dravik3StatFuncs::WeibullMean(scale, shape));
}

// The call is stored, not made, while the table is built, so that its error arises inside
// run_as_host and one row's failure does not stop the others.
struct DomainCase {
    const char* name;
    std::function<void()> call;
    const char* message;
    // Source file the report must name. Log-normal errors come from erf.cpp like the normal ones,
    // and a bad Weibull mean is reported from gamma.cpp, where the gamma argument is checked.
    const char* file;
};

TEST(Distributions, DomainErrorsAsAHostSeesThem)
{
    // Rows with two bad arguments fix the order of the checks: sig before x or p, and bet before
    // x. The Weibull mean fails through its gamma argument: shape -0.5 gives 1 + 1/(-0.5) = -1,
    // and shape -1 gives 0. Reordering checks in the library changes which message a host sees.
    const DomainCase cases[] = {
        {"NormalP sig=0", [] { Dravik3StatFuncs::NormalP(0, 0, 0); }, "bad sig in Normaldist", "erf.cpp"},
        {"NormalCDF sig<0", [] { Dravik3StatFuncs::NormalCDF(0, 0, -1); }, "bad sig in Normaldist", "erf.cpp"},
        {"NormalInvCDF bad sig wins over bad p", [] { Dravik3StatFuncs::NormalInvCDF(2, 0, 0); },
         "bad sig in Normaldist", "erf.cpp"},
        {"NormalInvCDF p=0", [] { Dravik3StatFuncs::NormalInvCDF(0, 0, 1); }, "bad p in Normaldist", "erf.cpp"},
        {"NormalInvCDF p=1", [] { Dravik3StatFuncs::NormalInvCDF(1, 0, 1); }, "bad p in Normaldist", "erf.cpp"},
        {"NormalInvCDF p<0", [] { Dravik3StatFuncs::NormalInvCDF(-0.5, 0, 1); }, "bad p in Normaldist", "erf.cpp"},
        {"NormalInvCDF p>1", [] { Dravik3StatFuncs::NormalInvCDF(1.5, 0, 1); }, "bad p in Normaldist", "erf.cpp"},
        {"LogNormalP sig=0 wins over bad x", [] { Dravik3StatFuncs::LogNormalP(-1, 0, 0); },
         "bad sig in Lognormaldist", "erf.cpp"},
        {"LogNormalP x<0", [] { Dravik3StatFuncs::LogNormalP(-0.5, 0, 1); }, "bad x in Lognormaldist", "erf.cpp"},
        {"LogNormalCDF x<0", [] { Dravik3StatFuncs::LogNormalCDF(-0.5, 0, 1); }, "bad x in Lognormaldist", "erf.cpp"},
        {"LogNormalCDF sig<0", [] { Dravik3StatFuncs::LogNormalCDF(1, 0, -2); }, "bad sig in Lognormaldist",
         "erf.cpp"},
        {"LogNormalInvCDF p=0", [] { Dravik3StatFuncs::LogNormalInvCDF(0, 0, 1); }, "bad p in Lognormaldist",
         "erf.cpp"},
        {"LogNormalInvCDF p=1", [] { Dravik3StatFuncs::LogNormalInvCDF(1, 0, 1); }, "bad p in Lognormaldist",
         "erf.cpp"},
        {"LogNormalInvCDF sig wins", [] { Dravik3StatFuncs::LogNormalInvCDF(1, 0, 0); }, "bad sig in Lognormaldist",
         "erf.cpp"},
        {"ExpP x<0", [] { Dravik3StatFuncs::ExpP(-1, 2); }, "bad x in Expondist", "distributions.cpp"},
        {"ExpCDF x<0", [] { Dravik3StatFuncs::ExpCDF(-1, 2); }, "bad x in Expondist", "distributions.cpp"},
        {"ExpP bet=0", [] { Dravik3StatFuncs::ExpP(1, 0); }, "bad bet in Expondist", "distributions.cpp"},
        {"ExpCDF bet<0", [] { Dravik3StatFuncs::ExpCDF(1, -2); }, "bad bet in Expondist", "distributions.cpp"},
        {"ExpInvCDF bet=0", [] { Dravik3StatFuncs::ExpInvCDF(0.5, 0); }, "bad bet in Expondist", "distributions.cpp"},
        {"ExpCDF bet wins over x", [] { Dravik3StatFuncs::ExpCDF(-1, 0); }, "bad bet in Expondist",
         "distributions.cpp"},
        {"ExpInvCDF p<0", [] { Dravik3StatFuncs::ExpInvCDF(-0.1, 2); }, "bad p in Expondist", "distributions.cpp"},
        {"ExpInvCDF p=1", [] { Dravik3StatFuncs::ExpInvCDF(1, 2); }, "bad p in Expondist", "distributions.cpp"},
        {"Gammln(0)", [] { Dravik3StatFuncs::Gammln(0); }, "bad arg in gammln", "gamma.cpp"},
        {"Gammln(-2.5)", [] { Dravik3StatFuncs::Gammln(-2.5); }, "bad arg in gammln", "gamma.cpp"},
        {"WeibullMean(1,-0.5)", [] { Dravik3StatFuncs::WeibullMean(1, -0.5); }, "bad arg in gammln", "gamma.cpp"},
        {"WeibullMean(1,-1)", [] { Dravik3StatFuncs::WeibullMean(1, -1); }, "bad arg in gammln", "gamma.cpp"},
        {"MathFuncs::WeibullMean(1,-1)", [] { Dravik3MathFuncs::WeibullMean(1, -1); }, "bad arg in gammln",
         "gamma.cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_domain_error(run_as_host(c.call), c.message, c.file);
    }
}

// Both functions report the same message and file, so the line number is all that tells a host
// which one refused x. Merging the two checks into one shared helper would make the lines equal
// and fail this test.
TEST(Distributions, EachLogNormalXCheckHasItsOwnLine)
{
    int p_line = expect_domain_error(run_as_host([] { Dravik3StatFuncs::LogNormalP(-0.5, 0, 1); }),
                                     "bad x in Lognormaldist", "erf.cpp");
    int cdf_line = expect_domain_error(run_as_host([] { Dravik3StatFuncs::LogNormalCDF(-0.5, 0, 1); }),
                                       "bad x in Lognormaldist", "erf.cpp");
    EXPECT_NE(p_line, cdf_line);
    EXPECT_GT(p_line, 0);
}

TEST(Distributions, AcceptedBoundariesReportNothing)
{
    // All calls share one run, and a throw would skip those after it, so a normal return shows
    // that each was accepted.
    Outcome o = run_as_host([] {
        Dravik3StatFuncs::ExpInvCDF(0, 2);
        Dravik3StatFuncs::ExpCDF(0, 2);
        Dravik3StatFuncs::LogNormalCDF(0, 0, 1);
        Dravik3StatFuncs::NormalInvCDF(std::nextafter(1.0, 0.0), 0, 1);
        Dravik3StatFuncs::NormalInvCDF(tiny, 0, 1);
        // Shape -2 is accepted because 1 + 1/(-2) = 0.5 is a valid gamma argument.
        Dravik3StatFuncs::WeibullMean(1, -2);
        // The Weibull density reports neither a negative x nor a negative scale; its value is not
        // examined here.
        Dravik3StatFuncs::WeibullP(-1, 0.5, -3);
    });
    EXPECT_EQ(o.kind, Outcome::Kind::returned);
    // Returning is not enough: a report written without a throw would still show up in the
    // captured output.
    EXPECT_EQ(o.out, "");
}

} // namespace
