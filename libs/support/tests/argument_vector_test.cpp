/*
 * Checks that ArgumentVector offers a null-terminated array of pointers to its own copies of the
 * texts, also when there are no texts at all.
 */
#include "mirtel/support/argument_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtel::support {
namespace {

TEST(ArgumentVector, PointsAtItsOwnCopyOfEachTextThenNull) {
    struct Case {
        char const* name;
        std::vector<std::string> texts;
    };
    Case const cases[] = {
        {"no texts: the null pointer alone", {}},
        {"one program name", {"espeak-ng"}},
        {"short and empty texts, kept in the strings' own storage", {"a", "", "-n"}},
        {"an environment, with a text longer than a string keeps inline",
         {"HOME=/home/someone", "XDG_RUNTIME_DIR=/run/user/1000/a/directory/of/some/length"}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> given = c.texts;
        ArgumentVector const vector(given);
        // Overwriting the same string objects would show through a pointer that still led into
        // them, whether the text was kept inline or on the heap.
        given.assign(given.size(), "overwritten, at length beyond any inline storage");
        char* const* const pointers = vector.data();
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            // This must stop the test, because building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(pointers[i], nullptr) << c.name << ", text " << i;
            EXPECT_EQ(std::string(pointers[i]), c.texts[i]) << c.name << ", text " << i;
        }
        EXPECT_EQ(pointers[c.texts.size()], nullptr) << c.name;
    }
}

} // namespace
} // namespace mirtel::support
