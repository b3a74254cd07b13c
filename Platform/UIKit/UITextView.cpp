#include "Platform/UIKit/UITextView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"

namespace uikit {

namespace {
constexpr CGFloat textViewLinePadding = 5;  // the text container's line fragment padding
constexpr CGFloat textViewTapSlop = 10;
}  // namespace

UITextView::UITextView(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::labelColor()) {
    setBackgroundColor(UIColor::systemBackgroundColor());
    // A scrolling text container: its text never spills past its bounds.
    setClipsToBounds(true);
}

const std::shared_ptr<UILabel>& UITextView::displayLabel() const {
    if (!displayLabel_) {
        displayLabel_ = std::make_shared<UILabel>(CGRect{});
        displayLabel_->setNumberOfLines(0);
        displayLabel_->setLineBreakMode(NSLineBreakMode::byWordWrapping);
        displayLabel_->setIsAccessibilityElement(false);
        const_cast<UITextView*>(this)->addSubview(displayLabel_);
        const_cast<UITextView*>(this)->textDidChange();
    }
    return displayLabel_;
}

void UITextView::setText(std::optional<std::string> text) {
    text_ = text.value_or("");
    attributed_.reset();
    selection_ = {foundation::utf16Length(text_), 0};
    textDidChange();
}

foundation::NSAttributedString UITextView::attributedText() const {
    if (attributed_) return *attributed_;
    return foundation::NSAttributedString(
        text_, {{std::string(NSFontAttributeName), font_}, {std::string(NSForegroundColorAttributeName), textColor_}});
}

void UITextView::setAttributedText(std::optional<foundation::NSAttributedString> text) {
    text_ = text ? text->string() : std::string();
    attributed_ = std::move(text);
    selection_ = {foundation::utf16Length(text_), 0};
    textDidChange();
}

void UITextView::setFont(UIFontPtr font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(12);
    textDidChange();
}

void UITextView::setTextColor(std::optional<UIColor> color) {
    textColor_ = color.value_or(UIColor::labelColor());
    textDidChange();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    textDidChange();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    invalidateIntrinsicContentSize();
}

void UITextView::setTextContainerInset(UIEdgeInsets inset) {
    inset_ = inset;
    textDidChange();
}

void UITextView::setLinkTextAttributes(foundation::NSAttributedStringAttributes attributes) {
    linkAttributes_ = std::move(attributes);
    textDidChange();
}

void UITextView::setSelectedRange(foundation::NSRange range) {
    auto length = foundation::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    selection_ = range;
    if (auto d = delegate(); d && editing_) d->textViewDidChangeSelection(*this);
}

void UITextView::setInputView(std::shared_ptr<UIView> view) {
    inputView_ = std::move(view);
    reloadInputViews();
}

void UITextView::setInputAccessoryView(std::shared_ptr<UIView> view) {
    inputAccessoryView_ = std::move(view);
    reloadInputViews();
}

foundation::NSAttributedString UITextView::shownText() const {
    auto shown = attributedText();
    foundation::NSMutableAttributedString styled;
    styled.appendAttributedString(shown);
    auto whole = foundation::NSRange{0, foundation::utf16Length(shown.string())};
    // Links show the default link colour unless the text or linkTextAttributes say otherwise.
    shown.enumerateAttribute(NSLinkAttributeName, whole, [&](const std::any* value, foundation::NSRange range, bool&) {
        if (!value) return;
        styled.addAttribute(std::string(NSForegroundColorAttributeName), tintColor(), range);
        for (const auto& [key, attribute] : linkAttributes_) styled.addAttribute(key, attribute, range);
    });
    return styled;
}

void UITextView::textDidChange() {
    if (displayLabel_) {
        displayLabel_->setAttributedText(shownText());
        displayLabel_->setTextAlignment(alignment_);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

CGFloat UITextView::contentWidth(CGFloat width) const {
    return std::max<CGFloat>(0, width - inset_.left - inset_.right - 2 * textViewLinePadding);
}

void UITextView::layoutSubviews() {
    auto label = displayLabel();
    auto width = contentWidth(bounds().width());
    auto height = label->sizeThatFits({width, 0}).height;
    label->setFrame({inset_.left + textViewLinePadding, inset_.top, width, height});
}

CGSize UITextView::sizeThatFits(CGSize size) const {
    auto width = contentWidth(size.width);
    auto height = displayLabel()->sizeThatFits({width, 0}).height;
    return {size.width, std::ceil(height + inset_.top + inset_.bottom)};
}

CGSize UITextView::intrinsicContentSize() const {
    // A scrolling text view has no size of its own; a fixed one grows with its text.
    if (scrollEnabled_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    return {UIViewNoIntrinsicMetric, sizeThatFits({bounds().width(), 0}).height};
}

CGSize UITextView::intrinsicContentSizeForWidth(CGFloat width) const {
    if (scrollEnabled_ || width <= 0) return intrinsicContentSize();
    return {UIViewNoIntrinsicMetric, sizeThatFits({width, 0}).height};
}

void UITextView::post(std::string_view name) {
    foundation::NotificationCenter::defaultCenter()->post(std::string(name),
                                                          std::static_pointer_cast<UITextView>(sharedView()));
}

// ---- editing ----

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    return UIView::becomeFirstResponder();
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!isForcedResignation()) {
        if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    }
    return UIView::resignFirstResponder();
}

void UITextView::didBecomeFirstResponder() {
    auto keep = sharedView();
    editing_ = true;
    selection_ = {foundation::utf16Length(text_), 0};
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    post(UITextViewTextDidBeginEditingNotification);
}

void UITextView::didResignFirstResponder() {
    auto keep = sharedView();
    editing_ = false;
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    post(UITextViewTextDidEndEditingNotification);
}

bool UITextView::replaceRangeFromUser(foundation::NSRange range, const std::string& text) {
    auto keep = sharedView();
    auto length = foundation::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (auto d = delegate(); d && !d->textViewShouldChangeTextInRange(*this, range, text)) return false;
    if (range.upperBound() > foundation::utf16Length(text_)) return false;
    auto begin = foundation::byteOffset(text_, range.location);
    auto end = foundation::byteOffset(text_, range.upperBound());
    if (attributed_) {
        foundation::NSMutableAttributedString edited;
        edited.appendAttributedString(*attributed_);
        edited.replaceCharactersInRange(range, text);
        attributed_ = edited;
    }
    text_.replace(begin, end - begin, text);
    selection_ = {range.location + foundation::utf16Length(text), 0};
    textDidChange();
    if (auto d = delegate()) d->textViewDidChange(*this);
    post(UITextViewTextDidChangeNotification);
    return true;
}

void UITextView::insertText(const std::string& text) {
    if (!isFirstResponder()) return;
    replaceRangeFromUser(selection_, text);
}

void UITextView::deleteBackward() {
    if (!isFirstResponder()) return;
    auto range = selection_;
    if (range.length == 0) {
        if (range.location == 0) return;
        auto characters = foundation::characters(text_.substr(0, foundation::byteOffset(text_, range.location)));
        auto last = characters.empty() ? 1 : foundation::utf16Length(characters.back());
        range = {range.location - last, last};
    }
    replaceRangeFromUser(range, "");
}

bool UITextView::canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>&) const {
    if (action == UIResponderStandardEditActionCopy) return selection_.length > 0;
    if (!editing_) return false;
    if (action == UIResponderStandardEditActionPaste) return UIPasteboard::generalPasteboard().hasStrings();
    if (action == UIResponderStandardEditActionSelectAll) return !text_.empty();
    return false;
}

void UITextView::copy(const std::shared_ptr<foundation::NSObject>&) {
    if (selection_.length == 0) return;
    auto begin = foundation::byteOffset(text_, selection_.location);
    auto end = foundation::byteOffset(text_, selection_.upperBound());
    UIPasteboard::generalPasteboard().setString(text_.substr(begin, end - begin));
}

void UITextView::paste(const std::shared_ptr<foundation::NSObject>&) {
    if (auto s = UIPasteboard::generalPasteboard().string(); s && isFirstResponder()) {
        replaceRangeFromUser(selection_, *s);
    }
}

void UITextView::selectAll(const std::shared_ptr<foundation::NSObject>&) {
    setSelectedRange({0, foundation::utf16Length(text_)});
}

// ---- touches and links ----

void UITextView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    touch_ = touches.front();
    touchStart_ = touches.front()->locationInView(sharedView());
    touchMoved_ = false;
}

