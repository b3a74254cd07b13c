#pragma once
// Single-line text cells. Every accepted keystroke writes the row's value;
// phone and currency rows show the reformatted text in place of the typed
// change. The current cell ("Field") shows a validation message once the row
// was edited; the older ones ("FieldOld", "ImageField") mark an invalid value
// with an icon at once. A keyboard toolbar moves on to the next row or closes
// the keyboard.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

/// Posted, without object, when a current text cell's toolbar closes the keyboard.
inline constexpr std::string_view QMATableViewCellKeyboardWillHide = "QMATableViewCellKeyboardWillHide";

/// The main bundle's "placeholder.prefix", or nothing when untranslated or hidden by the row.
std::string placeholderPrefix(bool hidePlaceholderPrefix);
/// Shows the mandatory-field marker at the field's right while it is not edited, or removes it.
void showMandatoryMarker(uikit::UITextField& field, bool show);
/// `text` with the UTF-16 range replaced by `replacement`; null when the range lies outside.
std::optional<std::string> formTextReplacingUTF16Range(const std::string& text, foundation::NSRange range,
                                                       const std::string& replacement);

/// Sets an image view of that image (40 × 24, centred) as the field's right view, shown always.
void setRightImage(uikit::UITextField& field, const std::string& imageName);
/// Masks the view's layer to its bounds with the given corners (UIRectCorner bits) rounded.
void roundsCorners(uikit::UIView& view, unsigned corners, uikit::CGFloat radii);

/// What the single-line cells share: typing rules, conversions, the toolbar.
class QMUIVCSingleLineTextCell : public QMUIVCFormCell, public uikit::UITextFieldDelegate {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UITextField> textField() const { return textField_.lock(); }
    void setTextField(const std::shared_ptr<uikit::UITextField>& v) { textField_ = v; }

    bool textFieldShouldChangeCharactersInRange(uikit::UITextField& field, foundation::NSRange range,
                                                const std::string& replacementString) override;
    bool textFieldShouldReturn(uikit::UITextField& field) override;
    void makeFirstResponder() override;
    std::shared_ptr<QMUIVCRowValueTransformer> defaultValueTransformer() const override;
    /// NO when a number row's candidate text reads as more than its "MaxValue".
    bool stringValueConformsToMaxBounds(const std::string& text) const;
    void tapAction(const std::shared_ptr<foundation::NSObject>& sender);
    std::string convertRowValueToString() const;
    foundation::Value convertStringToValue(const std::string& text) const;
    void setupInputAccessoryView();
    virtual void reflectValidationState() = 0;
    virtual void doneAction() = 0;
    virtual void closeAction() = 0;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

protected:
    /// Whether the return key may hand the focus to that cell.
    virtual bool isSameGenerationTextCell(const QMUIVCFormCell& cell) const = 0;
    /// The shared start of configuration: label, delegate, capitalisation, keyboard, secure entry.
    void configureTextField(const std::string& placeholder);
    void replaceGestureRecognizersWithTap();
    /// Resigns and hands the focus to the next cell; false when there is none.
    bool moveToNextCell();

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UITextField> textField_;
};

class QMUIVCTextFieldCell : public QMUIVCSingleLineTextCell {
public:
    using QMUIVCSingleLineTextCell::QMUIVCSingleLineTextCell;
    bool validState() const { return validState_; }
    std::shared_ptr<uikit::UIView> separatorView() const { return separatorView_.lock(); }
    void setSeparatorView(const std::shared_ptr<uikit::UIView>& v) { separatorView_ = v; }
    std::shared_ptr<uikit::UILabel> validationErrorLabel() const { return validationErrorLabel_.lock(); }
    void setValidationErrorLabel(const std::shared_ptr<uikit::UILabel>& v) { validationErrorLabel_ = v; }

    void textFieldDidEndEditing(uikit::UITextField& field) override;
    void configureCell() override;
    void updateRowValue() override;
    void setValidState(bool valid);
    void reflectValidationState() override;
    void doneAction() override;
    void closeAction() override;
    float defaultRowHeight() const override;

protected:
    bool isSameGenerationTextCell(const QMUIVCFormCell& cell) const override;

private:
    bool validState_ = false;
    std::weak_ptr<uikit::UIView> separatorView_;
    std::weak_ptr<uikit::UILabel> validationErrorLabel_;
};

class QMUIVCTextFieldOldCell : public QMUIVCSingleLineTextCell {
public:
    using QMUIVCSingleLineTextCell::QMUIVCSingleLineTextCell;
    void textFieldDidEndEditing(uikit::UITextField& field) override;
    void configureCell() override;
    void updateRowValue() override;
    void reflectValidationState() override;
    void doneAction() override;
    void closeAction() override;
    float defaultRowHeight() const override { return 55; }

protected:
    bool isSameGenerationTextCell(const QMUIVCFormCell& cell) const override;
};

class QMUIVCImageTextFieldCell : public QMUIVCTextFieldOldCell {
public:
    using QMUIVCTextFieldOldCell::QMUIVCTextFieldOldCell;
    std::shared_ptr<uikit::UIImageView> cellImageView() const { return cellImageView_.lock(); }
    void setCellImageView(const std::shared_ptr<uikit::UIImageView>& v) { cellImageView_ = v; }
    void configureCell() override;

private:
    std::weak_ptr<uikit::UIImageView> cellImageView_;
};

}  // namespace qmuiviewcontrollers
