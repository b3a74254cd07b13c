/*
 * Carries typed multi-line text into a form row and keeps the cell's look in step with it. The
 * text view's delegate calls drive it: a change is first checked against the row's length limit,
 * then updateRowValue stores the text, lets the subclass reflect validity, sets the placeholder
 * and announces the change. configureCell runs the other way, from row to views. The toolbar's two
 * buttons end editing, and each cell generation decides which of them moves on to the next cell.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextViewCell.hpp"

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

// The check runs on the text as it would be after the edit, counted in UTF-16 units; a maximum of
// 0 means no limit. With a maximum of 10 and 9 units present, an emoji of two units would give 11
// and is refused. An edit whose range lies outside the text is refused too, but only when a limit
// is set.
bool QMUIVCMultiLineTextCell::textViewShouldChangeTextInRange(uikit::UITextView& textView, foundation::NSRange range,
                                                              const std::string& replacementText) {
    const auto& row = rowConfig();
    if (!row || row->maxLength() == 0) return true;
    auto candidate = formTextReplacingUTF16Range(textView.text(), range, replacementText);
    return candidate && foundation::utf16Length(*candidate) <= row->maxLength();
}

void QMUIVCMultiLineTextCell::makeFirstResponder() {
    if (auto view = textView()) view->becomeFirstResponder();
}

// The value is written first, because the validity check and the placeholder both read the row
// afterwards, and the announcement comes last so that listeners find the cell up to date. A row
// that is not editable keeps its value, yet the rest still runs.
void QMUIVCMultiLineTextCell::updateRowValue() {
    const auto& row = rowConfig();
    auto view = textView();
    if (row && row->editable() && view) setRowValue(foundation::Value(view->text()));
    reflectValidationState();
    updatePlaceholderVisibility();
    postRowChanged();
}

void QMUIVCMultiLineTextCell::setupInputAccessoryView() {
    auto view = textView();
    // Configuring the cell again keeps the toolbar it already has.
    if (!view || view->inputAccessoryView()) return;
    auto toolbar =
        std::make_shared<uikit::UIToolbar>(uikit::CGRect{0, 0, uikit::UIScreen::mainScreen().bounds().size.width, 44});
    toolbar->setTranslucent(true);
    // The buttons need a shared pointer as target, so the cell must already be owned by one when
    // it is configured.
    auto self = std::static_pointer_cast<QMUIVCMultiLineTextCell>(shared_from_this());
    toolbar->setItems({
        uikit::UIBarButtonItem::withImage(uikit::UIImage::named("close_arrow"), uikit::UIBarButtonItemStyle::plain,
                                          self, uikit::selector<&QMUIVCMultiLineTextCell::closeAction>("closeAction")),
        uikit::UIBarButtonItem::flexibleSpaceItem(),
        uikit::UIBarButtonItem::withSystemItem(uikit::UIBarButtonSystemItem::done, self,
                                               uikit::selector<&QMUIVCMultiLineTextCell::doneAction>("doneAction")),
    });
    view->setInputAccessoryView(toolbar);
}

void QMUIVCMultiLineTextCell::updatePlaceholderVisibility() {
    auto placeholder = placeholderView();
    if (!placeholder) return;
    const auto value = rowValue();
    const auto* text = value.asString();
    // A value that is neither null nor a string counts as filled and hides the placeholder.
    const bool blank = value.isNull() || (text && qmcore::QMCUtilities::isNilOrEmpty(std::string_view(*text)));
    placeholder->setHidden(!blank);
}

void QMUIVCMultiLineTextCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    // The qualified name is needed: inside the class, plain applyStyle finds the member and hides
    // the free function.
    if (auto view = textView()) qmuiviewcontrollers::applyStyle(*view, definition);
    if (auto placeholder = placeholderView()) applyPlaceholderStyle(*placeholder, definition);
}

// Both configureCell versions start here. Setting the text from code does not trigger
// textViewDidChange, so the placeholder's visibility is left to the caller, which must update it
// afterwards. Without a row the text view is empty and editable.
void QMUIVCMultiLineTextCell::configureTextView() {
    auto view = textView();
    const auto& row = rowConfig();
    if (view) {
        view->setDelegate(uikit::weakAs<uikit::UITextViewDelegate>(*this));
        view->setText(rowValue().stringOr(""));
        view->setEditable(row ? row->editable() : true);
    }
    reflectValidationState();
    setupInputAccessoryView();
    if (auto placeholder = placeholderView()) {
        placeholder->setText(row ? QMUIVCFormConfigurationEntity::localizationForKey(row->placeholderKey()) : "");
    }
}

void QMUIVCMultiLineTextCell::showMarker(bool show) {
    auto marker = rightView();
    if (!marker) return;
    if (show) marker->setImage(viewControllersResourceImage(kQMUIVCMandatoryFieldImageName));
    marker->setHidden(!show);
}

// MARK: - QMUIVCTextViewCell

void QMUIVCTextViewCell::textViewDidChange(uikit::UITextView&) {
    if (auto placeholder = placeholderView()) placeholder->setHidden(true);
    updateRowValue();
}

void QMUIVCTextViewCell::configureCell() {
    configureTextView();
    const auto& row = rowConfig();
    if (auto placeholder = placeholderView()) placeholder->setAccessibilityIdentifier(placeholder->text());
    updatePlaceholderVisibility();
    if (auto message = validationErrorLabel()) {
        message->setText(row ? QMUIVCFormConfigurationEntity::localizationForKey(row->validationKey()) : "");
    }
}

// The extra 24 points make room for the validation message, under the same condition that shows
// it: edited and invalid.
float QMUIVCTextViewCell::defaultRowHeight() const {
    const auto& row = rowConfig();
    return row && row->edited() && !row->isValid() ? 120 : 96;
}

void QMUIVCTextViewCell::setValidState(bool valid) {
    if (auto message = validationErrorLabel()) message->setHidden(valid);
    validState_ = valid;
}

void QMUIVCTextViewCell::reflectValidationState() {
    const auto& row = rowConfig();
    // Until the row counts as edited, the message stays hidden even if the value is invalid, so a
    // fresh form does not open with errors.
    if (!row || !row->edited()) {
        if (auto message = validationErrorLabel()) message->setHidden(true);
        return;
    }
    const bool valid = row->isValid();
    showMarker(!valid);
    setValidState(valid);
}

void QMUIVCTextViewCell::doneAction() {
    updatePlaceholderVisibility();
    if (auto view = textView()) view->resignFirstResponder();
    // Marked as edited before the reload, since both the row height and the message depend on that
    // flag.
    if (const auto& row = rowConfig()) row->setEdited(true);
    if (auto d = delegate()) d->shouldReloadFormCell(*this);
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMATableViewCellKeyboardWillHide));
}

// Despite its name, this moves the focus to the next cell when the delegate knows one. Only
// without a next cell does it post the notification, ask for a reload and close the keyboard.
void QMUIVCTextViewCell::closeAction() {
    updatePlaceholderVisibility();
    auto d = delegate();
    auto next = d ? d->nextCellForCell(*this) : nullptr;
    if (next) {
        if (auto view = textView()) view->resignFirstResponder();
        if (const auto& row = rowConfig()) row->setEdited(true);
        next->makeFirstResponder();
        return;
    }
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMATableViewCellKeyboardWillHide));
    if (const auto& row = rowConfig()) row->setEdited(true);
    if (d) d->shouldReloadFormCell(*this);
    if (auto view = textView()) view->resignFirstResponder();
}

// MARK: - QMUIVCTextViewOldCell

void QMUIVCTextViewOldCell::textViewDidChange(uikit::UITextView&) { updateRowValue(); }

void QMUIVCTextViewOldCell::configureCell() {
    configureTextView();
    updatePlaceholderVisibility();
}

// Unlike the current cell, this one ignores whether the row was edited, so an invalid value is
// marked as soon as the cell is configured. A missing row counts as invalid.
void QMUIVCTextViewOldCell::reflectValidationState() { showMarker(!(rowConfig() && rowConfig()->isValid())); }

void QMUIVCTextViewOldCell::doneAction() {
    updatePlaceholderVisibility();
    auto d = delegate();
    auto next = d ? d->nextCellForCell(*this) : nullptr;
    if (auto view = textView()) view->resignFirstResponder();
    if (next) next->makeFirstResponder();
}

void QMUIVCTextViewOldCell::closeAction() {
    updatePlaceholderVisibility();
    if (auto view = textView()) view->resignFirstResponder();
}

}  // namespace qmuiviewcontrollers
