#pragma once
// Single-line text input. A tap makes the field first responder (when its
// delegate's should-begin agrees and the old first responder resigns); it
// then edits: did-begin, editing-did-begin, and the keyboard comes up.
// Keyboard input (UIKeyInput: typed text, a paste, delete backward, return)
// replaces the selection after the delegate's
// textFieldShouldChangeCharactersInRange agrees, then sends editing-changed
// and posts the text-did-change notification. Setting text in code sends
// nothing. Return asks textFieldShouldReturn; when it agrees the field sends
// editing-did-end-on-exit and, when something listens to that event,
// resigns. Resigning asks should-end (unless endEditing forces it), then
// did-end and editing-did-end. Ranges and offsets count UTF-16 code units,
// as the platform's strings do.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextInputTraits.hpp"

namespace uikit {

class UITextField;

inline constexpr std::string_view UITextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr std::string_view UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr std::string_view UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class UITextFieldViewMode : long { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };
enum class UITextBorderStyle : long { none = 0, line = 1, bezel = 2, roundedRect = 3 };

/// A place in a text input's text, in UTF-16 code units from its start.
struct UITextPosition {
    std::size_t offset = 0;
    bool operator==(const UITextPosition&) const = default;
};

struct UITextRange {
    UITextPosition start;
    UITextPosition end;
    bool isEmpty() const { return start.offset == end.offset; }
    bool operator==(const UITextRange&) const = default;
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    virtual bool textFieldShouldChangeCharactersInRange(UITextField&, foundation::NSRange /*range*/,
                                                        const std::string& /*replacementString*/) {
        return true;
    }
    virtual void textFieldDidChangeSelection(UITextField&) {}
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    UITextField() : UITextField(CGRect{}) {}
    explicit UITextField(CGRect frame);
    static std::shared_ptr<UITextField> create(CGRect frame = {}) { return std::make_shared<UITextField>(frame); }

    /// Never absent: an unset text reads as the empty text.
    std::optional<std::string> text() const { return text_; }
    void setText(std::optional<std::string> text);
    std::optional<foundation::NSAttributedString> attributedText() const;
    void setAttributedText(std::optional<foundation::NSAttributedString> text);
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    std::optional<foundation::NSAttributedString> attributedPlaceholder() const;
    void setAttributedPlaceholder(std::optional<foundation::NSAttributedString> placeholder);
    /// The 17-point system font unless set.
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    bool isEditing() const { return editing_; }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // Side views.
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);
    std::shared_ptr<UIView> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view);

    // Input traits.
    UITextInputTraits textInputTraits() const override { return traits_; }
    UIKeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(UIKeyboardType type) { traits_.keyboardType = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return traits_.autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    UITextAutocorrectionType autocorrectionType() const { return traits_.autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }
    UITextSpellCheckingType spellCheckingType() const { return traits_.spellCheckingType; }
    void setSpellCheckingType(UITextSpellCheckingType type) { traits_.spellCheckingType = type; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { traits_.returnKeyType = type; }
    bool enablesReturnKeyAutomatically() const { return traits_.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { traits_.enablesReturnKeyAutomatically = enables; }
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool secure);
    const std::optional<std::string>& textContentType() const { return textContentType_; }
    void setTextContentType(std::optional<std::string> type) { textContentType_ = std::move(type); }

    // Selection.
    UITextPosition beginningOfDocument() const { return {0}; }
    UITextPosition endOfDocument() const;
    std::optional<UITextPosition> positionFromPosition(UITextPosition position, long offset) const;
    long offsetFromPosition(UITextPosition from, UITextPosition to) const;
    std::optional<UITextRange> textRangeFromPosition(UITextPosition from, UITextPosition to) const;
    std::optional<UITextRange> selectedTextRange() const;
    void setSelectedTextRange(std::optional<UITextRange> range);

    // Geometry of the parts; subclasses move them.
    virtual CGRect borderRectForBounds(CGRect bounds) const { return bounds; }
    virtual CGRect textRectForBounds(CGRect bounds) const;
    virtual CGRect placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    virtual CGRect editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    virtual CGRect clearButtonRectForBounds(CGRect bounds) const;
    virtual CGRect leftViewRectForBounds(CGRect bounds) const;
    virtual CGRect rightViewRectForBounds(CGRect bounds) const;

    // Responding.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    /// A user edit: the delegate decides, then the change and its events. Answers whether it was made.
    bool replaceRangeFromUser(foundation::NSRange range, const std::string& text);
    bool canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>& sender) const override;
    void cut(const std::shared_ptr<foundation::NSObject>& sender) override;
    void copy(const std::shared_ptr<foundation::NSObject>& sender) override;
    void paste(const std::shared_ptr<foundation::NSObject>& sender) override;
    void selectAll(const std::shared_ptr<foundation::NSObject>& sender) override;
    /// What the clear button's tap calls.
    void clearButtonTapped();

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize size) const override;

    bool isAccessibilityElement() const override { return accessibilityElement_.value_or(true); }
    std::optional<std::string> accessibilityLabel() const override;
    std::optional<std::string> accessibilityValue() const override;

    /// What the field shows: the text (bullets when secure) or the placeholder.
    const std::shared_ptr<UILabel>& displayLabel() const;
    /// The clear button, made on first use.
    const std::shared_ptr<UIButton>& clearButton() const;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void sendTouchUpInside(UIEvent* event) override;

private:
    void textDidChange();
    void handleReturn();
    bool sideViewShows(UITextFieldViewMode mode) const;
    void post(std::string_view name);
    std::size_t textLength() const;

    std::string text_;
    std::optional<foundation::NSAttributedString> attributed_;
    std::optional<std::string> placeholder_;
    std::optional<foundation::NSAttributedString> attributedPlaceholder_;
    UIFontPtr font_;
    UIColor textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::none;
    bool clearsOnBeginEditing_ = false;
    bool editing_ = false;
    foundation::NSRange selection_;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::never;
    std::shared_ptr<UIView> leftView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::never;
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewMode::never;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UIView> inputAccessoryView_;
    UITextInputTraits traits_;
    std::optional<std::string> textContentType_;
    mutable std::shared_ptr<UILabel> displayLabel_;
    mutable std::shared_ptr<UIButton> clearButton_;
};

}  // namespace uikit
