#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"

namespace {

using foundation::Locale;
using qmutils::QMLocale;

TEST(QMLocale, MapsLocalesByLanguageAndFallsBackToEnglish) {
    const struct {
        const char* identifier;
        QMLocale expected;
    } cases[] = {
        {"de_AT", QMLocale::de}, {"de_CH", QMLocale::de}, {"fr_BE", QMLocale::fr}, {"fr-CH", QMLocale::fr},
        {"it_IT", QMLocale::it}, {"en_GB", QMLocale::en}, {"nl_NL", QMLocale::en}, {"es_ES", QMLocale::en},
        {"pt_BR", QMLocale::en}, {"rm_CH", QMLocale::en},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qmutils::qmLocale(Locale(c.identifier)), c.expected) << c.identifier;
    }
}

TEST(QMLocale, LocaleWithoutLanguageIsEnglish) {
    ASSERT_FALSE(Locale().languageCode().has_value());
    EXPECT_EQ(qmutils::qmLocale(Locale()), QMLocale::en);
}

TEST(QMLocale, RawValuesRoundTripOnlyExactTexts) {
    for (QMLocale locale : {QMLocale::en, QMLocale::de, QMLocale::fr, QMLocale::it}) {
        EXPECT_EQ(qmutils::qmLocaleFromRawValue(qmutils::rawValue(locale)), locale);
    }
    EXPECT_EQ(qmutils::qmLocaleFromRawValue("it"), QMLocale::it);
    for (const char* text : {"EN", "en ", " en", "de_CH", "de-CH", "", "e", "nl"}) {
        EXPECT_FALSE(qmutils::qmLocaleFromRawValue(text).has_value()) << "'" << text << "'";
    }
}

TEST(QMLocale, CurrentLanguageCodeFollowsTheCurrentLocaleNotTheReceiver) {
    Locale::setCurrent(Locale("de_CH"));
    EXPECT_EQ(qmutils::currentLanguageCode(), "de");
    EXPECT_EQ(qmutils::currentLanguageCode(Locale("fr_FR")), "de");

    Locale::setCurrent(Locale("it_CH"));
    EXPECT_EQ(qmutils::currentLanguageCode(), "it");

    Locale::setCurrent(Locale("ja_JP"));
    EXPECT_EQ(qmutils::currentLanguageCode(), "en");
    Locale::setCurrent(std::nullopt);
}

TEST(QMLocale, CurrentLanguageCodeOfTheEnvironmentLocale) {
    // CTest runs every test with LANG=en_US.UTF-8.
    Locale::setCurrent(std::nullopt);
    EXPECT_EQ(qmutils::currentLanguageCode(), "en");
}

}  // namespace
