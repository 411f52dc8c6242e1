// Out-of-line destructors anchor the exceptions' type information in the
// library, so that a host catches them by type across the library boundary.
#include "dravik3/error.h"

namespace dravik3 {

Error::Error(const std::string& message) : std::runtime_error(message) {}
Error::~Error() = default;

InvalidData::InvalidData(const std::string& message) : Error(message) {}
InvalidData::~InvalidData() = default;

InvalidArgument::InvalidArgument(const std::string& message) : Error(message) {}
InvalidArgument::~InvalidArgument() = default;

NotEstimable::NotEstimable(const std::string& message) : Error(message) {}
NotEstimable::~NotEstimable() = default;

} // namespace dravik3
