/*
 * Checks the two steps of comparing names as text: searchForm reduces a spelling to plain
 * lower-case words, and matchName then grades a name against a query, with both given here in that
 * reduced form.
 */
#include "tools/listing-service/SearchText.hpp"

#include <gtest/gtest.h>

namespace listingservice {
namespace {

TEST(SearchForm, FoldsCaseAccentsAndPunctuationAsAReaderWould) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // Letters such as ß and Œ widen to two. Punctuation separates words like a blank, runs shrink
    // to one blank and the ends are trimmed, so text without letters or digits becomes empty.
    const Case cases[] = {
        {"Châtel-Joux", "chatel joux"},
        {"BRÜGGWALD", "bruggwald"},
        {"Città Vecchia", "citta vecchia"},
        {"St. Gallen", "st gallen"},
        {"Straße", "strasse"},
        {"Œuvre d'Éran", "oeuvre d eran"},
        {"  two   blanks\t", "two blanks"},
        {"C\xCC\x81te", "cte"},      // an accent written as a combining mark goes
        {"Lin\xFFmatt", "linmatt"},  // an invalid byte is dropped
        {"1003 Lindmatt", "1003 lindmatt"},
        {"-- .", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(searchForm(c.text), c.folded) << c.text;
}

TEST(SearchForm, PrecomposedAndCombiningSpellingsFoldAlike) {
    EXPECT_EQ(searchForm("Ch\xC3\xA2tel"), searchForm("Cha\xCC\x82tel"));
}

TEST(MatchName, RanksExactThenPrefixThenWordPrefix) {
    struct Case {
        const char* name;
        const char* query;
        Match match;
    };
    // A prefix may run across a blank, as "saint bel" does. A match inside a word, a query longer
    // than the name and an empty query all give none.
    const Case cases[] = {
        {"belino", "belino", Match::exact},         {"belino", "bel", Match::prefix},
        {"saint belans", "bel", Match::wordPrefix}, {"saint belans", "saint bel", Match::prefix},
        {"2618 belino", "bel", Match::wordPrefix},  {"lindmatt", "indmatt", Match::none},
        {"lindmatt", "lindmatter", Match::none},    {"lindmatt", "", Match::none},
    };
    for (const auto& c : cases) EXPECT_EQ(matchName(c.name, c.query), c.match) << c.name << " / " << c.query;
}

}  // namespace
}  // namespace listingservice
