"""dravik3: reliability analysis over the Dravik3 analysis library's C
interface.

Distributions (vectorised over numpy arrays)::

    dravik3.weibull.cdf(t, shape, scale)
    dravik3.normal.quantile(p, mu, sigma)

Life-data fits with bounds, B lives and goodness of fit::

    r = dravik3.fit(times, failed, dist="weibull", method="mle", ci=0.90)
    r.parameters, r.bounds, r.b_lives, r.cdf(100.0), r.quantile(0.1)

Rank-regression lines and median ranks through the fixed library, the
Kaplan-Meier estimate, the Duane growth line and the Crow-AMSAA
process. Errors are ValueError with the
library's message (dravik3.Dravik3Error, a subclass). The shared library is
found beside the package, where the install rules put it, or at the path in
the environment variable DRAVIK3_LIBRARY.
"""

from ._library import Dravik3Error, version
from .distributions import Distribution, exponential, lognormal, normal, weibull
from .growth import CrowAmsaaResult, DuaneResult, GroupedGrowthResult, crow_amsaa, crow_amsaa_grouped, duane
from .distributions import DISTRIBUTIONS
from .life import (ALL_MODELS, MODEL_NAMES, FitResult, KaplanMeier, LineFit, ModelInfo, ParameterInfo, Ranked, fit, fit_and_rank,
                   fit_intervals, kaplan_meier, median_ranks, models, rank_regression)

__all__ = [
    "ALL_MODELS", "DISTRIBUTIONS", "MODEL_NAMES", "ModelInfo", "ParameterInfo", "models",
    "CrowAmsaaResult", "Distribution", "Dravik3Error", "DuaneResult", "GroupedGrowthResult", "crow_amsaa",
    "crow_amsaa_grouped", "FitResult", "KaplanMeier", "LineFit", "duane", "exponential",
    "fit", "fit_and_rank", "fit_intervals", "Ranked", "kaplan_meier", "lognormal", "median_ranks", "normal", "rank_regression", "version",
    "weibull",
]

# The nonparametric estimates: Turnbull's and the Nelson-Aalen cumulative hazard.
from .nonparametric import NelsonAalen, Turnbull, nelson_aalen, turnbull  # noqa: E402

__all__ += ["NelsonAalen", "Turnbull", "nelson_aalen", "turnbull"]

# Competing failure modes known per unit.
from .competing import CompetingResult, fit_modes  # noqa: E402

__all__ += ["CompetingResult", "fit_modes"]
# Accelerated life tests: life-stress relationships over the life distributions.
from .alt import AltResult, LikelihoodRatioTest, alt  # noqa: E402

__all__ += ["AltResult", "LikelihoodRatioTest", "alt"]
# Likelihood contours: the joint region of two parameters of a likelihood fit.
from .contour import Contour, Contours, contour  # noqa: E402

__all__ += ["Contour", "Contours", "contour"]

# The mean cumulative function of a fleet of repairable systems.
from .recurrence import Mcf, mcf  # noqa: E402

__all__ += ["Mcf", "mcf"]
# One analysis per group of a pandas DataFrame (pandas imported when called).
from .groups import fit_groups, growth_groups  # noqa: E402
from .groups import mcf_groups  # noqa: E402

__all__ += ["fit_groups", "growth_groups"]
__all__ += ["mcf_groups"]
# Warranty returns in the shipment-and-return form.
from .warranty import nevada, warranty_data  # noqa: E402

__all__ += ["nevada", "warranty_data"]
# Demonstration test plans: dravik3.plan.zero_failure(...), weibayes, binomial, exponential.
from . import plan  # noqa: E402

__all__ += ["plan"]
# Optimal replacement: the age-replacement interval of a life model, the overhaul interval.
from .maintenance import Overhaul, Replacement, life_parameters, overhaul, replacement, replacement_cost  # noqa: E402

__all__ += ["Overhaul", "Replacement", "life_parameters", "overhaul", "replacement", "replacement_cost"]

# Recurrence models of a fleet and its trend tests.
from .nhpp import FleetTrendTests, NhppFit, NhppParameter, fleet_trend_tests, nhpp_fit  # noqa: E402

__all__ += ["FleetTrendTests", "NhppFit", "NhppParameter", "fleet_trend_tests", "nhpp_fit"]
