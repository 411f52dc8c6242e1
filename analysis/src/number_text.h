// Numbers in the library's messages: the shortest decimal text that reads
// back as the same double, so that the value quoted is the value that was
// refused, with no digits beyond those that tell it apart.
#ifndef DRAVIK3_NUMBER_TEXT_H
#define DRAVIK3_NUMBER_TEXT_H

#include <string>

namespace dravik3::detail {

// "0.1", "1e-300", "inf", "-inf", "nan".
std::string text(double x);

} // namespace dravik3::detail

#endif
