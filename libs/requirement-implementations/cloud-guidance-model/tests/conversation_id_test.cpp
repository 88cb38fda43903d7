#include "conversation_id.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::cloud_guidance_model {
namespace {

// Random bits could match the version and variant by chance, so many ids
// are looked at.
TEST(RandomConversationId, IsAVersion4UuidInLowerCase) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string const text = cloud_protocol::uuid_text(random_conversation_id());
        ASSERT_EQ(text.size(), 36U);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(text[i], '-') << text;
            else
                EXPECT_TRUE(std::string_view("0123456789abcdef").contains(text[i])) << text;
        }
        EXPECT_EQ(text[14], '4') << text;                                 // version
        EXPECT_TRUE(std::string_view("89ab").contains(text[19])) << text; // variant 10
    }
}

TEST(RandomConversationId, DiffersEachTime) {
    EXPECT_NE(random_conversation_id(), random_conversation_id());
}

} // namespace
} // namespace mirtel::cloud_guidance_model
