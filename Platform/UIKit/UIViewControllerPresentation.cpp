// Presenting and dismissing controllers: the presenter is resolved, a
// presentation controller and an animator run the transition, and the
// appearance calls and the completion follow the context's completeTransition.

#include <algorithm>
#include <functional>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

namespace {

std::string describeController(const UIViewController& controller) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&controller));
    return "<" + controller.className() + ": " + address + ">";
}

// The container a presentation takes place in; it lays out through the presentation controller.
class UITransitionContainerView : public UIView {
public:
    UITransitionContainerView(CGRect frame, std::weak_ptr<UIPresentationController> owner)
        : UIView(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        if (auto owner = owner_.lock()) owner->layoutContainer();
    }

private:
    std::weak_ptr<UIPresentationController> owner_;
};

// The platform's own modal transitions: cover vertical, cross dissolve, flip, and the popover's fade.
class UIModalBuiltInAnimator : public UIViewControllerAnimatedTransitioning {
public:
    UIModalBuiltInAnimator(bool presenting, UIModalTransitionStyle transition, UIModalPresentationStyle style)
        : presenting_(presenting), transition_(transition), style_(style) {}

    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning* context) override {
        if (context && !context->isAnimated()) return 0;
        if (style_ == UIModalPresentationStyle::popover || transition_ == UIModalTransitionStyle::crossDissolve) {
            return UIKitTimings::dissolve;
        }
        return UIKitTimings::modal;
    }

    void animateTransition(UIViewControllerContextTransitioning& context) override {
        auto container = context.containerView();
        auto key = presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from;
        auto moving = context.viewForKey(key);
        auto controller = context.viewControllerForKey(key);
        auto finalFrame = controller ? context.finalFrameForViewController(*controller) : CGRect{};
        if (presenting_ && moving && moving->superview() != container) container->addSubview(moving);
        auto shared = context.shared_from_this();
        auto done = [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); };
        if (!context.isAnimated() || !moving) {
            if (presenting_ && moving) moving->setFrame(finalFrame);
            context.completeTransition(!context.transitionWasCancelled());
            return;
        }
        auto duration = transitionDuration(&context);
        if (style_ == UIModalPresentationStyle::popover || transition_ == UIModalTransitionStyle::crossDissolve) {
            if (presenting_) {
                moving->setFrame(finalFrame);
                moving->setAlpha(0);
            }
            UIView::animate(
                duration, [&] { moving->setAlpha(presenting_ ? 1 : 0); },
                [shared, moving, done](bool finished) mutable {
                    moving->setAlpha(1);
                    done(finished);
                });
            return;
        }
        if (transition_ == UIModalTransitionStyle::flipHorizontal) {
            if (presenting_) moving->setFrame(finalFrame);
            if (presenting_) moving->removeFromSuperview();
            UIView::transition(
                container, duration,
                presenting_ ? UIViewAnimationOptionTransitionFlipFromRight
                            : UIViewAnimationOptionTransitionFlipFromLeft,
                [&] {
                    if (presenting_) {
                        container->addSubview(moving);
                    } else {
                        moving->setHidden(true);
                    }
                },
                [moving, done](bool finished) mutable {
                    moving->setHidden(false);
                    done(finished);
                });
            return;
        }
        // Cover vertical: up from below the container, and back down.
        const CGFloat height = container->bounds().height();
        auto below = [height](CGRect r) {
            return CGRect{r.origin.x, r.origin.y + height, r.size.width, r.size.height};
        };
        if (presenting_) {
            moving->setFrame(below(finalFrame));
            UIView::animate(
                duration, 0, UIViewAnimationOptionCurveEaseInOut, [&] { moving->setFrame(finalFrame); }, done);
        } else {
            auto from = moving->frame();
            UIView::animate(
                duration, 0, UIViewAnimationOptionCurveEaseInOut, [&] { moving->setFrame(below(from)); }, done);
        }
    }

private:
    bool presenting_;
    UIModalTransitionStyle transition_;
    UIModalPresentationStyle style_;
};

}  // namespace

