// The exceptions of the analysis library. Every failure is one of these, with
// a message meant for the user, except that running out of memory is the
// standard library's std::bad_alloc; the library prints nothing.
#ifndef DRAVIK3_ERROR_H
#define DRAVIK3_ERROR_H

#include "dravik3/export.h"

#include <stdexcept>
#include <string>

namespace dravik3 {

// Base of every failure the analysis library reports.
class DRAVIK3_ANALYSIS_API Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    ~Error() override;
};

// The data cannot be analysed as asked: too few failures, a value out of
// range, an inconsistent observation.
class DRAVIK3_ANALYSIS_API InvalidData : public Error {
public:
    explicit InvalidData(const std::string& message);
    ~InvalidData() override;
};

// An argument outside what the operation accepts (a level outside (0, 1), an
// unknown option).
class DRAVIK3_ANALYSIS_API InvalidArgument : public Error {
public:
    explicit InvalidArgument(const std::string& message);
    ~InvalidArgument() override;
};

// An estimate that cannot be had from the data: a likelihood that does not
// converge or has no maximum, a singular information matrix.
class DRAVIK3_ANALYSIS_API NotEstimable : public Error {
public:
    explicit NotEstimable(const std::string& message);
    ~NotEstimable() override;
};

} // namespace dravik3

#endif
