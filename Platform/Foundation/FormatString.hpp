#pragma once
// A checked printf-style formatter for formats that come from resources
// (string tables), where a translator's text may not match the arguments.
// Supported: %@ (any argument as text), %d %i %u %x %X %o %c with the length
// modifiers hh h l ll q z t j, %f %F %e %E %g %G %a %A (doubles only), %s
// (texts), flags, width and precision, positional forms such as %1$@ and %%.
// A conversion without a fitting argument, an unknown conversion, %n, '*'
// widths and absurd widths are errors; they never read a wrong argument.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace foundation {

class Value;

inline constexpr const char* FormatStringErrorDomain = "FormatStringErrorDomain";

class FormatArgument {
public:
    using Storage = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <class I, std::enable_if_t<std::is_integral_v<I> && std::is_signed_v<I>, int> = 0>
    FormatArgument(I value) : value_(static_cast<std::int64_t>(value)) {}  // NOLINT(implicit)
    template <class I, std::enable_if_t<std::is_integral_v<I> && std::is_unsigned_v<I>, int> = 0>
    FormatArgument(I value) : value_(static_cast<std::uint64_t>(value)) {}          // NOLINT(implicit)
    FormatArgument(double value) : value_(value) {}                                 // NOLINT(implicit)
    FormatArgument(float value) : value_(static_cast<double>(value)) {}             // NOLINT(implicit)
    FormatArgument(std::string value) : value_(std::move(value)) {}                 // NOLINT(implicit)
    FormatArgument(std::string_view value) : value_(std::string(value)) {}          // NOLINT(implicit)
    FormatArgument(const char* value) : value_(std::string(value ? value : "")) {}  // NOLINT(implicit)

    const Storage& storage() const { return value_; }

private:
    Storage value_;
};

/// The formatted text, or a FormatStringErrorDomain error naming the first
/// conversion that does not fit. Extra arguments are ignored, as the platform does.
Result<std::string> stringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments);
/// The same with the current locale's decimal separator in floating-point conversions.
Result<std::string> localizedStringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments);
Result<std::string> stringWithFormat(std::string_view format, const std::vector<FormatArgument>& arguments,
                                     const Locale& locale);
/// The format of one entry of a plural strings table ("<table>.stringsdict"): its
/// "NSStringLocalizedFormatKey" with the forms of each plural variable ("%#@name@")
/// carried inline, so that formatting picks each variable's form by its argument (the
/// "zero" form for 0 when there is one, else the locale's plural category, else
/// "other") and then formats the whole text. None for an entry that is no such dictionary.
std::optional<std::string> pluralFormatOfStringsDictEntry(const Value& entry);

/// The formatted text, or the format itself when it does not fit the arguments.
std::string stringWithFormatOrPlainText(std::string_view format, const std::vector<FormatArgument>& arguments);

}  // namespace foundation
