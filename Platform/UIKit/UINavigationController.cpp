#include "Platform/UIKit/UINavigationController.hpp"

#include <algorithm>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace uikit {

namespace {

// The navigation controller's own view: lays out the bar and the top view.
class UINavigationLayoutView : public UIView {
public:
    UINavigationLayoutView(CGRect frame, std::weak_ptr<UINavigationController> owner)
        : UIView(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        if (auto owner = owner_.lock()) owner->layoutNavigationView();
    }

private:
    std::weak_ptr<UINavigationController> owner_;
};

}  // namespace

struct UINavigationController::Transition {
    UIViewControllerPtr from;
    UIViewControllerPtr to;
    UINavigationControllerOperation operation;
    bool animated;
    bool interactive;
    std::vector<UIViewControllerPtr> leaving;  // popped or replaced, leaving the parent at the end
    std::vector<UIViewControllerPtr> stackBefore;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerContextTransitioning> context;
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator;
};

UINavigationController::UINavigationController() = default;
UINavigationController::UINavigationController(UICoder& coder) : UIViewController(coder) {}
UINavigationController::~UINavigationController() = default;

std::shared_ptr<UINavigationController> UINavigationController::create(UIViewControllerPtr rootViewController) {
    auto nav = std::make_shared<UINavigationController>();
    if (rootViewController) nav->setViewControllers({std::move(rootViewController)}, false);
    return nav;
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() const {
    if (!navigationBar_) navigationBar_ = std::make_shared<UINavigationBar>();
    return navigationBar_;
}

void UINavigationController::loadView() {
    auto self = std::static_pointer_cast<UINavigationController>(sharedController());
    auto root = std::make_shared<UINavigationLayoutView>(UIScreen::mainScreen().bounds(), self);
    setView(root);
    root->addSubview(navigationBar());
    navigationBar_->setHidden(navigationBarHidden_);
    std::weak_ptr<UINavigationController> weakSelf = self;
    navigationBar_->setBackButtonHandler([weakSelf] {
        if (auto nav = weakSelf.lock()) nav->popViewController(true);
    });
    if (auto top = topViewController()) root->insertSubviewAtIndex(top->view(), 0);
    root->addGestureRecognizer(interactivePopGestureRecognizer());
    syncBarItems();
}

const std::shared_ptr<UIScreenEdgePanGestureRecognizer>& UINavigationController::interactivePopGestureRecognizer()
    const {
    if (!popRecognizer_) {
        popRecognizer_ = std::make_shared<UIScreenEdgePanGestureRecognizer>(
            sharedController(),
            selector<&UINavigationController::handleInteractivePopGesture>("handleInteractivePopGesture:"));
        popRecognizer_->setEdges(UIRectEdgeLeft);
    }
    return popRecognizer_;
}

void UINavigationController::handleInteractivePopGesture(UIScreenEdgePanGestureRecognizer* recognizer) {
    auto root = viewIfLoaded();
    if (!recognizer || !root) return;
    const CGFloat width = std::max<CGFloat>(1, root->bounds().width());
    switch (recognizer->state()) {
        case UIGestureRecognizerState::began:
            beginInteractivePop();
            break;
        case UIGestureRecognizerState::changed:
            updateInteractivePop(recognizer->translationInView(root).x / width);
            break;
        case UIGestureRecognizerState::ended: {
            auto fraction = recognizer->translationInView(root).x / width;
            endInteractivePop(fraction > 0.5 || recognizer->velocityInView(root).x > 500);
            break;
        }
        case UIGestureRecognizerState::cancelled:
        case UIGestureRecognizerState::failed:
            endInteractivePop(false);
            break;
        case UIGestureRecognizerState::possible:
            break;
    }
}

UIViewControllerPtr UINavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

std::vector<UIViewControllerPtr> UINavigationController::childrenForAppearance() const {
    auto top = topViewController();
    if (!top) return {};
    return {top};
}

unsigned long UINavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

std::vector<UIViewControllerPtr> UINavigationController::childrenForRestoration() const {
    auto list = stack_;
    if (auto presented = presentedViewController()) list.push_back(presented);
    return list;
}

void UINavigationController::syncBarItems() {
    std::vector<std::shared_ptr<UINavigationItem>> items;
    items.reserve(stack_.size());
    for (const auto& controller : stack_) items.push_back(controller->navigationItem());
    navigationBar()->setItems(std::move(items));
    if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

CGRect UINavigationController::contentFrame() const {
    auto root = viewIfLoaded();
    return root ? root->bounds() : UIScreen::mainScreen().bounds();
}

void UINavigationController::layoutNavigationView() {
    auto root = viewIfLoaded();
    if (!root) return;
    auto bar = navigationBar();
    auto top = root->safeAreaInsets().top;
    bar->setFrame({0, top, root->bounds().width(), bar->preferredHeight()});
    if (root->subviews().back() != bar) root->bringSubviewToFront(bar);
    // Every controller of the stack lies under the bar down to its lower edge.
    UIEdgeInsets covered{navigationBarHidden_ ? 0 : std::max<CGFloat>(0, bar->frame().maxY() - contentFrame().minY()),
                         0, 0, 0};
    for (const auto& controller : stack_) controller->setContainerSafeAreaInsets(covered);
    if (!transitioning_) {
        if (auto controller = topViewController(); controller && controller->viewIfLoaded()) {
            controller->viewIfLoaded()->setFrame(contentFrame());
        }
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    navigationBarHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

// ---- stack changes ----

void UINavigationController::enqueueOrRun(foundation::UniqueFunction<void()> operation) {
    if (transitioning_) {
        pending_.push_back(std::move(operation));
        return;
    }
    operation();
}

void UINavigationController::runPending() {
    while (!transitioning_ && !pending_.empty()) {
        auto next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        next();
    }
}

void UINavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
    foundation::dispatchPreconditionOnMain("UINavigationController.pushViewController");
    if (!controller) foundation::fatalError("UINavigationController.push: no controller");
    if (std::dynamic_pointer_cast<UINavigationController>(controller)) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "Pushing a navigation controller is not supported");
    }
    auto self = std::static_pointer_cast<UINavigationController>(sharedController());
    enqueueOrRun([self, controller, animated] {
        if (std::find(self->stack_.begin(), self->stack_.end(), controller) != self->stack_.end()) {
            foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                           "Pushing the same view controller instance more than once is not "
                                           "supported (" +
                                               controller->className() + ")");
        }
        auto from = self->topViewController();
        self->addChild(controller);
        self->stack_.push_back(controller);
        self->syncBarItems();
        self->transition(from, controller, UINavigationControllerOperation::push, animated, {}, false);
    });
}

