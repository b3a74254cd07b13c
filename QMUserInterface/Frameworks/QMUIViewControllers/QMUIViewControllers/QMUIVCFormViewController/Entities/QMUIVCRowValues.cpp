/*
 * Converts loosely typed form values to integers, doubles, truth values and text without ever
 * failing on the kind: what cannot be read becomes 0, false or a plain description. Texts are read
 * by their leading part, so trailing characters are ignored. The public conversions switch on the
 * value's kind and pass strings to the local text readers.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Platform/Foundation/NumberFormatter.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers::rowvalues {

namespace {

// Returns a view into the caller's text, which has to outlive it.
std::string_view withoutLeadingBlanksOfNumberText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    return text.substr(i);
}

// Reads an optional sign and the digits after it: "  -12abc" gives -12, "abc" gives 0.
std::int64_t leadingIntegerOfText(std::string_view text) {
    text = withoutLeadingBlanksOfNumberText(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Saturates as the platform's integerValue does on overflow.
        if (result > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            // The test runs before the multiplication, since signed overflow is undefined. After
            // 922337203685477580 a final 7 still fits, while an 8 ends here; with a minus sign
            // that 8 yields the minimum, which is the exact value.
            return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

double leadingDoubleOfText(std::string_view text) {
    text = withoutLeadingBlanksOfNumberText(text);
    // std::from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
    (void)end;
    // Covers both unreadable and out-of-range text, so "abc" and "1e999" give 0, while "1.5kg"
    // gives 1.5.
    if (error != std::errc()) return 0;
    return result;
}

}  // namespace

std::int64_t integerValueOf(const foundation::Value& value) {
    switch (value.kind()) {
        case foundation::Value::Kind::boolean:
            return *value.asBool() ? 1 : 0;
        case foundation::Value::Kind::integer:
            return *value.asInt64();
        case foundation::Value::Kind::unsignedInteger: {
            auto u = value.asUInt64();
            return u ? static_cast<std::int64_t>(*u) : std::numeric_limits<std::int64_t>::max();
        }
        case foundation::Value::Kind::real: {
            double d = *value.asDouble();
            if (std::isnan(d)) return 0;
            // The literal rounds to 2^63, the first double too large for the type, hence >= and
            // not >. Casting NaN or an out-of-range double would be undefined, so these cases come
            // before the cast, which truncates: -2.7 gives -2.
            if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(d);
        }
        case foundation::Value::Kind::string:
            return leadingIntegerOfText(*value.asString());
        default:
            return 0;
    }
}

double doubleValueOf(const foundation::Value& value) {
    if (value.isBool()) return *value.asBool() ? 1.0 : 0.0;
    if (value.isNumber()) return *value.asDouble();
    if (const auto* s = value.asString()) return leadingDoubleOfText(*s);
    return 0;
}

bool truthValueOf(const foundation::Value& value) {
    if (value.isBool()) return *value.asBool();
    if (value.isNumber()) return *value.asDouble() != 0;
    if (const auto* s = value.asString()) {
        std::string_view text = withoutLeadingBlanksOfNumberText(*s);
        // After one sign and any zeros the next character decides: "-007" is true through its 7,
        // "yes" through its y, while "000" and "no" are false. "0.5" is false as text because the
        // point comes next, though the number 0.5 is true.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
        while (!text.empty() && text.front() == '0') text.remove_prefix(1);
        if (text.empty()) return false;
        char c = text.front();
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::string descriptionOf(const foundation::Value& value) {
    switch (value.kind()) {
        case foundation::Value::Kind::null:
            return "(null)";
        case foundation::Value::Kind::boolean:
            return *value.asBool() ? "1" : "0";
        case foundation::Value::Kind::integer:
            return std::to_string(*value.asInt64());
        case foundation::Value::Kind::unsignedInteger:
            return std::to_string(*value.asUInt64());
        case foundation::Value::Kind::real: {
            double d = *value.asDouble();
            // Whole numbers print without a fraction, 3.0 as "3". The limit of 1e15 keeps the cast
            // within range; larger and non-finite values take the general description.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
                return std::to_string(static_cast<std::int64_t>(d));
            }
            return foundation::shortestDescription(d);
        }
        case foundation::Value::Kind::string:
            return *value.asString();
        default:
            return value.description();
    }
}

bool isNumberValue(const foundation::Value& value) { return value.isNumber() || value.isBool(); }

std::string textOf(const foundation::Value& value) {
    if (const auto* s = value.asString()) return *s;
    // Null gives an empty text here, where descriptionOf gives "(null)".
    if (value.isNull()) return {};
    return descriptionOf(value);
}

// Counts UTF-16 units of UTF-8 text by its lead bytes: "é" takes two bytes and counts 1, an emoji
// of four bytes counts 2.
std::size_t utf16LengthOf(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // characters beyond the BMP take a surrogate pair
    }
    return units;
}

std::string formattedWithFallback(std::string_view format, const std::vector<foundation::FormatArgument>& arguments,
                                  std::string fallback) {
    auto formatted = foundation::stringWithFormat(format, arguments);
    // A format that does not fit its arguments is logged and replaced by the fallback, so the
    // caller always gets a text.
    if (formatted.ok()) return std::move(formatted).value();
    qmcore::logWarning("Form format \"" + std::string(format) +
                       "\" does not fit its value: " + formatted.error()->localizedDescription());
    return fallback;
}

}  // namespace qmuiviewcontrollers::rowvalues
