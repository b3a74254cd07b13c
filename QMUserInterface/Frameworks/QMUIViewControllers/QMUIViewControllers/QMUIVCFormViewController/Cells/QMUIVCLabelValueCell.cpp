/*
 * Fills and styles the form rows that mostly display: configureCell copies the row into the views
 * and applyStyle dresses them. The views are held weakly, so the code locks each one and skips it
 * when it is gone. Only QMUIVCLabelValueCell writes back, with updateRowValue turning the field's
 * text into a row value.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"

namespace qmuiviewcontrollers {

void QMUIVCLabelValueCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    auto field = valueField();
    if (!field) return;
    const auto& row = rowConfig();
    field->setPlaceholder(placeholderPrefix(row ? row->hidePlaceholderPrefix() : false) +
                          (row ? QMUIVCFormConfigurationEntity::localizationForKey(row->placeholderKey()) : ""));
    field->setText(convertRowValueToString());
    reflectValidationState();
}

std::string QMUIVCLabelValueCell::convertRowValueToString() const {
    return formDisplayText(transformedValue(rowValue()));
}

foundation::Value QMUIVCLabelValueCell::convertStringToValue(const std::string& text) const {
    return reverseTransformedValue(foundation::Value(text));
}

// The text makes a round trip, to a value and back, so the field ends up showing the transformer's
// form of what was typed. The change is posted last, when field and marker already match the new
// value.
void QMUIVCLabelValueCell::updateRowValue() {
    auto field = valueField();
    if (!field) return;
    setRowValue(convertStringToValue(field->text().value_or("")));
    field->setText(convertRowValueToString());
    reflectValidationState();
    postRowChanged();
}

void QMUIVCLabelValueCell::reflectValidationState() {
    auto field = valueField();
    if (!field) return;
    // A cell without a row counts as invalid and gets the marker.
    showMandatoryMarker(*field, !(rowConfig() && rowConfig()->isValid()));
}

void QMUIVCLabelValueCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    // The namespace is spelled out because the member applyStyle would otherwise hide the free
    // function.
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto f = valueField()) applyValueStyle(*f, definition);
}

void QMUIVCLabelValueAccessoryCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    if (auto v = value()) v->setText(formDisplayText(transformedValue(rowValue())));
}

void QMUIVCLabelValueAccessoryCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto v = value()) applyValueStyle(*v, definition);
}

void QMUIVCAnnotationCell::configureCell() {
    if (auto l = label()) l->setText(localizedLabel());
    if (auto icon = iconView())
        icon->setImage(formApplicationImage(rowConfig() ? rowConfig()->imageName() : std::nullopt));
}

void QMUIVCAnnotationCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
}

void QMUIVCSeparatorCell::configureCell() {
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    // The second number is the left inset: in a cell 320 wide the line starts at 320, which leaves
    // it no length. The width is the one at configuration time.
    setSeparatorInset({0, bounds().size.width, 0, 0});
    setIsAccessibilityElement(false);
}

}  // namespace qmuiviewcontrollers
