/*
 * Small stateless helpers that test, clean and convert loosely typed values, and look up the
 * caches directory and build name. Date conversion is the one layered path: a value is first
 * reduced to a 64-bit integer, with text going through a parser of its own, and is then read as
 * milliseconds. Unusable input gives a neutral result such as 0, false or no value.
 */
#include "QMCore/Classes/QMCUtilities.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/RegularExpression.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Text.hpp"

namespace qmcore {
namespace {

// A decimal text's leading integer as the platform reads it: white space, a
// sign, then digits up to the first other character; saturates on overflow.
std::int64_t longLongValueOfText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint64_t magnitude = 0;
    // The negative range reaches one further than the positive, so the limit is 2^63 for a minus
    // sign and 2^63 - 1 otherwise.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Asks whether magnitude * 10 + digit would pass the limit without computing it. With
        // magnitude 922337203685477580 and no minus sign, a 7 still fits, while an 8 lowers the
        // right side to 922337203685477579 and counts as overflow.
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (overflow) return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    // Negated while unsigned, because 2^63 has no positive signed counterpart to negate.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Reduces a value to an integer without failing: "12abc" gives 12, "abc" and null give 0, and
// numbers out of range saturate.
std::int64_t longLongValue(const foundation::Value& object) {
    using Kind = foundation::Value::Kind;
    switch (object.kind()) {
        case Kind::boolean:
            return *object.asBool() ? 1 : 0;
        case Kind::integer:
            return *object.asInt64();
        case Kind::unsignedInteger: {
            const std::uint64_t value = *object.asUInt64();
            return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(value);
        }
        case Kind::real: {
            const double value = std::trunc(*object.asDouble());
            // NaN fails both comparisons below and would reach the cast, which is undefined for
            // it.
            if (std::isnan(value)) return 0;
            // As a double this constant rounds up to 2^63, so >= stops each value too large for
            // the cast.
            if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
            if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(value);
        }
        case Kind::string:
            return longLongValueOfText(*object.asString());
        default:
            return 0;
    }
}

// The address pattern: a local part of runs joined by single full stops, then a
// domain that starts with a letter or digit and ends in a label of two or more
// letters. Labels of one character are accepted, and the domain admits neither
// a comma nor "$".
constexpr std::string_view kEmailPattern =
    R"(^[a-zA-Z0-9_\-\+]+(\.[a-zA-Z0-9_\-\+]+)*@[a-zA-Z0-9]([a-zA-Z0-9+\-.]*[^\s\p{Punct}\$])?\.[a-zA-Z]{2,}$)";

}  // namespace

// Blank text counts as empty, but the set trimmed here is the one without newlines, unlike in
// trim.
bool QMCUtilities::isNilOrEmpty(const std::optional<std::string_view>& text) {
    if (!text || text->empty()) return true;
    return foundation::trimmingCharacters(*text, foundation::CharacterSet::whitespaces()).empty();
}

// 0 means no text, 1 empty or blank text such as "  ", and 2 text with content.
long QMCUtilities::stringState(const std::optional<std::string_view>& text) {
    if (!text) return 0;
    if (isNilOrEmpty(text)) return 1;
    return 2;
}

// Only null is replaced; a number stays a number, so the result isn't necessarily a string.
foundation::Value QMCUtilities::stringValue(const foundation::Value& object) {
    if (object.isNull()) return foundation::Value(std::string());
    return object;
}

foundation::Date QMCUtilities::dateValue(const foundation::Value& object) {
    // Integer division drops the milliseconds: 1500 becomes second 1, and -1500 becomes -1.
    // Unreadable input becomes 0, the epoch itself.
    const std::int64_t seconds = longLongValue(object) / 1000;
    return foundation::Date::withTimeIntervalSince1970(static_cast<double>(seconds));
}

// Besides digits and letters this accepts space, apostrophe, parentheses, hyphen, full stop and
// slash. It sees one UTF-16 unit, so surrogate halves fail.
bool QMCUtilities::isAlphaNumericCharacter(char16_t c) {
    return c == 32 || (c >= 39 && c <= 41) || (c >= 45 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) ||
           (c >= 192 && c <= 214) || (c >= 217 && c <= 246) || (c >= 249 && c <= 255);
}

bool QMCUtilities::validateEmail(const std::optional<std::string_view>& text) {
    if (!text || text->empty()) return false;
    auto expression =
        foundation::RegularExpression::create(kEmailPattern, foundation::RegularExpression::Options::caseInsensitive);
    if (!expression) return false;
    return expression.value().numberOfMatches(*text) > 0;
}

std::optional<foundation::URL> QMCUtilities::cacheDirectoryURL() {
    const std::string path = foundation::Sandbox::cachesDirectory();
    bool isDirectory = false;
    // isDirectory is filled in by fileExists, so it must be tested after that call. A missing
    // directory is not created.
    if (path.empty() || !foundation::FileManager::defaultManager().fileExists(path, isDirectory) || !isDirectory) {
        return std::nullopt;
    }
    return foundation::URL::fileURLWithPath(path, true);
}

std::string QMCUtilities::buildConfigurationName() {
#ifdef NDEBUG
    return "RELEASE";
#else
    return "DEBUG";
#endif
}

std::string QMCUtilities::trim(std::string_view text) {
    return foundation::trimmingCharacters(text, foundation::CharacterSet::whitespacesAndNewlines());
}

}  // namespace qmcore
