// A number for messages with all 17 significant digits, so that the value
// quoted is the value that was refused.
#ifndef DRAVIK3_NUMBER_TEXT_H
#define DRAVIK3_NUMBER_TEXT_H

#include <sstream>
#include <string>

namespace dravik3::detail {

inline std::string text(double x) {
    std::ostringstream out;
    out.precision(17);
    out << x;
    return out.str();
}

} // namespace dravik3::detail

#endif
