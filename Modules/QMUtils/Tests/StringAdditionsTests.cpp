// Changing the case of the first character, and cutting the last bracketed
// part out of a text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/String+Additions.hpp"

using namespace qmutils;

TEST(FirstLetterCase, ChangesOnlyTheFirstCharacter) {
    struct Case {
        const char* text;
        const char* capitalized;
        const char* lowercased;
    };
    for (const auto& c : std::vector<Case>{
             {"éclair", "Éclair", "éclair"},
             {"éCOLE", "ÉCOLE", "éCOLE"},
             {"", "", ""},
             {"ßtraße", "SStraße", "ßtraße"},
             {"Value", "Value", "value"},
             {"URL", "URL", "uRL"},
             {"e\u0301t\u00e9", "E\u0301t\u00e9", "e\u0301t\u00e9"},  // a combined é stays one character
             {"1st", "1st", "1st"},
         }) {
        EXPECT_EQ(capitalizedFirstLetter(c.text), c.capitalized) << c.text;
        EXPECT_EQ(lowercasedFirstLetter(c.text), c.lowercased) << c.text;
    }
}

TEST(RemoveSubstring, CutsTheLastBracketedPartAndTrims) {
    const std::vector<std::string> brackets{"[", "]"};
    struct Case {
        const char* text;
        const char* result;
    };
    for (const auto& c : std::vector<Case>{
             {"Nordstadt [NS]", "Nordstadt"},
             {"  Nordstadt  ", "Nordstadt"},
             {"Nordstadt", "Nordstadt"},
             {"A [x] B [y]", "A [x] B"},
             {"A ] B [", "A ] B ["},
             {"A [x] B [", "A [x] B ["},
             {"[all]", ""},
             {"", ""},
             {"\tZürich [ZH]\n", "Zürich"},
         }) {
        auto removed = removeSubstring(c.text, brackets);
        ASSERT_TRUE(removed) << c.text;
        EXPECT_EQ(*removed, c.result) << c.text;
    }
}

TEST(RemoveSubstring, NeedsExactlyTwoCharacters) {
    EXPECT_FALSE(removeSubstring("a [b]", {}));
    EXPECT_FALSE(removeSubstring("a [b]", {"["}));
    EXPECT_FALSE(removeSubstring("a [b]", {"[", "]", ")"}));
    EXPECT_FALSE(removeSubstring("", {"["}));
}

TEST(RemoveSubstring, TheSameCharacterTwiceRemovesNothing) { EXPECT_EQ(removeSubstring("a|b", {"|", "|"}), "a|b"); }

TEST(RemoveSubstring, MatchesCanonicallyEquivalentCharacters) {
    // The opening "é" given composed, found decomposed in the text.
    EXPECT_EQ(removeSubstring("Genf e\u0301x\u00ea", {"\u00e9", "\u00ea"}), "Genf");
    // A combining mark makes another character: "[" followed by U+0301 is no "[".
    EXPECT_EQ(removeSubstring("A [\u0301x]", {"[", "]"}), "A [\u0301x]");
}