struct PresentationEngine {
    static UIViewControllerPtr rootOf(UIViewControllerPtr controller) {
        while (auto parent = controller->parent()) controller = parent;
        return controller;
    }

    static UIViewControllerPtr resolvePresenter(const UIViewControllerPtr& source, UIModalPresentationStyle style) {
        if (style == UIModalPresentationStyle::currentContext ||
            style == UIModalPresentationStyle::overCurrentContext) {
            for (auto c = source; c; c = c->parent()) {
                if (c->definesPresentationContext()) return c;
            }
        }
        return rootOf(source);
    }

    /// The style after adaptation to the presenter's traits.
    static UIModalPresentationStyle adaptedStyle(UIViewController& presented, UIPresentationController& controller,
                                                 const UITraitCollection& traits) {
        auto style = presented.modalPresentationStyle();
        if (style == UIModalPresentationStyle::automatic) style = UIModalPresentationStyle::pageSheet;
        if (traits.horizontalSizeClass != UIUserInterfaceSizeClass::compact) return style;
        bool adaptive = style == UIModalPresentationStyle::popover || style == UIModalPresentationStyle::pageSheet ||
                        style == UIModalPresentationStyle::formSheet;
        if (!adaptive) return style;
        controller.setPresentationStyle(style);
        auto delegate = controller.delegate();
        if (delegate && delegate->implementsAdaptivePresentationStyle()) {
            auto answer = delegate->adaptivePresentationStyleForPresentationController(controller, traits);
            return answer == UIModalPresentationStyle::none ? style : answer;
        }
        if (style == UIModalPresentationStyle::popover) return controller.adaptivePresentationStyle();
        return style;
    }

