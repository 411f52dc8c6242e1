// Links against the installed analysis library and checks one result of each
// kind: the version, an estimate, and a failure reported by its type.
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
    bool reported = false;
    try {
        dravik3::LifeData none;
        none.add_suspension(5.0);
        dravik3::kaplan_meier(none);
    } catch (const dravik3::InvalidData& e) {
        reported = std::string(e.what()).find("failure") != std::string::npos;
    }
    std::printf("analysis %s, R(10) = %.2f, report %s\n", dravik3::version(),
                steps.empty() ? -1.0 : steps[0].reliability, reported ? "caught" : "missing");
    return km_ok && reported ? 0 : 1;
}
