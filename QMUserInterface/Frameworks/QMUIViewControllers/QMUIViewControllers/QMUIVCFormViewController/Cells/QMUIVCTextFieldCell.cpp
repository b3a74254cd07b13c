/*
 * Runs the single-line text rows of the form: while the user types, each edit is checked against
 * the row's limits and written to the row, and when editing ends the field is rewritten from the
 * converted value. QMUIVCSingleLineTextCell holds the shared typing, keyboard and focus handling.
 * QMUIVCTextFieldCell and QMUIVCTextFieldOldCell add their own validation display, toolbar actions
 * and choice of next cell. Validity is read from the row, so a value has to be stored before
 * reflectValidationState is called. The free functions at the top serve other cells as well.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

std::string placeholderPrefix(bool hidePlaceholderPrefix) {
    if (hidePlaceholderPrefix) return {};
    constexpr std::string_view key = "placeholder.prefix";
    auto text = formApplicationText(key);
    // A lookup that answers the key itself means there is no text for it; the key must not show up
    // in the placeholder.
    return text == key ? std::string() : text;
}

void showMandatoryMarker(uikit::UITextField& field, bool show) {
    if (!show) {
        // Clears the right view whatever it holds, including an image placed by setRightImage,
        // because both share that one slot.
        field.setRightView(nullptr);
        field.setRightViewMode(uikit::UITextFieldViewMode::never);
        return;
    }
    auto marker = std::make_shared<uikit::UIImageView>(viewControllersResourceImage(kQMUIVCMandatoryFieldImageName));
    marker->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
    field.setRightView(marker);
    // The marker gives way while the user types and returns when editing ends.
    field.setRightViewMode(uikit::UITextFieldViewMode::unlessEditing);
}

// UIKit counts ranges in UTF-16 units while the string holds UTF-8 bytes, so both ends are
// converted. In "né5" the range at 1 with length 1 covers bytes 1 to 3, and replacing it with "e"
// gives "ne5". A range reaching past the end gives nullopt.
std::optional<std::string> formTextReplacingUTF16Range(const std::string& text, foundation::NSRange range,
                                                       const std::string& replacement) {
    if (range.upperBound() > foundation::utf16Length(text)) return std::nullopt;
    const auto start = foundation::byteOffset(text, range.location);
    const auto end = foundation::byteOffset(text, range.upperBound());
    return text.substr(0, start) + replacement + text.substr(end);
}

void setRightImage(uikit::UITextField& field, const std::string& imageName) {
    auto imageView = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, 40, 24});
    // Centring keeps the image at its own size within the 40 by 24 area, which leaves space around
    // a smaller icon.
    imageView->setContentMode(uikit::UIViewContentMode::center);
    imageView->setImage(uikit::UIImage::named(imageName));
    field.setRightView(imageView);
    field.setRightViewMode(uikit::UITextFieldViewMode::always);
}

// The mask is built from the bounds at the time of the call and does not follow later size
// changes, so call this again after the view is resized. It replaces a mask set earlier.
void roundsCorners(uikit::UIView& view, unsigned corners, uikit::CGFloat radii) {
    const auto& layer = view.layer();
    auto mask = quartzcore::CAShapeLayer::layer();
    mask->setFrame(layer->bounds());
    coregraphics::CGMutablePath path;
    path.addRoundedRectCorners(view.bounds(), radii, corners, false);
    mask->setPath(path);
    layer->setMask(mask);
    layer->setMasksToBounds(true);
}

// MARK: - shared single-line behaviour

bool QMUIVCSingleLineTextCell::textFieldShouldChangeCharactersInRange(uikit::UITextField& field,
                                                                      foundation::NSRange range,
                                                                      const std::string& replacementString) {
    const auto current = field.text().value_or("");
    // Works on the text as it would be after the edit, since the field still holds the old text at
    // this point. Returning false refuses the edit.
    auto candidate = formTextReplacingUTF16Range(current, range, replacementString);
    if (!candidate) return false;
    if (!stringValueConformsToMaxBounds(*candidate)) return false;
    const auto& row = rowConfig();
    if (!row) return true;
    // A maximum length of 0 means no limit. With a limit of 5, a sixth unit is refused; the count
    // is in UTF-16 units, so an emoji can take two or more.
    if (row->maxLength() != 0 && foundation::utf16Length(*candidate) > row->maxLength()) return false;
    // The row follows each accepted keystroke, but the change is posted only from updateRowValue.
    setRowValue(convertStringToValue(*candidate));
    switch (row->valueType()) {
        case QMUIVCDataEntryValueTypes::Phone:
            // A deletion keeps what the user left; anything else shows the formatted number.
            if (foundation::utf16Length(*candidate) >= foundation::utf16Length(current)) {
                field.setText(convertRowValueToString());
                return false;
            }
            return true;
        case QMUIVCDataEntryValueTypes::Currency:
            field.setText(convertRowValueToString());
            // The field already has its new text, so the edit is refused to keep UIKit from
            // applying it a second time.
            return false;
        default:
            return true;
    }
}

bool QMUIVCSingleLineTextCell::textFieldShouldReturn(uikit::UITextField& field) {
    auto d = delegate();
    // The next cell is looked up before the field gives up focus, because ending editing runs the
    // delegate code of the cell.
    auto next = d ? d->nextCellForCell(*this) : nullptr;
    field.resignFirstResponder();
    // Return moves on only to a text cell that isSameGenerationTextCell accepts; otherwise the
    // keyboard just closes.
    if (next && isSameGenerationTextCell(*next)) next->makeFirstResponder();
    return true;
}

void QMUIVCSingleLineTextCell::makeFirstResponder() {
    if (auto field = textField()) field->becomeFirstResponder();
}

// stringValueConformsToMaxBounds looks for this transformer type; with a different one it applies
// no maximum.
std::shared_ptr<QMUIVCRowValueTransformer> QMUIVCSingleLineTextCell::defaultValueTransformer() const {
    return std::make_shared<QMUIVCTextFieldRowValueTransformer>(rowConfig());
}

bool QMUIVCSingleLineTextCell::stringValueConformsToMaxBounds(const std::string& text) const {
    auto transformer = std::dynamic_pointer_cast<QMUIVCTextFieldRowValueTransformer>(valueTransformer());
    const auto& row = rowConfig();
    if (!transformer || !row || row->maxValue().isNull()) return true;
    auto maximum = row->maxValue().asDouble();
    // The conversion that ignores bounds is used so that a number above the maximum reaches the
    // comparison. With a maximum of 100, 100 passes and 101 is refused; text that gives no number
    // passes.
    auto value = transformer->reverseTransformedValueIgnoringBounds(foundation::Value(text)).asDouble();
    return !(maximum && value && *value > *maximum);
}

void QMUIVCSingleLineTextCell::tapAction(const std::shared_ptr<foundation::NSObject>&) {
    auto field = textField();
    // A tap anywhere in the cell starts editing, but leaves a field that already has focus alone.
    if (field && !field->isFirstResponder()) makeFirstResponder();
}

std::string QMUIVCSingleLineTextCell::convertRowValueToString() const {
    return formDisplayText(transformedValue(rowValue()));
}

foundation::Value QMUIVCSingleLineTextCell::convertStringToValue(const std::string& text) const {
    return reverseTransformedValue(foundation::Value(text));
}

void QMUIVCSingleLineTextCell::setupInputAccessoryView() {
    auto field = textField();
    // Cells are configured repeatedly, so a field that already has a toolbar keeps it.
    if (!field || field->inputAccessoryView()) return;
    auto toolbar =
        std::make_shared<uikit::UIToolbar>(uikit::CGRect{0, 0, uikit::UIScreen::mainScreen().bounds().size.width, 44});
    toolbar->setTranslucent(true);
    auto self = std::static_pointer_cast<QMUIVCSingleLineTextCell>(shared_from_this());
    // What the two buttons do is left to closeAction and doneAction, which the two generations of
    // cells define differently.
    toolbar->setItems({
        uikit::UIBarButtonItem::withImage(uikit::UIImage::named("close_arrow"), uikit::UIBarButtonItemStyle::plain,
                                          self, uikit::selector<&QMUIVCSingleLineTextCell::closeAction>("closeAction")),
        uikit::UIBarButtonItem::flexibleSpaceItem(),
        uikit::UIBarButtonItem::withSystemItem(uikit::UIBarButtonSystemItem::done, self,
                                               uikit::selector<&QMUIVCSingleLineTextCell::doneAction>("doneAction")),
    });
    field->setInputAccessoryView(toolbar);
}

void QMUIVCSingleLineTextCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    // The general cell style comes first, so the label and field styles are applied on top of it.
    QMUIVCFormCell::applyStyle(definition);
    if (auto l = label()) qmuiviewcontrollers::applyStyle(*l, definition);
    if (auto f = textField()) qmuiviewcontrollers::applyStyle(*f, definition);
}

void QMUIVCSingleLineTextCell::configureTextField(const std::string& placeholder) {
    if (auto l = label()) l->setText(localizedLabel());
    auto field = textField();
    if (!field) return;
    // The field holds its delegate weakly, as the cell itself must not be kept alive by its own
    // field.
    field->setDelegate(uikit::weakAs<uikit::UITextFieldDelegate>(*this));
    const auto& row = rowConfig();
    if (row && row->keyboardType() == QMUIVCDataEntryKeyboardTypes::Email) {
        field->setAutocapitalizationType(uikit::UITextAutocapitalizationType::none);
    }
    field->setPlaceholder(placeholder);
    field->setText(convertRowValueToString());
    field->setKeyboardType(keyboardType());
    // Without a row the field can be edited and shows plain text.
    field->setEnabled(row ? row->editable() : true);
    field->setSecureTextEntry(row && row->secure());
}

void QMUIVCSingleLineTextCell::replaceGestureRecognizersWithTap() {
    // Loops over its own copy of the list, since removing a recognizer changes the cell's list.
    // Clearing first keeps repeated configuration from piling up tap recognizers.
    for (auto recognizers = gestureRecognizers(); const auto& recognizer : recognizers) {
        removeGestureRecognizer(recognizer);
    }
    auto self = std::static_pointer_cast<QMUIVCSingleLineTextCell>(shared_from_this());
    addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        self, uikit::selector<&QMUIVCSingleLineTextCell::tapAction>("tapAction:")));
}

// Unlike the Return key, this moves to whatever cell comes next, text or not. It answers false
// without touching the field when there is none, so the caller decides how to close the keyboard.
bool QMUIVCSingleLineTextCell::moveToNextCell() {
    auto d = delegate();
    auto next = d ? d->nextCellForCell(*this) : nullptr;
    if (!next) return false;
    if (auto field = textField()) field->resignFirstResponder();
    next->makeFirstResponder();
    return true;
}

// MARK: - QMUIVCTextFieldCell

void QMUIVCTextFieldCell::textFieldDidEndEditing(uikit::UITextField&) {
    // Marked first, because reflectValidationState and defaultRowHeight both ignore an invalid
    // value until the row counts as edited.
    if (const auto& row = rowConfig()) row->setEdited(true);
    if (auto d = delegate()) d->shouldReloadFormCell(*this);
    updateRowValue();
}

void QMUIVCTextFieldCell::configureCell() {
    const auto& row = rowConfig();
    const auto placeholder = row ? QMUIVCFormConfigurationEntity::localizationForKey(row->placeholderKey()) : "";
    configureTextField(placeholder);
    auto field = textField();
    if (field) field->setAccessibilityIdentifier(placeholder);
    // A read-only row is shown greyed, with the field's text and the label in different shades.
    if (row && !row->editable()) {
        contentView()->setBackgroundColor(qmuiutils::quelmoGrey0());
        if (field) field->setTextColor(qmuiutils::quelmoGrey40());
        if (auto l = label()) l->setTextColor(qmuiutils::quelmoGrey60());
    }
    reflectValidationState();
    if (auto message = validationErrorLabel()) {
        // Only the text is set here; whether the label is visible is decided by
        // reflectValidationState.
        message->setText(row ? QMUIVCFormConfigurationEntity::localizationForKey(row->validationKey()) : "");
    }
    replaceGestureRecognizersWithTap();
    setupInputAccessoryView();
    // Configuring a cell always ends editing in it.
    if (field) field->resignFirstResponder();
}

void QMUIVCTextFieldCell::updateRowValue() {
    auto field = textField();
    if (!field) return;
    setRowValue(convertStringToValue(field->text().value_or("")));
    // Shows the value as converted, so the text can differ from what was typed. The row change is
    // posted before the validation display is refreshed.
    field->setText(convertRowValueToString());
    postRowChanged();
    reflectValidationState();
}

void QMUIVCTextFieldCell::setValidState(bool valid) {
    if (auto message = validationErrorLabel()) message->setHidden(valid);
    validState_ = valid;
}

void QMUIVCTextFieldCell::reflectValidationState() {
    auto field = textField();
    const auto& row = rowConfig();
    // A row the user has not edited shows neither marker nor message, even if its value is
    // invalid, so a fresh form does not open full of errors.
    if (!row || !row->edited()) {
        if (field) showMandatoryMarker(*field, false);
        if (auto message = validationErrorLabel()) message->setHidden(true);
        return;
    }
    const bool valid = row->isValid();
    if (valid && field) showMandatoryMarker(*field, false);
    setValidState(valid);
}

// Closes the keyboard even when another cell follows, then posts the notification.
void QMUIVCTextFieldCell::doneAction() {
    if (auto field = textField()) field->resignFirstResponder();
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMATableViewCellKeyboardWillHide));
}

void QMUIVCTextFieldCell::closeAction() {
    // Moves to the next cell if there is one; the notification is posted only when the keyboard is
    // really meant to go.
    if (moveToNextCell()) return;
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMATableViewCellKeyboardWillHide));
    if (auto field = textField()) field->resignFirstResponder();
}

float QMUIVCTextFieldCell::defaultRowHeight() const {
    const auto& row = rowConfig();
    // The 28 extra points make room for the message, under the same condition that makes
    // reflectValidationState show it.
    return row && row->edited() && !row->isValid() ? 85 : 57;
}

bool QMUIVCTextFieldCell::isSameGenerationTextCell(const QMUIVCFormCell& cell) const {
    // QMUIVCImageTextFieldCell builds on QMUIVCTextFieldOldCell and is accepted here by its own
    // test.
    return dynamic_cast<const QMUIVCTextFieldCell*>(&cell) || dynamic_cast<const QMUIVCTextViewCell*>(&cell) ||
           dynamic_cast<const QMUIVCImageTextFieldCell*>(&cell);
}

// MARK: - QMUIVCTextFieldOldCell

void QMUIVCTextFieldOldCell::textFieldDidEndEditing(uikit::UITextField&) { updateRowValue(); }

void QMUIVCTextFieldOldCell::configureCell() {
    const auto& row = rowConfig();
    configureTextField(placeholderPrefix(row && row->hidePlaceholderPrefix()) +
                       (row ? QMUIVCFormConfigurationEntity::localizationForKey(row->placeholderKey()) : ""));
    reflectValidationState();
    replaceGestureRecognizersWithTap();
    setupInputAccessoryView();
}

void QMUIVCTextFieldOldCell::updateRowValue() {
    auto field = textField();
    if (!field) return;
    setRowValue(convertStringToValue(field->text().value_or("")));
    field->setText(convertRowValueToString());
    // Here the marker is refreshed before the change is posted, the reverse of
    // QMUIVCTextFieldCell.
    reflectValidationState();
    postRowChanged();
}

void QMUIVCTextFieldOldCell::reflectValidationState() {
    // Does not ask whether the row was edited, so an invalid value is marked from the first
    // configuration on. A missing row counts as invalid.
    if (auto field = textField()) showMandatoryMarker(*field, !(rowConfig() && rowConfig()->isValid()));
}

void QMUIVCTextFieldOldCell::doneAction() {
    // In this generation it is Done that moves to the next cell, while closeAction only ends
    // editing; neither posts the keyboard notification.
    if (moveToNextCell()) return;
    if (auto field = textField()) field->resignFirstResponder();
}

void QMUIVCTextFieldOldCell::closeAction() {
    if (auto field = textField()) field->resignFirstResponder();
}

bool QMUIVCTextFieldOldCell::isSameGenerationTextCell(const QMUIVCFormCell& cell) const {
    // The casts also match derived classes, so QMUIVCImageTextFieldCell passes the first test.
    return dynamic_cast<const QMUIVCTextFieldOldCell*>(&cell) || dynamic_cast<const QMUIVCTextViewOldCell*>(&cell);
}

void QMUIVCImageTextFieldCell::configureCell() {
    // Only the image is added here; text, marker and toolbar come from the base class, even when
    // there is no image view.
    if (auto imageView = cellImageView()) {
        imageView->setContentMode(uikit::UIViewContentMode::center);
        imageView->setImage(formApplicationImage(rowConfig() ? rowConfig()->imageName() : std::nullopt));
    }
    QMUIVCTextFieldOldCell::configureCell();
}

}  // namespace qmuiviewcontrollers
