#pragma once
// The four languages in which the app talks to its back end and shows
// localised names, and the mapping of any platform locale onto them.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Locale.hpp"

namespace qmutils {

/// In matching order.
enum class QMLocale { en, de, fr, it };

/// "en", "de", "fr" or "it".
std::string_view rawValue(QMLocale locale);
/// Only the four texts exactly as written (lower case, two letters); any other text gives none.
std::optional<QMLocale> qmLocaleFromRawValue(std::string_view text);

/// The app language of `locale`: its language code when it is one of the four, else English.
QMLocale qmLocale(const foundation::Locale& locale);

/// The text of the app language of the user's current locale, read at each call.
std::string currentLanguageCode();
/// The older code asks this of any locale object; the receiver is not consulted,
/// the answer is always that of the current locale.
std::string currentLanguageCode(const foundation::Locale& receiver);

}  // namespace qmutils
