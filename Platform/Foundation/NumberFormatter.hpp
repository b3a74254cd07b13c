#pragma once
// Number formatting and parsing on ICU's decimal formats, with the platform
// formatter's settings: style, locale, separators, grouping, digit counts,
// patterns ("#,##0.-"), affixes and rounding. Settings apply in the order
// they are made; changing the style or the locale rebuilds the format from
// that style and locale and then re-applies the settings made so far.
//
// One formatter may be shared between threads; use is serialised inside.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Locale.hpp"

namespace foundation {

class NumberFormatter {
public:
    /// noStyle writes whole numbers without grouping ("1234"); decimalStyle
    /// groups and keeps up to three fraction digits ("1,234.568" in en_US).
    enum class Style { noStyle, decimalStyle };
    enum class RoundingMode { ceiling, floor, down, up, halfEven, halfDown, halfUp };

    /// No style, the current locale, rounding half to even.
    NumberFormatter();
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    Style numberStyle() const;
    void setNumberStyle(Style style);
    Locale locale() const;
    void setLocale(Locale locale);

    std::string decimalSeparator() const;
    void setDecimalSeparator(std::string separator);
    std::string groupingSeparator() const;
    void setGroupingSeparator(std::string separator);
    int groupingSize() const;
    void setGroupingSize(int size);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);

    int minimumIntegerDigits() const;
    void setMinimumIntegerDigits(int digits);
    int maximumIntegerDigits() const;
    void setMaximumIntegerDigits(int digits);
    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);

    /// A pattern of the Unicode number-format standard. In "#,##0.-" the final
    /// "." is always written and "-" is the locale's minus sign as a suffix.
    std::string positiveFormat() const;
    void setPositiveFormat(std::string format);
    std::string negativeFormat() const;
    void setNegativeFormat(std::string format);
    std::string positivePrefix() const;
    void setPositivePrefix(std::string prefix);
    std::string positiveSuffix() const;
    void setPositiveSuffix(std::string suffix);
    std::string negativePrefix() const;
    void setNegativePrefix(std::string prefix);
    std::string negativeSuffix() const;
    void setNegativeSuffix(std::string suffix);

    /// Without floats, texts with a fraction do not parse.
    bool allowsFloats() const;
    void setAllowsFloats(bool allows);
    RoundingMode roundingMode() const;
    void setRoundingMode(RoundingMode mode);
    bool isLenient() const;
    void setLenient(bool lenient);

    std::optional<std::string> string(double from) const;
    std::optional<std::string> string(std::int64_t from) const;
    template <std::integral I>
    std::optional<std::string> string(I from) const {
        return string(static_cast<std::int64_t>(from));
    }
    /// The number of a text that parses completely; nullopt otherwise.
    std::optional<double> number(const std::string& from) const;

    static std::string localizedString(double from, Style style);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The shortest decimal text that reads back as the same double, in the
/// platform's description form: "3.0", "0.1", "1e-05", "1.5e+16", "-0.0",
/// "inf", "nan". Exponents are used below 1e-4 and from 2^53 on.
std::string shortestDescription(double value);
/// The same for single precision (exponents from 2^24 on): 3 gives "3.0", 4.5f gives "4.5".
std::string shortestDescription(float value);

}  // namespace foundation
