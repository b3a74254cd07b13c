/*
 * Checks how a text held in several languages is chosen, decoded and encoded: the choice follows
 * the process-wide locale set by the test, decoding judges each language separately, and encoding
 * leaves out absent ones.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoApp/Classes/Core/LocalizedString.hpp"

using foundation::Locale;
using quelmoapp::LocalizedString;

TEST(LocalizedString, PicksTheApplicationLanguageWithEnglishOnlyForOtherLanguages) {
    struct Case {
        const char* device;
        LocalizedString value;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"fr_CH", {.en = "Hello", .fr = "Bonjour"}, "Bonjour"},
        // A known language is never replaced by English.
        {"fr_CH", {.en = "Hello"}, std::nullopt},
        // Spanish is shown as English.
        {"es_ES", {.de = "Hallo", .en = "Hello"}, "Hello"},
        {"it_CH", {.de = "Hallo", .it = "Ciao"}, "Ciao"},
    };
    for (const auto& c : cases) {
        // The lookup takes no language as an argument, so the locale must be set before it.
        Locale::setCurrent(Locale(c.device));
        EXPECT_EQ(c.value.stringForPreferredLanguage(), c.shown) << c.device;
    }
    // The region is dropped: de_CH gives de.
    Locale::setCurrent(Locale("de_CH"));
    EXPECT_EQ(LocalizedString::applicationLanguage(), "de");
}

TEST(LocalizedString, DecodesEachMemberOnItsOwnAndNeedsAnObject) {
    foundation::JSONDecoder decoder;
    // A number or null under a language leaves just that text empty, while de still decodes; a
    // top-level array or string fails the whole decode.
    auto value = decoder.decode<LocalizedString>(foundation::Data(R"({"de":"Neu","en":3,"fr":null})"));
    ASSERT_TRUE(value) << value.error()->localizedDescription();
    EXPECT_EQ(value->de, "Neu");
    EXPECT_FALSE(value->en);
    EXPECT_FALSE(value->fr);
    EXPECT_FALSE(decoder.decode<LocalizedString>(foundation::Data(R"(["de"])")));
    EXPECT_FALSE(decoder.decode<LocalizedString>(foundation::Data(R"("Neu")")));
}

TEST(LocalizedString, EncodesOnlyThePresentTexts) {
    auto data = foundation::JSONEncoder().encode(LocalizedString{.it = "Nuovo"});
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toString(), R"({"it":"Nuovo"})");
}
