#pragma once
// A stack of controllers under a navigation bar. Push and pop change the
// stack at once; then the delegate's will-show, the appearance calls (the
// leaving controller's before the arriving one's), the transition (the
// delegate's animator or the built-in slide of UIKitTimings::pushPop), and
// did-show when it has ended. Calls made during a transition wait for it.
// A popped controller leaves its parent when the transition ends.
//
// The interactive pop (the edge swipe) runs the pop transition driven by a
// fraction; cancelled, the stack and the appearance are restored.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace uikit {

class UINavigationController;

enum class UINavigationControllerOperation : long { none = 0, push = 1, pop = 2 };

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(UINavigationController& /*navigationController*/,
                                              const UIViewControllerPtr& /*viewController*/, bool /*animated*/) {}
    virtual void navigationControllerDidShow(UINavigationController& /*navigationController*/,
                                             const UIViewControllerPtr& /*viewController*/, bool /*animated*/) {}
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerFor(
        UINavigationController& /*navigationController*/, UINavigationControllerOperation /*operation*/,
        const UIViewControllerPtr& /*from*/, const UIViewControllerPtr& /*to*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> navigationControllerInteractionControllerFor(
        UINavigationController& /*navigationController*/,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
};

class UINavigationController : public UIViewController {
public:
    UINavigationController();
    explicit UINavigationController(UICoder& coder);
    ~UINavigationController() override;

    static std::shared_ptr<UINavigationController> create(UIViewControllerPtr rootViewController = nullptr);

    const std::vector<UIViewControllerPtr>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<UIViewControllerPtr> controllers, bool animated = false);
    UIViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    /// What the user sees: the top controller, or what it presents.
    UIViewControllerPtr visibleViewController() const;

    void pushViewController(const UIViewControllerPtr& controller, bool animated);
    /// The popped controller; null (and nothing happens) with only the root left.
    UIViewControllerPtr popViewController(bool animated);
    /// The popped controllers, bottom first; empty when `controller` is the top or not in the stack.
    std::vector<UIViewControllerPtr> popToViewController(const UIViewControllerPtr& controller, bool animated);
    std::vector<UIViewControllerPtr> popToRootViewController(bool animated);

    const std::shared_ptr<UINavigationBar>& navigationBar() const;
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool /*animated*/ = false) { toolbarHidden_ = hidden; }

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isTransitioning() const { return transitioning_; }

    // The interactive pop, as the edge-swipe recognizer drives it.
    /// Starts popping the top controller interactively; false with one controller or during a transition.
    bool beginInteractivePop();
    /// The fraction of the screen width the swipe has covered.
    void updateInteractivePop(CGFloat fraction);
    /// Ends the swipe: it pops when `finish`, else the stack stays as it was.
    void endInteractivePop(bool finish);
    /// The left-edge pan on the controller's view that drives the interactive pop.
    const std::shared_ptr<UIScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer() const;
    /// The recognizer's action: began starts the pop, changed follows the finger, ended
    /// finishes past half the width (or on a quick flick right), cancelled restores.
    void handleInteractivePopGesture(UIScreenEdgePanGestureRecognizer* recognizer);

    void loadView() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return true; }
    UIViewControllerPtr childForStatusBarStyle() const override { return topViewController(); }
    UIViewControllerPtr childForStatusBarHidden() const override { return topViewController(); }
    unsigned long supportedInterfaceOrientations() const override;
    std::vector<UIViewControllerPtr> childrenForRestoration() const override;
    /// Saves the restoration identifiers of the stack, and rebuilds the stack from the
    /// controllers restored under them.
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    /// Lays out the bar and the top controller's view in the controller's view.
    void layoutNavigationView();

protected:
    std::vector<UIViewControllerPtr> childrenForAppearance() const override;

private:
    struct Transition;
    void enqueueOrRun(foundation::UniqueFunction<void()> operation);
    void runPending();
    void syncBarItems();
    CGRect contentFrame() const;
    void transition(const UIViewControllerPtr& from, const UIViewControllerPtr& to,
                    UINavigationControllerOperation operation, bool animated, std::vector<UIViewControllerPtr> leaving,
                    bool interactive);
    void finishTransition(const std::shared_ptr<Transition>& state, bool didComplete);

    std::vector<UIViewControllerPtr> stack_;
    mutable std::shared_ptr<UINavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    bool transitioning_ = false;
    std::vector<foundation::UniqueFunction<void()>> pending_;
    std::shared_ptr<UIPercentDrivenInteractiveTransition> interactivePop_;
    mutable std::shared_ptr<UIScreenEdgePanGestureRecognizer> popRecognizer_;
};

/// The built-in slide of pushes and pops (and its reversal when an interactive pop is cancelled).
class UINavigationSlideAnimator : public UIViewControllerAnimatedTransitioning {
public:
    explicit UINavigationSlideAnimator(UINavigationControllerOperation operation) : operation_(operation) {}
    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning* context) override;
    void animateTransition(UIViewControllerContextTransitioning& context) override;

private:
    UINavigationControllerOperation operation_;
};

}  // namespace uikit
