#pragma once
// What views and responders reach of what hosts them, without the classes of
// the hosts: the controller whose root view a view is, the window at the root
// of its tree, the windows the layout and display passes walk, and the
// keyboard that follows the first responder. UIViewController and UIWindow
// implement these, so views and responders sit below controllers and windows.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"

namespace uikit {

class UIResponder;
class UIView;
class UIViewController;
class UIWindow;

/// Shows `newRoot` in `window` in place of `oldRoot` (UIViewController.cpp).
void UIWindowInstallRootViewController(UIWindow& window, const std::shared_ptr<UIViewController>& oldRoot,
                                       const std::shared_ptr<UIViewController>& newRoot);

namespace detail {

/// The controller whose root view a view is.
class UIViewControllerHost {
public:
    /// The controller as the view's next responder.
    virtual std::shared_ptr<UIResponder> hostResponder() const = 0;
    /// What the container's bars cover of the view, and what the controller adds to it.
    virtual UIEdgeInsets hostBarInsets() const = 0;
    virtual UIEdgeInsets hostAdditionalSafeAreaInsets() const = 0;
    /// Another controller took the view: this one lets it go.
    virtual void releaseHostedView() = 0;
    virtual void hostedViewDidMoveToWindow(bool inWindow) = 0;
    virtual void hostedViewTraitCollectionDidChange(const std::optional<UITraitCollection>& previous) = 0;
    virtual void hostedViewLayoutWillRun() = 0;
    virtual void hostedViewLayoutDidRun() = 0;
    virtual void hostedViewSafeAreaInsetsDidChange() = 0;

protected:
    ~UIViewControllerHost() = default;
};

/// The window at the root of a view tree.
class UIWindowHost {
public:
    virtual std::shared_ptr<UIWindow> hostWindow() const = 0;
    /// A window's visibility is its place among the visible windows.
    virtual void setHostHidden(bool hidden) = 0;

protected:
    ~UIWindowHost() = default;
};

/// The visible windows, as the views the layout and display passes walk (UIWindow.cpp).
std::vector<std::shared_ptr<UIView>> visibleWindowViews();

/// Called after each change of the first responder; the first window installs
/// the keyboard's, as nothing becomes first responder outside a window.
void setFirstResponderDidChangeHandler(void (*handler)());

/// Resigns `responder` as endEditing(true) does: without asking it or its delegates.
bool resignFirstResponderForcibly(UIResponder& responder);

}  // namespace detail
}  // namespace uikit
