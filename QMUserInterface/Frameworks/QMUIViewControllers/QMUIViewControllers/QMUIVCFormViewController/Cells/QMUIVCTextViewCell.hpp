/*
 * Splits multi-line text rows into an abstract base, which handles the text view, length limit,
 * placeholder and toolbar, and two concrete generations that differ in validation display and
 * toolbar behaviour. The base calls reflectValidationState both while configuring and after each
 * change, so subclasses put their validity display there.
 */
#pragma once
// Multi-line text cells: the row's value is the text itself, written on every
// change (and announced), with a placeholder view shown while the text is
// blank. The current cell ("Text") shows a validation message once the row
// was edited; the older one ("TextOld") only its marker.

#include <memory>

#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

// The cell holds its views weakly and does not keep them alive. Each getter can therefore return
// null, and callers must check the result before using it.
class QMUIVCMultiLineTextCell : public QMUIVCFormCell, public uikit::UITextViewDelegate {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UITextView> textView() const { return textView_.lock(); }
    void setTextView(const std::shared_ptr<uikit::UITextView>& v) { textView_ = v; }
    std::shared_ptr<uikit::UIImageView> rightView() const { return rightView_.lock(); }
    void setRightView(const std::shared_ptr<uikit::UIImageView>& v) { rightView_ = v; }
    std::shared_ptr<uikit::UITextView> placeholderView() const { return placeholderView_.lock(); }
    void setPlaceholderView(const std::shared_ptr<uikit::UITextView>& v) { placeholderView_ = v; }

    bool textViewShouldChangeTextInRange(uikit::UITextView& textView, foundation::NSRange range,
                                         const std::string& replacementText) override;
    void makeFirstResponder() override;
    void updateRowValue() override;
    void setupInputAccessoryView();
    void updatePlaceholderVisibility();
    // Called from configureTextView before the placeholder's text is set, so an override must not
    // rely on that text.
    virtual void reflectValidationState() = 0;
    virtual void doneAction() = 0;
    virtual void closeAction() = 0;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

protected:
    // Meant to be called first in a subclass's configureCell, followed by
    // updatePlaceholderVisibility, which it does not call itself.
    void configureTextView();
    void showMarker(bool show);

private:
    std::weak_ptr<uikit::UITextView> textView_;
    std::weak_ptr<uikit::UIImageView> rightView_;
    std::weak_ptr<uikit::UITextView> placeholderView_;
};

class QMUIVCTextViewCell : public QMUIVCMultiLineTextCell {
public:
    using QMUIVCMultiLineTextCell::QMUIVCMultiLineTextCell;
    std::shared_ptr<uikit::UILabel> validationErrorLabel() const { return validationErrorLabel_.lock(); }
    void setValidationErrorLabel(const std::shared_ptr<uikit::UILabel>& v) { validationErrorLabel_ = v; }
    bool validState() const { return validState_; }

    void textViewDidChange(uikit::UITextView& textView) override;
    void configureCell() override;
    float defaultRowHeight() const override;
    void setValidState(bool valid);
    void reflectValidationState() override;
    void doneAction() override;
    void closeAction() override;

private:
    std::weak_ptr<uikit::UILabel> validationErrorLabel_;
    // Stays false until the row is edited and its validity is first reflected, so false alone does
    // not mean that the value is invalid.
    bool validState_ = false;
};

class QMUIVCTextViewOldCell : public QMUIVCMultiLineTextCell {
public:
    using QMUIVCMultiLineTextCell::QMUIVCMultiLineTextCell;
    void textViewDidChange(uikit::UITextView& textView) override;
    void configureCell() override;
    // Fixed, because this generation has no validation message to make room for.
    float defaultRowHeight() const override { return 132; }
    void reflectValidationState() override;
    void doneAction() override;
    void closeAction() override;
};

}  // namespace qmuiviewcontrollers
