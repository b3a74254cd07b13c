/*
 * Checks how a locale identifier is split and which number separators it yields, and how the
 * current locale and the preferred languages are chosen. The choice depends on environment
 * overrides in the shared ProcessInfo and on values set on Locale itself, and both outlast a test.
 * The tests therefore set or clear the variables they depend on before they read.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"

using namespace foundation;

namespace {

// An absent language or region is an empty optional, which differs from an empty text.
struct LocaleCase {
    const char* identifier;
    const char* canonical;
    std::optional<std::string> language;
    std::optional<std::string> region;
    const char* decimalSeparator;
    const char* groupingSeparator;
};

}  // namespace

TEST(Locale, ComponentsAndNumberSymbolsFollowTheIdentifier) {
    // The separators depend on language and region together: fr-CH and it_CH share a region but
    // not their symbols. A hyphen becomes an underscore, and POSIX is not taken for a region.
    const LocaleCase cases[] = {
        {"de_CH", "de_CH", "de", "CH", ".", "\u2019"},  {"fr-CH", "fr_CH", "fr", "CH", ",", "\u202F"},
        {"it_CH", "it_CH", "it", "CH", ".", "\u2019"},  {"en_US", "en_US", "en", "US", ".", ","},
        {"en_GB", "en_GB", "en", "GB", ".", ","},       {"de_DE", "de_DE", "de", "DE", ",", "."},
        {"de", "de", "de", std::nullopt, ",", "."},     {"en_US_POSIX", "en_US_POSIX", "en", "US", ".", ","},
        {"", "", std::nullopt, std::nullopt, ".", ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        Locale locale(c.identifier);
        EXPECT_EQ(locale.identifier(), c.canonical);
        EXPECT_EQ(locale.languageCode(), c.language);
        EXPECT_EQ(locale.regionCode(), c.region);
        EXPECT_EQ(locale.decimalSeparator(), c.decimalSeparator);
        EXPECT_EQ(locale.groupingSeparator(), c.groupingSeparator);
    }
}

TEST(Locale, CurrentFollowsTheEnvironmentUntilSet) {
    auto& info = ProcessInfo::processInfo();
    info.setEnvironmentOverride("LC_ALL", std::nullopt);
    info.setEnvironmentOverride("LANG", "fr_CH.UTF-8");
    EXPECT_EQ(Locale::current().identifier(), "fr_CH");

    info.setEnvironmentOverride("LC_ALL", "it_CH.UTF-8");
    EXPECT_EQ(Locale::current().identifier(), "it_CH") << "LC_ALL wins over LANG";

    info.setEnvironmentOverride("LC_ALL", "C");
    EXPECT_EQ(Locale::current(), Locale::posix());

    Locale::setCurrent(Locale("de_CH"));
    EXPECT_EQ(Locale::current().identifier(), "de_CH");
    // This gives up the set locale, so the environment counts again. LC_ALL is still "C", hence
    // the POSIX locale.
    Locale::setCurrent(std::nullopt);
    EXPECT_EQ(Locale::current(), Locale::posix());
}

TEST(Locale, PreferredLanguagesComeFromLanguageThenLang) {
    auto& info = ProcessInfo::processInfo();
    info.setEnvironmentOverride("LC_ALL", std::nullopt);
    info.setEnvironmentOverride("LANG", "de_CH.UTF-8");
    // The list is split at colons; the empty part and the repeated fr_CH are dropped, and
    // underscores become hyphens.
    info.setEnvironmentOverride("LANGUAGE", "fr_CH:it::fr_CH");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr-CH", "it"}));

    info.setEnvironmentOverride("LANGUAGE", std::nullopt);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"de-CH"}));

    info.setEnvironmentOverride("LANG", std::nullopt);
    EXPECT_TRUE(Locale::preferredLanguages().empty());

    // Both variables are cleared by now, so the list can come only from this call.
    Locale::setPreferredLanguages(std::vector<std::string>{"it-CH", "en"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"it-CH", "en"}));
    EXPECT_EQ(Locale(Locale::preferredLanguages().front()).identifier(), "it_CH");
}
