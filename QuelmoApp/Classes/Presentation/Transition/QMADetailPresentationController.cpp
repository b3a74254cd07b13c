#include "QuelmoApp/Classes/Presentation/Transition/QMADetailPresentationController.hpp"

#include <algorithm>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIVisualEffectView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"

namespace quelmoapp {

namespace {

uikit::CGFloat keyWindowBottomInset() {
    auto window = qmuicontrols::keyWindow();
    return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

QMADetailPresentationController::QMADetailPresentationController(const uikit::UIViewControllerPtr& presented,
                                                                 const uikit::UIViewControllerPtr& presenting)
    : uikit::UIPresentationController(presented, presenting) {}

std::shared_ptr<QMADetailPresentationController> QMADetailPresentationController::create(
    const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting) {
    std::shared_ptr<QMADetailPresentationController> controller(
        new QMADetailPresentationController(presented, presenting));
    controller->setupDimmingView();
    return controller;
}

void QMADetailPresentationController::setupDimmingView() {
    auto presented = presentedViewController();
    dimmingView_ = uikit::UIView::create(presented ? presented->view()->bounds() : uikit::CGRect{});
    auto blur = uikit::UIVisualEffectView::create(uikit::UIBlurEffect::effectWithStyle(uikit::UIBlurEffectStyle::dark));
    blur->setFrame(dimmingView_->bounds());
    blur->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    dimmingView_->addSubview(blur);
    // For assistive readers the backdrop is the way out of the card.
    dimmingView_->setIsAccessibilityElement(true);
    dimmingView_->setAccessibilityLabel(foundation::NSLocalizedString("button.close"));
    dimmingView_->setAccessibilityTraits(uikit::UIAccessibilityTraitButton);
    auto self = std::static_pointer_cast<QMADetailPresentationController>(shared_from_this());
    dimmingView_->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        self, uikit::selector<&QMADetailPresentationController::dimmingViewTapped>("dimmingViewTapped:")));
}

void QMADetailPresentationController::dimmingViewTapped(const std::shared_ptr<foundation::NSObject>&) {
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

void QMADetailPresentationController::presentationTransitionWillBegin() {
    if (!containerView()) return;
    // What lies behind the card is out of reach until it closes.
    containerView()->setAccessibilityViewIsModal(true);
    dimmingView_->setFrame(containerView()->bounds());
    dimmingView_->setAlpha(0);
    containerView()->insertSubviewAtIndex(dimmingView_, 0);
    auto presented = presentedViewController();
    auto coordinator = presented ? presented->transitionCoordinator() : nullptr;
    if (!coordinator) return;
    auto dimming = dimmingView_;
    coordinator->animateAlongsideTransition(
        [dimming](uikit::UIViewControllerTransitionCoordinator&) { dimming->setAlpha(1); });
}

void QMADetailPresentationController::dismissalTransitionWillBegin() {
    auto presented = presentedViewController();
    auto coordinator = presented ? presented->transitionCoordinator() : nullptr;
    if (!coordinator) return;
    auto dimming = dimmingView_;
    coordinator->animateAlongsideTransition(
        [dimming](uikit::UIViewControllerTransitionCoordinator&) { dimming->setAlpha(0); });
}

void QMADetailPresentationController::containerViewDidLayoutSubviews() {
    if (!containerView()) return;
    dimmingView_->setFrame(containerView()->bounds());
    if (auto view = presentedView()) view->setFrame(frameOfPresentedViewInContainerView());
}

uikit::CGFloat QMADetailPresentationController::heightOffset() const {
    const auto statusBar = std::min(qmuicontrols::statusBarHeight(), qmuicontrols::statusBarWidth());
    return statusBar + (qmcore::isPad() ? 80 : 30) + keyWindowBottomInset();
}

uikit::CGSize QMADetailPresentationController::sizeForChildContentContainer(const uikit::UIViewController&,
                                                                            uikit::CGSize parentSize) const {
    return cardSize(parentSize);
}

uikit::CGSize QMADetailPresentationController::cardSize(uikit::CGSize parentSize) const {
    uikit::CGFloat width = parentSize.width - 15;
    if (qmcore::isPad()) width = parentSize.width - (parentSize.width > parentSize.height ? 500 : 200);
    return {width, parentSize.height - heightOffset()};
}

uikit::CGRect QMADetailPresentationController::frameOfPresentedViewInContainerView() const {
    if (!containerView()) return {};
    const auto bounds = containerView()->bounds();
    const auto pad = qmcore::isPad();
    const uikit::CGFloat x = pad ? (bounds.width() > bounds.height() ? 250 : 100) : 7.5;
    uikit::CGFloat y = heightOffset() - (pad ? 40 : 15);
    if (auto window = qmuicontrols::keyWindow()) y -= window->safeAreaInsets().bottom;
    const auto size = cardSize(bounds.size);
    return {x, y, size.width, size.height};
}

}  // namespace quelmoapp
