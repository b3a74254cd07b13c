#include "Platform/Foundation/FormatString.hpp"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Foundation/ICUTextInternal.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

namespace {

// Widths and precisions beyond this are refused: no resource text needs them
// and a hostile one could ask for gigabytes.
constexpr long maximumFieldWidth = 1024;

enum class FormatError : long {
    missingArgument = 1,
    wrongArgumentKind,
    unknownConversion,
    unsupportedConversion,
    incompleteConversion,
    fieldTooWide,
    badPosition
};

ErrorPtr formatStringFailure(FormatError code, std::string_view format, std::size_t at, std::string what) {
    return NSError::make(FormatStringErrorDomain, static_cast<long>(code),
                         {{NSLocalizedDescriptionKey,
                           what + " at offset " + std::to_string(at) + " of \"" + std::string(format) + "\""}});
}

struct Directive {
    std::optional<std::size_t> position;  // 1-based
    std::string flags;
    std::optional<long> width;
    std::optional<long> precision;
    std::string length;
    char conversion = 0;
};

std::string describeNumber(double value) {
    // An NSNumber's description: whole values without a fraction.
    auto text = shortestDescription(value);
    if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

std::string asText(const FormatArgument::Storage& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (auto* u = std::get_if<std::uint64_t>(&value)) return std::to_string(*u);
    return describeNumber(std::get<double>(value));
}

// Pads or cuts a text by characters as printf does by bytes.
std::string fitText(std::string text, const Directive& directive) {
    if (directive.precision) {
        auto scalars = unicodeScalars(text);
        if (static_cast<long>(scalars.size()) > *directive.precision) {
            scalars.resize(static_cast<std::size_t>(*directive.precision));
            text = fromUnicodeScalars(scalars);
        }
    }
    if (directive.width) {
        auto count = static_cast<long>(unicodeScalars(text).size());
        if (count < *directive.width) {
            std::string pad(static_cast<std::size_t>(*directive.width - count), ' ');
            text = directive.flags.find('-') != std::string::npos ? text + pad : pad + text;
        }
    }
    return text;
}

std::string cFormat(const Directive& directive, const char* length) {
    std::string f = "%";
    for (char c : directive.flags) {
        if (c != '\'') f += c;  // grouping would follow the C locale; never wanted here
    }
    if (directive.width) f += std::to_string(*directive.width);
    if (directive.precision) f += "." + std::to_string(*directive.precision);
    f += length;
    f += directive.conversion;
    return f;
}

template <class T>
std::string printC(const std::string& format, T value) {
    char small[256];
    int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// A plural variable carried inline: "%#@name" pluralRulesBegin, then per form its
// category, pluralFormSeparator, its text and pluralFormEnd, and pluralRulesEnd.
constexpr char pluralRulesBegin = '\x1D';
constexpr char pluralFormSeparator = '\x1E';
constexpr char pluralFormEnd = '\x1F';
constexpr char pluralRulesEnd = '\x1C';

bool isPluralMarker(char c) { return c >= pluralRulesEnd && c <= pluralFormEnd; }

// The plural category of an argument in the locale ("one", "few", "other"...).
std::string pluralCategory(const FormatArgument::Storage& value, const std::optional<Locale>& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale ? locale->identifier().c_str() : "en");
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocale, status));
    if (U_FAILURE(status) || !rules) return "other";
    if (auto* s = std::get_if<std::int64_t>(&value)) return utf8String(rules->select(static_cast<int32_t>(*s)));
    if (auto* u = std::get_if<std::uint64_t>(&value)) return utf8String(rules->select(static_cast<double>(*u)));
    if (auto* d = std::get_if<double>(&value)) return utf8String(rules->select(*d));
    return "other";
}

bool isZeroArgument(const FormatArgument::Storage& value) {
    if (auto* s = std::get_if<std::int64_t>(&value)) return *s == 0;
    if (auto* u = std::get_if<std::uint64_t>(&value)) return *u == 0;
    if (auto* d = std::get_if<double>(&value)) return *d == 0;
    return false;
}

