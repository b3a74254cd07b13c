/*
 * Checks that fresh UUIDs print as random version 4 text in upper and lower case, and that parsing
 * takes either case but nothing outside the 36-character hyphenated form.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Platform/Foundation/UUID.hpp"

using foundation::UUID;

TEST(UUIDText, NewIdentifiersAreRandomVersion4InStandardForm) {
    // The third group must open with 4, the version, and the fourth with 8, 9, A or B, which carry
    // the variant bits 10.
    const std::regex upper("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::regex lower("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        UUID id;
        EXPECT_TRUE(std::regex_match(id.uuidString(), upper)) << id.uuidString();
        EXPECT_TRUE(std::regex_match(id.lowercaseString(), lower)) << id.lowercaseString();
        seen.insert(id.uuidString());
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDText, ParsesEitherCaseAndRejectsOtherText) {
    auto parsed = UUID::create("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UUID::create("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), parsed);
    EXPECT_EQ(parsed->uuid()[0], 0xe6);

    // Covers missing hyphens, a digit too few, a digit too many, the non-hex letter G, a plus in a
    // hyphen's place, and braces.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C+495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"}) {
        EXPECT_FALSE(UUID::create(bad)) << bad;
    }
}
