// What the C wrapper of the per-group growth fits shares with the growth
// fits' own: the options and a fit's result as the C struct.
#ifndef DRAVIK3_C_API_GROWTH_H
#define DRAVIK3_C_API_GROWTH_H

#include "dravik3/dravik3_c.h"
#include "dravik3/growth.h"

namespace dravik3::c_api {

GrowthOptions growth_options_of(const dravik3_growth_options* options);
void fill_crow_amsaa(dravik3_crow_amsaa_fit& to, const CrowAmsaaFit& from);
// A trend test as the C struct (the growth fits' and the fleet's).
dravik3_trend_test c_trend(const TrendTest& test);

} // namespace dravik3::c_api

#endif
