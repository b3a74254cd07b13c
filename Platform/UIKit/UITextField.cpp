#include "Platform/UIKit/UITextField.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIMenuController.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"

namespace uikit {

namespace {
constexpr CGFloat roundedRectTextInset = 7;
constexpr CGFloat clearButtonSide = 19;
constexpr CGFloat clearButtonMargin = 6;

std::string secureEntryBullets(std::string_view text) {
    std::string bullets;
    for (std::size_t i = 0, n = foundation::characterCount(text); i < n; ++i) bullets += "\u2022";
    return bullets;
}
}  // namespace

UITextField::UITextField(CGRect frame)
    : UIControl(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::labelColor()) {
    setOpaque(false);
    setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
}

std::size_t UITextField::textLength() const { return foundation::utf16Length(text_); }

// ---- content ----

void UITextField::setText(std::optional<std::string> text) {
    text_ = text.value_or("");
    attributed_.reset();
    selection_ = {textLength(), 0};
    textDidChange();
}

std::optional<foundation::NSAttributedString> UITextField::attributedText() const {
    if (attributed_) return attributed_;
    return foundation::NSAttributedString(
        text_, {{std::string(NSFontAttributeName), font_}, {std::string(NSForegroundColorAttributeName), textColor_}});
}

void UITextField::setAttributedText(std::optional<foundation::NSAttributedString> text) {
    text_ = text ? text->string() : std::string();
    attributed_ = std::move(text);
    selection_ = {textLength(), 0};
    textDidChange();
}

void UITextField::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    attributedPlaceholder_.reset();
    textDidChange();
}

std::optional<foundation::NSAttributedString> UITextField::attributedPlaceholder() const {
    if (attributedPlaceholder_) return attributedPlaceholder_;
    if (!placeholder_) return std::nullopt;
    return foundation::NSAttributedString(
        *placeholder_, {{std::string(NSFontAttributeName), font_},
                        {std::string(NSForegroundColorAttributeName), UIColor::placeholderTextColor()}});
}

void UITextField::setAttributedPlaceholder(std::optional<foundation::NSAttributedString> placeholder) {
    placeholder_ = placeholder ? std::optional<std::string>(placeholder->string()) : std::nullopt;
    attributedPlaceholder_ = std::move(placeholder);
    textDidChange();
}

void UITextField::setFont(UIFontPtr font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    textDidChange();
}

