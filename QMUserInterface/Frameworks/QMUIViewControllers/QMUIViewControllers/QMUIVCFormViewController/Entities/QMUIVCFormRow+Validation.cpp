/*
 * Checks a row's current value against its rules, and derives date-based attributes while a row is
 * being parsed. isValid() picks one check by value type; some types are judged at once, others
 * after the row has been edited. The two date methods work on the freshly parsed fields: one
 * appends a list of dates to the options, the other replaces the bounds and defaults with calendar
 * numbers. Both start from today's date, so their results depend on the day they run.
 */
#include <algorithm>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// A value counts as empty when it is missing or its text is empty.
bool isEmptyRowText(const foundation::Value& value) { return value.isNull() || rowvalues::textOf(value).empty(); }

long dateOptionAmount(const foundation::Value& value) { return static_cast<long>(rowvalues::integerValueOf(value)); }

// Zero is treated like a missing entry, so a configured 0 for a year, month or day means "not
// given".
bool isSetAndNotZero(const foundation::Value& value) {
    return !value.isNull() && rowvalues::integerValueOf(value) != 0;
}

std::optional<foundation::CalendarComponent> dateRangeSliderUnit(const std::optional<std::string>& name) {
    if (name == "Year") return foundation::CalendarComponent::year;
    if (name == "Month") return foundation::CalendarComponent::month;
    if (name == "Day") return foundation::CalendarComponent::day;
    return std::nullopt;
}

}  // namespace

// Numeric, date and email rows are judged even before the user touches them. Phone rows and the
// types under default, Currency among them, pass until edited_ is set, so an untouched required
// text row counts as valid.
bool QMUIVCFormRow::isValid() const {
    if (cellType_ == QMUIVCDataEntryCellTypes::Button || cellType_ == QMUIVCDataEntryCellTypes::Annotation) return true;
    switch (valueType_) {
        case QMUIVCDataEntryValueTypes::Integer:
        case QMUIVCDataEntryValueTypes::Decimal:
        case QMUIVCDataEntryValueTypes::Boolean:
            return validateNumeric();
        case QMUIVCDataEntryValueTypes::Date:
            return validateDate();
        case QMUIVCDataEntryValueTypes::Email:
            return validateEmail();
        case QMUIVCDataEntryValueTypes::Phone:
            return !edited_ || validatePhone();
        default:
            return !edited_ || validateString();
    }
}

bool QMUIVCFormRow::validateString() const {
    if (required_ && isEmptyRowText(rowValue_)) return false;
    // Lengths are counted in UTF-16 units, so a character outside the basic plane, such as many
    // emoji, counts as 2.
    const std::size_t length = rowvalues::utf16LengthOf(rowvalues::textOf(rowValue_));
    // A limit of 0 means no limit. An optional row with a minimum of 3 fails here when its text is
    // empty; validatePhone() avoids that by handling the empty case first.
    if (minLength_ > 0 && length < minLength_) return false;
    if (maxLength_ > 0 && length > maxLength_) return false;
    return true;
}

// A phone number is optional unless required: its minimum length judges a number typed, not a field
// left empty again.
bool QMUIVCFormRow::validatePhone() const {
    if (isEmptyRowText(rowValue_)) return !required_;
    return validateString();
}

bool QMUIVCFormRow::validateEmail() const {
    if (required_ && isEmptyRowText(rowValue_)) return false;
    const std::string text = rowvalues::textOf(rowValue_);
    // Only the maximum length applies to an email; the address format is checked when there is
    // text, so an optional empty field passes.
    if (maxLength_ > 0 && rowvalues::utf16LengthOf(text) > maxLength_) return false;
    if (!text.empty() && !qmcore::QMCUtilities::validateEmail(text)) return false;
    return true;
}

bool QMUIVCFormRow::validateNumeric() const {
    if (rowValue_.isNull()) return !required_;
    const double value = rowvalues::doubleValueOf(rowValue_);
    // Both bounds are inclusive and a null bound is not tested. With bounds 0 and 10, the value 10
    // passes and 10.5 fails.
    if (!minValue_.isNull() && value < rowvalues::doubleValueOf(minValue_)) return false;
    if (!maxValue_.isNull() && value > rowvalues::doubleValueOf(maxValue_)) return false;
    return true;
}

// Tests presence alone; minValue_ and maxValue_ play no part for dates.
bool QMUIVCFormRow::validateDate() const { return !(required_ && rowValue_.isNull()); }

