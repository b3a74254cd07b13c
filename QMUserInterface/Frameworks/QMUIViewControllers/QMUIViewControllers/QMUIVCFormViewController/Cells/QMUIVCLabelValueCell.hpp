#pragma once
// Cells that mostly show: a label with a value field, a label with a value and
// an accessory, an annotation with an icon, and a separator row.

#include <memory>

#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

/// The marker beside an invalid value, inside the application's main bundle.
/// The mandatory-field marker, an image of the library's resource bundle.
inline constexpr std::string_view kQMUIVCMandatoryFieldImageName = "mandatoryField";

class QMUIVCLabelValueCell : public QMUIVCFormCell {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UITextField> valueField() const { return valueField_.lock(); }
    void setValueField(const std::shared_ptr<uikit::UITextField>& v) { valueField_ = v; }

    void configureCell() override;
    void updateRowValue() override;
    std::string convertRowValueToString() const;
    foundation::Value convertStringToValue(const std::string& text) const;
    /// The mandatory marker at the field's right while the row is invalid and not being edited.
    void reflectValidationState();
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UITextField> valueField_;
};

class QMUIVCLabelValueAccessoryCell : public QMUIVCFormCell {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UILabel> value() const { return value_.lock(); }
    void setValue(const std::shared_ptr<uikit::UILabel>& v) { value_ = v; }

    void configureCell() override;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UILabel> value_;
};

class QMUIVCAnnotationCell : public QMUIVCFormCell {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UIImageView> iconView() const { return iconView_.lock(); }
    void setIconView(const std::shared_ptr<uikit::UIImageView>& v) { iconView_ = v; }

    void configureCell() override;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UIImageView> iconView_;
};

class QMUIVCSeparatorCell : public QMUIVCFormCell {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    void configureCell() override;
    float defaultRowHeight() const override { return 23; }
};

}  // namespace qmuiviewcontrollers
