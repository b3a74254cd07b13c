#pragma once
// A screen with a main area and a side area (the flap) that slides in and out
// along the trailing edge. Its layout comes from the application's interface
// file: the two container views, the ribbon, the flap container's trailing
// constraint and normally two embedded children, the main area first and the
// flap second. Controllers configured before the view loads replace those
// children when it loads. Main thread only.

#include <memory>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCRibbonView.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFlapViewController : public uikit::UIViewController {
public:
    QMUIVCFlapViewController() = default;
    explicit QMUIVCFlapViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    /// Child 0; null without children.
    uikit::UIViewControllerPtr mainAreaViewController() const;
    /// Child 1; null with fewer than two.
    uikit::UIViewControllerPtr flapAreaViewController() const;

    void viewDidLoad() override;

    /// Shows the flap when it is hidden and hides it when it is shown, animated.
    void ribbonTapAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// Stores the controller; it takes the main area when the view loads.
    void configureMainAreaWithViewController(uikit::UIViewControllerPtr controller);
    /// Stores the controller; it takes the flap when the view loads.
    void configureFlapAreaWithViewController(uikit::UIViewControllerPtr controller);
    /// Moves the flap in (trailing constant 0) or out (minus the flap container's width).
    /// Animated, `flapVisible` changes only when the move has ended.
    void showFlap(bool show, bool animated);
    /// Adds the controller as child with its view pinned to the container's edges.
    bool installViewController(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr& container);
    /// Takes a controller whose view is in a hierarchy out of it and out of its parent.
    void removeFromViewHierarchy(const uikit::UIViewControllerPtr& controller);

    const uikit::UIViewControllerPtr& configuredMainAreaController() const { return configuredMainAreaController_; }
    const uikit::UIViewControllerPtr& configuredFlapAreaController() const { return configuredFlapAreaController_; }
    bool flapVisible() const { return flapVisible_; }
    void setFlapVisible(bool visible) { flapVisible_ = visible; }

    // Outlets.
    std::weak_ptr<QMUIVCRibbonView> ribbonView;
    std::weak_ptr<uikit::UIView> mainContainerView;
    std::weak_ptr<uikit::UIView> flapContainerView;
    std::weak_ptr<uikit::NSLayoutConstraint> flapContainerTrailingConstraint;

private:
    /// Puts `first` ahead of the other children, keeping their order.
    void moveChildToFront(const uikit::UIViewControllerPtr& first);

    uikit::UIViewControllerPtr configuredMainAreaController_;
    uikit::UIViewControllerPtr configuredFlapAreaController_;
    bool flapVisible_ = false;
};

}  // namespace qmuiviewcontrollers
