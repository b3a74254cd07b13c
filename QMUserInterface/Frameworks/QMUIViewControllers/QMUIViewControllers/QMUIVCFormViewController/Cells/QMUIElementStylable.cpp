#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormColorTokensInternal.hpp"

namespace qmuiviewcontrollers {

void applyLabelControlStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition,
                            std::string_view controlStyle) {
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
        if (const auto& titleLabel = button.titleLabel()) titleLabel->setFont(font);
    }
    if (auto color = definition.textColorForControlStyle(QMUIVCFormControlStyleButton)) {
        button.setTitleColor(*color, uikit::UIControlStateNormal);
    }
}

void applyStyle(uikit::UITextField& field, const QMUIVCFormStylingDefinition& definition) {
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
    const auto* attributes = definition.attributesForControlStyle(QMUIVCFormControlStyleTextField);
    control.setTitleTextAttributes(attributes ? *attributes : foundation::NSAttributedStringAttributes{},
                                   uikit::UIControlStateNormal);
}

namespace {

uikit::UIColor formColorTokenNamed(std::string_view name, const uikit::UIColor& designValue) {
    auto bundle = viewControllersResourcesBundle();
    auto color = bundle ? uikit::UIColor::named(name, bundle) : std::nullopt;
    return color ? *color : designValue;
}

}  // namespace

uikit::UIColor formColorQuelmoWhite() { return formColorTokenNamed("quelmoWhite", uikit::UIColor(1, 1, 1, 1)); }
uikit::UIColor formColorQuelmoGrey0() {
    return formColorTokenNamed("quelmoGrey0", uikit::UIColor(248 / 255.0, 249 / 255.0, 250 / 255.0, 1));
}
uikit::UIColor formColorQuelmoGrey40() {
    return formColorTokenNamed("quelmoGrey40", uikit::UIColor(152 / 255.0, 160 / 255.0, 168 / 255.0, 1));
}
uikit::UIColor formColorQuelmoGrey60() {
    return formColorTokenNamed("quelmoGrey60", uikit::UIColor(108 / 255.0, 117 / 255.0, 125 / 255.0, 1));
}
uikit::UIColor formColorQuelmoGrey90() {
    return formColorTokenNamed("quelmoGrey90", uikit::UIColor(33 / 255.0, 37 / 255.0, 41 / 255.0, 1));
}

}  // namespace qmuiviewcontrollers