void UITextView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    auto p = touch->locationInView(sharedView());
    if (std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) > textViewTapSlop) touchMoved_ = true;
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    touch_.reset();
    if (touchMoved_) return;
    auto keep = sharedView();
    auto point = touch->locationInView(sharedView());
    if (editable_) {
        becomeFirstResponder();
        return;
    }
    if (!selectable_) return;
    auto link = linkAtPoint(point);
    if (!link) return;
    bool open = true;
    if (auto d = delegate()) {
        open = d->textViewShouldInteractWithURL(*this, link->first, link->second,
                                                UITextItemInteraction::invokeDefaultAction);
    }
    if (open) UIApplication::sharedApplication()->open(link->first);
}

void UITextView::touchesCancelled(const UITouchSet&, UIEvent*) { touch_.reset(); }

std::optional<std::pair<foundation::URL, foundation::NSRange>> UITextView::linkAtPoint(CGPoint point) const {
    auto label = displayLabel();
    auto p = label->convertPointFromView(point, sharedView());
    auto layout = label->currentLayout();
    auto source = shownText();
    const auto& whole = source.string();
    CGFloat y = (label->bounds().height() - layout.size.height) / 2;
    for (const auto& line : layout.lines) {
        if (p.y < y || p.y >= y + line.height) {
            y += line.height + layout.lineSpacing;
            continue;
        }
        const CGFloat x = lineOriginX(line, label->bounds().width(), alignment_);
        if (p.x < x || p.x > x + line.width) return std::nullopt;
        // The prefix is measured with each of its runs' fonts (a line may mix them) and without
        // the paragraph style: the line's indent is already in x.
        const std::size_t lineStart = foundation::utf16Offset(whole, line.begin);
        std::size_t byte = line.begin;
        for (const auto& character : foundation::characters(line.text)) {
            const std::size_t end = foundation::utf16Offset(whole, byte + character.size());
            foundation::NSMutableAttributedString prefix;
            prefix.appendAttributedString(source.attributedSubstringFromRange({lineStart, end - lineStart}));
            prefix.removeAttribute(NSParagraphStyleAttributeName, {0, end - lineStart});
            if (x + attributedStringSize(prefix).width >= p.x) break;
            byte += character.size();
        }
        if (byte >= whole.size()) return std::nullopt;
        foundation::NSRange range;
        const auto* value = source.attributeAtIndex(NSLinkAttributeName, foundation::utf16Offset(whole, byte), &range);
        if (!value) return std::nullopt;
        if (const auto* url = std::any_cast<foundation::URL>(value)) return std::make_pair(*url, range);
        if (const auto* text = std::any_cast<std::string>(value)) {
            if (auto url = foundation::URL::create(*text)) return std::make_pair(*url, range);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> UITextView::accessibilityValue() const {
    if (auto value = UIView::accessibilityValue()) return value;
    return text_;
}

unsigned long long UITextView::accessibilityTraits() const {
    return accessibilityTraits_.value_or(editable_ ? 0ull : 0ull + UIAccessibilityTraitStaticText);
}

}  // namespace uikit
