#pragma once
// The card presentation of application-wide pages: a dark blurred backdrop
// that fades in and out with the transition and dismisses on a tap, and a
// card placed with margins by device and orientation. Main thread.

#include <memory>

#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace quelmoapp {

class QMADetailPresentationController : public uikit::UIPresentationController {
public:
    /// The controller with its backdrop set up (the backdrop's tap needs the controller as a shared target).
    static std::shared_ptr<QMADetailPresentationController> create(const uikit::UIViewControllerPtr& presented,
                                                                   const uikit::UIViewControllerPtr& presenting);

    const uikit::UIViewPtr& dimmingView() const { return dimmingView_; }

    /// The presenting controller takes down what it presents, animated.
    void dimmingViewTapped(const std::shared_ptr<foundation::NSObject>& sender);

    void presentationTransitionWillBegin() override;
    void dismissalTransitionWillBegin() override;
    void containerViewDidLayoutSubviews() override;
    uikit::CGRect frameOfPresentedViewInContainerView() const override;
    uikit::CGSize sizeForChildContentContainer(const uikit::UIViewController& container,
                                               uikit::CGSize parentSize) const;

protected:
    QMADetailPresentationController(const uikit::UIViewControllerPtr& presented,
                                    const uikit::UIViewControllerPtr& presenting);

private:
    void setupDimmingView();
    /// The vertical room kept free around the card: the status bar, a margin, the bottom inset.
    uikit::CGFloat heightOffset() const;
    /// The card's size in a parent of `parentSize`.
    uikit::CGSize cardSize(uikit::CGSize parentSize) const;
    uikit::UIViewPtr dimmingView_;
};

}  // namespace quelmoapp