UIViewControllerPtr UINavigationController::popViewController(bool animated) {
    foundation::dispatchPreconditionOnMain("UINavigationController.popViewController");
    if (transitioning_) {
        // The stack changes when the waiting call runs; the answer is the top then.
        auto self = std::static_pointer_cast<UINavigationController>(sharedController());
        pending_.push_back([self, animated] { self->popViewController(animated); });
        return nullptr;
    }
    if (stack_.size() < 2) return nullptr;
    auto from = stack_.back();
    stack_.pop_back();
    from->willMoveToParentViewController(nullptr);
    syncBarItems();
    transition(from, stack_.back(), UINavigationControllerOperation::pop, animated, {from}, false);
    return from;
}

std::vector<UIViewControllerPtr> UINavigationController::popToViewController(const UIViewControllerPtr& controller,
                                                                             bool animated) {
    foundation::dispatchPreconditionOnMain("UINavigationController.popToViewController");
    if (transitioning_) {
        auto self = std::static_pointer_cast<UINavigationController>(sharedController());
        pending_.push_back([self, controller, animated] { self->popToViewController(controller, animated); });
        return {};
    }
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end()) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "Tried to pop to a view controller that doesn't exist.");
    }
    if (it + 1 == stack_.end()) return {};
    std::vector<UIViewControllerPtr> popped(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    for (const auto& leaving : popped) leaving->willMoveToParentViewController(nullptr);
    syncBarItems();
    transition(from, controller, UINavigationControllerOperation::pop, animated, popped, false);
    return popped;
}

std::vector<UIViewControllerPtr> UINavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<UIViewControllerPtr> controllers, bool animated) {
    foundation::dispatchPreconditionOnMain("UINavigationController.setViewControllers");
    auto self = std::static_pointer_cast<UINavigationController>(sharedController());
    enqueueOrRun([self, controllers = std::move(controllers), animated]() mutable {
        auto from = self->topViewController();
        std::vector<UIViewControllerPtr> leaving;
        for (const auto& old : self->stack_) {
            if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
                old->willMoveToParentViewController(nullptr);
                leaving.push_back(old);
            }
        }
        bool wasInStack = false;
        auto to = controllers.empty() ? nullptr : controllers.back();
        if (to) wasInStack = std::find(self->stack_.begin(), self->stack_.end(), to) != self->stack_.end();
        for (const auto& controller : controllers) {
            if (controller->parent().get() != self.get()) self->addChild(controller);
        }
        self->stack_ = std::move(controllers);
        self->syncBarItems();
        if (from == to) {
            // The top stays: the others come and go without appearance calls.
            for (const auto& old : leaving) old->removeFromParent();
            for (const auto& controller : self->stack_) {
                if (controller != to) controller->didMoveToParentViewController(self);
            }
            return;
        }
        self->transition(from, to,
                         wasInStack ? UINavigationControllerOperation::pop : UINavigationControllerOperation::push,
                         animated, std::move(leaving), false);
    });
}

