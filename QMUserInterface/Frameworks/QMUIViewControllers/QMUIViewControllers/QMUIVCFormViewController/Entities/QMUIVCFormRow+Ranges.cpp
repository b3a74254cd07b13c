/*
 * Builds the entry texts of a range picker from a row's bounds and steps, and the title texts for
 * the range currently chosen. ranges() selects a number series by value type, turns the numbers
 * into text, and adds an open-ended entry at the start of the first list and at the end of the
 * second. The stride helpers produce the series and depend on ranges() to refuse a zero step
 * first. The titles take a separate path: the row's label key is looked up in a table, and the id
 * found there picks the wording for the lower and upper row values.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// The criterion of a range row, named by the row's label key; it selects the label formats.
enum class QMUIVCPickerControlCellType {
    surfaceLiving,
    surfaceProperty,
    surfaceUsable,
    rooms,
    rent,
    buy,
    vicinity,
    year,
    availability,
    volume,
    apartments,
};

// Ties a criterion to the label key that names it and to the id passed to the text formatter.
struct PickerControlCellTypeEntry {
    QMUIVCPickerControlCellType type;
    std::string_view rawValue;
    std::string_view localizableID;
};

// Searched from the top by rawValue, so a repeated key would hide the later entry. The ids may
// repeat: volume is worded like the surfaces, and apartments like rooms.
constexpr PickerControlCellTypeEntry pickerControlCellTypeTable[] = {
    {QMUIVCPickerControlCellType::surfaceLiving, "search.surfaceLiving", "surface"},
    {QMUIVCPickerControlCellType::surfaceProperty, "search.surfaceProperty", "surface"},
    {QMUIVCPickerControlCellType::surfaceUsable, "search.surfaceUsable", "surface"},
    {QMUIVCPickerControlCellType::rooms, "search.rooms", "rooms"},
    {QMUIVCPickerControlCellType::rent, "search.rent", "price"},
    {QMUIVCPickerControlCellType::buy, "search.price", "price"},
    {QMUIVCPickerControlCellType::vicinity, "search.radius", "radius"},
    {QMUIVCPickerControlCellType::year, "search.yearBuilt", "year"},
    {QMUIVCPickerControlCellType::availability, "search.availableFrom", "availableFrom"},
    {QMUIVCPickerControlCellType::volume, "search.volume", "surface"},
    {QMUIVCPickerControlCellType::apartments, "search.apartments", "rooms"},
};

class PickerControlCellTextDataFormat final : public QMUITextDataFormat {
public:
    explicit PickerControlCellTextDataFormat(std::string_view localizableID) : localizableID_(localizableID) {}
    std::string localizableID() const override { return std::string(localizableID_); }

private:
    // A view, not a copy, so the text passed in must outlive this object. The callers here pass
    // ids from the table, which are string literals.
    std::string_view localizableID_;
};

// Returns a copy of the entry; its views still point at the literals, so it stays usable after the
// call. A missing or unknown key gives nullopt, which leaves the row without a title.
std::optional<PickerControlCellTypeEntry> pickerControlCellTypeOfLabelKey(const std::optional<std::string>& labelKey) {
    if (!labelKey) return std::nullopt;
    for (const auto& entry : pickerControlCellTypeTable) {
        if (entry.rawValue == *labelKey) return entry;
    }
    return std::nullopt;
}

// a, a + s, a + 2s, ... up to and including the last value that does not pass \`through\`
// (a maximum off the grid is not offered, and nothing beyond it is).
std::vector<std::int64_t> integerStrideOfCriterion(std::int64_t from, std::int64_t through, std::int64_t by) {
    // The step must not be 0, or v would stay put and the loop could run forever. A negative step
    // counts down, so 10 through 4 by -3 gives 10, 7, 4. If the start is already past the end, the
    // list is empty.
    std::vector<std::int64_t> values;
    for (std::int64_t v = from; by > 0 ? v <= through : v >= through;) {
        values.push_back(v);
        // Tests for room before adding, because signed overflow is undefined behaviour. Near the
        // limit of the type the series ends at the last value that fits.
        if (by > 0 ? v > std::numeric_limits<std::int64_t>::max() - by
                   : v < std::numeric_limits<std::int64_t>::min() - by) {
            break;
        }
        v += by;
    }
    return values;
}

std::vector<double> decimalStrideOfCriterion(double from, double through, double by) {
    std::vector<double> values;
    // Each value is from + i * by, so no rounding error accumulates; the end is compared with
    // a small tolerance so that a bound on the grid is kept despite noise.
    const double tolerance = std::fabs(by) * 1e-9;
    // From 0 through 0.3 by 0.1, the value for i = 3 comes out slightly above 0.3 in binary; the
    // tolerance of 1e-10 keeps it, while i = 4 gives 0.4 and ends the loop.
    for (long i = 0;; ++i) {
        const double v = from + static_cast<double>(i) * by;
        if (by > 0 ? v > through + tolerance : v < through - tolerance) break;
        values.push_back(v);
    }
    return values;
}

std::vector<std::int64_t> integersOfCriterionArray(const std::optional<foundation::Value::Array>& array) {
    std::vector<std::int64_t> values;
    if (array) {
        for (const auto& element : *array) values.push_back(rowvalues::integerValueOf(element));
    }
    return values;
}

using CriterionRanges = std::pair<std::vector<std::string>, std::vector<std::string>>;

// Logs the reason and returns two empty lists, without even the open-ended entry. That differs
// from a valid step with an empty series, where the first list still holds its "no minimum" text.
CriterionRanges refusedCriterionTable(const QMUIVCFormRow& row, const std::string& why) {
    qmcore::logError("Range picker row " + row.name().value_or("(no name)") + " has no value list: " + why);
    return {};
}

}  // namespace

// Returns the entries of the "from" wheel first and those of the "to" wheel second. Nothing is
// cached: each call computes both lists again from the current fields. Because of the leading
// entry, index i of the first list is index i - 1 of the second, for i of 1 or more.
std::pair<std::vector<std::string>, std::vector<std::string>> QMUIVCFormRow::ranges() const {
    // With a component count other than 2 the second list stays empty.
    const bool withToWheel = pickerComponents_ == 2;
    std::vector<std::string> values;
    switch (valueType_) {
        case QMUIVCDataEntryValueTypes::Decimal: {
            const double a = rowvalues::doubleValueOf(minValue_);
            const double m = rowvalues::doubleValueOf(maxValue_);
            const double s = rowvalues::doubleValueOf(stepIncrement_);
            // An infinite step is refused as well: 0 times infinity is NaN, which fails both end
            // tests in the stride loop, so the loop would not stop.
            if (s == 0 || !std::isfinite(s)) return refusedCriterionTable(*this, "its step is 0");
            for (double v : decimalStrideOfCriterion(a, m, s)) values.push_back(plainDecimalText(v));
            break;
        }
        case QMUIVCDataEntryValueTypes::Currency: {
            const auto breakpoints = integersOfCriterionArray(intermediateValues_);
            const auto steps = integersOfCriterionArray(stepIncrements_);
            const std::int64_t minimum = rowvalues::integerValueOf(minValue_);
            const std::int64_t maximum = rowvalues::integerValueOf(maxValue_);
            std::vector<std::int64_t> amounts;
            if (breakpoints.empty()) {
                const std::int64_t step = rowvalues::integerValueOf(stepIncrement_);
                if (steps.size() != 1) return refusedCriterionTable(*this, "it needs exactly one step increment");
                if (step == 0) return refusedCriterionTable(*this, "its step is 0");
                amounts = integerStrideOfCriterion(minimum, maximum, step);
            } else {
                // n breakpoints cut the span into n + 1 segments, and each segment needs its own
                // step. This check also keeps the index into breakpoints below within bounds.
                if (steps.size() != breakpoints.size() + 1) {
                    return refusedCriterionTable(*this, "it needs one step increment more than intermediate values");
                }
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    if (steps[i] == 0) return refusedCriterionTable(*this, "a step increment is 0");
                    // Later segments begin one step past the breakpoint, since the segment before
                    // may already have listed it. With minimum 0, breakpoint 1000, steps 500 and
                    // 1000 and maximum 3000, the first segment gives 0, 500, 1000 and the second
                    // 2000, 3000.
                    const std::int64_t lower = i == 0 ? minimum : breakpoints[i - 1] + steps[i];
                    const std::int64_t upper = i == 0                  ? breakpoints[0]
                                               : i + 1 == steps.size() ? maximum
                                                                       : breakpoints[i];
                    auto segment = integerStrideOfCriterion(lower, upper, steps[i]);
                    amounts.insert(amounts.end(), segment.begin(), segment.end());
                }
            }
            for (auto amount : amounts) values.push_back(formatUsingAbbrevation(amount));
            break;
        }
        case QMUIVCDataEntryValueTypes::Date: {
            const std::int64_t step = rowvalues::integerValueOf(stepIncrement_);
            if (step == 0) return refusedCriterionTable(*this, "its step is 0");
            const std::int64_t minimum = rowvalues::integerValueOf(minValue_);
            const std::int64_t maximum = rowvalues::integerValueOf(maxValue_);
            // The values are month offsets from now, and the lower bound itself is left out:
            // minimum 0, maximum 6 and step 2 give the offsets 1, 3, 5.
            for (auto months : integerStrideOfCriterion(minimum + 1, maximum, step)) {
                // An offset that yields no text is skipped, so the list can be shorter than the
                // series.
                if (auto entry = firstOfMonthTextFromNow(months)) values.push_back(*entry);
            }
            // The same text serves as the open end on both wheels, first in "from" and last in
            // "to". This case returns directly, so the "no minimum" and "no maximum" texts are not
            // added to date rows.
            const std::string availability = foundation::NSLocalizedString("search.picker.labelformat.availability");
            std::vector<std::string> from{availability};
            from.insert(from.end(), values.begin(), values.end());
            std::vector<std::string> to;
            if (withToWheel) {
                to = values;
                to.push_back(availability);
            }
            return {std::move(from), std::move(to)};
        }
        // Remaining value types, rows without a recognised one included, are treated as whole
        // numbers and printed without a unit.
        default: {
            const std::int64_t a = rowvalues::integerValueOf(minValue_);
            const std::int64_t m = rowvalues::integerValueOf(maxValue_);
            const std::int64_t s = rowvalues::integerValueOf(stepIncrement_);
            if (s == 0) return refusedCriterionTable(*this, "its step is 0");
            for (auto v : integerStrideOfCriterion(a, m, s)) values.push_back(std::to_string(v));
            break;
        }
    }
    std::vector<std::string> from{foundation::NSLocalizedString("search.picker.labelformat.nomin")};
    from.insert(from.end(), values.begin(), values.end());
    std::vector<std::string> to;
    if (withToWheel) {
        // The move empties values, so the copy into from has to come first.
        to = std::move(values);
        to.push_back(foundation::NSLocalizedString("search.picker.labelformat.nomax"));
    }
    return {std::move(from), std::move(to)};
}

// Runs the whole computation and drops half of it. Calling this and toRange() on a refused row
// logs the refusal twice; call ranges() when both lists are needed.
std::vector<std::string> QMUIVCFormRow::fromRange() const { return ranges().first; }

std::vector<std::string> QMUIVCFormRow::toRange() const { return ranges().second; }

// rowValue_ is the lower end and rowUpperValue_ the upper end of the range. The result is nullopt
// when the label key is not in the table or the formatter returns nothing.
std::optional<std::string> QMUIVCFormRow::itemValueTitle() const {
    auto kind = pickerControlCellTypeOfLabelKey(labelKey_);
    if (!kind) return std::nullopt;
    auto text = QMUIDataValueRange(rowValue_, rowUpperValue_)
                    .formatAsText(valueType_, PickerControlCellTextDataFormat(kind->localizableID));
    if (!text) return std::nullopt;
    return text->text;
}

// Follows the same steps as itemValueTitle() but returns the accessibility wording, so a change to
// the lookup or the formatting belongs in both.
std::optional<std::string> QMUIVCFormRow::itemValueAccessibleTitle() const {
    auto kind = pickerControlCellTypeOfLabelKey(labelKey_);
    if (!kind) return std::nullopt;
    auto text = QMUIDataValueRange(rowValue_, rowUpperValue_)
                    .formatAsText(valueType_, PickerControlCellTextDataFormat(kind->localizableID));
    if (!text) return std::nullopt;
    return text->accesibilityText;
}

}  // namespace qmuiviewcontrollers
