#include "mirtel/support/standard_error.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::support {
namespace {

TEST(StandardError, DiagnosticIsPrefixedAndEndsTheLine) {
    testing::internal::CaptureStderr();
    write_diagnostic("the screen: no display");
    write_standard_error_line("[voce] Fatto!");
    write_diagnostic("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mirtel: the screen: no display\n[voce] Fatto!\nmirtel: \n");
}

} // namespace
} // namespace mirtel::support