void UITextField::setTextColor(std::optional<UIColor> color) {
    textColor_ = color.value_or(UIColor::labelColor());
    textDidChange();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    textDidChange();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    if (style == UITextBorderStyle::roundedRect) {
        layer()->setCornerRadius(5);
        layer()->setBorderWidth(0.5);
        layer()->setBorderColor(UIColor::separatorColor().cgColor());
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UITextField::setSecureTextEntry(bool secure) {
    traits_.secureTextEntry = secure;
    textDidChange();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    clearButtonMode_ = mode;
    setNeedsLayout();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    // Before the field is owned (a subclass's constructor) layout adds it.
    if (leftView_ && !weak_from_this().expired()) addSubview(leftView_);
    setNeedsLayout();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    leftViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_ && !weak_from_this().expired()) addSubview(rightView_);
    setNeedsLayout();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    rightViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setInputView(std::shared_ptr<UIView> view) {
    inputView_ = std::move(view);
    reloadInputViews();
}

void UITextField::setInputAccessoryView(std::shared_ptr<UIView> view) {
    inputAccessoryView_ = std::move(view);
    reloadInputViews();
}

const std::shared_ptr<UILabel>& UITextField::displayLabel() const {
    if (!displayLabel_) {
        displayLabel_ = std::make_shared<UILabel>(CGRect{});
        const_cast<UITextField*>(this)->insertSubviewAtIndex(displayLabel_, 0);
        const_cast<UITextField*>(this)->textDidChange();
    }
    return displayLabel_;
}

const std::shared_ptr<UIButton>& UITextField::clearButton() const {
    if (!clearButton_) {
        clearButton_ = UIButton::buttonWithType(UIButtonType::custom);
        clearButton_->setImage(UIImage::systemName("xmark.circle.fill"), UIControlStateNormal);
        clearButton_->setAccessibilityLabel(std::string("Clear text"));
        clearButton_->setHidden(true);
        clearButton_->addTarget(const_cast<UITextField*>(this)->sharedView(),
                                selector<&UITextField::clearButtonTapped>("clearButtonTapped"),
                                UIControlEventTouchUpInside);
        const_cast<UITextField*>(this)->addSubview(clearButton_);
    }
    return clearButton_;
}

void UITextField::textDidChange() {
    if (displayLabel_) {
        bool showPlaceholder = text_.empty();
        if (showPlaceholder) {
            displayLabel_->setAttributedText(attributedPlaceholder());
        } else if (traits_.secureTextEntry) {
            displayLabel_->setAttributedText(foundation::NSAttributedString(
                secureEntryBullets(text_), {{std::string(NSFontAttributeName), font_},
                                            {std::string(NSForegroundColorAttributeName), textColor_}}));
        } else {
            displayLabel_->setAttributedText(attributedText());
        }
        displayLabel_->setTextAlignment(alignment_);
        displayLabel_->setLineBreakMode(editing_ ? NSLineBreakMode::byClipping : NSLineBreakMode::byTruncatingTail);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::post(std::string_view name) {
    foundation::NotificationCenter::defaultCenter()->post(std::string(name),
                                                          std::static_pointer_cast<UITextField>(sharedView()));
}

// ---- selection ----

UITextPosition UITextField::endOfDocument() const { return {textLength()}; }

std::optional<UITextPosition> UITextField::positionFromPosition(UITextPosition position, long offset) const {
    auto target = static_cast<long>(position.offset) + offset;
    if (target < 0 || target > static_cast<long>(textLength())) return std::nullopt;
    return UITextPosition{static_cast<std::size_t>(target)};
}

long UITextField::offsetFromPosition(UITextPosition from, UITextPosition to) const {
    return static_cast<long>(to.offset) - static_cast<long>(from.offset);
}

std::optional<UITextRange> UITextField::textRangeFromPosition(UITextPosition from, UITextPosition to) const {
    if (from.offset > textLength() || to.offset > textLength()) return std::nullopt;
    if (to.offset < from.offset) std::swap(from, to);
    return UITextRange{from, to};
}

std::optional<UITextRange> UITextField::selectedTextRange() const {
    if (!editing_) return std::nullopt;
    return UITextRange{{selection_.location}, {selection_.upperBound()}};
}

void UITextField::setSelectedTextRange(std::optional<UITextRange> range) {
    if (!range) return;
    auto start = std::min(range->start.offset, textLength());
    auto end = std::clamp(range->end.offset, start, textLength());
    selection_ = {start, end - start};
    if (editing_) {
        if (auto d = delegate()) d->textFieldDidChangeSelection(*this);
    }
}

// ---- geometry ----

bool UITextField::sideViewShows(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::never:
            return false;
        case UITextFieldViewMode::whileEditing:
            return editing_;
        case UITextFieldViewMode::unlessEditing:
            return !editing_;
        case UITextFieldViewMode::always:
            return true;
    }
    return false;
}

CGRect UITextField::leftViewRectForBounds(CGRect b) const {
    if (!leftView_) return {};
    auto size = leftView_->frame().size;
    return {b.minX(), b.minY() + (b.height() - size.height) / 2, size.width, size.height};
}

CGRect UITextField::rightViewRectForBounds(CGRect b) const {
    if (!rightView_) return {};
    auto size = rightView_->frame().size;
    return {b.maxX() - size.width, b.minY() + (b.height() - size.height) / 2, size.width, size.height};
}

CGRect UITextField::clearButtonRectForBounds(CGRect b) const {
    CGFloat right = b.maxX() - clearButtonMargin;
    if (rightView_ && sideViewShows(rightViewMode_)) right = rightViewRectForBounds(b).minX() - clearButtonMargin;
    return {right - clearButtonSide, b.minY() + (b.height() - clearButtonSide) / 2, clearButtonSide, clearButtonSide};
}

CGRect UITextField::textRectForBounds(CGRect b) const {
    CGFloat inset = borderStyle_ == UITextBorderStyle::roundedRect ? roundedRectTextInset : 0;
    CGFloat left = b.minX() + inset, right = b.maxX() - inset;
    if (leftView_ && sideViewShows(leftViewMode_)) left = std::max(left, leftViewRectForBounds(b).maxX());
    if (rightView_ && sideViewShows(rightViewMode_)) right = std::min(right, rightViewRectForBounds(b).minX());
    if (sideViewShows(clearButtonMode_) && !text_.empty()) right = std::min(right, clearButtonRectForBounds(b).minX());
    return {left, b.minY(), std::max<CGFloat>(0, right - left), b.height()};
}

void UITextField::layoutSubviews() {
    auto b = bounds();
    if (leftView_ && leftView_->superview().get() != this) addSubview(leftView_);
    if (rightView_ && rightView_->superview().get() != this) addSubview(rightView_);
    if (leftView_) {
        leftView_->setHidden(!sideViewShows(leftViewMode_));
        leftView_->setFrame(leftViewRectForBounds(b));
    }
    if (rightView_) {
        rightView_->setHidden(!sideViewShows(rightViewMode_));
        rightView_->setFrame(rightViewRectForBounds(b));
    }
    bool clearShows = sideViewShows(clearButtonMode_) && !text_.empty();
    if (clearShows || clearButton_) {
        clearButton()->setHidden(!clearShows);
        clearButton_->setFrame(clearButtonRectForBounds(b));
    }
    auto label = displayLabel();
    auto rect = text_.empty() ? placeholderRectForBounds(b) : editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    label->setFrame(rect);
}

CGSize UITextField::sizeThatFits(CGSize) const {
    CGFloat inset = borderStyle_ == UITextBorderStyle::roundedRect ? roundedRectTextInset : 0;
    auto shown = text_.empty() ? placeholder_.value_or("") : text_;
    auto size =
        sizeWithAttributes(shown.empty() ? std::string(" ") : shown, {{std::string(NSFontAttributeName), font_}});
    CGFloat width = std::ceil(shown.empty() ? 0 : size.width) + 2 * inset;
    if (leftView_ && sideViewShows(leftViewMode_)) width += leftView_->frame().width();
    if (rightView_ && sideViewShows(rightViewMode_)) width += rightView_->frame().width();
    return {width, std::ceil(size.height) + 2 * inset};
}

CGSize UITextField::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

// ---- responding ----

bool UITextField::canBecomeFirstResponder() const { return isEnabled() && isUserInteractionEnabled(); }

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return UIControl::becomeFirstResponder();
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!isForcedResignation()) {
        if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    }
    return UIControl::resignFirstResponder();
}

void UITextField::didBecomeFirstResponder() {
    auto keep = sharedView();
    editing_ = true;
    if (clearsOnBeginEditing_) {
        text_.clear();
        attributed_.reset();
    }
    selection_ = {textLength(), 0};
    textDidChange();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    post(UITextFieldTextDidBeginEditingNotification);
}

void UITextField::didResignFirstResponder() {
    auto keep = sharedView();
    editing_ = false;
    textDidChange();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    post(UITextFieldTextDidEndEditingNotification);
}

void UITextField::sendTouchUpInside(UIEvent* event) {
    auto keep = sharedView();
    becomeFirstResponder();
    UIControl::sendTouchUpInside(event);
}

bool UITextField::replaceRangeFromUser(foundation::NSRange range, const std::string& text) {
    auto keep = sharedView();
    auto length = textLength();
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, text)) return false;
    // The delegate may have changed the text itself; the range still has to fit.
    length = textLength();
    if (range.upperBound() > length) return false;
    auto begin = foundation::byteOffset(text_, range.location);
    auto end = foundation::byteOffset(text_, range.upperBound());
    text_.replace(begin, end - begin, text);
    attributed_.reset();
    selection_ = {range.location + foundation::utf16Length(text), 0};
    textDidChange();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    post(UITextFieldTextDidChangeNotification);
    return true;
}

