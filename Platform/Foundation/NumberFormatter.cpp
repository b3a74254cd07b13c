#include "Platform/Foundation/NumberFormatter.hpp"

#include "Platform/Foundation/ICUTextInternal.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

namespace foundation {

namespace {

icu::DecimalFormat::ERoundingMode icuRounding(NumberFormatter::RoundingMode mode) {
    using R = NumberFormatter::RoundingMode;
    switch (mode) {
        case R::ceiling:
            return icu::DecimalFormat::kRoundCeiling;
        case R::floor:
            return icu::DecimalFormat::kRoundFloor;
        case R::down:
            return icu::DecimalFormat::kRoundDown;
        case R::up:
            return icu::DecimalFormat::kRoundUp;
        case R::halfEven:
            return icu::DecimalFormat::kRoundHalfEven;
        case R::halfDown:
            return icu::DecimalFormat::kRoundHalfDown;
        case R::halfUp:
            return icu::DecimalFormat::kRoundHalfUp;
    }
    return icu::DecimalFormat::kRoundHalfEven;
}

// The sub-pattern before ';' (or all of it), and after it.
std::pair<icu::UnicodeString, icu::UnicodeString> splitPattern(const icu::UnicodeString& pattern) {
    // A quoted ';' would be literal; the patterns in use have none.
    int32_t at = pattern.indexOf(u';');
    if (at < 0) return {pattern, icu::UnicodeString()};
    return {icu::UnicodeString(pattern, 0, at), icu::UnicodeString(pattern, at + 1)};
}

void setSymbol(icu::DecimalFormat& format, icu::DecimalFormatSymbols::ENumberFormatSymbol which,
               const std::string& value) {
    icu::DecimalFormatSymbols symbols(*format.getDecimalFormatSymbols());
    symbols.setSymbol(which, icuString(value));
    if (which == icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) {
        symbols.setSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol, icuString(value));
    } else if (which == icu::DecimalFormatSymbols::kGroupingSeparatorSymbol) {
        symbols.setSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol, icuString(value));
    }
    format.setDecimalFormatSymbols(symbols);
}

}  // namespace

struct NumberFormatter::Impl {
    // A setting re-applied after the format is rebuilt for a new style or locale.
    enum class Kind {
        decimalSeparator,
        groupingSeparator,
        groupingSize,
        usesGrouping,
        minimumIntegerDigits,
        maximumIntegerDigits,
        minimumFractionDigits,
        maximumFractionDigits,
        positiveFormat,
        negativeFormat,
        positivePrefix,
        positiveSuffix,
        negativePrefix,
        negativeSuffix,
        roundingMode,
        lenient,
    };
    struct Setting {
        Kind kind;
        std::function<void(icu::DecimalFormat&)> apply;
    };

    mutable std::mutex mutex;
    Style style = Style::noStyle;
    Locale locale = Locale::current();
    bool allowsFloats = true;
    RoundingMode rounding = RoundingMode::halfEven;
    bool lenient = false;
    std::vector<Setting> settings;
    std::unique_ptr<icu::DecimalFormat> format;

    void rebuild() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale icuLocale(locale.identifier().c_str());
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(icuLocale, UNUM_DECIMAL, status));
        auto* decimal = dynamic_cast<icu::DecimalFormat*>(made.get());
        if (U_FAILURE(status) || decimal == nullptr) {
            status = U_ZERO_ERROR;
            made = std::make_unique<icu::DecimalFormat>(status);
            decimal = static_cast<icu::DecimalFormat*>(made.get());
        }
        made.release();
        format.reset(decimal);
        if (style == Style::noStyle) {
            // Whole numbers, no grouping, at least one digit.
            format->applyPattern(u"0", status);
            format->setGroupingUsed(false);
            format->setMaximumFractionDigits(0);
        }
        format->setRoundingMode(icuRounding(rounding));
        format->setLenient(lenient);
        for (const auto& setting : settings) setting.apply(*format);
    }

    void record(Kind kind, std::function<void(icu::DecimalFormat&)> apply) {
        std::erase_if(settings, [kind](const Setting& s) { return s.kind == kind; });
        apply(*format);
        settings.push_back({kind, std::move(apply)});
    }

    std::string positivePattern() const {
        icu::UnicodeString pattern;
        format->toPattern(pattern);
        return utf8String(splitPattern(pattern).first);
    }
};

NumberFormatter::NumberFormatter() : impl_(std::make_unique<Impl>()) { impl_->rebuild(); }

NumberFormatter::~NumberFormatter() = default;

