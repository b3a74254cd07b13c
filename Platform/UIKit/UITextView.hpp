#pragma once
// Multi-line text. Editable, a tap makes it first responder (after
// should-begin) and keyboard input replaces the selection after
// textViewShouldChangeTextInRange agrees ("\n" is a line break like any
// text), then did-change and the text-did-change notification follow;
// setting text in code calls nothing. Not editable but selectable, a tap on
// a link (the link attribute, a URL or its text) asks
// textViewShouldInteractWithURL and, on yes, opens it through the
// application. Ranges count UTF-16 code units.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextInputTraits.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UITextView;

inline constexpr std::string_view UITextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline constexpr std::string_view UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr std::string_view UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

enum class UITextItemInteraction : long { invokeDefaultAction = 0, presentActions = 1, preview = 2 };

enum UIDataDetectorTypes : unsigned long {
    UIDataDetectorTypeNone = 0,
    UIDataDetectorTypePhoneNumber = 1ul << 0,
    UIDataDetectorTypeLink = 1ul << 1,
    UIDataDetectorTypeAddress = 1ul << 2,
    UIDataDetectorTypeCalendarEvent = 1ul << 3,
    UIDataDetectorTypeAll = ~0ul,
};

class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) {}
    virtual bool textViewShouldChangeTextInRange(UITextView&, foundation::NSRange /*range*/,
                                                 const std::string& /*replacementText*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
    virtual bool textViewShouldInteractWithURL(UITextView&, const foundation::URL&, foundation::NSRange,
                                               UITextItemInteraction) {
        return true;
    }
};

class UITextView : public UIView, public UIKeyInput {
public:
    UITextView() : UITextView(CGRect{}) {}
    explicit UITextView(CGRect frame);
    static std::shared_ptr<UITextView> create(CGRect frame = {}) { return std::make_shared<UITextView>(frame); }

    const std::string& text() const { return text_; }
    void setText(std::optional<std::string> text);
    foundation::NSAttributedString attributedText() const;
    void setAttributedText(std::optional<foundation::NSAttributedString> text);
    /// The 12-point system font unless set.
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    UIEdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(UIEdgeInsets inset);
    unsigned long dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(unsigned long types) { dataDetectorTypes_ = types; }
    const foundation::NSAttributedStringAttributes& linkTextAttributes() const { return linkAttributes_; }
    void setLinkTextAttributes(foundation::NSAttributedStringAttributes attributes);
    foundation::NSRange selectedRange() const { return selection_; }
    void setSelectedRange(foundation::NSRange range);
    bool isEditing() const { return editing_; }

    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    UITextInputTraits textInputTraits() const override { return traits_; }
    UIKeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(UIKeyboardType type) { traits_.keyboardType = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return traits_.autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    UITextAutocorrectionType autocorrectionType() const { return traits_.autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { traits_.returnKeyType = type; }
    std::shared_ptr<UIView> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view);

    bool canBecomeFirstResponder() const override { return editable_ && isUserInteractionEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool replaceRangeFromUser(foundation::NSRange range, const std::string& text);
    bool canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>& sender) const override;
    void copy(const std::shared_ptr<foundation::NSObject>& sender) override;
    void paste(const std::shared_ptr<foundation::NSObject>& sender) override;
    void selectAll(const std::shared_ptr<foundation::NSObject>& sender) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    /// The link under a point of the view, with its range.
    std::optional<std::pair<foundation::URL, foundation::NSRange>> linkAtPoint(CGPoint point) const;

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    CGSize intrinsicContentSizeForWidth(CGFloat width) const override;
    bool isAccessibilityElement() const override { return accessibilityElement_.value_or(true); }
    std::optional<std::string> accessibilityValue() const override;
    unsigned long long accessibilityTraits() const override;

    const std::shared_ptr<UILabel>& displayLabel() const;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void textDidChange();
    void post(std::string_view name);
    foundation::NSAttributedString shownText() const;
    CGFloat contentWidth(CGFloat width) const;

    std::string text_;
    std::optional<foundation::NSAttributedString> attributed_;
    UIFontPtr font_;
    UIColor textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    bool editable_ = true;
    bool selectable_ = true;
    bool scrollEnabled_ = true;
    bool editing_ = false;
    UIEdgeInsets inset_{8, 0, 8, 0};
    unsigned long dataDetectorTypes_ = UIDataDetectorTypeNone;
    foundation::NSAttributedStringAttributes linkAttributes_;
    foundation::NSRange selection_;
    std::weak_ptr<UITextViewDelegate> delegate_;
    UITextInputTraits traits_;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UIView> inputAccessoryView_;
    std::weak_ptr<UITouch> touch_;
    CGPoint touchStart_;
    bool touchMoved_ = false;
    mutable std::shared_ptr<UILabel> displayLabel_;
};

}  // namespace uikit
