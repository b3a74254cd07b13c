/*
 * Holds one row's description and its live values behind plain getters and setters, together with
 * the enumerations that its type strings are turned into. A row starts with the defaults written
 * at the fields, is filled by parseConfigurationData, and is then given its section by setSection.
 * Attributes without a setter can only be changed by the row's own methods, the others by outside
 * code as well. Setters only store: they validate nothing and update no other field, so callers
 * keep related values consistent. The option list, the bounds and the current values are the
 * shared state that the checks, texts and range lists draw on.
 */
#pragma once
// One field of a form as its row dictionary describes it: the cell that shows
// it, its value type, bounds, formats and options, and its current value and
// upper value. Cells write the values; the row judges them (isValid) and
// writes them as text. Used on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMCPFieldDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowLanguage.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowOption.hpp"

namespace qmuiviewcontrollers {

// Forward declared because QMUIVCFormSection.hpp includes this header; including it back would be
// circular. A weak pointer to the section needs no complete type here.
class QMUIVCFormSection;

/// The cell of a row; named after the "CellType" strings (FieldOld is the fallback).
enum class QMUIVCDataEntryCellTypes : std::uint32_t {
    Field = 0,
    Text = 1,
    // Also the initial value of cellType_, so a row that was never parsed has the same cell as one
    // that took the fallback.
    FieldOld = 2,
    TextOld = 3,
    Picker = 4,
    DatePicker = 5,
    Stepper = 6,
    Switch = 7,
    Slider = 8,
    Segmented = 9,
    Button = 10,
    ImageButton = 11,
    AccurateSlider = 12,
    Annotation = 13,
    LabelValueAccessory = 14,
    ImageField = 15,
    LabelValue = 16,
    Separator = 17,
    // The cell of range picker rows, whose value lists come from ranges(), fromRange() and
    // toRange() instead of from the option list.
    PickerControl = 18,
    ContainerView = 19,
};

// What the value means, independent of the cell that edits it: defaultValueDescription goes by
// this type, valueDescription by the cell type. None has to stay 0, because the slider text reads
// a missing row as value type 0.
enum class QMUIVCDataEntryValueTypes : std::uint32_t {
    None = 0,
    Integer = 1,
    Decimal = 2,
    Boolean = 3,
    Date = 4,
    Email = 5,
    Phone = 6,
    Currency = 7,
};

// The keyboard is stored apart from the value type, so neither setting follows from the other in
// the stored fields.
enum class QMUIVCDataEntryKeyboardTypes : std::uint32_t {
    Default = 0,
    Numeric = 1,
    Decimal = 2,
    Email = 3,
    Phone = 4,
    URL = 5,
};

// The configuration base brings parsing from a dictionary. The field definition base is what the
// overriding getters serve, such as name, label key, bounds and default value, so their signatures
// cannot change here alone.
class QMUIVCFormRow : public QMUIVCFormConfigurationEntity, public QMCPFieldDefinition {
public:
    // Gives an editable row with no value type, no options and no section. It is usable as it
    // stands, but normally parseConfigurationData follows at once.
    QMUIVCFormRow() = default;

    /// Fails only when an option or a language fails.
    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;

    // Validation of the current value.
    bool isValid() const;
    // The checks take no argument and are const: they read what the row holds, so a new value has
    // to be stored with setRowValue before it can be judged, and judging it leaves the row
    // unchanged.
    bool validateString() const;
    bool validateEmail() const;
    bool validatePhone() const;
    bool validateNumeric() const;
    bool validateDate() const;

    /// The value as display text, by cell type.
    std::string valueDescription() const;
    /// The value as text, by value type.
    std::string defaultValueDescription() const;
    /// Whether the bounds may serve as initial values: required rows and every cell but the
    /// text fields and the range picker.
    bool canSetBoundaryValuesAsDefault() const;
    /// The localised label of the first option of that value; "" when none has it.
    std::string labelForOptionWithValue(const foundation::Value& value) const;
    /// The date in the current locale's order for year, two-digit month and day.
    static std::string dateStringFromDate(foundation::Date date);
    /// Appends one option per date of a "DateRangePicker" row, from today.
    void createDateRangeOptions();
    /// Derives bounds and defaults of a "DateRangeSlider" row from today.
    void overrideAttributesForDateRangeSlider();
    /// Replaces the options with a copy of the list.
    void updateWithOptions(const std::optional<std::vector<std::shared_ptr<QMUIVCFormRowOption>>>& options);