NumberFormatter::Style NumberFormatter::numberStyle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->style;
}

void NumberFormatter::setNumberStyle(Style style) {
    std::lock_guard lock(impl_->mutex);
    impl_->style = style;
    impl_->rebuild();
}

Locale NumberFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale;
}

void NumberFormatter::setLocale(Locale locale) {
    std::lock_guard lock(impl_->mutex);
    impl_->locale = std::move(locale);
    impl_->rebuild();
}

std::string NumberFormatter::decimalSeparator() const {
    std::lock_guard lock(impl_->mutex);
    return utf8String(
        impl_->format->getDecimalFormatSymbols()->getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

void NumberFormatter::setDecimalSeparator(std::string separator) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::decimalSeparator, [separator](icu::DecimalFormat& f) {
        setSymbol(f, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, separator);
    });
}

std::string NumberFormatter::groupingSeparator() const {
    std::lock_guard lock(impl_->mutex);
    return utf8String(
        impl_->format->getDecimalFormatSymbols()->getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

void NumberFormatter::setGroupingSeparator(std::string separator) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::groupingSeparator, [separator](icu::DecimalFormat& f) {
        setSymbol(f, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, separator);
    });
}

int NumberFormatter::groupingSize() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->getGroupingSize();
}

void NumberFormatter::setGroupingSize(int size) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::groupingSize, [size](icu::DecimalFormat& f) { f.setGroupingSize(size); });
}

bool NumberFormatter::usesGroupingSeparator() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->isGroupingUsed();
}

void NumberFormatter::setUsesGroupingSeparator(bool uses) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::usesGrouping, [uses](icu::DecimalFormat& f) { f.setGroupingUsed(uses); });
}

int NumberFormatter::minimumIntegerDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->getMinimumIntegerDigits();
}

void NumberFormatter::setMinimumIntegerDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::minimumIntegerDigits,
                  [digits](icu::DecimalFormat& f) { f.setMinimumIntegerDigits(digits); });
}

int NumberFormatter::maximumIntegerDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->getMaximumIntegerDigits();
}

void NumberFormatter::setMaximumIntegerDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::maximumIntegerDigits,
                  [digits](icu::DecimalFormat& f) { f.setMaximumIntegerDigits(digits); });
}

int NumberFormatter::minimumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->getMinimumFractionDigits();
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::minimumFractionDigits,
                  [digits](icu::DecimalFormat& f) { f.setMinimumFractionDigits(digits); });
}

int NumberFormatter::maximumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format->getMaximumFractionDigits();
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::maximumFractionDigits,
                  [digits](icu::DecimalFormat& f) { f.setMaximumFractionDigits(digits); });
}

std::string NumberFormatter::positiveFormat() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->positivePattern();
}

void NumberFormatter::setPositiveFormat(std::string format) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::positiveFormat, [format](icu::DecimalFormat& f) {
        icu::UnicodeString current;
        f.toPattern(current);
        auto negative = splitPattern(current).second;
        icu::UnicodeString pattern = icuString(format);
        if (!negative.isEmpty()) pattern.append(u';').append(negative);
        UErrorCode status = U_ZERO_ERROR;
        f.applyPattern(pattern, status);
    });
}

std::string NumberFormatter::negativeFormat() const {
    std::lock_guard lock(impl_->mutex);
    icu::UnicodeString pattern;
    impl_->format->toPattern(pattern);
    auto [positive, negative] = splitPattern(pattern);
    if (!negative.isEmpty()) return utf8String(negative);
    return "-" + utf8String(positive);
}

void NumberFormatter::setNegativeFormat(std::string format) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::negativeFormat, [format](icu::DecimalFormat& f) {
        icu::UnicodeString current;
        f.toPattern(current);
        icu::UnicodeString pattern = splitPattern(current).first;
        pattern.append(u';').append(icuString(format));
        UErrorCode status = U_ZERO_ERROR;
        f.applyPattern(pattern, status);
    });
}

namespace {

using AffixGetter = icu::UnicodeString& (icu::DecimalFormat::*)(icu::UnicodeString&) const;
using AffixSetter = void (icu::DecimalFormat::*)(const icu::UnicodeString&);

std::string readAffix(const icu::DecimalFormat& format, AffixGetter getter) {
    icu::UnicodeString text;
    (format.*getter)(text);
    return utf8String(text);
}

std::function<void(icu::DecimalFormat&)> writeAffix(AffixSetter setter, std::string value) {
    return [setter, value](icu::DecimalFormat& f) { (f.*setter)(icuString(value)); };
}

}  // namespace

