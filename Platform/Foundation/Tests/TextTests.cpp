#include <gtest/gtest.h>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Tests/NSRangePrinter.hpp"
#include "Platform/Foundation/Text.hpp"

using namespace foundation;

namespace {
constexpr const char* composedZurich = "Z\u00FCrich";
constexpr const char* decomposedZurich = "Zu\u0308rich";
constexpr const char* family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man, ZWJ, woman, ZWJ, girl
constexpr const char* swissFlag = "\U0001F1E8\U0001F1ED";
}  // namespace

TEST(Text, CharactersAreGraphemeClustersAndLengthsCountUtf16) {
    const struct {
        const char* text;
        std::size_t characters;
        std::size_t utf16;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {composedZurich, 6, 6},
        {decomposedZurich, 6, 7},
        {"e\u0301\u0327", 1, 3},  // e with two combining marks
        {family, 1, 8},
        {swissFlag, 1, 4},
        {"\U0001F44D\U0001F3FD", 1, 4},  // thumbs up with a skin tone
        {"\r\n", 1, 2},
        {"\u1100\u1161\u11A8", 1, 3},  // Hangul syllable from jamo
        {"ok\U0001F600", 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(characterCount(c.text), c.characters);
        EXPECT_EQ(characters(c.text).size(), c.characters);
        EXPECT_EQ(utf16Length(c.text), c.utf16);
    }
    EXPECT_EQ(characters(std::string("a") + family + "b"), (std::vector<std::string>{"a", family, "b"}));
    // Offsets convert both ways; an emoji is two UTF-16 units and four bytes.
    const std::string text = std::string("x") + "\U0001F600" + "y";
    EXPECT_EQ(utf16Offset(text, 5), 3u);
    EXPECT_EQ(byteOffset(text, 3), 5u);
    EXPECT_EQ(byteOffset(text, 2), 1u) << "inside a surrogate pair the pair's start";
    EXPECT_EQ(characterCount("\xFF\xFE"), 2u) << "invalid bytes count as replacement characters";
}

TEST(Text, FullCaseMappingIsLocaleIndependentUnlessALocaleIsGiven) {
    const std::pair<const char*, const char*> upper[] = {
        {"stra\u00DFe", "STRASSE"}, {"\u00E9cole", "\u00C9COLE"}, {"\uFB01le", "FILE"}, {"", ""}};
    for (const auto& [text, expected] : upper) EXPECT_EQ(uppercased(text), expected) << text;
    EXPECT_EQ(lowercased("\u00C9COLE"), "\u00E9cole");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");
    EXPECT_EQ(uppercased("istanbul", Locale("tr_TR")), "\u0130STANBUL");
    EXPECT_EQ(lowercased("I", Locale("tr_TR")), "\u0131");
}

TEST(Text, CapitalizedUpperCasesEachWordsFirstCharacterAndLowerCasesTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"search", "Search"},
        {"mes ALERTES", "Mes Alertes"},
        {"\u00FCbersicht\tneu", "\u00DCbersicht\tNeu"},
        {"e\u0301cole", "E\u0301cole"},
        {"pre-sale offer", "Pre-sale Offer"},
        {"  two  spaces\n", "  Two  Spaces\n"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(capitalized(text), expected) << text;
}

TEST(Text, CanonicalEquivalenceAndNormalForms) {
    EXPECT_TRUE(canonicallyEquivalent(composedZurich, decomposedZurich));
    EXPECT_FALSE(canonicallyEquivalent("Zurich", composedZurich));
    EXPECT_EQ(precomposedStringWithCanonicalMapping(decomposedZurich), composedZurich);
    EXPECT_EQ(decomposedStringWithCanonicalMapping(composedZurich), decomposedZurich);
    EXPECT_EQ(canonicalCompare(composedZurich, decomposedZurich), ComparisonResult::orderedSame);
    EXPECT_EQ(canonicalCompare("Zug", composedZurich), ComparisonResult::orderedAscending);
    EXPECT_EQ(canonicalCompare("b", "a"), ComparisonResult::orderedDescending);
}

TEST(Text, InsensitiveSearchFindsWholeCharacters) {
    const auto insensitive = CompareOptions::caseInsensitive | CompareOptions::diacriticInsensitive;
    const struct {
        const char* needle;
        std::string haystack;
        CompareOptions options;
        std::optional<NSRange> range;
    } cases[] = {
        {"Zurich", "8001 Z\u00FCrich", insensitive, NSRange{5, 7}},
        {"zurich", decomposedZurich, insensitive, NSRange{0, 8}},
        {"ZÜRICH", "in zurich", insensitive, NSRange{3, 6}},
        {"strasse", "Bahnhofstra\u00DFe 1", insensitive, NSRange{7, 7}},
        {"u", composedZurich, CompareOptions::caseInsensitive, std::nullopt},  // ü is not u when marks count
        {"u", decomposedZurich, CompareOptions::caseInsensitive, std::nullopt},
        {"\u00FC", decomposedZurich, CompareOptions::none, NSRange{1, 3}},  // canonical equivalence
        {"\u00FC", decomposedZurich, CompareOptions::literal, std::nullopt},
        {"Zurich", composedZurich, CompareOptions::none, std::nullopt},
        {"e", "cafe\u0301", insensitive, NSRange{3, 3}},
        {"", "abc", insensitive, std::nullopt},
        {"a", std::string("x") + family + "a", insensitive, NSRange{19, 1}},
        {"s", "\u00DF", insensitive, std::nullopt},  // half of the folded ß is no match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.needle) + " in " + c.haystack);
        EXPECT_EQ(range(c.needle, c.haystack, c.options), c.range);
    }
    EXPECT_TRUE(localizedStandardContains("Z\u00FCrich HB", "zurich"));
    EXPECT_EQ(localizedStandardRange("BERN", "Bern, Bern"), (NSRange{0, 4}));
    EXPECT_EQ(range("bern", "Bern, Bern", CompareOptions::caseInsensitive | CompareOptions::backwards),
              (NSRange{6, 4}));
    EXPECT_EQ(range("Bern", "Bern, Bern", CompareOptions::anchored | CompareOptions::backwards), (NSRange{6, 4}));
    EXPECT_FALSE(range("Bern", "x Bern y", CompareOptions::anchored).has_value());
    EXPECT_TRUE(contains("/rs/Real-Estates?x", "/rs/real-estates?", insensitive));
}

TEST(Text, CompareWithOptions) {
    const auto insensitive = CompareOptions::caseInsensitive | CompareOptions::diacriticInsensitive;
    EXPECT_EQ(compare("Z\u00FCrich", "ZURICH", insensitive), ComparisonResult::orderedSame);
    EXPECT_EQ(compare("Z\u00FCrich", "ZURICH", CompareOptions::caseInsensitive), ComparisonResult::orderedDescending);
    EXPECT_EQ(compare("rent", "RENT", CompareOptions::caseInsensitive), ComparisonResult::orderedSame);
    EXPECT_EQ(compare(composedZurich, decomposedZurich), ComparisonResult::orderedSame);
    EXPECT_NE(compare(composedZurich, decomposedZurich, CompareOptions::literal), ComparisonResult::orderedSame);
    EXPECT_EQ(compare("a", "b"), ComparisonResult::orderedAscending);
}

TEST(Text, WhitespaceSetsAndTrimming) {
    const auto blanks = CharacterSet::whitespaces();
    const auto all = CharacterSet::whitespacesAndNewlines();
    EXPECT_TRUE(blanks.contains(U' '));
    EXPECT_TRUE(blanks.contains(U'\t'));
    EXPECT_TRUE(blanks.contains(U'\u00A0'));
    EXPECT_FALSE(blanks.contains(U'\n'));
    EXPECT_FALSE(blanks.contains(U'\u2028'));
    for (char32_t c : {U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2028', U'\u2029', U'\u3000'}) {
        EXPECT_TRUE(all.contains(c)) << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(all.contains(U'a'));
    EXPECT_TRUE(CharacterSet::newlines().contains(U'\u2029'));
    EXPECT_FALSE(CharacterSet::newlines().contains(U' '));

    EXPECT_EQ(trimmingCharacters(" \t Nordstadt \u00A0", blanks), "Nordstadt");
    EXPECT_EQ(trimmingCharacters("\n Nordstadt \n", blanks), "\n Nordstadt \n");
    EXPECT_EQ(trimmingCharacters("\n Nordstadt \r\n", all), "Nordstadt");
    EXPECT_EQ(trimmingCharacters("\n\n", blanks), "\n\n");
    EXPECT_EQ(trimmingCharacters("\n\n", all), "");
    EXPECT_EQ(trimmingCharacters(std::string("\0\0x\0", 4), CharacterSet::controlCharacters()), "x");
    EXPECT_EQ(trimmingCharacters("--a-b--", CharacterSet("-")), "a-b");
    EXPECT_EQ(components("+41 12\n345", all), (std::vector<std::string>{"+41", "12", "345"}));
    EXPECT_EQ(components("a,,b", CharacterSet(",")), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(CharacterSet::decimalDigits().contains(U'\u0663'));
    EXPECT_TRUE(CharacterSet::punctuationCharacters().contains(U','));
    EXPECT_TRUE(CharacterSet::letters().inverted().contains(U'1'));
}
