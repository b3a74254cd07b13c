/*
 * Connects form rows to switches, segmented controls, sliders and steppers. Configuring a cell
 * copies the row's limits and value into its control; a control event runs the other way, through
 * valueChangedAction and updateRowValue, which stores the control's value in the row and announces
 * the change. Value labels are refreshed last because they mostly read the row, not the control.
 * Controls are held weakly, so each access locks the reference and skips the work when the control
 * is gone.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCControlCells.hpp"

#include <cmath>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// Sliders work in float, so row numbers are narrowed here; steppers take the double unchanged.
float controlCellFloatOf(const foundation::Value& value) { return static_cast<float>(rowvalues::doubleValueOf(value)); }

}  // namespace

// MARK: - switch

void QMUIVCSwitchCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    if (auto control = switchControl()) {
        control->setOn(rowvalues::truthValueOf(rowValue()), false);
        // The untranslated label key serves as identifier, so it stays the same in every language.
        control->setAccessibilityIdentifier(rowConfig() ? rowConfig()->labelKey() : std::nullopt);
    }
}

void QMUIVCSwitchCell::makeFirstResponder() {
    if (auto control = switchControl()) control->becomeFirstResponder();
}

void QMUIVCSwitchCell::updateRowValue() {
    auto control = switchControl();
    if (!control || !rowConfig()) return;
    const bool on = control->isOn();
    // A row without a value first becomes false without an announcement. If the switch is off the
    // method then ends at the comparison below; if it is on, true is stored and announced.
    if (rowValue().isNull()) setRowValue(foundation::Value(false));
    const auto current = rowValue();
    // Numbers count as switch states: 1 matches on and 0 matches off, and the stored number is
    // left as it is. A 5 matches neither, so it is replaced by a bool, as is a value of another
    // type.
    if (current.isBool() || current.isNumber()) {
        if (rowvalues::doubleValueOf(current) == (on ? 1.0 : 0.0)) return;
    }
    setRowValue(foundation::Value(on));
    postRowChanged();
}

void QMUIVCSwitchCell::valueChangedAction(const std::shared_ptr<foundation::NSObject>&) {
    // The row is written before the action is sent, so the delegate finds the new value. The
    // action goes out even when updateRowValue had nothing to change.
    updateRowValue();
    const auto& row = rowConfig();
    if (row && row->action()) {
        if (auto d = delegate()) d->formCellPerformAction(*this, *row->action());
    }
}

// MARK: - segmented

void QMUIVCSegmentedCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    auto control = segmentedControl();
    if (!control) return;
    control->setApportionsSegmentWidthsByContent(true);
    // The cell can be configured again for another row, and without this the new segments would be
    // added to the old ones.
    control->removeAllSegments();
    if (const auto& row = rowConfig()) {
        std::size_t index = 0;
        for (const auto& option : row->options()) {
            // Segments are inserted in option order, so a segment's index is also its option's
            // index. Both lookups below depend on that.
            control->insertSegmentWithTitle(QMUIVCFormConfigurationEntity::localizationForKey(option->labelKey()),
                                            index++, false);
        }
    }
    // Has to come after the insertions, since a segment must exist to be selected. An index of -1
    // selects none.
    control->setSelectedSegmentIndex(indexForSelectedOption());
}

void QMUIVCSegmentedCell::makeFirstResponder() {
    if (auto control = segmentedControl()) control->becomeFirstResponder();
}

long QMUIVCSegmentedCell::indexForSelectedOption() const {
    const auto& row = rowConfig();
    if (!row) return -1;
    const auto value = rowValue();
    if (value.isNull()) return -1;
    // Comparing texts lets a stored value match an option of a different type when both are
    // written alike. With duplicates the first option wins.
    const auto text = rowvalues::textOf(value);
    long index = 0;
    for (const auto& option : row->options()) {
        if (rowvalues::textOf(option->optionValue()) == text) return index;
        ++index;
    }
    return -1;
}

foundation::Value QMUIVCSegmentedCell::optionForSelectedIndex() const {
    auto control = segmentedControl();
    const auto& row = rowConfig();
    const long selected = control ? control->selectedSegmentIndex() : -1;
    // The sign is tested before the cast; otherwise -1 would turn into a huge unsigned index.
    if (!row || selected < 0 || static_cast<std::size_t>(selected) >= row->options().size()) {
        return foundation::Value(std::string());
    }
    return row->options()[static_cast<std::size_t>(selected)]->optionValue();
}

void QMUIVCSegmentedCell::updateRowValue() {
    if (!rowConfig()) return;
    // Unlike the switch, this writes and announces on every call, without comparing with the old
    // value.
    setRowValue(optionForSelectedIndex());
    postRowChanged();
}

void QMUIVCSegmentedCell::valueChangedAction(const std::shared_ptr<foundation::NSObject>&) { updateRowValue(); }

void QMUIVCSegmentedCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    // The namespace is spelled out because the member applyStyle hides the free functions of the
    // same name.
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto control = segmentedControl()) qmuiviewcontrollers::applyStyle(*control, definition);
}

// MARK: - buttons

void QMUIVCButtonCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
}

void QMUIVCButtonCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    // The row's title is a plain label, not a UIButton, so it takes the button style through the
    // label helper.
    if (auto l = label()) applyLabelControlStyle(*l, definition, QMUIVCFormControlStyleButton);
}

void QMUIVCImageButtonCell::configureCell() {
    QMUIVCButtonCell::configureCell();
    if (auto imageView = cellImageView()) {
        imageView->setImage(formApplicationImage(rowConfig() ? rowConfig()->imageName() : std::nullopt));
    }
    // Interim colour, replaced as soon as applyStyle runs.
    if (auto l = label()) l->setTextColor(uikit::UIColor::systemGrayColor());
}

void QMUIVCImageButtonCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCButtonCell::applyStyle(definition);
    if (auto l = label()) {
        if (auto font = definition.fontForControlStyle(QMUIVCFormControlStyleButton)) l->setFont(font);
        // Must follow the base call, which may have set the definition's own button colour.
        l->setTextColor(qmuiutils::quelmoGrey60());
    }
}

// MARK: - slider

void QMUIVCSliderCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    const auto& row = rowConfig();
    if (auto s = slider(); s && row) {
        // The limits go in before the value because a slider clamps to its current range. With the
        // default range of 0 to 1, a row value of 50 would end up as 1.
        s->setMinimumValue(controlCellFloatOf(row->minValue()));
        s->setMaximumValue(controlCellFloatOf(row->maxValue()));
        s->setValue(controlCellFloatOf(rowValue()), false);
        s->setIsAccessibilityElement(true);
        s->setAccessibilityIdentifier(row->name());
    }
    updateValueLabel();
}

void QMUIVCSliderCell::makeFirstResponder() {
    if (auto s = slider()) s->becomeFirstResponder();
}

void QMUIVCSliderCell::updateRowValue() {
    auto s = slider();
    if (!s || !rowConfig()) return;
    setRowValue(foundation::Value(s->value()));
    postRowChanged();
}

std::shared_ptr<QMUIVCRowValueTransformer> QMUIVCSliderCell::defaultValueTransformer() const {
    // The transformer is given the row, so the row must be set on the cell before this is called;
    // setupWithRowConfiguration does so.
    return std::make_shared<QMUIVCSliderRowValueTransformer>(rowConfig());
}

void QMUIVCSliderCell::valueChangedAction(const std::shared_ptr<foundation::NSObject>&) {
    auto s = slider();
    const auto& row = rowConfig();
    if (s && row && !row->stepIncrement().isNull()) {
        const float step = controlCellFloatOf(row->stepIncrement());
        // Snaps to multiples of the step counted from zero, not from the minimum. With step 5,
        // 12.4 gives 2.48, rounds to 2 and becomes 10, while 12.5 becomes 15. A step of 0 is
        // skipped, as it would divide by zero.
        if (step != 0) s->setValue(std::round(s->value() / step) * step, false);
    }
    // Runs after snapping so that the row gets the snapped value, and before the label, which
    // reads the row.
    updateRowValue();
    updateValueLabel();
}

void QMUIVCSliderCell::updateValueLabel() {
    if (auto v = valueLabel()) v->setText(formDisplayText(transformedValue(rowValue())));
}

void QMUIVCSliderCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto v = valueLabel()) applyValueStyle(*v, definition);
}

// MARK: - accurate slider

void QMUIVCAccurateSliderCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    const auto& row = rowConfig();
    if (!row) return;
    if (auto s = slider()) {
        s->setMinimumValue(controlCellFloatOf(row->minValue()));
        s->setMaximumValue(controlCellFloatOf(row->maxValue()));
        s->setValue(controlCellFloatOf(rowValue()), false);
    }
    if (auto st = stepper()) {
        // As with the slider, limits come before the value, which a stepper also clamps.
        st->setMinimumValue(rowvalues::doubleValueOf(row->minValue()));
        st->setMaximumValue(rowvalues::doubleValueOf(row->maxValue()));
        st->setValue(rowvalues::doubleValueOf(rowValue()));
        // A row without an increment steps by 1.
        st->setStepValue(row->stepIncrement().isNull() ? 1.0 : rowvalues::doubleValueOf(row->stepIncrement()));
    }
    updateValueLabel();
}

void QMUIVCAccurateSliderCell::makeFirstResponder() {
    if (auto s = slider()) s->becomeFirstResponder();
}

void QMUIVCAccurateSliderCell::updateRowValue() {
    auto st = stepper();
    if (!st || !rowConfig()) return;
    // The row is always read from the stepper, so a slider change must be copied to the stepper
    // first, as valueChangedAction does.
    setRowValue(foundation::Value(st->value()));
    postRowChanged();
}

void QMUIVCAccurateSliderCell::valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender) {
    auto s = slider();
    auto st = stepper();
    // The sender tells which control the user moved, and the other one follows. Dragging the
    // slider to 7 sets the stepper to 7. Setting a value in code sends no change event in UIKit,
    // so the two do not trigger each other.
    if (s && st && sender.get() == static_cast<foundation::NSObject*>(s.get())) {
        st->setValue(static_cast<double>(s->value()));
    } else if (s && st && sender.get() == static_cast<foundation::NSObject*>(st.get())) {
        s->setValue(static_cast<float>(st->value()), false);
    }
    updateRowValue();
    updateValueLabel();
}

void QMUIVCAccurateSliderCell::updateValueLabel() {
    auto v = valueLabel();
    const auto& row = rowConfig();
    if (!v || !row) return;
    if (row->valueFormatString()) {
        auto s = slider();
        // A custom format shows the slider's value, or 0 without a slider; the two cases below
        // read the row.
        const double value = s ? static_cast<double>(s->value()) : 0.0;
        v->setText(foundation::stringWithFormatOrPlainText(*row->valueFormatString(), {value}));
    } else if (row->valueType() == QMUIVCDataEntryValueTypes::Decimal) {
        v->setText(foundation::stringWithFormatOrPlainText(
            "%.1f", {static_cast<double>(static_cast<float>(rowvalues::doubleValueOf(rowValue())))}));
    } else {
        v->setText(foundation::stringWithFormatOrPlainText("%li", {rowvalues::integerValueOf(rowValue())}));
    }
}

void QMUIVCAccurateSliderCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto v = valueLabel()) applyValueStyle(*v, definition);
}

// MARK: - stepper

void QMUIVCStepperCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    const auto& row = rowConfig();
    if (!row) return;
    if (auto st = stepper()) {
        st->setMinimumValue(rowvalues::doubleValueOf(row->minValue()));
        st->setMaximumValue(rowvalues::doubleValueOf(row->maxValue()));
        // Limits and step are in place before the value, so the value is clamped to this row's
        // range and not to the previous one.
        st->setStepValue(row->stepIncrement().isNull() ? 1.0 : rowvalues::doubleValueOf(row->stepIncrement()));
        st->setValue(rowvalues::doubleValueOf(rowValue()));
    }
    if (auto info = infoButton()) {
        if (row->infoMessageKey()) {
            info->setImage(uikit::UIImage::named("Info"), uikit::UIControlStateNormal);
            info->setUserInteractionEnabled(true);
        } else {
            // Set in both cases because a reused cell would otherwise keep the setting of its
            // former row.
            info->setUserInteractionEnabled(false);
        }
    }
    updateValueLabel();
}

void QMUIVCStepperCell::makeFirstResponder() {
    if (auto st = stepper()) st->becomeFirstResponder();
}

void QMUIVCStepperCell::updateRowValue() {
    auto st = stepper();
    if (!st || !rowConfig()) return;
    setRowValue(foundation::Value(st->value()));
    postRowChanged();
}

std::shared_ptr<QMUIVCRowValueTransformer> QMUIVCStepperCell::defaultValueTransformer() const {
    return std::make_shared<QMUIVCStepperRowValueTransformer>(rowConfig());
}

void QMUIVCStepperCell::valueChangedAction(const std::shared_ptr<foundation::NSObject>&) {
    // The row is written first, since the label shows the row's transformed value.
    updateRowValue();
    updateValueLabel();
}

void QMUIVCStepperCell::showInfoMessage(const std::shared_ptr<foundation::NSObject>&) {
    const auto& row = rowConfig();
    auto top = QMUIAlerts::topViewController();
    // Without a row there is no message, and without a top controller nothing to present on, so
    // the tap has no effect.
    if (!row || !top) return;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(
        formApplicationText("alert.title.info"), formApplicationText(row->infoMessageKey().value_or("")),
        uikit::UIAlertControllerStyle::alert);
    // The button has no handler; tapping it just closes the alert.
    alert->addAction(uikit::UIAlertAction::actionWithTitle(formApplicationText("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle, nullptr));
    top->present(alert, true);
}

void QMUIVCStepperCell::updateValueLabel() {
    if (auto v = valueLabel()) v->setText(formDisplayText(transformedValue(rowValue())));
}

void QMUIVCStepperCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto v = valueLabel()) applyValueStyle(*v, definition);
    // The info control is a real button and so takes the button style, unlike the labels above.
    if (auto info = infoButton()) qmuiviewcontrollers::applyStyle(*info, definition);
}

}  // namespace qmuiviewcontrollers
