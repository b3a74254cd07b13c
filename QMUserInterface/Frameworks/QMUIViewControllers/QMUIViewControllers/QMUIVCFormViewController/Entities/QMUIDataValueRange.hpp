#pragma once
// A criterion's range (price, rooms, surface, availability...) written as the
// short label of its form row and of a saved search, with the shared number and
// date formatting of the range pickers: abbreviated amounts and their reading
// back, month labels, and the picker text of a stored row value.
//
// Main thread only: the shared formatters are created once (thread-safely) and
// abbreviating changes the suffixes of the shared number formatter before each use.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"

namespace qmuiviewcontrollers {

struct FormattedText {
    std::string text;
    /// The label read by screen readers (the application reads it by this name).
    std::string accesibilityText;
    friend bool operator==(const FormattedText&, const FormattedText&) = default;
};

/// The label formats of one kind of criterion; each default is the localised text of
/// "search.picker.labelformat." + localizableID + a suffix. The to-is-greater format takes
/// two texts (lower, upper), the others one.
class QMUITextDataFormat {
public:
    virtual ~QMUITextDataFormat() = default;
    virtual std::string localizableID() const = 0;
    virtual std::string textDataFormatToIsGreater() const;
    virtual std::string textDataFormatEqualValues() const;
    virtual std::string textDataFormatOnlyTo() const;
    virtual std::string textDataFormatOnlyFrom() const;
};

// The cases of a picker value, one payload each; T is the payload of date and currency values
// (an integer when read from a row, a text when chosen in the picker).
struct PickerValueString {
    std::string value;
    friend bool operator==(const PickerValueString&, const PickerValueString&) = default;
};
struct PickerValueInt {
    std::int64_t value = 0;
    friend bool operator==(const PickerValueInt&, const PickerValueInt&) = default;
};
struct PickerValueDecimal {
    double value = 0;
    friend bool operator==(const PickerValueDecimal&, const PickerValueDecimal&) = default;
};
template <class T>
struct PickerValueDate {
    T value{};
    friend bool operator==(const PickerValueDate&, const PickerValueDate&) = default;
};
template <class T>
struct PickerValueCurrency {
    T value{};
    friend bool operator==(const PickerValueCurrency&, const PickerValueCurrency&) = default;
};
struct PickerValueNone {
    friend bool operator==(const PickerValueNone&, const PickerValueNone&) = default;
};

template <class T>
using PickerControllerValueType = std::variant<PickerValueString, PickerValueInt, PickerValueDecimal,
                                               PickerValueDate<T>, PickerValueCurrency<T>, PickerValueNone>;

/// Applies `transform` to the payload of date and currency values; every other case is copied.
template <class U, class T, class F>
PickerControllerValueType<U> mapPickerControllerValueType(const PickerControllerValueType<T>& value, F&& transform) {
    if (const auto* date = std::get_if<PickerValueDate<T>>(&value)) return PickerValueDate<U>{transform(date->value)};
    if (const auto* amount = std::get_if<PickerValueCurrency<T>>(&value)) {
        return PickerValueCurrency<U>{transform(amount->value)};
    }
    if (const auto* s = std::get_if<PickerValueString>(&value)) return *s;
    if (const auto* i = std::get_if<PickerValueInt>(&value)) return *i;
    if (const auto* d = std::get_if<PickerValueDecimal>(&value)) return *d;
    return PickerValueNone{};
}

/// A stored row value of that value type as a picker value (none for missing or unfitting values).
PickerControllerValueType<std::int64_t> pickerControllerValueType(QMUIVCDataEntryValueTypes type,
                                                                  const foundation::Value& value);
/// A picker entry's text of that value type as a picker value (none for a missing or empty text).
PickerControllerValueType<std::string> pickerControllerValueTypeForText(QMUIVCDataEntryValueTypes type,
                                                                        const std::optional<std::string>& text);

struct QMUIDataValueRange {
    foundation::Value lowerBound;
    foundation::Value upperBound;

    QMUIDataValueRange(foundation::Value lowerBound, foundation::Value upperBound)
        : lowerBound(std::move(lowerBound)), upperBound(std::move(upperBound)) {}

    /// The range's label and screen-reader label; nothing when there is nothing to show.
    std::optional<FormattedText> formatAsText(QMUIVCDataEntryValueTypes with,
                                              const QMUITextDataFormat& textDataFormat) const;
};

/// An amount as a picker shows it: grouped up to 99 999, else divided with the thousands or
/// millions suffix and at most two fraction digits.
std::string formatUsingAbbrevation(std::int64_t amount);
/// The amount of such a text, read in the locale it was written in; 0 when nothing can be read.
std::int64_t intFromAbbreviation(std::string_view text);
/// The picker text of a stored row value (a number) of that value type; nothing for a non-number.
std::optional<std::string> formattedRowValue(const foundation::Value& number, QMUIVCDataEntryValueTypes type);
/// "01." and the month "MM.yyyy" of the current date plus `months`; nothing when the calendar has no such date.
std::optional<std::string> firstOfMonthTextFromNow(std::int64_t months);
/// A decimal number as plain text: "." as the point, no grouping, no trailing zeros (1.5, 2, 10).
std::string plainDecimalText(double value);

struct QMUIAmountAbbreviation {
    double threshold;
    double divisor;
    std::string suffix;
};

// The shared formatters, created on first use and never destroyed.
/// "MM.yyyy" in the platform's default locale and zone.
foundation::DateFormatter& dateFormatter();
/// No style, up to two fraction digits, the current locale; its suffixes change with each abbreviation.
foundation::NumberFormatter& numberFormatter();
/// Decimal style in the locale of the first preferred language (the current locale without one).
foundation::NumberFormatter& decimalNumberFormatter();
/// None, thousands and millions, with their localised suffixes.
const std::vector<QMUIAmountAbbreviation>& abbreviations();

}  // namespace qmuiviewcontrollers