void UITextField::insertText(const std::string& text) {
    if (!isFirstResponder()) return;
    if (text == "\n") {
        handleReturn();
        return;
    }
    replaceRangeFromUser(selection_, text);
}

void UITextField::deleteBackward() {
    if (!isFirstResponder()) return;
    auto range = selection_;
    if (range.length == 0) {
        if (range.location == 0) return;
        // The character (grapheme) before the cursor.
        auto prefix = text_.substr(0, foundation::byteOffset(text_, range.location));
        auto characters = foundation::characters(prefix);
        auto last = characters.empty() ? 1 : foundation::utf16Length(characters.back());
        range = {range.location - last, last};
    }
    replaceRangeFromUser(range, "");
}

void UITextField::handleReturn() {
    auto keep = sharedView();
    bool should = true;
    if (auto d = delegate()) should = d->textFieldShouldReturn(*this);
    if (!should) return;
    bool listened = (allControlEvents() & UIControlEventEditingDidEndOnExit) != 0;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    if (listened) resignFirstResponder();
}

void UITextField::clearButtonTapped() {
    auto keep = sharedView();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    if (!isFirstResponder()) becomeFirstResponder();
    text_.clear();
    attributed_.reset();
    selection_ = {0, 0};
    textDidChange();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    post(UITextFieldTextDidChangeNotification);
}

