/*
 * Copies fonts and colours from a form styling definition onto platform controls. Each overload
 * picks the control style for its kind of control and looks up font and colour separately. Where
 * one control type serves two roles, a second function name tells them apart, since overloading on
 * the type cannot.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"

namespace qmuiviewcontrollers {

void applyLabelControlStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition,
                            std::string_view controlStyle) {
    // Font and colour are tested independently, so a style that answers just one of them leaves
    // the other as it was.
    if (auto font = definition.fontForControlStyle(controlStyle)) label.setFont(font);
    if (auto color = definition.textColorForControlStyle(controlStyle)) label.setTextColor(*color);
}

void applyStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition) {
    applyLabelControlStyle(label, definition, QMUIVCFormControlStyleLabel);
}

void applyValueStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition) {
    applyLabelControlStyle(label, definition, QMUIVCFormControlStyleValue);
}

void applyStyle(uikit::UIButton& button, const QMUIVCFormStylingDefinition& definition) {
    if (auto font = definition.fontForControlStyle(QMUIVCFormControlStyleButton)) {
        // The font goes through the title label, which may be absent, while the colour is set per
        // state on the button itself.
        if (const auto& titleLabel = button.titleLabel()) titleLabel->setFont(font);
    }
    if (auto color = definition.textColorForControlStyle(QMUIVCFormControlStyleButton)) {
        button.setTitleColor(*color, uikit::UIControlStateNormal);
    }
}

void applyStyle(uikit::UITextField& field, const QMUIVCFormStylingDefinition& definition) {
    // The answers are passed on without a test, so a reused field cannot keep the font or colour
    // of an earlier style.
    field.setFont(definition.fontForControlStyle(QMUIVCFormControlStyleTextField));
    field.setTextColor(definition.textColorForControlStyle(QMUIVCFormControlStyleTextField));
}

void applyValueStyle(uikit::UITextField& field, const QMUIVCFormStylingDefinition& definition) {
    field.setFont(definition.fontForControlStyle(QMUIVCFormControlStyleValueField));
    field.setTextColor(definition.textColorForControlStyle(QMUIVCFormControlStyleValueField));
}

void applyStyle(uikit::UITextView& textView, const QMUIVCFormStylingDefinition& definition) {
    textView.setFont(definition.fontForControlStyle(QMUIVCFormControlStyleTextView));
    textView.setTextColor(definition.textColorForControlStyle(QMUIVCFormControlStyleTextView));
}

void applyPlaceholderStyle(uikit::UITextView& textView, const QMUIVCFormStylingDefinition& definition) {
    textView.setFont(definition.fontForControlStyle(QMUIVCFormControlStylePlaceholderView));
    textView.setTextColor(definition.textColorForControlStyle(QMUIVCFormControlStylePlaceholderView));
}

void applyStyle(uikit::UISegmentedControl& control, const QMUIVCFormStylingDefinition& definition) {
    // Segmented controls have no style of their own here and borrow the one for text fields.
    const auto* attributes = definition.attributesForControlStyle(QMUIVCFormControlStyleTextField);
    // Passing an empty set, and not skipping the call, is what removes title attributes set
    // earlier.
    control.setTitleTextAttributes(attributes ? *attributes : foundation::NSAttributedStringAttributes{},
                                   uikit::UIControlStateNormal);
}

}  // namespace qmuiviewcontrollers
