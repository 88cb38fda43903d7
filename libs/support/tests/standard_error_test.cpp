/*
 * Pins the exact text written to standard error, captured around each group of calls. A diagnostic
 * gets a prefix and a closing line break, and control and bidirectional characters inside it come
 * out as visible escapes.
 */
#include "mirtel/support/standard_error.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::support {
namespace {

using namespace std::string_view_literals;

TEST(StandardError, DiagnosticIsPrefixedAndEndsTheLine) {
    testing::internal::CaptureStderr();
    write_diagnostic("the screen: no display");
    write_standard_error_line("[voce] Fatto!");
    write_diagnostic("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mirtel: the screen: no display\n[voce] Fatto!\nmirtel: \n");
}

TEST(StandardError, DiagnosticEscapesControlCharactersButKeepsItsLineBreaks) {
    testing::internal::CaptureStderr();
    // The sv suffix keeps the final NUL in the view; read as a plain C string the text would end
    // before it.
    write_diagnostic("path\x1b[2J: reason\n1 | line\x07\0"sv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mirtel: path\\u{1b}[2J: reason\n1 | line\\u{7}\\0\n");
}

TEST(StandardError, DiagnosticEscapesBidirectionalControlsSoThatNothingIsReordered) {
    testing::internal::CaptureStderr();
    write_diagnostic("the X display :9\u202E cannot be opened\n\u2067line\u2069 two\u200F\u061C");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mirtel: the X display :9\\u{202e} cannot be opened\n\\u{2067}line\\u{2069} two\\u{200f}\\u{61c}\n");
}

} // namespace
} // namespace mirtel::support
