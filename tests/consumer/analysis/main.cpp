// Links against the installed analysis library and checks one result of each
// kind: the version, a Kaplan-Meier estimate, a likelihood fit, and a failure
// reported by its type.
#include <dravik3/error.h>
#include <dravik3/fit.h>
#include <dravik3/life_data.h>
#include <dravik3/version.h>

#include <cmath>
#include <cstdio>
#include <string>

int main()
{
    dravik3::LifeData data;
    data.add_failure(10.0);
    data.add_suspension(20.0);
    data.add_failure(30.0, 2);
    // Kaplan-Meier: 4 at risk at 10, 2 at risk at 30 where both fail.
    const auto steps = dravik3::kaplan_meier(data);
    const bool km_ok = steps.size() == 2 && std::fabs(steps[0].reliability - 0.75) < 1e-15 &&
                       steps[1].reliability == 0.0;
    // Likelihood fit of the 23 ball-bearing lives of Lieblein & Zelen (1956):
    // shape 2.102 (survreg gives 2.10206).
    dravik3::LifeData bearings;
    for (double t : {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96, 54.12, 55.56, 67.80,
                     68.64, 68.64, 68.88, 84.12, 93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40})
        bearings.add_failure(t);
    dravik3::FitOptions options;
    options.method = dravik3::Method::likelihood;
    const double shape = dravik3::fit(bearings, dravik3::Model::weibull2, options).parameter("shape");
    const bool fit_ok = std::fabs(shape - 2.102) < 0.0005;
    bool reported = false;
    try {
        dravik3::LifeData none;
        none.add_suspension(5.0);
        dravik3::kaplan_meier(none);
    } catch (const dravik3::InvalidData& e) {
        reported = std::string(e.what()).find("failure") != std::string::npos;
    }
    std::printf("analysis %s, R(10) = %.2f, shape = %.3f, report %s\n", dravik3::version(),
                steps.empty() ? -1.0 : steps[0].reliability, shape, reported ? "caught" : "missing");
    return km_ok && fit_ok && reported ? 0 : 1;
}
