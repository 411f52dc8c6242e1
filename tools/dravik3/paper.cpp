// The probability papers the plots draw on: their names and titles.
#include "paper.h"

namespace dravik3_tool {

const char* name_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "weibull";
    case Distribution::normal: return "normal";
    default: return "lognormal";
    }
}

const char* title_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "Weibull";
    case Distribution::normal: return "Normal";
    default: return "Log-normal";
    }
}

} // namespace dravik3_tool
