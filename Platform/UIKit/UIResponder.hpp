#pragma once
// The root of views, controllers and the application's responders: an
// NSObject held by shared_ptr, with the next responder in the chain.
//
// First responder. One responder of the process is first responder: the
// one text input, copyable label or input cell that keyboard and edit-menu
// actions go to. Becoming it needs a window (responderWindow), a yes from
// canBecomeFirstResponder, and the old first responder's resignation (its
// canResignFirstResponder and resignFirstResponder). A responder that is, or
// that becomes, first responder with a keyboard (a UIKeyInput or an input
// view) brings the keyboard up; the keyboard goes down when the first
// responder no longer wants one. Passing first responder from one text input
// to another keeps the keyboard up. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UITextInputTraits.hpp"

namespace uikit {

class UITouch;
class UIEvent;
class UIView;
class UIWindow;
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

/// The standard edit actions, by the names the edit menu and canPerformAction use.
inline constexpr std::string_view UIResponderStandardEditActionCut = "cut:";
inline constexpr std::string_view UIResponderStandardEditActionCopy = "copy:";
inline constexpr std::string_view UIResponderStandardEditActionPaste = "paste:";
inline constexpr std::string_view UIResponderStandardEditActionSelect = "select:";
inline constexpr std::string_view UIResponderStandardEditActionSelectAll = "selectAll:";
inline constexpr std::string_view UIResponderStandardEditActionDelete = "delete:";

class UIResponder : public foundation::NSObject, public std::enable_shared_from_this<UIResponder> {
public:
    /// The next responder: a view's superview (or controller), a controller's parent.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
    /// The window the responder shows in: a view's window, a controller's view's.
    virtual std::shared_ptr<UIWindow> responderWindow() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    /// The process's first responder, if any.
    static std::shared_ptr<UIResponder> currentFirstResponder();

    /// What the keyboard area shows instead of the keyboard, and the bar above it.
    virtual std::shared_ptr<UIView> inputView() const { return nullptr; }
    virtual std::shared_ptr<UIView> inputAccessoryView() const { return nullptr; }
    /// Tells the keyboard that inputView or inputAccessoryView changed.
    void reloadInputViews();

    // Touches. The defaults pass them on to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    // Edit actions. canPerformAction answers whether the responder handles the
    // named action now; the base handles none of the standard ones.
    virtual bool canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>& sender) const;
    virtual void cut(const std::shared_ptr<foundation::NSObject>&) {}
    virtual void copy(const std::shared_ptr<foundation::NSObject>&) {}
    virtual void paste(const std::shared_ptr<foundation::NSObject>&) {}
    virtual void select(const std::shared_ptr<foundation::NSObject>&) {}
    virtual void selectAll(const std::shared_ptr<foundation::NSObject>&) {}
    /// Runs a standard edit action by name; false for other names.
    bool performStandardEditAction(std::string_view action, const std::shared_ptr<foundation::NSObject>& sender);

protected:
    /// Called right after the responder became, or stopped being, first
    /// responder, before the keyboard follows.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    /// Whether resignation skips canResignFirstResponder and delegates (endEditing with force).
    static bool isForcedResignation();

private:
    friend class UIView;
};

/// A weak reference to `object` as one of its protocols (its delegate role).
template <class Protocol, class T>
std::weak_ptr<Protocol> weakAs(T& object) {
    return std::dynamic_pointer_cast<Protocol>(object.shared_from_this());
}

/// Objects that take text from the keyboard.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    /// Typed or pasted text, as one change; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    /// The traits the keyboard takes its keys from; a plain key input has the defaults.
    virtual UITextInputTraits textInputTraits() const { return {}; }
};

}  // namespace uikit