// Appends to options_ without clearing it. The parser empties the list and loads the configured
// options beforehand, so the generated dates follow those.
void QMUIVCFormRow::createDateRangeOptions() {
    using foundation::CalendarComponent;
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    auto today = calendar.dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day},
                                         foundation::Date::now());
    foundation::DateComponents start;
    // Today's year, month and day fill in for parts not given, and the offsets are added
    // afterwards. The sum may leave the normal range, for example month 11 plus 3 gives 14, and
    // calendar.date() has to resolve it. If it returns no date, no options are added.
    start.year = isSetAndNotZero(fromYear_) ? dateOptionAmount(fromYear_) : today.year.value_or(1);
    start.month = isSetAndNotZero(fromMonth_) ? dateOptionAmount(fromMonth_) : today.month.value_or(1);
    start.day = isSetAndNotZero(fromDay_) ? dateOptionAmount(fromDay_) : today.day.value_or(1);
    *start.year += dateOptionAmount(offsetYear_);
    *start.month += dateOptionAmount(offsetMonth_);
    *start.day += dateOptionAmount(offsetDay_);
    start.hour = 0;
    start.minute = 0;
    start.second = 0;
    auto startDate = calendar.date(start);
    if (!startDate) return;

    std::vector<foundation::Date> dates{*startDate};
    std::optional<std::pair<CalendarComponent, long>> added;
    // One unit is used, with years before months before days: if addYears_ is set, the other two
    // are ignored.
    if (isSetAndNotZero(addYears_)) {
        added = {CalendarComponent::year, dateOptionAmount(addYears_)};
    } else if (isSetAndNotZero(addMonths_)) {
        added = {CalendarComponent::month, dateOptionAmount(addMonths_)};
    } else if (isSetAndNotZero(addDays_)) {
        added = {CalendarComponent::day, dateOptionAmount(addDays_)};
    }
    if (added) {
        // The start date is already in the list, so an amount of 3 gives 4 dates, and a negative
        // amount leaves the start alone. Counting from the start date instead of the previous one
        // stops month-end clipping from carrying over: 31 January plus two months can be 31 March
        // even if plus one month was cut to 28 February.
        for (long i = 1; i <= added->second; ++i) {
            if (auto date = calendar.dateByAdding(added->first, i, *startDate)) dates.push_back(*date);
        }
    }
    foundation::DateFormatter formatter;
    // Same template as dateStringFromDate(), so both write a date alike.
    formatter.setLocalizedDateFormatFromTemplate("yMMdd");
    for (auto date : dates) {
        options_.push_back(std::make_shared<QMUIVCFormRowOption>(formatter.string(date), foundation::Value(date)));
    }
}

// Run this once per parse, after the fields are loaded and before the row values are taken from
// the defaults. The defaults come in as offsets from the lower bound and leave as absolute
// numbers, so a second run would add the bound again.
void QMUIVCFormRow::overrideAttributesForDateRangeSlider() {
    using foundation::CalendarComponent;
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    auto components = calendar.dateComponents(
        {CalendarComponent::year, CalendarComponent::month, CalendarComponent::day}, foundation::Date::now());
    const long currentYear = components.year.value_or(0);
    // Without a configured span the range reaches back to 1899. For the year 2024 this stores -125
    // and an upper default of 125; with unit Year and no other shift the bounds become 1899 and
    // 2024, and the upper default 125 + 1899 = 2024.
    if (addComponents_.isNull()) {
        addComponents_ = 1899 - currentYear;
        defaultUpperValue_ = currentYear - 1899;
    }
    const auto unit = dateRangeSliderUnit(dateComponent_);
    long a = 0;
    long b = 0;
    if (unit) {
        if (isSetAndNotZero(fromComponent_)) components.setValue(dateOptionAmount(fromComponent_), *unit);
        components.setValue(components.value(*unit).value_or(0) + dateOptionAmount(offsetFromComponent_), *unit);
        a = components.value(*unit).value_or(0);
        if (auto start = calendar.date(components)) {
            if (auto end = calendar.dateByAdding(*unit, dateOptionAmount(addComponents_), *start)) {
                b = calendar.component(*unit, *end);
            }
        }
    }
    // The span may be negative, so the end can lie below the start; sorting keeps minValue_ at or
    // below maxValue_. With an unrecognised unit both ends are 0.
    const long lower = std::min(a, b);
    minValue_ = lower;
    maxValue_ = std::max(a, b);
    defaultValue_ = rowvalues::integerValueOf(defaultValue_) + lower;
    defaultUpperValue_ = rowvalues::integerValueOf(defaultUpperValue_) + lower;
}

}  // namespace qmuiviewcontrollers