bool UITextField::canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>&) const {
    if (!editing_) return false;
    if (action == UIResponderStandardEditActionPaste) return UIPasteboard::generalPasteboard().hasStrings();
    if (action == UIResponderStandardEditActionSelectAll) return !text_.empty() && selection_.length < textLength();
    if (action == UIResponderStandardEditActionCopy || action == UIResponderStandardEditActionCut) {
        return selection_.length > 0 && !traits_.secureTextEntry;
    }
    return false;
}

void UITextField::copy(const std::shared_ptr<foundation::NSObject>&) {
    if (selection_.length == 0 || traits_.secureTextEntry) return;
    auto begin = foundation::byteOffset(text_, selection_.location);
    auto end = foundation::byteOffset(text_, selection_.upperBound());
    UIPasteboard::generalPasteboard().setString(text_.substr(begin, end - begin));
}

void UITextField::cut(const std::shared_ptr<foundation::NSObject>& sender) {
    if (selection_.length == 0 || traits_.secureTextEntry) return;
    copy(sender);
    replaceRangeFromUser(selection_, "");
}

void UITextField::paste(const std::shared_ptr<foundation::NSObject>&) {
    if (auto s = UIPasteboard::generalPasteboard().string(); s && isFirstResponder()) {
        replaceRangeFromUser(selection_, *s);
    }
}

void UITextField::selectAll(const std::shared_ptr<foundation::NSObject>&) {
    setSelectedTextRange(UITextRange{{0}, {textLength()}});
}

std::optional<std::string> UITextField::accessibilityLabel() const {
    if (auto label = UIView::accessibilityLabel()) return label;
    return placeholder_;
}

std::optional<std::string> UITextField::accessibilityValue() const {
    if (auto value = UIView::accessibilityValue()) return value;
    if (text_.empty()) return std::nullopt;
    return traits_.secureTextEntry ? secureEntryBullets(text_) : text_;
}

}  // namespace uikit
