#pragma once
// Locales as values. A locale is named by an identifier such as "de_CH" or
// "fr-CH"; its language, region and number symbols come from ICU's data.
// The current locale follows the process environment (LC_ALL, then LANG)
// unless a test or the application sets it explicitly.

#include <optional>
#include <string>
#include <vector>

namespace foundation {

class Locale {
public:
    /// The root locale (empty identifier): neutral symbols, no language.
    Locale() = default;
    /// A locale from an identifier in either the underscore ("de_CH") or the
    /// BCP 47 form ("de-CH"); the identifier is kept in the underscore form.
    explicit Locale(std::string identifier);

    /// The user's locale: the one set with setCurrent, else LC_ALL or LANG of
    /// the environment ("de_CH.UTF-8" gives de_CH; "C" and "POSIX" give en_US_POSIX).
    static Locale current();
    /// Replaces the current locale for the whole process; nullopt returns to the environment's.
    static void setCurrent(std::optional<Locale> locale);
    /// The fixed locale for machine-readable formats: Gregorian calendar, ASCII digits.
    static Locale posix();

    /// The user's languages in order of preference, as BCP 47 tags ("de-CH", "en"):
    /// the list set with setPreferredLanguages, else LANGUAGE (colon-separated), else LANG.
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

    const std::string& identifier() const { return identifier_; }
    /// The ISO 639 language code ("de" for de_CH); absent for the root locale.
    std::optional<std::string> languageCode() const;
    /// The ISO 3166 region code ("CH" for de_CH); absent when the identifier names none.
    std::optional<std::string> regionCode() const;
    std::optional<std::string> scriptCode() const;
    /// Number symbols of the locale's default numbering system.
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

private:
    std::string identifier_;
};

}  // namespace foundation
