#pragma once
// Stateless helpers on texts, dates, place-name input, e-mail addresses and
// folders. None of them reports an error: a failure gives an empty result.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace qmcore {

class QMCUtilities final {
public:
    QMCUtilities() = delete;

    /// True for a missing text, an empty one, or one of spaces and tabs only (line breaks count as content).
    static bool isNilOrEmpty(const std::optional<std::string_view>& text);
    /// 0 for a missing text, 1 for an empty or blank one (as isNilOrEmpty), 2 otherwise.
    static long stringState(const std::optional<std::string_view>& text);
    /// An empty text for a null value; any other value unchanged.
    static foundation::Value stringValue(const foundation::Value& object);
    /// The date of a millisecond count since 1970 (a number or a decimal text), truncated to
    /// whole seconds toward zero; 1970 for anything without a number.
    static foundation::Date dateValue(const foundation::Value& object);
    /// Whether a typed UTF-16 code unit may stand in a place name.
    static bool isAlphaNumericCharacter(char16_t character);
    /// Whether the whole text is an e-mail address.
    static bool validateEmail(const std::optional<std::string_view>& text);
    /// The user's caches folder, created when missing; none when it cannot be had.
    static std::optional<foundation::URL> cacheDirectoryURL();
    /// "DEBUG" for a development build (assertions on), "RELEASE" otherwise.
    static std::string buildConfigurationName();
    /// The text without leading and trailing white space and line breaks.
    static std::string trim(std::string_view text);
};

}  // namespace qmcore
