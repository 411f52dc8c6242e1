// Numbers in the library's messages: the shortest decimal text that reads
// back as the same double, so that the value quoted is the value that was
// refused, with no digits beyond those that tell it apart.
#ifndef DRAVIK3_NUMBER_TEXT_H
#define DRAVIK3_NUMBER_TEXT_H

#include <string>

namespace dravik3::detail {

// "0.1", "1e-300", "inf", "-inf", "nan".
std::string text(double x);

// A computed value quoted in words (a time where a population collapses, a
// proportion in percent): six significant digits, "173.4" rather than
// "173.40000000000006".
std::string text6(double x);

} // namespace dravik3::detail

#endif
