#pragma once
// What navigation adds to view controllers: the identity of the node that
// built a controller and the subject later screens hand results back on
// (values attached to the controller), the top-most visible controller of a
// hierarchy, and the unwinding that brings a controller with a given
// identity to the front across navigation stacks, tab bars and modal
// presentations. Main thread only.
//
// The unwinding search, from a controller C that was reached from F:
//   1. the children C offers when arriving from F (allowedChildrenForUnwinding),
//      each searched in turn, coming from C;
//   2. C itself, when it carries the identity;
//   3. C's parent, when it is not F;
//   4. for the root of a presented hierarchy, the top-most controller of its
//      presenter, searched without animation.
// On the way back from a find, each controller steps towards the one the find
// came through: a presented root dismisses itself (with the requested
// animation), any other controller unwinds towards it. So the transitions
// nearest the found controller run first, and only the dismissal of a
// presented controller animates; pops and tab changes behind it never do.
// Only a presented hierarchy's root leaves it for its presenter, so going
// back between screens inside a presented stack pops there and keeps it.
//
// topmostViewController, allowedChildrenForUnwinding and unwind dispatch to
// NavigationUnwinding when a controller class adopts it, so a container of
// its own can answer for itself.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Combine/Subjects.hpp"
#include "Platform/Foundation/AnyHashable.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {
class UINavigationController;
class UIWindow;
}  // namespace uikit

namespace uinavigation {

using uikit::UIViewControllerPtr;

/// The key of the identity attached to a built controller (a one-element list of AnyHashable).
inline constexpr char viewControllerIdentifierKey = 0;
/// The key of the result subject attached to a built controller.
inline constexpr char callbackSubjectKey = 1;

/// Attaches the identity of the node that built `controller`.
void setIdentifier(uikit::UIViewController& controller, foundation::AnyHashable identifier);
/// The attached identity; none when nothing is attached.
std::optional<foundation::AnyHashable> identifier(const uikit::UIViewController& controller);
/// The attached identity as a `T`; none when absent or of another type.
template <class T>
std::optional<T> identifier(const uikit::UIViewController& controller) {
    auto value = identifier(controller);
    if (!value) return std::nullopt;
    if (const T* typed = value->as<T>()) return *typed;
    return std::nullopt;
}

/// Attaches the subject later screens send results for `controller` on.
template <class Output>
void setCallbackSubject(uikit::UIViewController& controller,
                        std::shared_ptr<combine::PassthroughSubject<Output, combine::Never>> subject) {
    controller.setAssociatedValue(&callbackSubjectKey, std::move(subject));
}
/// The attached subject when its values are `Output`s; else null.
template <class Output>
std::shared_ptr<combine::PassthroughSubject<Output, combine::Never>> callbackSubject(
    const uikit::UIViewController& controller) {
    using Subject = std::shared_ptr<combine::PassthroughSubject<Output, combine::Never>>;
    return controller.associatedValue<Subject>(&callbackSubjectKey).value_or(nullptr);
}

/// A controller class's own answers to the unwinding members; the defaults are the built-in ones.
class NavigationUnwinding {
public:
    virtual ~NavigationUnwinding() = default;
    virtual UIViewControllerPtr topmostViewController();
    virtual std::vector<UIViewControllerPtr> allowedChildrenForUnwinding(const UIViewControllerPtr& from);
    virtual void unwind(const UIViewControllerPtr& towards, bool animated);

private:
    UIViewControllerPtr controller();
};

/// The controller itself; for a navigation controller its top controller's top-most (itself
/// when empty); for a tab bar controller its selected controller's (itself when none).
UIViewControllerPtr topmostViewController(const UIViewControllerPtr& controller);
/// The children the unwinding search may enter when it arrives from `from`: none for a plain
/// controller; a navigation controller's stack without `from`, top first; a tab bar
/// controller's tabs without `from`, in tab order.
std::vector<UIViewControllerPtr> allowedChildrenForUnwinding(const UIViewControllerPtr& controller,
                                                             const UIViewControllerPtr& from);
/// Brings `towards` to the front when it is one of `controller`'s children: a navigation
/// controller pops to it (to its root when it is not in the stack), a tab bar controller
/// selects it without animation (nothing when it is not a tab); a plain controller does nothing.
void unwind(const UIViewControllerPtr& controller, const UIViewControllerPtr& towards, bool animated);
/// Runs the unwinding search from `start` for the controller carrying `identifier`, making the
/// transitions on the way back; the found controller, or null (and no transition).
UIViewControllerPtr unwindToControllerWithIdentifier(const UIViewControllerPtr& start,
                                                     const foundation::AnyHashable& identifier, bool animated);

/// For a hosting controller of declarative views: lays it out once, pushed onto the hidden
/// pre-rendering stack, so its navigation item (title, bar buttons) is filled before a real
/// push shows it. Any other controller is left alone.
void preLoadNavigationItemIfNeeded(const UIViewControllerPtr& controller);
/// The pre-rendering stack and its hidden, zero-sized window: made on first use, kept for the run.
const std::shared_ptr<uikit::UINavigationController>& preRenderingNavigationController();
const std::shared_ptr<uikit::UIWindow>& preRenderingWindow();

}  // namespace uinavigation