std::string NumberFormatter::positivePrefix() const {
    std::lock_guard lock(impl_->mutex);
    return readAffix(*impl_->format, &icu::DecimalFormat::getPositivePrefix);
}

void NumberFormatter::setPositivePrefix(std::string prefix) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::positivePrefix, writeAffix(&icu::DecimalFormat::setPositivePrefix, std::move(prefix)));
}

std::string NumberFormatter::positiveSuffix() const {
    std::lock_guard lock(impl_->mutex);
    return readAffix(*impl_->format, &icu::DecimalFormat::getPositiveSuffix);
}

void NumberFormatter::setPositiveSuffix(std::string suffix) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::positiveSuffix, writeAffix(&icu::DecimalFormat::setPositiveSuffix, std::move(suffix)));
}

std::string NumberFormatter::negativePrefix() const {
    std::lock_guard lock(impl_->mutex);
    return readAffix(*impl_->format, &icu::DecimalFormat::getNegativePrefix);
}

void NumberFormatter::setNegativePrefix(std::string prefix) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::negativePrefix, writeAffix(&icu::DecimalFormat::setNegativePrefix, std::move(prefix)));
}

std::string NumberFormatter::negativeSuffix() const {
    std::lock_guard lock(impl_->mutex);
    return readAffix(*impl_->format, &icu::DecimalFormat::getNegativeSuffix);
}

void NumberFormatter::setNegativeSuffix(std::string suffix) {
    std::lock_guard lock(impl_->mutex);
    impl_->record(Impl::Kind::negativeSuffix, writeAffix(&icu::DecimalFormat::setNegativeSuffix, std::move(suffix)));
}

bool NumberFormatter::allowsFloats() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->allowsFloats;
}

void NumberFormatter::setAllowsFloats(bool allows) {
    std::lock_guard lock(impl_->mutex);
    impl_->allowsFloats = allows;
}

NumberFormatter::RoundingMode NumberFormatter::roundingMode() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->rounding;
}

void NumberFormatter::setRoundingMode(RoundingMode mode) {
    std::lock_guard lock(impl_->mutex);
    impl_->rounding = mode;
    impl_->record(Impl::Kind::roundingMode, [mode](icu::DecimalFormat& f) { f.setRoundingMode(icuRounding(mode)); });
}

bool NumberFormatter::isLenient() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lenient;
}

void NumberFormatter::setLenient(bool lenient) {
    std::lock_guard lock(impl_->mutex);
    impl_->lenient = lenient;
    impl_->record(Impl::Kind::lenient, [lenient](icu::DecimalFormat& f) { f.setLenient(lenient); });
}

std::optional<std::string> NumberFormatter::string(double from) const {
    std::lock_guard lock(impl_->mutex);
    icu::UnicodeString text;
    impl_->format->format(from, text);
    if (text.isBogus()) return std::nullopt;
    return utf8String(text);
}

std::optional<std::string> NumberFormatter::string(std::int64_t from) const {
    std::lock_guard lock(impl_->mutex);
    icu::UnicodeString text;
    impl_->format->format(static_cast<int64_t>(from), text);
    if (text.isBogus()) return std::nullopt;
    return utf8String(text);
}

std::optional<double> NumberFormatter::number(const std::string& from) const {
    std::lock_guard lock(impl_->mutex);
    if (from.empty()) return std::nullopt;
    icu::UnicodeString text = icuString(from);
    icu::Formattable result;
    icu::ParsePosition position(0);
    impl_->format->parse(text, result, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (!impl_->allowsFloats && std::isfinite(value) && value != std::trunc(value)) return std::nullopt;
    return value;
}

std::string NumberFormatter::localizedString(double from, Style style) {
    NumberFormatter formatter;
    formatter.setNumberStyle(style);
    return formatter.string(from).value_or("");
}

namespace {

// Digits and decimal exponent of the shortest round-trip form: value = 0.d1d2… × 10^exponent.
template <class F>
std::string describe(F value, F exponentialFrom) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    const F magnitude = std::fabs(value);
    const bool exponential = magnitude < F(1e-4) || magnitude >= exponentialFrom;
    char buffer[64];
    if (!exponential) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string text(buffer, end);
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars writes "1.5e+16" and "1e-05", which is the form wanted.
    return std::string(buffer, end);
}

}  // namespace

std::string shortestDescription(double value) { return describe<double>(value, 9007199254740992.0); }

std::string shortestDescription(float value) { return describe<float>(value, 16777216.0f); }

}  // namespace foundation