// Replaces each inline plural variable by the form its argument selects, so the
// result is an ordinary format. Conversions before a variable count its argument.
Result<std::string> expandPluralVariables(std::string_view text, const std::vector<FormatArgument>& arguments,
                                          const std::optional<Locale>& locale) {
    if (text.find(pluralRulesBegin) == std::string_view::npos) return std::string(text);
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const std::size_t start = i++;
        if (i < text.size() && text[i] == '%') {
            out += "%%";
            ++i;
            continue;
        }
        std::optional<std::size_t> position;
        std::size_t mark = i;
        while (mark < text.size() && text[mark] >= '0' && text[mark] <= '9') ++mark;
        if (mark > i && mark < text.size() && text[mark] == '$') {
            position = std::stoul(std::string(text.substr(i, std::min<std::size_t>(mark - i, 6))));
            mark += 1;
        } else {
            mark = i;
        }
        const auto rulesAt = text.find(pluralRulesBegin, mark);
        if (text.substr(mark, 2) != "#@" || rulesAt == std::string_view::npos ||
            text.substr(mark + 2, rulesAt - mark - 2).find_first_of("%@") != std::string_view::npos) {
            if (!position) ++next;
            out += '%';
            continue;
        }
        const auto rulesEnd = text.find(pluralRulesEnd, rulesAt);
        if (rulesEnd == std::string_view::npos) {
            return formatStringFailure(FormatError::incompleteConversion, text, start, "unterminated plural variable");
        }
        const std::size_t index = position ? *position - 1 : next++;
        if (index >= arguments.size()) {
            return formatStringFailure(FormatError::missingArgument, text, start,
                                       "a plural variable without its argument");
        }
        std::map<std::string, std::string, std::less<>> forms;
        for (std::size_t at = rulesAt + 1; at < rulesEnd;) {
            const auto separator = text.find(pluralFormSeparator, at);
            const auto end = text.find(pluralFormEnd, at);
            if (separator == std::string_view::npos || end == std::string_view::npos || separator > end) break;
            forms.emplace(std::string(text.substr(at, separator - at)),
                          std::string(text.substr(separator + 1, end - separator - 1)));
            at = end + 1;
        }
        const auto& value = arguments[index].storage();
        // The platform's "zero" form applies to 0 in every language.
        auto chosen = isZeroArgument(value) ? forms.find("zero") : forms.end();
        if (chosen == forms.end()) chosen = forms.find(pluralCategory(value, locale));
        if (chosen == forms.end()) chosen = forms.find("other");
        if (chosen != forms.end()) out += chosen->second;
        i = rulesEnd + 1;
    }
    return out;
}

