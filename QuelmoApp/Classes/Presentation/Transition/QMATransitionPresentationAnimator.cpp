#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionPresentationAnimator.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

foundation::TimeInterval QMATransitionPresentationAnimator::transitionDuration(
    uikit::UIViewControllerContextTransitioning*) {
    return duration;
}

void QMATransitionPresentationAnimator::animateTransition(uikit::UIViewControllerContextTransitioning& context) {
    auto to = context.viewControllerForKey(uikit::UITransitionContextKey::to);
    if (!to) foundation::fatalError("QMATransitionPresentationAnimator: the transition has no presented controller");
    auto card = to->view();
    card->setTransform(uikit::CGAffineTransform::scale(initialScale, initialScale));
    auto& layer = *card->layer();
    layer.setShadowColor(quelmoGrey0().cgColor());
    layer.setShadowOffset({0, 2});
    layer.setShadowOpacity(0.3f);
    layer.setCornerRadius(cornerRadius);
    card->setClipsToBounds(true);
    if (context.containerView()) context.containerView()->addSubview(card);
    auto shared = context.shared_from_this();
    uikit::UIView::animate(
        duration, [card] { card->setTransform(uikit::CGAffineTransform::identity()); },
        [shared](bool finished) { shared->completeTransition(finished); });
}

}  // namespace quelmoapp