    // These conversions are static, so they depend on their arguments alone and can be used
    // without a row. The caller supplies the default, which lets each attribute have its own.
    static bool boolFromNumber(const foundation::Value& number, bool defaultValue);
    static unsigned long uintFromNumber(const foundation::Value& number, unsigned long defaultValue);
    // The type strings are optional so that the result of a lookup can be passed on directly,
    // whether or not the key was present.
    static QMUIVCDataEntryCellTypes typeForRowType(const std::optional<std::string>& rowType);
    static QMUIVCDataEntryKeyboardTypes typeForKeyboardType(const std::optional<std::string>& keyboardType);
    static QMUIVCDataEntryValueTypes typeForValueType(const std::optional<std::string>& valueType);

    // The value lists and titles of a range picker row (cell type PickerControl), built afresh
    // on every read from the row's bounds, steps and breakpoints.
    std::pair<std::vector<std::string>, std::vector<std::string>> ranges() const;
    // The lists are returned by value, so begin() and end() taken from two separate calls belong
    // to different vectors. Keep one result in a local variable and iterate over that.
    std::vector<std::string> fromRange() const;
    std::vector<std::string> toRange() const;
    /// The range as the row's title; nothing when the label key names no criterion or there is nothing to show.
    std::optional<std::string> itemValueTitle() const;
    std::optional<std::string> itemValueAccessibleTitle() const;