    static void present(UIViewController& source, const UIViewControllerPtr& controller, bool animated,
                        foundation::UniqueFunction<void()> completion) {
        if (!controller) foundation::fatalError("present: no controller to present");
        auto self = source.sharedController();
        auto presenter = resolvePresenter(self, controller->modalPresentationStyle());
        if (auto busy = presenter->presented_) {
            UIKitLogLine("Attempt to present " + describeController(*controller) + " on " +
                         describeController(*presenter) + " (from " + describeController(source) +
                         ") which is already presenting " + describeController(*busy) + ".");
            return;
        }
        if (controller->presenting_.lock() || controller == presenter) {
            foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                           "Application tried to present modally a view controller " +
                                               describeController(*controller) + " that is already being presented.");
        }
        if (auto parent = controller->parent()) {
            foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                           "Application tried to present modally a view controller " +
                                               describeController(*controller) + " that has a parent view controller " +
                                               describeController(*parent) + ".");
        }
        auto presenterView = presenter->viewIfLoaded();
        auto window = presenterView ? presenterView->window() : nullptr;
        if (!window) {
            UIKitLogLine("Attempt to present " + describeController(*controller) + " on " +
                         describeController(*presenter) + " (from " + describeController(source) +
                         ") whose view is not in the window hierarchy.");
            return;
        }

        // The presentation controller: the delegate's for a custom style, else the one made for the style.
        auto pc = controller->presentationController_;
        if (controller->modalPresentationStyle() == UIModalPresentationStyle::custom) {
            if (auto delegate = controller->transitioningDelegate()) {
                if (auto custom = delegate->presentationControllerForPresented(controller, presenter, self))
                    pc = custom;
            }
        }
        if (!pc) pc = controller->presentationController();
        pc->presenting_ = presenter;
        pc->presented_ = controller;
        if (controller->modalPresentationStyle() == UIModalPresentationStyle::popover) {
            auto popover = std::dynamic_pointer_cast<UIPopoverPresentationController>(pc);
            if (!popover || (!popover->sourceView() && !popover->barButtonItem())) {
                foundation::NSException::raise("NSGenericException",
                                               "UIPopoverPresentationController (" + describeController(*controller) +
                                                   ") should have a non-nil sourceView or barButtonItem set before the "
                                                   "presentation occurs.");
            }
        }
        auto style = adaptedStyle(*controller, *pc, presenter->traitCollection());
        pc->setPresentationStyle(style);
        controller->presentationController_ = pc;

        controller->presenting_ = presenter;
        presenter->presented_ = controller;
        controller->beingPresented_ = true;
        presenter->presentationInFlight_ = true;
        pc->inTransition_ = true;

        // The container covers the presenter for the current-context styles, else the window.
        CGRect containerFrame = window->bounds();
        if (style == UIModalPresentationStyle::currentContext ||
            style == UIModalPresentationStyle::overCurrentContext) {
            containerFrame = presenterView->convertRectToView(presenterView->bounds(), window);
        }
        auto container = std::make_shared<UITransitionContainerView>(containerFrame, pc);
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window->addSubview(container);
        pc->setContainerView(container);
        pc->willBeginPresenting();

        std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
        std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
        auto delegate = controller->transitioningDelegate();
        if (delegate && style != UIModalPresentationStyle::popover) {
            animator = delegate->animationControllerForPresented(controller, presenter, self);
            if (animator) interaction = delegate->interactionControllerForPresentation(animator);
        }
        if (!animator)
            animator = std::make_shared<UIModalBuiltInAnimator>(true, controller->modalTransitionStyle(), style);
        const bool removesPresenter = pc->shouldRemovePresentersView();
        // The coordinator exists from here on: the will-begin hook and will-appear can animate alongside.
        auto transition = prepareTransition(
            presenter, controller, container, animated, style, animator, interaction,
            [presenter, controller, pc, removesPresenter, animated](bool didComplete) {
                finishPresentation(presenter, controller, pc, removesPresenter, animated, didComplete);
            },
            std::move(completion));
        pc->presentationTransitionWillBegin();

        if (removesPresenter) presenter->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);

        auto toView = pc->presentedView();
        UIViewControllerContextTransitioning::Participant from{presenter, removesPresenter ? presenterView : nullptr,
                                                               presenterView->frame(), presenterView->frame()};
        UIViewControllerContextTransitioning::Participant to{controller, toView, CGRect::zero(),
                                                             pc->frameOfPresentedViewInContainerView()};
        startTransition(transition, std::move(from), std::move(to));
    }

    struct PreparedTransition {
        std::shared_ptr<UIViewControllerContextTransitioning> context;
        std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator;
        std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
        std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
    };

    // Sets up one presentation or dismissal before its will-begin hooks: the context (its views
    // follow in startTransition), the coordinator both controllers answer, and on completion
    // `finish`, the coordinator's end and the caller's completion.
    static PreparedTransition prepareTransition(const UIViewControllerPtr& presenter, const UIViewControllerPtr& moving,
                                                const UIViewPtr& container, bool animated,
                                                UIModalPresentationStyle style,
                                                const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator,
                                                std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                                std::function<void(bool)> finish,
                                                foundation::UniqueFunction<void()> completion) {
        // An interaction controller that does not want to start interactively leaves the plain animation.
        if (interaction && !interaction->wantsInteractiveStart()) interaction.reset();
        if (auto percent = std::dynamic_pointer_cast<UIPercentDrivenInteractiveTransition>(interaction)) {
            percent->setAnimator(animator);
        }
        auto coordinatorBox = std::make_shared<std::shared_ptr<UIViewControllerTransitionCoordinator>>();
        auto context = std::make_shared<UIViewControllerContextTransitioning>(
            container, UIViewControllerContextTransitioning::Participant{},
            UIViewControllerContextTransitioning::Participant{}, animated, style,
            [presenter, moving, animator, coordinatorBox, finish = std::move(finish),
             completion = std::move(completion)](bool didComplete) mutable {
                finish(didComplete);
                if (*coordinatorBox) (*coordinatorBox)->finish(!didComplete);
                presenter->coordinator_.reset();
                moving->coordinator_.reset();
                animator->animationEnded(didComplete);
                detail::endUIWork();
                if (didComplete && completion) completion();
                runPendingCalls(presenter);
            });
        context->setInteractive(interaction != nullptr);
        auto duration = animated ? animator->transitionDuration(context.get()) : 0;
        auto coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(duration, animated);
        coordinator->setContext(context);
        *coordinatorBox = coordinator;
        presenter->coordinator_ = coordinator;
        moving->coordinator_ = coordinator;
        detail::beginUIWork();
        return {std::move(context), std::move(coordinator), animator, std::move(interaction)};
    }

    // Gives the context its views and runs the animator or the interaction.
    static void startTransition(const PreparedTransition& transition,
                                UIViewControllerContextTransitioning::Participant from,
                                UIViewControllerContextTransitioning::Participant to) {
        const auto& context = transition.context;
        context->setParticipants(std::move(from), std::move(to));
        if (transition.interaction) {
            std::weak_ptr<UIViewControllerTransitionCoordinator> weakCoordinator = transition.coordinator;
            context->setInteractionEndHandler([weakCoordinator](bool cancelled, CGFloat percentComplete) {
                if (auto coordinator = weakCoordinator.lock())
                    coordinator->interactionEnded(cancelled, percentComplete);
            });
            transition.interaction->startInteractiveTransition(context);
        } else {
            transition.animator->animateTransition(*context);
            if (!context->isCompleted()) transition.coordinator->runAlongsideAnimations();
        }
    }

    static void finishPresentation(const UIViewControllerPtr& presenter, const UIViewControllerPtr& controller,
                                   const std::shared_ptr<UIPresentationController>& pc, bool removesPresenter,
                                   bool animated, bool didComplete) {
        pc->inTransition_ = false;
        auto presenterView = presenter->viewIfLoaded();
        if (didComplete) {
            pc->presentationTransitionDidEnd(true);
            if (removesPresenter && presenterView) {
                if (auto superview = presenterView->superview()) {
                    pc->presenterSuperview_ = superview;
                    const auto& siblings = superview->subviews();
                    pc->presenterIndex_ = static_cast<std::size_t>(
                        std::find(siblings.begin(), siblings.end(), presenterView) - siblings.begin());
                    presenterView->removeFromSuperview();
                }
            }
            if (removesPresenter) presenter->endAppearanceTransition();
            controller->endAppearanceTransition();
            controller->beingPresented_ = false;
            presenter->presentationInFlight_ = false;
            pc->layoutContainer();
            return;
        }
        pc->presentationTransitionDidEnd(false);
        if (auto view = controller->viewIfLoaded()) view->removeFromSuperview();
        if (auto container = pc->containerView()) container->removeFromSuperview();
        controller->beginAppearanceTransition(false, animated);
        controller->endAppearanceTransition();
        if (removesPresenter) {
            presenter->beginAppearanceTransition(true, animated);
            presenter->endAppearanceTransition();
        }
        controller->beingPresented_ = false;
        presenter->presentationInFlight_ = false;
        presenter->presented_.reset();
        controller->presenting_.reset();
    }

    static void runPendingCalls(const UIViewControllerPtr& presenter) {
        while (!presenter->presentationInFlight_ && !presenter->pendingPresentationCalls_.empty()) {
            auto next = std::move(presenter->pendingPresentationCalls_.front());
            presenter->pendingPresentationCalls_.erase(presenter->pendingPresentationCalls_.begin());
            next();
        }
    }

    /// Takes down what `controller` presents at once, top first, as a dismissal below it does.
    static void collapseAbove(const UIViewControllerPtr& controller) {
        auto presented = controller->presented_;
        if (!presented) return;
        collapseAbove(presented);
        auto pc = presented->presentationController_;
        presented->beginAppearanceTransition(false, false);
        bool removes = pc && pc->shouldRemovePresentersView();
        if (removes) {
            restorePresenterView(controller, *pc);
            controller->beginAppearanceTransition(true, false);
        }
        if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
        if (pc && pc->containerView()) pc->containerView()->removeFromSuperview();
        presented->endAppearanceTransition();
        if (removes) controller->endAppearanceTransition();
        controller->presented_.reset();
        presented->presenting_.reset();
        presented->presentationController_.reset();
    }

    static void restorePresenterView(const UIViewControllerPtr& presenter, UIPresentationController& pc) {
        auto view = presenter->viewIfLoaded();
        auto superview = pc.presenterSuperview_.lock();
        if (!view || !superview || view->superview()) return;
        superview->insertSubviewAtIndex(view, std::min(pc.presenterIndex_, superview->subviews().size()));
    }

    static void dismiss(UIViewController& source, bool animated, foundation::UniqueFunction<void()> completion) {
        auto self = source.sharedController();
        UIViewControllerPtr presenter;
        if (self->presented_) {
            presenter = self;
        } else {
            // A child asks the ancestor that presents on its behalf, as when it presented through it.
            for (auto c = self->parent(); c && !presenter; c = c->parent()) {
                if (c->presented_) presenter = c;
            }
            for (auto c = self; c && !presenter; c = c->parent()) presenter = c->presenting_.lock();
        }
        if (!presenter || !presenter->presented_) {
            // Nothing to dismiss: the completion still comes, on the next turn.
            if (completion) foundation::DispatchQueue::main()->async(std::move(completion));
            return;
        }
        if (presenter->presentationInFlight_) {
            presenter->pendingPresentationCalls_.push_back(
                [presenter, animated, completion = std::move(completion)]() mutable {
                    dismiss(*presenter, animated, std::move(completion));
                });
            return;
        }
        auto dismissed = presenter->presented_;
        collapseAbove(dismissed);
        auto pc = dismissed->presentationController_;
        const bool removesPresenter = pc->shouldRemovePresentersView();
        dismissed->beingDismissed_ = true;
        presenter->presentationInFlight_ = true;
        pc->inTransition_ = true;
        std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
        std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
        auto delegate = dismissed->transitioningDelegate();
        if (delegate && pc->presentationStyle() != UIModalPresentationStyle::popover) {
            animator = delegate->animationControllerForDismissed(dismissed);
            if (animator) interaction = delegate->interactionControllerForDismissal(animator);
        }
        if (!animator) {
            animator = std::make_shared<UIModalBuiltInAnimator>(false, dismissed->modalTransitionStyle(),
                                                                pc->presentationStyle());
        }
        // The presented view as the transition moves it, and where it sits should the dismissal be cancelled.
        auto fromView = dismissed->isViewLoaded() ? pc->presentedView() : nullptr;
        CGRect fromFrame = fromView ? fromView->frame() : CGRect{};
        auto transition = prepareTransition(
            presenter, dismissed, pc->containerView(), animated, pc->presentationStyle(), animator, interaction,
            [presenter, dismissed, pc, removesPresenter, animated, fromView, fromFrame](bool didComplete) {
                finishDismissal(presenter, dismissed, pc, removesPresenter, animated, didComplete, fromView, fromFrame);
            },
            std::move(completion));
        pc->dismissalTransitionWillBegin();
        dismissed->beginAppearanceTransition(false, animated);
        if (removesPresenter) {
            restorePresenterView(presenter, *pc);
            presenter->beginAppearanceTransition(true, animated);
        }
        auto presenterView = presenter->viewIfLoaded();
        UIViewControllerContextTransitioning::Participant from{dismissed, fromView, fromFrame, fromFrame};
        UIViewControllerContextTransitioning::Participant to{presenter, removesPresenter ? presenterView : nullptr,
                                                             presenterView ? presenterView->frame() : CGRect{},
                                                             presenterView ? presenterView->frame() : CGRect{}};
        startTransition(transition, std::move(from), std::move(to));
    }

    static void finishDismissal(const UIViewControllerPtr& presenter, const UIViewControllerPtr& dismissed,
                                const std::shared_ptr<UIPresentationController>& pc, bool removesPresenter,
                                bool animated, bool didComplete, const UIViewPtr& movedView, CGRect movedFrame) {
        pc->inTransition_ = false;
        presenter->presentationInFlight_ = false;
        if (didComplete) {
            if (movedView) movedView->removeFromSuperview();
            if (auto view = dismissed->viewIfLoaded()) view->removeFromSuperview();
            if (auto container = pc->containerView()) container->removeFromSuperview();
            pc->dismissalTransitionDidEnd(true);
            dismissed->endAppearanceTransition();
            dismissed->beingDismissed_ = false;
            if (removesPresenter) presenter->endAppearanceTransition();
            presenter->presented_.reset();
            dismissed->presenting_.reset();
            dismissed->presentationController_.reset();
            pc->setContainerView(nullptr);
            return;
        }
        // Cancelled: the presented controller stays, its view back where the dismissal found it.
        dismissed->beingDismissed_ = false;
        if (movedView) movedView->setFrame(movedFrame);
        pc->dismissalTransitionDidEnd(false);
        dismissed->beginAppearanceTransition(true, animated);
        dismissed->endAppearanceTransition();
        if (removesPresenter) {
            presenter->beginAppearanceTransition(false, animated);
            if (auto view = presenter->viewIfLoaded()) view->removeFromSuperview();
            presenter->endAppearanceTransition();
        }
    }
};

