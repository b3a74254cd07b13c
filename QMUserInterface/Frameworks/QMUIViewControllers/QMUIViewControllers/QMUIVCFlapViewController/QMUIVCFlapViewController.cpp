#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"

#include <vector>

#include "Platform/Foundation/MainThread.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr foundation::TimeInterval flapMoveDuration = 0.5;
constexpr uikit::CGFloat flapMoveDamping = 0.75;
constexpr uikit::CGFloat flapMoveInitialVelocity = 0.5;

}  // namespace

uikit::UIViewControllerPtr QMUIVCFlapViewController::mainAreaViewController() const {
    const auto& all = children();
    return all.empty() ? nullptr : all[0];
}

uikit::UIViewControllerPtr QMUIVCFlapViewController::flapAreaViewController() const {
    const auto& all = children();
    return all.size() < 2 ? nullptr : all[1];
}

void QMUIVCFlapViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    flapVisible_ = true;
    // The interface file's controllers, taken before either area changes: a flap installed into a
    // container without embedded children is child 0 until the main area joins, not the main area.
    const auto interfaceMain = mainAreaViewController();
    const auto interfaceFlap = flapAreaViewController();
    if (auto flap = std::exchange(configuredFlapAreaController_, nullptr)) {
        if (interfaceFlap) removeFromViewHierarchy(interfaceFlap);
        installViewController(flap, flapContainerView.lock());
    }
    if (auto main = std::exchange(configuredMainAreaController_, nullptr)) {
        if (interfaceMain) removeFromViewHierarchy(interfaceMain);
        installViewController(main, mainContainerView.lock());
        moveChildToFront(main);
    }
}

void QMUIVCFlapViewController::moveChildToFront(const uikit::UIViewControllerPtr& first) {
    std::vector<uikit::UIViewControllerPtr> others;
    for (const auto& child : children()) {
        if (child != first) others.push_back(child);
    }
    if (others.empty() || children().front() == first) return;
    // Children leave and rejoin behind `first`; their views stay where they are.
    auto self = sharedController();
    for (const auto& child : others) {
        child->willMoveToParentViewController(nullptr);
        child->removeFromParent();
    }
    for (const auto& child : others) {
        addChild(child);
        child->didMoveToParentViewController(self);
    }
}

void QMUIVCFlapViewController::ribbonTapAction(const std::shared_ptr<foundation::NSObject>&) {
    showFlap(!flapVisible_, true);
}

void QMUIVCFlapViewController::configureMainAreaWithViewController(uikit::UIViewControllerPtr controller) {
    configuredMainAreaController_ = std::move(controller);
}

void QMUIVCFlapViewController::configureFlapAreaWithViewController(uikit::UIViewControllerPtr controller) {
    configuredFlapAreaController_ = std::move(controller);
}

void QMUIVCFlapViewController::showFlap(bool show, bool animated) {
    foundation::dispatchPreconditionOnMain("QMUIVCFlapViewController::showFlap");
    auto constraint = flapContainerTrailingConstraint.lock();
    if (!constraint) {
        flapVisible_ = show;
        return;
    }
    auto container = flapContainerView.lock();
    const uikit::CGFloat target = show ? 0 : -(container ? container->bounds().size.width : 0);
    if (!animated) {
        constraint->setConstant(target);
        flapVisible_ = show;
        return;
    }
    view()->layoutIfNeeded();
    std::weak_ptr<QMUIVCFlapViewController> weakSelf =
        std::static_pointer_cast<QMUIVCFlapViewController>(sharedController());
    uikit::UIView::animateWithSpring(
        flapMoveDuration, 0, flapMoveDamping, flapMoveInitialVelocity, 0,
        [weakSelf, target] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto moving = self->flapContainerTrailingConstraint.lock()) moving->setConstant(target);
            self->view()->layoutIfNeeded();
        },
        [weakSelf, show](bool) {
            if (auto self = weakSelf.lock()) self->flapVisible_ = show;
        });
}

bool QMUIVCFlapViewController::installViewController(const uikit::UIViewControllerPtr& controller,
                                                     const uikit::UIViewPtr& container) {
    if (!controller) return false;
    auto childView = controller->view();
    if (childView->superview()) removeFromViewHierarchy(controller);
    addChild(controller);
    if (container) container->addSubview(childView);
    controller->didMoveToParentViewController(sharedController());
    qmuibase::QMUIUtilities::setFillContraintsForView(childView);
    return true;
}

void QMUIVCFlapViewController::removeFromViewHierarchy(const uikit::UIViewControllerPtr& controller) {
    if (!controller) return;
    auto childView = controller->viewIfLoaded();
    if (!childView || !childView->superview()) return;
    controller->willMoveToParentViewController(nullptr);
    controller->removeFromParent();
    childView->removeFromSuperview();
}

}  // namespace qmuiviewcontrollers
