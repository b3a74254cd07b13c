#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionDismissAnimator.hpp"

#include "Platform/Foundation/FatalError.hpp"

namespace quelmoapp {

foundation::TimeInterval QMATransitionDismissAnimator::transitionDuration(
    uikit::UIViewControllerContextTransitioning*) {
    return duration;
}

void QMATransitionDismissAnimator::animateTransition(uikit::UIViewControllerContextTransitioning& context) {
    auto from = context.viewControllerForKey(uikit::UITransitionContextKey::from);
    if (!from) foundation::fatalError("QMATransitionDismissAnimator: the transition has no dismissed controller");
    auto card = from->view();
    auto shared = context.shared_from_this();
    uikit::UIView::animate(
        duration, [card] { card->setAlpha(0); },
        [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); });
}

}  // namespace quelmoapp