    unsigned long pickerComponents() const { return pickerComponents_; }
    void setPickerComponents(unsigned long v) { pickerComponents_ = v; }
    // The optional keeps an absent list apart from one that is present but empty. Test it before
    // reading the array.
    const std::optional<foundation::Value::Array>& stepIncrements() const { return stepIncrements_; }
    void setStepIncrements(std::optional<foundation::Value::Array> v) { stepIncrements_ = std::move(v); }
    const std::optional<foundation::Value::Array>& intermediateValues() const { return intermediateValues_; }
    // Replaces the whole list. As the range lists are rebuilt on each read, the change shows the
    // next time they are asked for, while lists fetched earlier stay as they were.
    void setIntermediateValues(std::optional<foundation::Value::Array> v) { intermediateValues_ = std::move(v); }
    // Has no setter, so outside code cannot make a row required or optional after it was parsed.
    bool required() const { return required_; }
    bool shouldPostNotifications() const { return shouldPostNotifications_; }
    // Read by the section while it parses: a row with this flag goes into extendedRows() only, one
    // without it into rows() as well. The section keeps the two lists, not this flag, as the
    // record of what is shown.
    bool extendedView() const { return extendedView_; }
    bool nonExtendedOnLargeScreen() const { return nonExtendedOnLargeScreen_; }
    bool usePickerWheel() const { return usePickerWheel_; }
    bool secure() const { return secure_; }
    bool removeSeparator() const { return removeSeparator_; }
    void setRemoveSeparator(bool v) { removeSeparator_ = v; }
    bool separatorExtendedView() const { return separatorExtendedView_; }
    void setSeparatorExtendedView(bool v) { separatorExtendedView_ = v; }
    bool editable() const { return editable_; }
    // Changes the flag only; a value already stored in the row stays, and setRowValue still
    // accepts new ones.
    void setEditable(bool v) { editable_ = v; }
    bool hidePlaceholderPrefix() const { return hidePlaceholderPrefix_; }
    void setHidePlaceholderPrefix(bool v) { hidePlaceholderPrefix_ = v; }
    bool edited() const { return edited_; }
    // setRowValue does not touch this flag, so code that stores a change and wants it to count as
    // an edit has to set both.
    void setEdited(bool v) { edited_ = v; }
    // The lengths are unsigned, so a subtraction such as length minus minimum wraps to a huge
    // number when it would go below zero. Compare them instead.
    unsigned long minLength() const { return minLength_; }
    unsigned long maxLength() const { return maxLength_; }
    unsigned long rowHeight() const { return rowHeight_; }
    QMUIVCDataEntryCellTypes cellType() const { return cellType_; }
    QMUIVCDataEntryKeyboardTypes keyboardType() const { return keyboardType_; }
    QMUIVCDataEntryValueTypes valueType() const { return valueType_; }
    // Returns a reference into the row, valid as long as the row lives. A later setName shows
    // through it, so copy the text if the old name is still needed.
    const std::optional<std::string>& name() const override { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& genericValueType() const override { return genericValueType_; }
    void setGenericValueType(std::optional<std::string> v) { genericValueType_ = std::move(v); }
    const std::optional<std::string>& labelKey() const override { return labelKey_; }
    void setLabelKey(std::optional<std::string> v) { labelKey_ = std::move(v); }
    const std::optional<std::string>& placeholderKey() const override { return placeholderKey_; }
    void setPlaceholderKey(std::optional<std::string> v) { placeholderKey_ = std::move(v); }
    const std::optional<std::string>& embeddedType() const { return embeddedType_; }
    void setEmbeddedType(std::optional<std::string> v) { embeddedType_ = std::move(v); }
    const std::optional<std::string>& validationKey() const { return validationKey_; }
    void setValidationKey(std::optional<std::string> v) { validationKey_ = std::move(v); }
    const std::optional<std::string>& imageName() const { return imageName_; }
    void setImageName(std::optional<std::string> v) { imageName_ = std::move(v); }
    const std::optional<std::string>& segue() const { return segue_; }
    void setSegue(std::optional<std::string> v) { segue_ = std::move(v); }
    const std::optional<std::string>& action() const { return action_; }
    void setAction(std::optional<std::string> v) { action_ = std::move(v); }
    const std::optional<std::string>& valueFormatString() const { return valueFormatString_; }
    void setValueFormatString(std::optional<std::string> v) { valueFormatString_ = std::move(v); }
    const std::optional<std::string>& minValueFormatString() const { return minValueFormatString_; }
    void setMinValueFormatString(std::optional<std::string> v) { minValueFormatString_ = std::move(v); }
    const std::optional<std::string>& maxValueFormatString() const { return maxValueFormatString_; }
    void setMaxValueFormatString(std::optional<std::string> v) { maxValueFormatString_ = std::move(v); }
    const std::optional<std::string>& minMaxValueFormatString() const { return minMaxValueFormatString_; }
    void setMinMaxValueFormatString(std::optional<std::string> v) { minMaxValueFormatString_ = std::move(v); }
    const std::optional<std::string>& minValueOverrideLabelKey() const { return minValueOverrideLabelKey_; }
    void setMinValueOverrideLabelKey(std::optional<std::string> v) { minValueOverrideLabelKey_ = std::move(v); }
    const std::optional<std::string>& maxValueOverrideLabelKey() const { return maxValueOverrideLabelKey_; }
    void setMaxValueOverrideLabelKey(std::optional<std::string> v) { maxValueOverrideLabelKey_ = std::move(v); }
    const std::optional<std::string>& dateComponent() const { return dateComponent_; }
    void setDateComponent(std::optional<std::string> v) { dateComponent_ = std::move(v); }
    const std::optional<std::string>& valueTransformerClassName() const { return valueTransformerClassName_; }
    void setValueTransformerClassName(std::optional<std::string> v) { valueTransformerClassName_ = std::move(v); }
    const std::optional<std::string>& infoMessageKey() const { return infoMessageKey_; }
    void setInfoMessageKey(std::optional<std::string> v) { infoMessageKey_ = std::move(v); }
    const std::optional<std::string>& trackingName() const { return trackingName_; }
    void setTrackingName(std::optional<std::string> v) { trackingName_ = std::move(v); }
    // Bounds are general values, not numbers, so that the same pair can serve numeric and date
    // rows. Check the kind before converting.
    const foundation::Value& minValue() const override { return minValue_; }
    void setMinValue(foundation::Value v) { minValue_ = std::move(v); }
    const foundation::Value& maxValue() const override { return maxValue_; }
    // Neither bound is compared with the other or with the current value. Whoever moves a bound
    // has to keep the minimum at or below the maximum and adjust the row value if it now lies
    // outside.
    void setMaxValue(foundation::Value v) { maxValue_ = std::move(v); }
    const foundation::Value& defaultValue() const override { return defaultValue_; }
    void setDefaultValue(foundation::Value v) { defaultValue_ = std::move(v); }
    // The counterpart of defaultValue for the second value of a range, kept apart so that rows
    // with a single value can ignore it.
    const foundation::Value& defaultUpperValue() const { return defaultUpperValue_; }
    void setDefaultUpperValue(foundation::Value v) { defaultUpperValue_ = std::move(v); }
    // One step for the whole row, separate from the list in stepIncrements(); setting one leaves
    // the other as it is.
    const foundation::Value& stepIncrement() const { return stepIncrement_; }
    void setStepIncrement(foundation::Value v) { stepIncrement_ = std::move(v); }
    // The from, offset and add groups each hold a year, a month and a day as raw values. The
    // setters make no calendar check, so a combination that is no real date is stored as given.
    const foundation::Value& fromYear() const { return fromYear_; }
    void setFromYear(foundation::Value v) { fromYear_ = std::move(v); }
    const foundation::Value& fromMonth() const { return fromMonth_; }
    void setFromMonth(foundation::Value v) { fromMonth_ = std::move(v); }
    const foundation::Value& fromDay() const { return fromDay_; }
    void setFromDay(foundation::Value v) { fromDay_ = std::move(v); }
    const foundation::Value& offsetYear() const { return offsetYear_; }
    void setOffsetYear(foundation::Value v) { offsetYear_ = std::move(v); }
    const foundation::Value& offsetMonth() const { return offsetMonth_; }
    void setOffsetMonth(foundation::Value v) { offsetMonth_ = std::move(v); }
    const foundation::Value& offsetDay() const { return offsetDay_; }
    void setOffsetDay(foundation::Value v) { offsetDay_ = std::move(v); }
    const foundation::Value& addYears() const { return addYears_; }
    void setAddYears(foundation::Value v) { addYears_ = std::move(v); }
    const foundation::Value& addMonths() const { return addMonths_; }
    void setAddMonths(foundation::Value v) { addMonths_ = std::move(v); }
    const foundation::Value& addDays() const { return addDays_; }
    void setAddDays(foundation::Value v) { addDays_ = std::move(v); }
    const foundation::Value& fromComponent() const { return fromComponent_; }
    void setFromComponent(foundation::Value v) { fromComponent_ = std::move(v); }
    const foundation::Value& offsetFromComponent() const { return offsetFromComponent_; }
    void setOffsetFromComponent(foundation::Value v) { offsetFromComponent_ = std::move(v); }
    const foundation::Value& addComponents() const { return addComponents_; }
    void setAddComponents(foundation::Value v) { addComponents_ = std::move(v); }
    // The reference follows the row's own list. createDateRangeOptions appends to it and
    // updateWithOptions replaces it, so iterators must not be kept across either call. The option
    // objects are shared, so a change to one is seen by every holder.
    const std::vector<std::shared_ptr<QMUIVCFormRowOption>>& options() const { return options_; }
    // An empty list means no restriction: the section then keeps the row in any language.
    // Otherwise the row is kept only if one of the codes equals the device's language prefix.
    const std::vector<std::shared_ptr<QMUIVCFormRowLanguage>>& supportedLanguages() const {
        return supportedLanguages_;
    }
    /// The value, kept as given (an option object for segmented rows, a date, a number, a text).
    const foundation::Value& rowValue() const { return rowValue_; }
    // Stores the value unchecked, without clamping it to the bounds or converting it to the value
    // type. An invalid entry can therefore stay in the row until isValid is asked.
    void setRowValue(foundation::Value v) { rowValue_ = std::move(v); }
    const foundation::Value& rowUpperValue() const { return rowUpperValue_; }
    // Independent of setRowValue: moving one end of a range neither moves nor checks the other, so
    // the caller keeps lower and upper in order.
    void setRowUpperValue(foundation::Value v) { rowUpperValue_ = std::move(v); }
    // Null before setSection and again once the section is gone, so test the result. It is also
    // null during parsing, as the section attaches itself only after the row has been made.
    std::shared_ptr<QMUIVCFormSection> section() const { return section_.lock(); }
    void setSection(const std::shared_ptr<QMUIVCFormSection>& s) { section_ = s; }

private:
    unsigned long pickerComponents_ = 0;
    std::optional<foundation::Value::Array> stepIncrements_;
    std::optional<foundation::Value::Array> intermediateValues_;
    bool required_ = false;
    bool shouldPostNotifications_ = false;
    bool extendedView_ = false;
    bool nonExtendedOnLargeScreen_ = false;
    bool usePickerWheel_ = false;
    bool secure_ = false;
    bool removeSeparator_ = false;
    bool separatorExtendedView_ = false;
    // The only flag that starts as true: a row is editable unless told otherwise.
    bool editable_ = true;
    bool hidePlaceholderPrefix_ = false;
    bool edited_ = false;
    unsigned long minLength_ = 0;
    unsigned long maxLength_ = 0;
    unsigned long rowHeight_ = 0;
    QMUIVCDataEntryCellTypes cellType_ = QMUIVCDataEntryCellTypes::FieldOld;
    QMUIVCDataEntryKeyboardTypes keyboardType_ = QMUIVCDataEntryKeyboardTypes::Default;
    QMUIVCDataEntryValueTypes valueType_ = QMUIVCDataEntryValueTypes::None;
    std::optional<std::string> name_;
    std::optional<std::string> genericValueType_;
    std::optional<std::string> labelKey_;
    std::optional<std::string> placeholderKey_;
    std::optional<std::string> embeddedType_;
    std::optional<std::string> validationKey_;
    std::optional<std::string> imageName_;
    std::optional<std::string> segue_;
    std::optional<std::string> action_;
    std::optional<std::string> valueFormatString_;
    std::optional<std::string> minValueFormatString_;
    std::optional<std::string> maxValueFormatString_;
    std::optional<std::string> minMaxValueFormatString_;
    std::optional<std::string> minValueOverrideLabelKey_;
    std::optional<std::string> maxValueOverrideLabelKey_;
    std::optional<std::string> dateComponent_;
    std::optional<std::string> valueTransformerClassName_;
    std::optional<std::string> infoMessageKey_;
    std::optional<std::string> trackingName_;
    foundation::Value minValue_;
    foundation::Value maxValue_;
    foundation::Value defaultValue_;
    foundation::Value defaultUpperValue_;
    foundation::Value stepIncrement_;
    foundation::Value fromYear_;
    foundation::Value fromMonth_;
    foundation::Value fromDay_;
    foundation::Value offsetYear_;
    foundation::Value offsetMonth_;
    foundation::Value offsetDay_;
    foundation::Value addYears_;
    foundation::Value addMonths_;
    foundation::Value addDays_;
    foundation::Value fromComponent_;
    foundation::Value offsetFromComponent_;
    foundation::Value addComponents_;
    // The order matters beyond display: when two options carry the same value,
    // labelForOptionWithValue answers with the label of the earlier one.
    std::vector<std::shared_ptr<QMUIVCFormRowOption>> options_;
    std::vector<std::shared_ptr<QMUIVCFormRowLanguage>> supportedLanguages_;
    // Its kind is not tied to valueType_ and may be an option object, a date, a number or a text,
    // so readers have to ask for the kind they expect.
    foundation::Value rowValue_;
    foundation::Value rowUpperValue_;
    // Weak because the section owns its rows through shared pointers; a strong pointer back would
    // form a cycle and neither would be freed.
    std::weak_ptr<QMUIVCFormSection> section_;
};

}  // namespace qmuiviewcontrollers
