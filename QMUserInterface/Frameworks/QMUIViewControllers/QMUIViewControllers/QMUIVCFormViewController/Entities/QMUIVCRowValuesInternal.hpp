#pragma once
// How the form engine reads a row's property-list values as numbers, truth
// values and texts: the platform's number and text conversions (a text's
// integer value is its leading digits, anything without a number is 0).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/Value.hpp"

namespace qmuiviewcontrollers::rowvalues {

/// The integer value: integers as they are, reals truncated toward zero (saturated), booleans
/// 0 or 1, texts by their leading integer (blanks, an optional sign, digits), all else 0.
std::int64_t integerValueOf(const foundation::Value& value);
/// The double value: numbers, booleans 0 or 1, texts by their leading decimal number ("." as
/// the point), all else 0.
double doubleValueOf(const foundation::Value& value);
/// The truth value: booleans, numbers other than 0, texts starting (after blanks and zeros) with
/// Y, y, T, t or a digit 1 to 9.
bool truthValueOf(const foundation::Value& value);
/// The description a "%@" conversion writes: texts unchanged, whole numbers without fraction
/// ("2" for 2.0), booleans as 1 or 0, dates and containers as their debugging text.
std::string descriptionOf(const foundation::Value& value);
/// Whether the value is a number (booleans count: the platform's booleans are numbers).
bool isNumberValue(const foundation::Value& value);
/// The value as text when it is one, else its description.
std::string textOf(const foundation::Value& value);
/// The length of a text in UTF-16 code units.
std::size_t utf16LengthOf(std::string_view text);

/// `format` (a resource's text) applied to `arguments` through the checked formatter; when the
/// format does not fit the arguments, `fallback` and a warning naming the format.
std::string formattedWithFallback(std::string_view format, const std::vector<foundation::FormatArgument>& arguments,
                                  std::string fallback);

}  // namespace qmuiviewcontrollers::rowvalues

namespace qmuiviewcontrollers::rowvalues {

/// The text under `key`, or nothing when it is missing or not a text.
inline std::optional<std::string> optionalTextForKey(const foundation::Value::Dictionary& dictionary,
                                                     std::string_view key) {
    if (const auto* s = dictionary[key].asString()) return *s;
    return std::nullopt;
}

}  // namespace qmuiviewcontrollers::rowvalues
