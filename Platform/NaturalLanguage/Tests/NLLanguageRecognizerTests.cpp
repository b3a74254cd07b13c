/*
 * Checks which language the recognizer settles on for full listing texts, for text without words,
 * for mixed or unknown words, and for text fed in pieces. One parameterized body runs over a table
 * of samples, while the edge cases call the static function or drive a recognizer object. Two
 * outcomes are kept apart: nullopt when there is nothing to judge, and undetermined when there are
 * words but no language wins.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "Platform/NaturalLanguage/NLLanguageRecognizer.hpp"

namespace {

using naturallanguage::NLLanguage;
using naturallanguage::NLLanguageRecognizer;

// Holds only pointers to literals, so the table can be constexpr. The name also becomes part of
// the test name and must be unique in the table.
struct LanguageSample {
    const char* name;
    const char* text;
    const char* expected;
};

// Listing descriptions as agencies write them, in each language.
constexpr LanguageSample languageSamples[] = {
    {"english",
     "Bright three-room flat on the second floor of a quiet building, close to the station. The kitchen was "
     "renovated last year and the balcony faces the garden, so you can enjoy the evening sun.",
     "en"},
    {"german",
     "Helle Dreizimmerwohnung im zweiten Stock eines ruhigen Hauses, nur wenige Minuten vom Bahnhof entfernt. Die "
     "Küche wurde letztes Jahr renoviert und der Balkon liegt auf der Seite des Gartens.",
     "de"},
    {"french",
     "Bel appartement lumineux de trois pièces au deuxième étage d’un immeuble calme, à deux pas de la gare. La "
     "cuisine a été rénovée l’an dernier et le balcon donne sur le jardin.",
     "fr"},
    {"italian",
     "Luminoso appartamento di tre locali al secondo piano di una palazzina tranquilla, a pochi passi dalla "
     "stazione. La cucina è stata rinnovata l'anno scorso e il balcone si affaccia sul giardino.",
     "it"},
    {"german capitals",
     "ÜBER DEN DÄCHERN DER ALTSTADT: EINE WOHNUNG MIT VIEL LICHT UND EINER GROSSEN TERRASSE, DIE SICH FÜR FAMILIEN "
     "EIGNET.",
     "de"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LanguageSample. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LanguageSample& sample, std::ostream* out) { *out << sample.name; }

class DominantLanguage : public ::testing::TestWithParam<LanguageSample> {};

TEST_P(DominantLanguage, ATextInOneLanguageIsRecognised) {
    auto language = NLLanguageRecognizer::dominantLanguageForString(GetParam().text);
    // Has to stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(language->rawValue, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, DominantLanguage, ::testing::ValuesIn(languageSamples),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "german capitals" becomes "german_capitals".
                             std::string name = info.param.name;
                             for (auto& c : name) {
                                 if (c == ' ') c = '_';
                             }
                             return name;
                         });

TEST(DominantLanguageEdges, AnEmptyTextOrOneWithoutWordsHasNone) {
    EXPECT_EQ(NLLanguageRecognizer::dominantLanguageForString(""), std::nullopt);
    // Digits, spaces and punctuation alone count as no words, so the answer is the same as for an
    // empty string.
    EXPECT_EQ(NLLanguageRecognizer::dominantLanguageForString("  4.5 / 120 – 2'300.–  "), std::nullopt);
}

TEST(DominantLanguageEdges, AMixedTextOrUnknownWordsAreUndetermined) {
    auto mixed = NLLanguageRecognizer::dominantLanguageForString(
        "The flat is on the top floor and has a view over the lake. Die Wohnung hat einen großen Keller und ist ab "
        "sofort frei.");
    // One English and one German sentence: the result holds a value, undetermined, and is not
    // nullopt.
    EXPECT_EQ(mixed, NLLanguage::undetermined());
    EXPECT_EQ(NLLanguageRecognizer::dominantLanguageForString("Xylofon Qwertz Brrr"), NLLanguage::undetermined());
}

TEST(DominantLanguageEdges, TheRecognizerAccumulatesUntilReset) {
    NLLanguageRecognizer recognizer;
    EXPECT_EQ(recognizer.dominantLanguage(), std::nullopt);
    recognizer.processString("Il bagno è stato rifatto da poco.");
    // Adds to the first sentence instead of replacing it; the answer below is drawn from both
    // calls.
    recognizer.processString("Posto auto in garage disponibile su richiesta.");
    EXPECT_EQ(recognizer.dominantLanguage(), NLLanguage::italian());
    auto hypotheses = recognizer.languageHypotheses(2);
    // Two hypotheses are expected although Italian alone takes more than 0.9, so a weak runner-up
    // is still listed.
    ASSERT_EQ(hypotheses.size(), 2U);
    EXPECT_GT(hypotheses[NLLanguage::italian()], 0.9);
    recognizer.reset();
    EXPECT_EQ(recognizer.dominantLanguage(), std::nullopt);
    EXPECT_TRUE(recognizer.languageHypotheses(4).empty());
}

}  // namespace
