#include "QuelmoApp/Classes/Presentation/Transition/QMAPresentationManager.hpp"

#include "QuelmoApp/Classes/Presentation/Transition/QMADetailPresentationController.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionDismissAnimator.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionPresentationAnimator.hpp"

namespace quelmoapp {

std::shared_ptr<uikit::UIPresentationController> QMAPresentationManager::presentationControllerForPresented(
    const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
    const uikit::UIViewControllerPtr&) {
    return QMADetailPresentationController::create(presented, presenting);
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> QMAPresentationManager::animationControllerForPresented(
    const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr&) {
    return std::make_shared<QMATransitionPresentationAnimator>();
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> QMAPresentationManager::animationControllerForDismissed(
    const uikit::UIViewControllerPtr&) {
    return std::make_shared<QMATransitionDismissAnimator>();
}

}  // namespace quelmoapp