void UIViewController::present(const UIViewControllerPtr& controller, bool animated,
                               foundation::UniqueFunction<void()> completion) {
    foundation::dispatchPreconditionOnMain("UIViewController.present");
    PresentationEngine::present(*this, controller, animated, std::move(completion));
}

void UIViewController::dismiss(bool animated, foundation::UniqueFunction<void()> completion) {
    foundation::dispatchPreconditionOnMain("UIViewController.dismiss");
    PresentationEngine::dismiss(*this, animated, std::move(completion));
}

UIViewControllerPtr UIViewController::presentingViewController() const {
    for (auto c = sharedController(); c; c = c->parent()) {
        if (auto presenting = c->presenting_.lock()) return presenting;
    }
    return nullptr;
}

std::shared_ptr<UIPresentationController> UIViewController::presentationController() {
    if (!presentationController_) {
        auto self = sharedController();
        if (modalPresentationStyle_ == UIModalPresentationStyle::popover) {
            presentationController_ = std::make_shared<UIPopoverPresentationController>(self, nullptr);
        } else {
            presentationController_ = std::make_shared<UIPresentationController>(self, nullptr);
        }
        auto style = modalPresentationStyle_ == UIModalPresentationStyle::automatic
                         ? UIModalPresentationStyle::pageSheet
                         : modalPresentationStyle_;
        presentationController_->setPresentationStyle(style);
    }
    return presentationController_;
}

