// The probability papers the plots draw on: their names and titles.
#include "paper.h"

namespace dravik3_tool {

// The switch has no default, so a compiler that checks enum switches can report an enumerator left
// out; the empty string covers a value outside the list. The panels build their SVG ids from these
// words.
const char* name_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "weibull";
    case Distribution::normal: return "normal";
    case Distribution::lognormal: return "lognormal";
    case Distribution::loglogistic: return "loglogistic";
    case Distribution::gumbel: return "gumbel";
    case Distribution::gamma: return "gamma";
    }
    return "";
}

// The spelling for readers, put into panel titles and legend rows.
const char* title_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "Weibull";
    case Distribution::normal: return "Normal";
    case Distribution::lognormal: return "Log-normal";
    case Distribution::loglogistic: return "Log-logistic";
    case Distribution::gumbel: return "Gumbel";
    case Distribution::gamma: return "Gamma";
    }
    return "";
}

} // namespace dravik3_tool