Result<std::string> formatWithPluralsExpanded(std::string_view format, const std::vector<FormatArgument>& arguments,
                                              const std::optional<Locale>& locale) {
    auto expanded = expandPluralVariables(format, arguments, locale);
    if (!expanded) return expanded.error();
    const std::string_view text = expanded.value();
    std::string out;
    std::size_t next = 0;  // the next sequential argument
    std::string decimalSeparator = locale ? locale->decimalSeparator() : ".";
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        if (i >= text.size()) return formatStringFailure(FormatError::incompleteConversion, text, start, "lone '%'");
        if (text[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Directive directive;
        auto readNumber = [&](long& value) {
            value = 0;
            bool any = false;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                if (value <= maximumFieldWidth) value = value * 10 + (text[i] - '0');
                ++i;
                any = true;
            }
            return any;
        };
        // A leading number followed by '$' is a position; otherwise it is the width.
        {
            std::size_t mark = i;
            long number = 0;
            if (text[i] != '0' && readNumber(number) && i < text.size() && text[i] == '$') {
                if (number < 1) {
                    return formatStringFailure(FormatError::badPosition, text, start, "argument position out of range");
                }
                directive.position = static_cast<std::size_t>(number);
                ++i;
            } else {
                i = mark;
            }
        }
        while (i < text.size() && std::string_view("-+ #0'").find(text[i]) != std::string_view::npos) {
            directive.flags += text[i++];
        }
        if (i < text.size() && text[i] == '*') {
            return formatStringFailure(FormatError::unsupportedConversion, text, start, "'*' width");
        }
        if (long width = 0; readNumber(width)) directive.width = width;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (i < text.size() && text[i] == '*') {
                return formatStringFailure(FormatError::unsupportedConversion, text, start, "'*' precision");
            }
            long precision = 0;
            readNumber(precision);
            directive.precision = precision;
        }
        if ((directive.width && *directive.width > maximumFieldWidth) ||
            (directive.precision && *directive.precision > maximumFieldWidth)) {
            return formatStringFailure(FormatError::fieldTooWide, text, start, "field width or precision too large");
        }
        while (i < text.size() && std::string_view("hlqLztj").find(text[i]) != std::string_view::npos) {
            directive.length += text[i++];
        }
        if (i >= text.size())
            return formatStringFailure(FormatError::incompleteConversion, text, start, "conversion without type");
        directive.conversion = text[i++];

        const std::string_view integers = "diouxXcC";
        const std::string_view floats = "fFeEgGaA";
        const bool isInteger = integers.find(directive.conversion) != std::string_view::npos;
        const bool isFloat = floats.find(directive.conversion) != std::string_view::npos;
        const bool isObject = directive.conversion == '@' || directive.conversion == 's' || directive.conversion == 'S';
        if (!isInteger && !isFloat && !isObject) {
            return formatStringFailure(directive.conversion == 'n' || directive.conversion == 'p'
                                           ? FormatError::unsupportedConversion
                                           : FormatError::unknownConversion,
                                       text, start, std::string("conversion '") + directive.conversion + "'");
        }

        std::size_t index = directive.position ? *directive.position - 1 : next++;
        if (index >= arguments.size()) {
            return formatStringFailure(FormatError::missingArgument, text, start, "more conversions than arguments");
        }
        const auto& value = arguments[index].storage();

        if (isObject) {
            if (directive.conversion != '@' && !std::holds_alternative<std::string>(value)) {
                return formatStringFailure(FormatError::wrongArgumentKind, text, start, "%s needs a text");
            }
            out += fitText(asText(value), directive);
        } else if (isInteger) {
            const auto* s = std::get_if<std::int64_t>(&value);
            const auto* u = std::get_if<std::uint64_t>(&value);
            if (!s && !u)
                return formatStringFailure(FormatError::wrongArgumentKind, text, start,
                                           "integer conversion of a non-integer");
            if (directive.conversion == 'c' || directive.conversion == 'C') {
                auto scalar = static_cast<char32_t>(s ? static_cast<std::uint64_t>(*s) : *u);
                Directive padding = directive;
                padding.precision.reset();
                out += fitText(fromUnicodeScalars(std::u32string_view(&scalar, 1)), padding);
            } else if (directive.conversion == 'd' || directive.conversion == 'i') {
                if (s) {
                    out += printC(cFormat(directive, "ll"), static_cast<long long>(*s));
                } else {
                    directive.conversion = 'u';
                    out += printC(cFormat(directive, "ll"), static_cast<unsigned long long>(*u));
                }
            } else {
                auto bits = s ? static_cast<unsigned long long>(*s) : static_cast<unsigned long long>(*u);
                out += printC(cFormat(directive, "ll"), bits);
            }
        } else {
            const auto* d = std::get_if<double>(&value);
            if (!d)
                return formatStringFailure(FormatError::wrongArgumentKind, text, start,
                                           "floating-point conversion of a non-double");
            auto printed = printC(cFormat(directive, ""), *d);
            if (decimalSeparator != ".") {
                if (auto dot = printed.find('.'); dot != std::string::npos) printed.replace(dot, 1, decimalSeparator);
            }
            out += printed;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> pluralFormatOfStringsDictEntry(const Value& entry) {
    const auto* entries = entry.asDictionary();
    if (!entries) return std::nullopt;
    const auto* formatKey = (*entries)["NSStringLocalizedFormatKey"].asString();
    if (!formatKey) return std::nullopt;
    auto withoutMarkers = [](std::string text) {
        std::erase_if(text, isPluralMarker);
        return text;
    };
    std::string format = withoutMarkers(*formatKey);
    for (const auto& variable : *entries) {
        const auto* rules = variable.value.asDictionary();
        if (!rules) continue;
        const auto* kind = (*rules)["NSStringFormatSpecTypeKey"].asString();
        if (!kind || *kind != "NSStringPluralRuleType") continue;
        std::string inlineForms(1, pluralRulesBegin);
        for (const auto& form : *rules) {
            const auto* formText = form.value.asString();
            if (!formText || form.key.starts_with("NSString")) continue;
            inlineForms += withoutMarkers(form.key) + pluralFormSeparator + withoutMarkers(*formText) + pluralFormEnd;
        }
        inlineForms += pluralRulesEnd;
        const std::string token = "#@" + variable.key + "@";
        const std::string replacement = "#@" + variable.key + inlineForms;
        for (std::size_t at = format.find(token); at != std::string::npos;
             at = format.find(token, at + replacement.size())) {
            format.replace(at, token.size(), replacement);
        }
    }
    return format;
}

Result<std::string> stringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments) {
    return formatWithPluralsExpanded(format, arguments, std::nullopt);
}

Result<std::string> localizedStringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments) {
    return formatWithPluralsExpanded(format, arguments, Locale::current());
}

Result<std::string> stringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments,
                                     const Locale& locale) {
    return formatWithPluralsExpanded(format, arguments, locale);
}

std::string stringWithFormatOrPlainText(std::string_view format, const std::vector<FormatArgument>& arguments) {
    auto result = stringWithFormat(format, arguments);
    return result.ok() ? std::move(result).value() : std::string(format);
}

}  // namespace foundation