std::shared_ptr<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
    if (modalPresentationStyle_ != UIModalPresentationStyle::popover) return nullptr;
    auto pc = std::dynamic_pointer_cast<UIPopoverPresentationController>(presentationController());
    if (!pc) {
        // The style became popover after a plain presentation controller was made.
        pc = std::make_shared<UIPopoverPresentationController>(sharedController(), nullptr);
        pc->setPresentationStyle(UIModalPresentationStyle::popover);
        presentationController_ = pc;
    }
    return pc;
}

// ---- what presentations change of the presenting side ----

UIViewControllerPtr UIViewController::statusBarStyleController() const {
    auto current = sharedController();
    // A presentation that covers the screen takes the status bar over.
    while (auto presented = current->presentedViewController()) {
        if (!presented->presentationController_ || !presented->presentationController_->shouldPresentInFullscreen())
            break;
        current = presented;
    }
    for (auto child = current->childForStatusBarStyle(); child; child = child->childForStatusBarStyle())
        current = child;
    return current;
}

void UIViewController::setPreferredContentSize(CGSize size) {
    if (preferredContentSize_ == size) return;
    preferredContentSize_ = size;
    if (auto parent = parent_.lock()) parent->preferredContentSizeDidChangeForChildContentContainer(*this);
    if (presentationController_ && presenting_.lock()) {
        presentationController_->preferredContentSizeDidChangeForChildContentContainer(*this);
        presentationController_->layoutContainer();
    }
}

}  // namespace uikit