// ---- the transition ----

void UINavigationController::transition(const UIViewControllerPtr& from, const UIViewControllerPtr& to,
                                        UINavigationControllerOperation operation, bool animated,
                                        std::vector<UIViewControllerPtr> leaving, bool interactive) {
    auto self = std::static_pointer_cast<UINavigationController>(sharedController());
    auto root = viewIfLoaded();
    bool onScreen = root && root->window() && isAppeared();
    auto state = std::make_shared<Transition>();
    state->from = from;
    state->to = to;
    state->operation = operation;
    state->interactive = interactive;
    state->leaving = std::move(leaving);
    state->stackBefore = stack_;
    if (auto tabs = tabBarController()) tabs->layoutTabView();
    if (!onScreen) {
        // Off screen the views swap at once; the controllers appear with the navigation controller.
        if (root) {
            if (from && from->viewIfLoaded() && from != to) from->viewIfLoaded()->removeFromSuperview();
            if (to) {
                root->insertSubviewAtIndex(to->view(), 0);
                to->view()->setFrame(contentFrame());
            }
        }
        state->animated = false;
        transitioning_ = true;
        finishTransition(state, true);
        return;
    }
    state->animated = animated;
    transitioning_ = true;
    setManagesChildAppearance(true);
    if (operation == UINavigationControllerOperation::push) to->movingToParent_ = true;
    if (operation == UINavigationControllerOperation::pop && from) from->movingFromParent_ = true;
    to->loadViewIfNeeded();
    if (auto d = delegate()) d->navigationControllerWillShow(*this, to, animated);
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);

    auto toView = to->view();
    const auto frame = contentFrame();
    if (toView->superview() != root) {
        if (operation == UINavigationControllerOperation::pop && from && from->viewIfLoaded()) {
            root->insertSubviewBelowSubview(toView, from->viewIfLoaded());
        } else {
            root->insertSubviewBelowSubview(toView, navigationBar());
        }
    }
    toView->setFrame(frame);
    root->layoutIfNeeded();

    if (auto d = delegate())
        state->animator = d->navigationControllerAnimationControllerFor(*this, operation, from, to);
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
    if (interactive) interaction = interactivePop_;
    if (state->animator) {
        if (auto d = delegate()) {
            if (auto custom = d->navigationControllerInteractionControllerFor(*this, state->animator))
                interaction = custom;
        }
    } else {
        state->animator = std::make_shared<UINavigationSlideAnimator>(operation);
    }
    if (auto percent = std::dynamic_pointer_cast<UIPercentDrivenInteractiveTransition>(interaction)) {
        percent->setAnimator(state->animator);
    }
    UIViewControllerContextTransitioning::Participant fromPart{from, from ? from->viewIfLoaded() : nullptr, frame,
                                                               frame};
    UIViewControllerContextTransitioning::Participant toPart{to, toView, frame, frame};
    std::weak_ptr<Transition> weakState = state;
    state->context = std::make_shared<UIViewControllerContextTransitioning>(
        root, fromPart, toPart, animated, UIModalPresentationStyle::none,
        [self, state](bool didComplete) { self->finishTransition(state, didComplete); });
    state->context->setInteractive(interaction != nullptr);
    auto duration = animated ? state->animator->transitionDuration(state->context.get()) : 0;
    state->coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(duration, animated);
    state->coordinator->setContext(state->context);
    coordinator_ = state->coordinator;
    detail::beginUIWork();
    if (interaction) {
        interaction->startInteractiveTransition(state->context);
    } else {
        state->animator->animateTransition(*state->context);
        if (!state->context->isCompleted()) state->coordinator->runAlongsideAnimations();
    }
}

