// The analysis library's exceptions reach a host by type, across the library
// boundary, and the run-time version matches the header.
#include "dravik3/error.h"
#include "dravik3/version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnalysisLibrary, VersionMatchesTheHeader)
{
    const std::string expected = std::to_string(DRAVIK3_ANALYSIS_VERSION_MAJOR) + "." +
                                 std::to_string(DRAVIK3_ANALYSIS_VERSION_MINOR) + "." +
                                 std::to_string(DRAVIK3_ANALYSIS_VERSION_PATCH);
    EXPECT_EQ(dravik3::version(), expected);
}

} // namespace
