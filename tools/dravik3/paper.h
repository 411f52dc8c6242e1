// The probability papers the plots draw on.
#ifndef DRAVIK3_TOOL_PAPER_H
#define DRAVIK3_TOOL_PAPER_H

namespace dravik3_tool {

enum class Distribution { weibull, normal, lognormal, loglogistic, gumbel, gamma };

const char* name_of(Distribution d);  // "weibull", "normal", "lognormal", "loglogistic", "gumbel", "gamma"
const char* title_of(Distribution d); // "Weibull", "Normal", "Log-normal", "Log-logistic", "Gumbel", "Gamma"

} // namespace dravik3_tool

#endif