void UINavigationController::finishTransition(const std::shared_ptr<Transition>& state, bool didComplete) {
    auto self = std::static_pointer_cast<UINavigationController>(sharedController());
    auto root = viewIfLoaded();
    bool managed = managesChildAppearance();
    const auto& from = state->from;
    const auto& to = state->to;
    if (didComplete) {
        if (from && from != to && from->viewIfLoaded() && from->viewIfLoaded()->superview() == root) {
            from->viewIfLoaded()->removeFromSuperview();
        }
        if (to && to->viewIfLoaded()) to->viewIfLoaded()->setFrame(contentFrame());
        if (managed) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        if (from) from->movingFromParent_ = false;
        if (to) to->movingToParent_ = false;
        for (const auto& leaving : state->leaving) leaving->removeFromParent();
        if (state->operation == UINavigationControllerOperation::push && to) to->didMoveToParentViewController(self);
        if (managed) {
            if (auto d = delegate()) d->navigationControllerDidShow(*this, to, state->animated);
        }
    } else {
        // A cancelled pop: the popped controller comes back on top, as it was.
        stack_ = state->stackBefore;
        stack_.push_back(from);
        syncBarItems();
        if (to && to->viewIfLoaded() && to != from) to->viewIfLoaded()->removeFromSuperview();
        if (from && from->viewIfLoaded()) from->viewIfLoaded()->setFrame(contentFrame());
        if (to) {
            to->beginAppearanceTransition(false, state->animated);
            to->endAppearanceTransition();
        }
        if (from) {
            from->movingFromParent_ = false;
            from->beginAppearanceTransition(true, state->animated);
            from->endAppearanceTransition();
            from->didMoveToParentViewController(self);
        }
    }
    if (state->coordinator) state->coordinator->finish(!didComplete);
    if (state->animator) state->animator->animationEnded(didComplete);
    if (coordinator_ == state->coordinator) coordinator_.reset();
    if (managed) {
        setManagesChildAppearance(false);
        detail::endUIWork();
    }
    interactivePop_.reset();
    transitioning_ = false;
    // A cancelled pop may bring back a controller that hides the tab bar.
    if (auto tabs = tabBarController()) tabs->layoutTabView();
    if (root) root->setNeedsLayout();
    runPending();
}

// ---- the interactive pop ----

bool UINavigationController::beginInteractivePop() {
    foundation::dispatchPreconditionOnMain("UINavigationController.beginInteractivePop");
    if (transitioning_ || stack_.size() < 2 || !isAppeared()) return false;
    if (topViewController()->navigationItem()->hidesBackButton()) return false;
    interactivePop_ = std::make_shared<UIPercentDrivenInteractiveTransition>();
    auto from = stack_.back();
    stack_.pop_back();
    from->willMoveToParentViewController(nullptr);
    syncBarItems();
    transition(from, stack_.back(), UINavigationControllerOperation::pop, true, {from}, true);
    return true;
}

void UINavigationController::updateInteractivePop(CGFloat fraction) {
    if (interactivePop_) interactivePop_->updateInteractiveTransition(std::clamp<CGFloat>(fraction, 0, 1));
}

void UINavigationController::endInteractivePop(bool finish) {
    auto interaction = interactivePop_;
    if (!interaction) return;
    if (finish) {
        interaction->finishInteractiveTransition();
    } else {
        interaction->cancelInteractiveTransition();
    }
}

// ---- the built-in slide ----

foundation::TimeInterval UINavigationSlideAnimator::transitionDuration(UIViewControllerContextTransitioning* context) {
    return context && !context->isAnimated() ? 0 : UIKitTimings::pushPop;
}

void UINavigationSlideAnimator::animateTransition(UIViewControllerContextTransitioning& context) {
    auto fromView = context.viewForKey(UITransitionContextKey::from);
    auto toView = context.viewForKey(UITransitionContextKey::to);
    auto container = context.containerView();
    const CGFloat width = container ? container->bounds().width() : 0;
    const bool push = operation_ == UINavigationControllerOperation::push;
    auto to = context.viewControllerForKey(UITransitionContextKey::to);
    auto finalFrame = to ? context.finalFrameForViewController(*to) : CGRect{};
    auto offset = [](CGRect r, CGFloat dx) { return CGRect{r.origin.x + dx, r.origin.y, r.size.width, r.size.height}; };
    if (!context.isAnimated()) {
        context.completeTransition(!context.transitionWasCancelled());
        return;
    }
    auto duration = transitionDuration(&context);
    if (context.isInteractive()) {
        // The rest of the way, from where the swipe left it.
        auto p = context.percentComplete();
        duration *= context.transitionWasCancelled() ? p : (1 - p);
    }
    if (toView) toView->setFrame(offset(finalFrame, push ? width : -width * 0.3));
    auto shared = context.shared_from_this();
    UIView::animate(
        duration, 0, UIViewAnimationOptionCurveEaseInOut,
        [&] {
            if (context.transitionWasCancelled()) {
                if (fromView) fromView->setFrame(finalFrame);
                if (toView) toView->setFrame(offset(finalFrame, -width * 0.3));
                return;
            }
            if (toView) toView->setFrame(finalFrame);
            if (fromView) fromView->setFrame(offset(finalFrame, push ? -width * 0.3 : width));
        },
        [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); });
}

}  // namespace uikit
