/*
 * Turns the numbers behind form fields into readable texts and reads such texts back. A bound and
 * its field type first become a picker value, and formatAsText chooses a localized template from
 * the kinds and sizes of the two bounds. Amounts are shortened by formatUsingAbbrevation and read
 * by intFromAbbreviation, which share one abbreviation list and so must agree on its order. The
 * formatters and the list are built on first use and then kept; numberFormatter also carries the
 * suffix of the last abbreviated amount.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// An ID of "price" with the suffix ".onlyto" gives the key
// "search.picker.labelformat.price.onlyto".
std::string labelFormatKeyOf(const QMUITextDataFormat& format, std::string_view suffix) {
    return "search.picker.labelformat." + format.localizableID() + std::string(suffix);
}

// The arguments are finished texts, put in the order given, so numbers must be formatted before
// they come here.
std::string filledLabelFormat(const std::string& format, const std::vector<std::string>& arguments) {
    std::vector<foundation::FormatArgument> formatArguments(arguments.begin(), arguments.end());
    return foundation::stringWithFormatOrPlainText(format, formatArguments);
}

// Braces evaluate from left to right, so the first member is copied before the text is moved into
// the second.
FormattedText sameFormattedText(std::string text) { return FormattedText{text, std::move(text)}; }

// The label for bounds that form no describable range, such as two missing bounds or an integer
// range from 5 to 3. Dates get the availability text, other types the undefined one.
FormattedText fallbackRangeLabel(QMUIVCDataEntryValueTypes type) {
    return sameFormattedText(foundation::NSLocalizedString(type == QMUIVCDataEntryValueTypes::Date
                                                               ? "search.picker.labelformat.availability"
                                                               : "search.picker.labelformat.undefined"));
}

// A locale-free decimal number filling the whole text (blanks around it allowed).
std::optional<double> plainDecimalOfWholeText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so "+5" needs its sign removed to read as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Parsing has to reach the end of the text: "12abc" stops at the "a" and is refused. The fixed
    // format takes no exponent, so "1e5" is refused too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads what numberFormatter wrote (its locale, no style) before its suffix.
foundation::NumberFormatter& abbreviatedAmountReader() {
    // A formatter of its own, because numberFormatter may still hold the suffix of the last
    // amount, while the text read here has its suffix already cut off.
    static foundation::NumberFormatter* reader = [] {
        auto* made = new foundation::NumberFormatter();
        made->setLocale(numberFormatter().locale());
        made->setAllowsFloats(true);
        return made;
    }();
    return *reader;
}

// The whole number of amount times divisor: a product within rounding noise of a whole
// number is that number (1.23 million is 1 230 000), otherwise it is truncated.
std::int64_t wholeAmountOfProduct(double number, double divisor) {
    const double product = number * divisor;
    const double nearest = std::round(product);
    // The tolerance grows with the product: at 1 230 000 it is about 0.12, and below 1 it stays at
    // 0.0000001. A product of 12.5 is 0.5 away from 13, far outside its tolerance, and is cut to
    // 12.
    if (std::fabs(product - nearest) <= 1e-7 * std::max(1.0, std::fabs(product)))
        return static_cast<std::int64_t>(nearest);
    return static_cast<std::int64_t>(std::trunc(product));
}

}  // namespace

// The template for two different bounds; it takes the lower text first and the upper second.
std::string QMUITextDataFormat::textDataFormatToIsGreater() const {
    return foundation::NSLocalizedString(labelFormatKeyOf(*this, ".toisgreater"));
}
// Takes one argument, since both bounds read the same.
std::string QMUITextDataFormat::textDataFormatEqualValues() const {
    return foundation::NSLocalizedString(labelFormatKeyOf(*this, ".equalvalues"));
}
// Also serves decimal and currency ranges whose lower bound is 0, not just those without one.
std::string QMUITextDataFormat::textDataFormatOnlyTo() const {
    return foundation::NSLocalizedString(labelFormatKeyOf(*this, ".onlyto"));
}
// Also serves decimal and currency ranges whose upper bound is 0.
std::string QMUITextDataFormat::textDataFormatOnlyFrom() const {
    return foundation::NSLocalizedString(labelFormatKeyOf(*this, ".onlyfrom"));
}

// Writes month and year without a day; firstOfMonthTextFromNow puts the day in front.
foundation::DateFormatter& dateFormatter() {
    static foundation::DateFormatter* formatter = [] {
        auto* made = new foundation::DateFormatter();
        made->setDateFormat("MM.yyyy");
        return made;
    }();
    return *formatter;
}

// Two fraction digits at most, so abbreviating loses detail: 1 234 567 is written as 1.23 million
// and reads back as 1 230 000. The suffixes are not set here but by formatUsingAbbrevation before
// each use.
foundation::NumberFormatter& numberFormatter() {
    static foundation::NumberFormatter* formatter = [] {
        auto* made = new foundation::NumberFormatter();
        made->setAllowsFloats(true);
        made->setMinimumIntegerDigits(1);
        made->setMinimumFractionDigits(0);
        made->setMaximumFractionDigits(2);
        return made;
    }();
    return *formatter;
}

foundation::NumberFormatter& decimalNumberFormatter() {
    static foundation::NumberFormatter* formatter = [] {
        auto* made = new foundation::NumberFormatter();
        made->setNumberStyle(foundation::NumberFormatter::Style::decimalStyle);
        auto languages = foundation::Locale::preferredLanguages();
        // The first preferred language decides the separators, with the current locale as a
        // fallback. It is read once, so a later change of language does not reach this formatter.
        made->setLocale(languages.empty() ? foundation::Locale::current() : foundation::Locale(languages.front()));
        return made;
    }();
    return *formatter;
}

// Entries must stay in ascending order of threshold. Formatting stops at the first threshold above
// the amount, and reading walks backwards so that the empty suffix, which ends any text, is tried
// last. The first threshold of 0 makes sure that some entry fits. Thousands begin at 100000, not
// at 1000.
const std::vector<QMUIAmountAbbreviation>& abbreviations() {
    static const std::vector<QMUIAmountAbbreviation>* list = new std::vector<QMUIAmountAbbreviation>{
        {0, 1, ""},
        {100000, 1000, foundation::NSLocalizedString("search.picker.currency.abbreviation.thousands")},
        {1000000, 1000000, foundation::NSLocalizedString("search.picker.currency.abbreviation.millions")},
    };
    return *list;
}

std::string plainDecimalText(double value) {
    // Infinity and NaN have no decimal digits to trim.
    if (!std::isfinite(value)) return foundation::shortestDescription(value);
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", value);
    std::string result = text;
    // Cuts the padding of the ten decimals: "2.5000000000" becomes "2.5", and "3.0000000000"
    // becomes "3." and then "3". The search for a point protects the zeros of a whole number.
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0') result.pop_back();
        if (result.back() == '.') result.pop_back();
    }
    // A tiny negative value such as -0.00000000001 rounds to zero but keeps its sign.
    if (result == "-0") result = "0";
    return result;
}

// The last entry whose threshold the amount reaches sets divisor and suffix: 250 000 becomes 250
// with the thousands suffix, 1 500 000 becomes 1.5 with the millions suffix.
std::string formatUsingAbbrevation(std::int64_t amount) {
    const double magnitude = std::fabs(static_cast<double>(amount));
    const auto& list = abbreviations();
    const QMUIAmountAbbreviation* chosen = &list.front();
    for (const auto& entry : list) {
        if (entry.threshold > magnitude) break;
        chosen = &entry;
    }
    const double quotient = static_cast<double>(amount) / chosen->divisor;
    // Amounts from 0 to 99999 have the divisor 1 and are written in full by the decimal formatter,
    // which is also the one intFromAbbreviation uses for texts without a suffix.
    if (amount <= 99999) return decimalNumberFormatter().string(quotient).value_or(std::string());
    // The formatter is shared, so its suffixes are set before every use; otherwise the previous
    // amount's suffix would appear.
    auto& formatter = numberFormatter();
    formatter.setPositiveSuffix(chosen->suffix);
    formatter.setNegativeSuffix(chosen->suffix);
    return formatter.string(quotient).value_or(std::string());
}

// Finds the suffix, reads the number before it and multiplies by the divisor: 1.5 with the
// millions suffix gives 1 500 000. Unreadable text gives 0, which callers can't tell from a real
// zero.
std::int64_t intFromAbbreviation(std::string_view text) {
    const auto& list = abbreviations();
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (!text.ends_with(entry->suffix)) continue;
        const std::string rest(text.substr(0, text.size() - entry->suffix.size()));
        // Each amount is read in the locale it was written in: plain amounts by the decimal
        // formatter, abbreviated ones in the locale of the number formatter.
        auto number =
            entry->suffix.empty() ? decimalNumberFormatter().number(rest) : abbreviatedAmountReader().number(rest);
        // Second try for plain digits with a decimal point that the locale's formatter refuses; it
        // also drops blanks left between number and suffix.
        if (!number) number = plainDecimalOfWholeText(rest);
        // An unreadable rest does not end the search: the remaining entries are tried, down to the
        // empty suffix with the whole text.
        if (!number) continue;
        return wholeAmountOfProduct(*number, entry->divisor);
    }
    return 0;
}

// Counts months from now and replaces the day by the first. 0 therefore gives the first of the
// current month, which may already have passed.
std::optional<std::string> firstOfMonthTextFromNow(std::int64_t months) {
    auto date = foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::month,
                                                             static_cast<long>(months), foundation::Date::now());
    if (!date) return std::nullopt;
    return "01." + dateFormatter().string(*date);
}

// Nothing means the value is no number. A date that can't be computed gives an empty text instead.
std::optional<std::string> formattedRowValue(const foundation::Value& number, QMUIVCDataEntryValueTypes type) {
    if (!rowvalues::isNumberValue(number)) return std::nullopt;
    switch (type) {
        case QMUIVCDataEntryValueTypes::Currency:
            return formatUsingAbbrevation(rowvalues::integerValueOf(number));
        case QMUIVCDataEntryValueTypes::Date:
            return firstOfMonthTextFromNow(rowvalues::integerValueOf(number)).value_or(std::string());
        default:
            // Real numbers lose their trailing zeros here; other numbers are written by their
            // description.
            return number.isReal() ? plainDecimalText(*number.asDouble()) : rowvalues::descriptionOf(number);
    }
}

// The field type picks the kind of picker value, not the value itself. A value that doesn't suit
// its type, such as text in an integer field, becomes none, so formatAsText treats that bound as
// missing.
PickerControllerValueType<std::int64_t> pickerControllerValueType(QMUIVCDataEntryValueTypes type,
                                                                  const foundation::Value& value) {
    if (value.isNull()) return PickerValueNone{};
    const bool number = rowvalues::isNumberValue(value);
    switch (type) {
        case QMUIVCDataEntryValueTypes::None:
            if (const auto* s = value.asString()) return PickerValueString{*s};
            return PickerValueNone{};
        case QMUIVCDataEntryValueTypes::Integer:
            if (number) return PickerValueInt{rowvalues::integerValueOf(value)};
            return PickerValueNone{};
        case QMUIVCDataEntryValueTypes::Decimal:
            if (number) return PickerValueDecimal{rowvalues::doubleValueOf(value)};
            return PickerValueNone{};
        case QMUIVCDataEntryValueTypes::Date:
            if (number) return PickerValueDate<std::int64_t>{rowvalues::integerValueOf(value)};
            return PickerValueNone{};
        case QMUIVCDataEntryValueTypes::Currency:
            if (number) return PickerValueCurrency<std::int64_t>{rowvalues::integerValueOf(value)};
            return PickerValueNone{};
        default:
            return PickerValueNone{};
    }
}

// The counterpart for typed text. Integers and decimals are parsed and become none when they don't
// read completely, while dates and amounts are passed on as text, unchecked.
PickerControllerValueType<std::string> pickerControllerValueTypeForText(QMUIVCDataEntryValueTypes type,
                                                                        const std::optional<std::string>& text) {
    if (!text || text->empty()) return PickerValueNone{};
    switch (type) {
        case QMUIVCDataEntryValueTypes::None:
            return PickerValueString{*text};
        case QMUIVCDataEntryValueTypes::Integer: {
            std::int64_t value = 0;
            const char* begin = text->data();
            const char* end = begin + text->size();
            // As with decimals, from_chars would refuse a leading plus.
            if (begin != end && *begin == '+') ++begin;
            auto [stop, error] = std::from_chars(begin, end, value, 10);
            // Refuses leftovers such as "12.5" or "12 ", and numbers too large for 64 bits. Unlike
            // in decimals, blanks are not trimmed.
            if (error != std::errc() || stop != end) return PickerValueNone{};
            return PickerValueInt{value};
        }
        case QMUIVCDataEntryValueTypes::Decimal: {
            auto value = plainDecimalOfWholeText(*text);
            if (!value) return PickerValueNone{};
            return PickerValueDecimal{*value};
        }
        case QMUIVCDataEntryValueTypes::Date:
            return PickerValueDate<std::string>{*text};
        case QMUIVCDataEntryValueTypes::Currency:
            return PickerValueCurrency<std::string>{*text};
        default:
            return PickerValueNone{};
    }
}

// Both bounds are read with the same type, so the upper one is either none or of the lower one's
// kind. The kind of the lower bound selects the branch. No result means that both bounds are zero
// and there is nothing to show, which differs from the fallback label.
std::optional<FormattedText> QMUIDataValueRange::formatAsText(QMUIVCDataEntryValueTypes with,
                                                              const QMUITextDataFormat& textDataFormat) const {
    const auto lower = pickerControllerValueType(with, lowerBound);
    const auto upper = pickerControllerValueType(with, upperBound);
    const bool upperNone = std::holds_alternative<PickerValueNone>(upper);
    auto onlyFrom = [&](const std::string& l) {
        return filledLabelFormat(textDataFormat.textDataFormatOnlyFrom(), {l});
    };
    auto onlyTo = [&](const std::string& u) { return filledLabelFormat(textDataFormat.textDataFormatOnlyTo(), {u}); };
    auto equal = [&](const std::string& l) {
        return filledLabelFormat(textDataFormat.textDataFormatEqualValues(), {l});
    };
    auto between = [&](const std::string& l, const std::string& u) {
        return filledLabelFormat(textDataFormat.textDataFormatToIsGreater(), {l, u});
    };

    // For integers a zero lower bound is a real bound: 0 to 5 names both numbers. Only 0 to 0
    // gives no text, and a lower bound above the upper one ends in the fallback.
    if (const auto* l = std::get_if<PickerValueInt>(&lower)) {
        if (upperNone) return sameFormattedText(onlyFrom(std::to_string(l->value)));
        if (const auto* u = std::get_if<PickerValueInt>(&upper)) {
            if (l->value < u->value)
                return sameFormattedText(between(std::to_string(l->value), std::to_string(u->value)));
            if (l->value == u->value) {
                if (l->value == 0) return std::nullopt;
                return sameFormattedText(equal(std::to_string(l->value)));
            }
        }
        return fallbackRangeLabel(with);
    }
    if (const auto* l = std::get_if<PickerValueDecimal>(&lower)) {
        const std::string lt = plainDecimalText(l->value);
        if (upperNone) return sameFormattedText(onlyFrom(lt));
        if (const auto* u = std::get_if<PickerValueDecimal>(&upper)) {
            const std::string ut = plainDecimalText(u->value);
            // In decimals zero stands for an open end: 0 to 2.5 shows only the upper bound, 2.5 to
            // 0 only the lower. Both being zero has to be tested first, or the next line would
            // name an upper limit of 0.
            if (l->value == 0 && u->value == 0) return std::nullopt;
            if (l->value == 0) return sameFormattedText(onlyTo(ut));
            if (u->value == 0) return sameFormattedText(onlyFrom(lt));
            if (l->value == u->value) return sameFormattedText(equal(lt));
            return sameFormattedText(between(lt, ut));
        }
        return fallbackRangeLabel(with);
    }
    // Zero counts as an open end here too. For 0 to 250 000 the visible text has 250 with the
    // thousands suffix, the spoken one 250000.
    if (const auto* l = std::get_if<PickerValueCurrency<std::int64_t>>(&lower)) {
        // The visible text abbreviates the amounts; the screen reader gets the plain digits.
        const std::string la = formatUsingAbbrevation(l->value);
        const std::string lp = std::to_string(l->value);
        if (upperNone) return FormattedText{onlyFrom(la), onlyFrom(lp)};
        if (const auto* u = std::get_if<PickerValueCurrency<std::int64_t>>(&upper)) {
            const std::string ua = formatUsingAbbrevation(u->value);
            const std::string up = std::to_string(u->value);
            if (l->value == 0 && u->value == 0) return std::nullopt;
            if (l->value == 0) return FormattedText{onlyTo(ua), onlyTo(up)};
            if (u->value == 0) return FormattedText{onlyFrom(la), onlyFrom(lp)};
            if (l->value == u->value) return FormattedText{equal(la), equal(lp)};
            return FormattedText{between(la, ua), between(lp, up)};
        }
        return fallbackRangeLabel(with);
    }
    if (const auto* l = std::get_if<PickerValueDate<std::int64_t>>(&lower)) {
        // A date range is described by its start alone; any upper date leads to the availability
        // label.
        if (!upperNone) return fallbackRangeLabel(with);
        auto month = firstOfMonthTextFromNow(l->value);
        if (!month) return sameFormattedText(foundation::NSLocalizedString("search.picker.labelformat.availability"));
        return sameFormattedText(onlyFrom(*month));
    }
    // A missing lower bound is not the same as a zero one: with none and 0 the text names 0 as the
    // upper limit. An upper date has no case here and gets the fallback.
    if (std::holds_alternative<PickerValueNone>(lower)) {
        if (const auto* u = std::get_if<PickerValueInt>(&upper))
            return sameFormattedText(onlyTo(std::to_string(u->value)));
        if (const auto* u = std::get_if<PickerValueDecimal>(&upper))
            return sameFormattedText(onlyTo(plainDecimalText(u->value)));
        if (const auto* u = std::get_if<PickerValueCurrency<std::int64_t>>(&upper)) {
            return FormattedText{onlyTo(formatUsingAbbrevation(u->value)), onlyTo(std::to_string(u->value))};
        }
    }
    // Reached by ranges without usable bounds and by text bounds, which have no range template.
    return fallbackRangeLabel(with);
}

}  // namespace qmuiviewcontrollers
