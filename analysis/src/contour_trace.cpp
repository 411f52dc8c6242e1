// The contour tracer: rays from the estimate in the coordinates the Fisher
// covariance standardises (so that a quadratic profile gives an ellipse
// evenly sampled), each searched outwards for the first place where the
// profile log-likelihood has fallen by the drop.
#include "contour_internal.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace dravik3::detail {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double two_pi = 6.283185307179586476925286766559;

// Probes along a ray: from half the quadratic radius, each 1.4 times the
// one before, up to a thousand times that radius (some 25 probes).
constexpr double first_probe = 0.5;
constexpr double probe_growth = 1.4;
constexpr double farthest_probe = 1e3;

} // namespace

double contour_drop(double level)
{
    const boost::math::chi_squared_distribution<double> chi2(2);
    return boost::math::quantile(chi2, level) / 2;
}

std::vector<double> even_angles(int rays)
{
    std::vector<double> angles;
    angles.reserve(static_cast<std::size_t>(std::max(rays, 0)));
    for (int k = 0; k < rays; ++k)
        angles.push_back(two_pi * static_cast<double>(k) / static_cast<double>(rays));
    return angles;
}

std::vector<TracedPoint> trace_contour(const ProfileSurface& s, double drop, int rays)
{
    return trace_contour(s, drop, even_angles(rays));
}

std::vector<TracedPoint> trace_contour(const ProfileSurface& s, double drop, const std::vector<double>& angles)
{
    // L L' = cov.
    const double a = s.cov[0][0], b = s.cov[1][0], d = s.cov[1][1];
    const double l11 = a > 0 ? std::sqrt(a) : std::nan("");
    const double l21 = b / l11;
    const double rest = d - l21 * l21;
    const double l22 = rest > 0 ? std::sqrt(rest) : std::nan("");
    if (!(std::isfinite(l11) && std::isfinite(l21) && std::isfinite(l22) && l11 > 0 && l22 > 0))
        throw NotEstimable("the Fisher covariance of the two parameters is not positive definite at the estimate: "
                           "the contour's rays cannot be formed",
                           Reason{ErrorCode::singular_information, {}});
    const double target = s.loglik - drop;
    // The profile above the contour's level: positive inside the region.
    // A profile that cannot be evaluated is outside; one that grows
    // without bound inside.
    bool grows = false; // the profile at the last point was +infinity
    auto above = [&](double u, double v) {
        const double ll = s.profile(u, v);
        grows = ll == infinity;
        if (std::isnan(ll) || ll == -infinity)
            return -drop;
        if (grows)
            return drop;
        return ll - target;
    };
    const double radius = std::sqrt(2 * drop); // of the quadratic approximation
    std::vector<TracedPoint> out;
    out.reserve(angles.size());
    for (const double phi : angles) {
        const double c = std::cos(phi), sn = std::sin(phi);
        const double du = l11 * c, dv = l21 * c + l22 * sn;
        auto u_at = [&](double r) { return s.u0 + r * du; };
        auto v_at = [&](double r) { return s.v0 + r * dv; };
        double limit = s.reach ? s.reach(du, dv) : infinity;
        if (!(limit > 0))
            limit = 0;
        if (s.restart)
            s.restart();
        auto f = [&](double r) { return above(u_at(r), v_at(r)); };
        // Outwards from the estimate, where the profile is `drop` above.
        double inside = 0, f_inside = drop;
        double outside = infinity, f_outside = 0;
        TracedPoint p;
        p.angle = phi;
        bool at_limit = false;
        for (double r = first_probe * radius; r <= farthest_probe * radius; r *= probe_growth) {
            const bool last = r >= limit;
            const double x = last ? limit : r;
            if (!(x > inside))
                break; // the limit lies at (or before) the last probe inside
            if (!std::isfinite(u_at(x)) || !std::isfinite(v_at(x)))
                break;
            const double fx = f(x);
            if (fx < 0) {
                outside = x;
                f_outside = fx;
                break;
            }
            inside = x;
            f_inside = fx;
            if (grows)
                break; // the likelihood grows without bound here: the region is open beyond
            if (last) {
                at_limit = true;
                break;
            }
        }
        if (!std::isfinite(outside)) {
            p.u = u_at(inside);
            p.v = v_at(inside);
            p.edge = !grows && (at_limit || (limit <= inside && std::isfinite(limit))) ? ContourEdge::at_limit
                                                                                      : ContourEdge::unbounded;
            out.push_back(p);
            continue;
        }
        double r = inside;
        if (f_inside == 0) {
            r = inside;
        } else {
            std::uintmax_t iterations = 200;
            const auto root = boost::math::tools::toms748_solve(f, inside, outside, f_inside, f_outside,
                                                                boost::math::tools::eps_tolerance<double>(50),
                                                                iterations);
            r = 0.5 * (root.first + root.second);
        }
        p.u = u_at(r);
        p.v = v_at(r);
        p.edge = ContourEdge::on_contour;
        out.push_back(p);
    }
    return out;
}

} // namespace dravik3::detail
