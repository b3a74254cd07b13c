#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"

#include <array>

namespace qmutils {

namespace {
constexpr std::array<QMLocale, 4> allLocales{QMLocale::en, QMLocale::de, QMLocale::fr, QMLocale::it};
}  // namespace

std::string_view rawValue(QMLocale locale) {
    switch (locale) {
        case QMLocale::en:
            return "en";
        case QMLocale::de:
            return "de";
        case QMLocale::fr:
            return "fr";
        case QMLocale::it:
            return "it";
    }
    return "en";
}

std::optional<QMLocale> qmLocaleFromRawValue(std::string_view text) {
    for (QMLocale locale : allLocales) {
        if (rawValue(locale) == text) return locale;
    }
    return std::nullopt;
}

QMLocale qmLocale(const foundation::Locale& locale) {
    auto language = locale.languageCode();
    if (!language) return QMLocale::en;
    return qmLocaleFromRawValue(*language).value_or(QMLocale::en);
}

std::string currentLanguageCode() { return std::string(rawValue(qmLocale(foundation::Locale::current()))); }

std::string currentLanguageCode(const foundation::Locale&) { return currentLanguageCode(); }

}  // namespace qmutils
