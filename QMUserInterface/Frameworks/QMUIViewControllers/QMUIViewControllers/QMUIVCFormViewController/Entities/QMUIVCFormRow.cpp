/*
 * Turns a configuration dictionary into a row, sets its starting values and describes its value as
 * text. Parsing reads the plain fields first, then applies the date-based adjustments, builds
 * options and languages, and finally derives the row values from defaults or bounds; later steps
 * read what earlier ones stored. The description methods select by cell type first and fall back
 * to the value type. Type names that are missing or unknown map to a fallback type and do not fail
 * the parse, while a malformed option or language does.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"

#include <cmath>
#include <cstdio>

#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

std::string decimalTextWithOneFractionDigit(double value) {
    char text[64];
    // snprintf cuts the text to the buffer and ends it with a zero, so a huge value cannot write
    // past the end.
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The platform's 32-bit "%i" of a float truncated toward zero.
std::int64_t truncatedFloatOfRowValue(const foundation::Value& value) {
    float f = static_cast<float>(rowvalues::doubleValueOf(value));
    // Converting NaN to an integer is undefined behaviour, so it is mapped to 0 first.
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::trunc(f));
}

}  // namespace

// Accepts a null row, in which case the truncated number is returned without labels or format. The
// value is passed separately, so text can be made for a value the row does not hold.
std::string sliderTextOfRowValue(const QMUIVCFormRow* row, const foundation::Value& value) {
    const std::int64_t v = truncatedFloatOfRowValue(value);
    if (row) {
        // Both sides are cut to whole numbers before comparing, so with a minimum of 0 the value
        // 0.4 also shows the minimum's label, even in a Decimal row. If both bounds match, the
        // minimum's label goes first; a bound without a label leaves the number to be shown.
        if (v == truncatedFloatOfRowValue(row->minValue()) && row->minValueOverrideLabelKey()) {
            return QMUIVCFormConfigurationEntity::localizationForKey(row->minValueOverrideLabelKey());
        }
        if (v == truncatedFloatOfRowValue(row->maxValue()) && row->maxValueOverrideLabelKey()) {
            return QMUIVCFormConfigurationEntity::localizationForKey(row->maxValueOverrideLabelKey());
        }
    }
    const bool decimal = row && row->valueType() == QMUIVCDataEntryValueTypes::Decimal;
    // Narrowed to float before printing, in line with the truncation above. For 2.76 a Decimal row
    // gives "2.8" and other rows give "2".
    const double floatValue = static_cast<float>(rowvalues::doubleValueOf(value));
    std::string plain = decimal ? decimalTextWithOneFractionDigit(floatValue) : std::to_string(v);
    if (!row || !row->valueFormatString()) return plain;
    if (decimal) return rowvalues::formattedWithFallback(*row->valueFormatString(), {floatValue}, std::move(plain));
    return rowvalues::formattedWithFallback(*row->valueFormatString(), {v}, std::move(plain));
}

// The default stands in for null alone; a value that is present is converted even if it is not a
// boolean.
bool QMUIVCFormRow::boolFromNumber(const foundation::Value& number, bool defaultValue) {
    if (number.isNull()) return defaultValue;
    return rowvalues::truthValueOf(number);
}

// A negative number becomes 0, not the default: -5 with default 10 gives 0. Without this the cast
// would wrap to a huge value. For the length limits, 0 means no limit.
unsigned long QMUIVCFormRow::uintFromNumber(const foundation::Value& number, unsigned long defaultValue) {
    if (number.isNull()) return defaultValue;
    auto n = rowvalues::integerValueOf(number);
    return n < 0 ? 0 : static_cast<unsigned long>(n);
}

// Names are matched exactly, and a missing or unknown one gives FieldOld. "DateRangePicker" shares
// Picker with "Picker", so the parser has to look at the original text to tell them apart.
QMUIVCDataEntryCellTypes QMUIVCFormRow::typeForRowType(const std::optional<std::string>& rowType) {
    using T = QMUIVCDataEntryCellTypes;
    static constexpr std::pair<std::string_view, T> table[] = {
        {"Field", T::Field},
        {"Text", T::Text},
        {"TextOld", T::TextOld},
        {"Picker", T::Picker},
        {"DateRangePicker", T::Picker},
        {"DatePicker", T::DatePicker},
        {"Stepper", T::Stepper},
        {"Switch", T::Switch},
        {"Slider", T::Slider},
        {"Segmented", T::Segmented},
        {"Button", T::Button},
        {"ImageButton", T::ImageButton},
        {"AccurateSlider", T::AccurateSlider},
        {"Annotation", T::Annotation},
        {"LabelValueAccessory", T::LabelValueAccessory},
        {"ImageField", T::ImageField},
        {"LabelValue", T::LabelValue},
        {"Separator", T::Separator},
        {"PickerControl", T::PickerControl},
        {"ContainerView", T::ContainerView},
    };
    if (rowType) {
        for (const auto& [text, type] : table) {
            if (*rowType == text) return type;
        }
    }
    return T::FieldOld;
}

QMUIVCDataEntryKeyboardTypes QMUIVCFormRow::typeForKeyboardType(const std::optional<std::string>& keyboardType) {
    using T = QMUIVCDataEntryKeyboardTypes;
    if (keyboardType == "Numeric") return T::Numeric;
    if (keyboardType == "Decimal") return T::Decimal;
    if (keyboardType == "Email") return T::Email;
    if (keyboardType == "Phone") return T::Phone;
    if (keyboardType == "URL") return T::URL;
    return T::Default;
}

// A missing or unknown name gives None. Such a row is validated like text, while ranges() reads
// its bounds as whole numbers.
QMUIVCDataEntryValueTypes QMUIVCFormRow::typeForValueType(const std::optional<std::string>& valueType) {
    using T = QMUIVCDataEntryValueTypes;
    if (valueType == "Integer") return T::Integer;
    if (valueType == "Decimal") return T::Decimal;
    if (valueType == "Boolean") return T::Boolean;
    if (valueType == "Date") return T::Date;
    if (valueType == "Email") return T::Email;
    if (valueType == "Phone") return T::Phone;
    if (valueType == "Currency") return T::Currency;
    return T::None;
}

// Returns false if an entry of "Options" or "SupportedLanguages" is not a dictionary or cannot be
// built. By then most fields are overwritten, but the row values and edited_ are not yet reset, so
// a row that failed is not ready for use.
bool QMUIVCFormRow::parseConfigurationData(const foundation::Value::Dictionary& data) {
    auto text = [&data](std::string_view key) { return rowvalues::optionalTextForKey(data, key); };
    auto value = [&data](std::string_view key) { return data[key]; };
    auto array = [&data](std::string_view key) -> std::optional<foundation::Value::Array> {
        if (const auto* a = data[key].asArray()) return *a;
        return std::nullopt;
    };

    required_ = boolFromNumber(data["Required"], false);
    editable_ = boolFromNumber(data["Editable"], true);
    shouldPostNotifications_ = boolFromNumber(data["ShouldPostNotifications"], false);
    extendedView_ = boolFromNumber(data["ExtendedView"], false);
    usePickerWheel_ = boolFromNumber(data["UsePickerWheel"], false);
    secure_ = boolFromNumber(data["Secure"], false);
    nonExtendedOnLargeScreen_ = boolFromNumber(data["NonExtendedOnLargeScreen"], false);
    // Overrides the "ExtendedView" setting read above, so it has to follow it. A screen height of
    // exactly 480 points keeps the extended view.
    if (nonExtendedOnLargeScreen_ && uikit::UIScreen::mainScreen().bounds().size.height > 480) extendedView_ = false;

    minLength_ = uintFromNumber(data["MinimumLength"], 0);
    maxLength_ = uintFromNumber(data["MaximumLength"], 0);
    rowHeight_ = uintFromNumber(data["RowHeight"], 0);

    // The original text is kept because the date-based steps below depend on names that cellType_
    // no longer distinguishes.
    const auto cellTypeText = text("CellType");
    cellType_ = typeForRowType(cellTypeText);
    keyboardType_ = typeForKeyboardType(text("KeyboardType"));
    // Keeps the configured name next to the enum, so a name that maps to None is not lost.
    genericValueType_ = text("ValueType");
    valueType_ = typeForValueType(genericValueType_);

    name_ = text("Name");
    labelKey_ = text("LabelKey");
    imageName_ = text("ImageName");
    segue_ = text("Segue");
    action_ = text("Action");
    valueFormatString_ = text("ValueFormatString");
    minValueFormatString_ = text("MinValueFormatString");
    maxValueFormatString_ = text("MaxValueFormatString");
    minMaxValueFormatString_ = text("MinMaxValueFormatString");
    minValueOverrideLabelKey_ = text("MinValueOverrideLabelKey");
    maxValueOverrideLabelKey_ = text("MaxValueOverrideLabelKey");
    defaultValue_ = value("DefaultValue");
    defaultUpperValue_ = value("DefaultUpperValue");
    placeholderKey_ = text("PlaceholderKey");
    validationKey_ = text("ValidationKey");
    hidePlaceholderPrefix_ = boolFromNumber(data["HidePlaceholderPrefix"], false);
    minValue_ = value("MinValue");
    maxValue_ = value("MaxValue");
    stepIncrement_ = value("StepIncrement");
    infoMessageKey_ = text("InfoMessageKey");
    trackingName_ = text("TrackingName");
    valueTransformerClassName_ = text("ValueTransformerClass");
    pickerComponents_ = uintFromNumber(data["Components"], 0);
    removeSeparator_ = boolFromNumber(data["RemoveSeparator"], false);
    separatorExtendedView_ = boolFromNumber(data["SeparatorExtendedView"], false);
    intermediateValues_ = array("IntermediateValues");
    stepIncrements_ = array("StepIncrements");
    embeddedType_ = text("EmbeddedType");
    fromYear_ = value("FromYear");
    fromMonth_ = value("FromMonth");
    fromDay_ = value("FromDay");
    offsetYear_ = value("OffsetYear");
    offsetMonth_ = value("OffsetMonth");
    offsetDay_ = value("OffsetDay");
    addYears_ = value("AddYears");
    addMonths_ = value("AddMonths");
    addDays_ = value("AddDays");
    dateComponent_ = text("DateComponent");
    fromComponent_ = value("FromComponent");
    offsetFromComponent_ = value("OffsetFromComponent");
    addComponents_ = value("AddComponents");

    // Reads the bounds, defaults and component fields loaded above and rewrites the bounds and
    // defaults, so it must sit between that loading and the choice of row values below.
    if (cellTypeText == "DateRangeSlider") overrideAttributesForDateRangeSlider();

    // Cleared first so that parsing again does not pile up entries. Without an "Options" array the
    // list stays empty, and that is not an error.
    options_.clear();
    if (const auto* optionDictionaries = data["Options"].asArray()) {
        for (const auto& element : *optionDictionaries) {
            const auto* dictionary = element.asDictionary();
            if (!dictionary) return false;
            auto option = makeFormConfigurationEntity<QMUIVCFormRowOption>(*dictionary);
            if (!option) return false;
            options_.push_back(std::move(option));
        }
    }
    // Comes after the configured options, since it appends to the same list.
    if (cellTypeText == "DateRangePicker") createDateRangeOptions();

    supportedLanguages_.clear();
    if (const auto* languageDictionaries = data["SupportedLanguages"].asArray()) {
        for (const auto& element : *languageDictionaries) {
            const auto* dictionary = element.asDictionary();
            if (!dictionary) return false;
            auto language = makeFormConfigurationEntity<QMUIVCFormRowLanguage>(*dictionary);
            if (!language) return false;
            supportedLanguages_.push_back(std::move(language));
        }
    }

    // The answer depends on required_ and cellType_, both set above. A default goes before a
    // bound: an optional Slider with bounds 0 and 100 and no defaults starts at 0 and 100, while
    // an optional Field with minimum 18 starts at null.
    const bool boundsAsDefaults = canSetBoundaryValuesAsDefault();
    if (!defaultValue_.isNull()) {
        rowValue_ = defaultValue_;
    } else if (!minValue_.isNull() && boundsAsDefaults) {
        rowValue_ = minValue_;
    } else {
        rowValue_ = nullptr;
    }
    if (!defaultUpperValue_.isNull()) {
        rowUpperValue_ = defaultUpperValue_;
    } else if (!maxValue_.isNull() && boundsAsDefaults) {
        rowUpperValue_ = maxValue_;
    } else {
        rowUpperValue_ = nullptr;
    }
    // Starting values do not count as user input. isValid() relies on this to hold back the text
    // and phone checks until the row changes.
    edited_ = false;
    return true;
}

// Decides whether a row without a default may start at its bounds. The cell types listed here
// start empty when optional, so that a bound is not taken for an entered value; a required row may
// use the bounds whatever its type.
bool QMUIVCFormRow::canSetBoundaryValuesAsDefault() const {
    if (required_) return true;
    switch (cellType_) {
        case QMUIVCDataEntryCellTypes::Field:
        case QMUIVCDataEntryCellTypes::FieldOld:
        case QMUIVCDataEntryCellTypes::ImageField:
        case QMUIVCDataEntryCellTypes::PickerControl:
            return false;
        default:
            return true;
    }
}

// What rowValue_ holds depends on the cell type: a Picker stores an option's value, which is
// looked up in options_, while a Segmented row stores the option object itself. A Button ignores
// the value and shows its own label.
std::string QMUIVCFormRow::valueDescription() const {
    switch (cellType_) {
        case QMUIVCDataEntryCellTypes::Picker:
            return labelForOptionWithValue(rowValue_);
        case QMUIVCDataEntryCellTypes::Slider:
            return sliderTextOfRowValue(this, rowValue_);
        case QMUIVCDataEntryCellTypes::Segmented: {
            auto option = rowValue_.objectAs<QMUIVCFormRowOption>();
            // A value that is not an option object, such as null or a number taken from a bound,
            // gives an empty text.
            return option ? localizationForKey(option->labelKey()) : std::string();
        }
        case QMUIVCDataEntryCellTypes::Button:
            return localizationForKey(labelKey_);
        default:
            return defaultValueDescription();
    }
}

// Uses the configured format for Integer and Decimal alone; without one, 3.14159 in a Decimal row
// reads "3.1".
std::string QMUIVCFormRow::defaultValueDescription() const {
    switch (valueType_) {
        case QMUIVCDataEntryValueTypes::Integer: {
            auto n = rowvalues::integerValueOf(rowValue_);
            if (!valueFormatString_) return std::to_string(n);
            return rowvalues::formattedWithFallback(*valueFormatString_, {n}, std::to_string(n));
        }
        case QMUIVCDataEntryValueTypes::Decimal: {
            double d = rowvalues::doubleValueOf(rowValue_);
            if (!valueFormatString_) return decimalTextWithOneFractionDigit(d);
            return rowvalues::formattedWithFallback(*valueFormatString_, {d}, decimalTextWithOneFractionDigit(d));
        }
        case QMUIVCDataEntryValueTypes::Boolean:
            // Fixed texts that do not pass through localization.
            return rowvalues::truthValueOf(rowValue_) ? "YES" : "NO";
        case QMUIVCDataEntryValueTypes::Date: {
            auto date = rowValue_.asDate();
            // A value of another kind gives an empty text instead of a converted date.
            return date ? dateStringFromDate(*date) : std::string();
        }
        default:
            return rowvalues::descriptionOf(rowValue_);
    }
}

// Returns the localized label of the first option whose value is equal, so with duplicate values
// the earlier option wins. No match gives an empty text. The pointers in options_ are used without
// a null test, so the list must not contain null.
std::string QMUIVCFormRow::labelForOptionWithValue(const foundation::Value& value) const {
    for (const auto& option : options_) {
        if (option->optionValue() == value) return localizationForKey(option->labelKey());
    }
    return {};
}

// The template names the parts to show; their order and separators follow the formatter's locale.
// createDateRangeOptions() uses the same template, so change both together.
std::string QMUIVCFormRow::dateStringFromDate(foundation::Date date) {
    foundation::DateFormatter formatter;
    formatter.setLocalizedDateFormatFromTemplate("yMMdd");
    return formatter.string(date);
}

// Replaces the whole list, and nullopt empties it. The option objects are shared with the caller,
// not copied. rowValue_ is left as it is, so a Picker whose value has no match in the new list
// describes itself with an empty text.
void QMUIVCFormRow::updateWithOptions(const std::optional<std::vector<std::shared_ptr<QMUIVCFormRowOption>>>& options) {
    options_ = options ? *options : std::vector<std::shared_ptr<QMUIVCFormRowOption>>{};
}

}  // namespace qmuiviewcontrollers
