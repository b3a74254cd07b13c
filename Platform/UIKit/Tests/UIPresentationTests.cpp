/*
 * Drives the library's modal presentation through real controllers in a test window, on a clock
 * the tests advance by hand. Recording controllers append their lifecycle events to one shared
 * call log, so a test can compare the exact order of appearance calls, delegate calls and
 * completions. The usual path is to present or dismiss, check what has happened before the clock
 * moves, advance partway, then settle and check the final hierarchy, frames and log. Stub
 * presentation controllers, animators and transitioning delegates stand in for an application's
 * own, and they record what the library asks of them. Two fixtures supply the starting state: a
 * root controller on screen, or that root with a wrapped sheet already presented over it.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIEventDriver.hpp"

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace {

using namespace uikit;
using uikit::test::CallLog;
using uikit::test::recording;
using uikit::test::RecordingController;
using uikit::test::UIKitTest;

// Starts each test with "Root" installed as the window's root controller and fully appeared.
// GoogleTest builds a new fixture object per test, so the log and the root are not carried from
// one test to the next.
class Presentation : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = recording("Root", log);
        window->setRootViewController(root);
        ASSERT_TRUE(settle());
        // Drops the entries from the root's own first appearance. Tests that compare the whole
        // log, or expect it to be empty, count on starting from here.
        log->clear();
    }
    // Shared with the recording controllers and some delegates, so entries from different objects
    // land in one sequence and their relative order can be compared.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingController> root;
};

// Checks the lifecycle order at three moments: inside the present call, one millisecond before the
// transition ends, and after it. It then checks that dismissal leaves no owner behind.
TEST_F(Presentation, FullScreenOrderOnTheClockAndTheDismissedControllerIsReleased) {
    // Only a weak reference outlives the block below, so after it closes the presentation itself
    // must be what keeps the modal alive. That makes the expiry check at the end of the test
    // meaningful.
    std::weak_ptr<UIViewController> weakModal;
    {
        auto modal = recording("Modal", log);
        // With this set, the modal's entries carry a suffix such as "presented" or "dismissed".
        // Root leaves it unset, so its entries are bare names in the same log.
        modal->recordFlags = true;
        modal->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        weakModal = modal;
        root->present(modal, true, [this] { log->push_back("completion"); });
        EXPECT_EQ(root->presentedViewController(), modal);
        EXPECT_EQ(modal->presentingViewController(), root);
    }
    // What present does synchronously: the outgoing controller hears first, then the modal loads
    // its view and is told it will appear. The did-calls and the completion have to wait for the
    // clock.
    const CallLog atOnce{"Root.willDisappear", "Modal.viewDidLoad presented", "Modal.willAppear presented"};
    EXPECT_EQ(*log, atOnce);
    clock->advance(UIKitTimings::modal - 0.001);
    EXPECT_EQ(*log, atOnce);
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"Root.willDisappear", "Modal.viewDidLoad presented", "Modal.willAppear presented",
                             "Root.didDisappear", "Modal.didAppear presented", "completion"}));
    EXPECT_EQ(root->view()->window(), nullptr);  // full screen removes the presenter's view
    EXPECT_EQ(weakModal.lock()->view()->frame(), window->bounds());

    log->clear();
    // Called on the presenter, not on the modal, so this dismisses what Root presented. The modal
    // is the one leaving, so its calls come before Root's within both the will pair and the did
    // pair.
    root->dismiss(true, [this] { log->push_back("dismissed"); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"Modal.willDisappear dismissed", "Root.willAppear", "Modal.didDisappear dismissed",
                             "Root.didAppear", "dismissed"}));
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(weakModal.expired());
}

// Runs each style and transition pair through a full present and dismiss, and checks that neither
// completion arrives 0.01 s before the listed duration is up. The same root serves the four cases,
// so each must leave it appeared with nothing presented.
TEST_F(Presentation, BuiltInTransitionsTakeTheirDurationsOnTheClock) {
    struct Case {
        UIModalTransitionStyle transition;
        UIModalPresentationStyle style;
        foundation::TimeInterval duration;
    };
    const Case cases[] = {
        {UIModalTransitionStyle::coverVertical, UIModalPresentationStyle::fullScreen, UIKitTimings::modal},
        {UIModalTransitionStyle::crossDissolve, UIModalPresentationStyle::overFullScreen, UIKitTimings::dissolve},
        {UIModalTransitionStyle::flipHorizontal, UIModalPresentationStyle::fullScreen, UIKitTimings::modal},
        {UIModalTransitionStyle::coverVertical, UIModalPresentationStyle::pageSheet, UIKitTimings::modal},
    };
    for (const auto& c : cases) {
        auto modal = recording("Modal", log);
        modal->setModalTransitionStyle(c.transition);
        modal->setModalPresentationStyle(c.style);
        bool presented = false, dismissed = false;
        // The completion captures loop locals by reference. That holds because settle runs it
        // within the same iteration, before those locals go out of scope.
        root->present(modal, true, [&] { presented = true; });
        clock->advance(c.duration - 0.01);
        EXPECT_FALSE(presented);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(presented);
        // Matters most for the cross dissolve, which must leave the view fully opaque and not at
        // some value from the fade.
        EXPECT_EQ(modal->view()->alpha(), 1);
        // Compares two booleans, so it checks both directions: full screen must detach the
        // presenter's view, and the over-full-screen and page sheet cases must leave it in the
        // window.
        EXPECT_EQ(root->view()->window() == nullptr, c.style == UIModalPresentationStyle::fullScreen);
        root->dismiss(true, [&] { dismissed = true; });
        clock->advance(c.duration - 0.01);
        EXPECT_FALSE(dismissed);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(dismissed);
        EXPECT_TRUE(root->isAppeared());
        EXPECT_EQ(modal->view()->superview(), nullptr);
    }
}

// Covers both directions of forwarding. Present on a child is carried out by its navigation
// controller, and dismiss on that same child has to find the presentation there, although the
// child itself holds none.
TEST_F(Presentation, AChildThatPresentedThroughItsAncestorDismissesWhatItPresented) {
    auto navigation = UINavigationController::create(recording("Menu", log));
    // Replaces the fixture's root for this test, so the navigation controller becomes the top of
    // the hierarchy that presents.
    window->setRootViewController(navigation);
    ASSERT_TRUE(settle());
    auto menu = navigation->topViewController();
    auto mail = recording("Mail", log);
    menu->present(mail, true);
    ASSERT_TRUE(settle());
    ASSERT_EQ(navigation->presentedViewController(), mail) << "the child presents through its navigation controller";
    bool dismissed = false;
    menu->dismiss(true, [&] { dismissed = true; });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // With nothing presented above it, a child's dismiss dismisses nothing and still completes.
    bool again = false;
    menu->dismiss(false, [&] { again = true; });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(again);
    EXPECT_EQ(window->rootViewController(), navigation);
}

// A refused present has three visible effects here: one new log line, a completion that does not
// run, and a second controller whose view is not even loaded. The first presentation carries on
// undisturbed.
TEST_F(Presentation, ASecondPresentWhilePresentingIsRefusedAndLogged) {
    auto first = recording("First", log);
    auto second = recording("Second", log);
    bool firstDone = false, secondDone = false;
    root->present(first, true, [&] { firstDone = true; });
    // Taken after the first present, so the later comparison counts only what the refused call
    // logs, whatever lines were there before.
    const auto linesBefore = UIKitLoggedLines().size();
    root->present(second, true, [&] { secondDone = true; });
    ASSERT_EQ(UIKitLoggedLines().size(), linesBefore + 1);
    EXPECT_NE(UIKitLoggedLines().back().find("which is already presenting"), std::string::npos);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(secondDone);
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_FALSE(second->isViewLoaded());
    // A child presents through the root of its hierarchy, which is busy too.
    auto child = recording("Child", log);
    // The child is made a real part of the hierarchy, by containment and by view, so that the
    // refusal comes from the busy root and not from the child being outside the window.
    root->addChild(child);
    root->view()->addSubview(child->view());
    child->present(second, false, [&] { secondDone = true; });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(secondDone);
}

// Walks a swipe dismissal through its three outcomes: the delegate says no, the controller is
// marked modal, and the delegate says yes. Root logs nothing throughout, because a page sheet
// leaves it appeared.
TEST_F(Presentation, PageSheetKeepsThePresenterAndSwipeDismissesWithTheDelegateCalls) {
    class SheetDelegate : public UIAdaptivePresentationControllerDelegate {
    public:
        explicit SheetDelegate(std::shared_ptr<CallLog> log) : log(std::move(log)) {}
        // The answer comes from a flag the test flips between attempts, and the question itself is
        // logged. A missing "shouldDismiss" therefore shows that the delegate was not asked.
        bool presentationControllerShouldDismiss(UIPresentationController&) override {
            log->push_back("shouldDismiss");
            return allow;
        }
        void presentationControllerWillDismiss(UIPresentationController&) override { log->push_back("willDismiss"); }
        void presentationControllerDidDismiss(UIPresentationController&) override { log->push_back("didDismiss"); }
        void presentationControllerDidAttemptToDismiss(UIPresentationController&) override {
            log->push_back("didAttempt");
        }
        std::shared_ptr<CallLog> log;
        bool allow = false;
    };
    auto sheet = recording("Sheet", log);  // automatic: a page sheet
    auto delegate = std::make_shared<SheetDelegate>(log);
    // The presentation controller can be reached before the sheet is presented, and the delegate
    // set on it here is the one that gets the calls after presentation.
    sheet->presentationController()->setDelegate(delegate);
    root->present(sheet, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"Sheet.viewDidLoad", "Sheet.willAppear", "Sheet.didAppear"}));
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_TRUE(root->isAppeared());
    // The sheet starts 57 points down and runs to the bottom edge, so its height is 844 - 57 = 787
    // at the full width of 390.
    EXPECT_EQ(sheet->view()->frame(), (CGRect{0, 57, 390, 844 - 57}));

    log->clear();
    // Refused by the delegate, since allow is still false: this logs "shouldDismiss" and then
    // "didAttempt".
    EXPECT_FALSE(sheet->presentationController()->dismissInteractively());
    // With the modal flag set, the library refuses without asking the delegate, so the second
    // attempt adds only "didAttempt". That is why the expected log holds one "shouldDismiss" for
    // two attempts.
    sheet->setModalInPresentation(true);
    EXPECT_FALSE(sheet->presentationController()->dismissInteractively());
    EXPECT_EQ(*log, (CallLog{"shouldDismiss", "didAttempt", "didAttempt"}));

    log->clear();
    // Both obstacles have to go before the swipe can succeed, the flag here and the delegate's
    // answer on the next line.
    sheet->setModalInPresentation(false);
    delegate->allow = true;
    EXPECT_TRUE(sheet->presentationController()->dismissInteractively());
    ASSERT_TRUE(settle());
    // The delegate's calls bracket the lifecycle: "willDismiss" comes before the sheet starts to
    // disappear, and "didDismiss" after it has gone.
    EXPECT_EQ(*log,
              (CallLog{"shouldDismiss", "willDismiss", "Sheet.willDisappear", "Sheet.didDisappear", "didDismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A card inset from the screen's edges, below the status bar.
class CardPresentationController : public UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;
    // Computed from the container on each call, so it needs the container to be in a window. With
    // a 390 by 844 container and a status bar 47 high, top is 67 and the result is {16, 67, 358,
    // 761}.
    CGRect frameOfPresentedViewInContainerView() const override {
        auto bounds = containerView()->bounds();
        auto top = containerView()->window()->statusBarFrame().height() + 20;
        return {16, top, bounds.width() - 32, bounds.height() - top - 16};
    }
    void presentationTransitionWillBegin() override { calls.push_back("willBegin"); }
    // The flag tells a finished transition from one that was rolled back, and the recorded text
    // keeps the two apart. The dismissal pair below does the same.
    void presentationTransitionDidEnd(bool completed) override {
        calls.push_back(completed ? "didEnd" : "didEnd cancelled");
    }
    void dismissalTransitionWillBegin() override { calls.push_back("dismissalWillBegin"); }
    void dismissalTransitionDidEnd(bool completed) override {
        calls.push_back(completed ? "dismissalDidEnd" : "dismissalDidEnd cancelled");
    }
    std::vector<std::string> calls;
};

// Slides the presented view up from below the screen, or fades it out on dismissal. In both
// directions the transition ends only when the animation's completion calls completeTransition.
class SlideAnimator : public UIViewControllerAnimatedTransitioning {
public:
    // Keeps a reference to the caller's vector, not a copy, so the object that owns the vector
    // must outlive the animator. Here that is the transitioning delegate.
    SlideAnimator(bool presenting, std::vector<std::string>& calls) : presenting_(presenting), calls_(calls) {}
    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return 0.5; }
    void animateTransition(UIViewControllerContextTransitioning& context) override {
        calls_.push_back(presenting_ ? "animatePresent" : "animateDismiss");
        // The completion runs after this method has returned, so it holds a shared pointer to keep
        // the context alive until completeTransition is called. This needs the context to be owned
        // by a shared pointer already.
        auto shared = context.shared_from_this();
        if (presenting_) {
            auto to = context.viewControllerForKey(UITransitionContextKey::to);
            auto view = context.viewForKey(UITransitionContextKey::to);
            // The animator, not the library, puts the incoming view into the container. It must be
            // there before the animation starts, or there would be nothing on screen to move.
            context.containerView()->addSubview(view);
            auto finalFrame = context.finalFrameForViewController(*to);
            // The starting position, set outside the animation so that it applies at once. The
            // view keeps its final x and size and begins at y 844, the bottom of the screen, so
            // the movement is purely vertical.
            view->setFrame({finalFrame.origin.x, 844, finalFrame.size.width, finalFrame.size.height});
            // The frame change captures locals by reference because the animation block runs
            // during this call. The completion runs later and captures only the shared context.
            // Passing the negated cancel state reports an interaction that was rolled back as not
            // completed.
            UIView::animate(
                0.5, [&] { view->setFrame(finalFrame); },
                [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); });
        } else {
            auto view = context.viewForKey(UITransitionContextKey::from);
            UIView::animate(
                0.5, [&] { view->setAlpha(0); },
                [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); });
        }
    }
    void animationEnded(bool completed) override { calls_.push_back(completed ? "ended" : "ended cancelled"); }

private:
    bool presenting_;
    std::vector<std::string>& calls_;
};

// Hands out the card's presentation controller and a fresh animator for each direction. The
// animators write into the vector owned here, so a single sequence covers both presenting and
// dismissing.
class CardTransitions : public UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<UIPresentationController> presentationControllerForPresented(const UIViewControllerPtr& presented,
                                                                                 const UIViewControllerPtr& presenting,
                                                                                 const UIViewControllerPtr&) override {
        // Kept as a strong reference so tests can inspect the controller. It also prolongs the
        // controller's life, so a test that checks for release has to reset it first.
        controller = std::make_shared<CardPresentationController>(presented, presenting);
        return controller;
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const UIViewControllerPtr&, const UIViewControllerPtr&, const UIViewControllerPtr&) override {
        return std::make_shared<SlideAnimator>(true, calls);
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const UIViewControllerPtr&) override {
        return std::make_shared<SlideAnimator>(false, calls);
    }
    std::shared_ptr<CardPresentationController> controller;
    std::vector<std::string> calls;
};

// Follows a custom presentation from the delegate's objects to the final frame, and then checks
// that the dismissal releases the presentation controller.
TEST_F(Presentation, CustomPresentationRunsTheDelegatesControllerAndAnimatorToTheComputedFrame) {
    auto card = recording("Card", log);
    card->setModalPresentationStyle(UIModalPresentationStyle::custom);
    auto transitions = std::make_shared<CardTransitions>();
    card->setTransitioningDelegate(transitions);
    bool presented = false;
    root->present(card, true, [&] { presented = true; });
    // The delegate is asked during the present call itself, so its controller exists before the
    // clock has moved.
    ASSERT_NE(transitions->controller, nullptr);
    EXPECT_EQ(card->presentationController(), transitions->controller);
    // Half of the animator's 0.5 s, so the transition is still in flight when the next two checks
    // run.
    clock->advance(0.25);
    EXPECT_FALSE(presented);
    EXPECT_EQ(card->view()->frame(), (CGRect{16, 67, 358, 844 - 67 - 16}));  // the model is final at once
    ASSERT_TRUE(settle());
    EXPECT_TRUE(presented);
    EXPECT_EQ(card->view()->frame(), (CGRect{16, 47 + 20, 390 - 32, 844 - 67 - 16}));
    EXPECT_EQ(card->view()->superview(), transitions->controller->containerView());
    EXPECT_TRUE(root->isAppeared());  // custom keeps the presenter
    EXPECT_EQ(transitions->controller->calls, (std::vector<std::string>{"willBegin", "didEnd"}));
    EXPECT_EQ(transitions->calls, (std::vector<std::string>{"animatePresent", "ended"}));

    // Swaps the test's strong reference for a weak one before dismissing. If the delegate's
    // pointer stayed set, the expiry check at the end would fail even though the library had let
    // go.
    std::weak_ptr<UIPresentationController> weakController = transitions->controller;
    transitions->controller.reset();
    // Called on the presented card itself, which has nothing presented above it, so the dismissal
    // applies to the card.
    card->dismiss(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(transitions->calls, (std::vector<std::string>{"animatePresent", "ended", "animateDismiss", "ended"}));
    EXPECT_EQ(card->viewIfLoaded()->superview(), nullptr);
    EXPECT_TRUE(weakController.expired());
}

// A dismissal that is dragged and then given up must leave things as they were: the card still
// presented and appeared, the dismiss completion not run, and the presentation controller told
// that the dismissal was cancelled.
TEST_F(Presentation, InteractiveDismissalCancelledKeepsThePresentedController) {
    class InteractiveCard : public CardTransitions {
    public:
        std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
            const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) override {
            return interaction;
        }
        std::shared_ptr<UIPercentDrivenInteractiveTransition> interaction;
    };
    auto card = recording("Card", log);
    card->setModalPresentationStyle(UIModalPresentationStyle::custom);
    auto transitions = std::make_shared<InteractiveCard>();
    card->setTransitioningDelegate(transitions);
    root->present(card, false);
    ASSERT_TRUE(settle());
    // Created after the presentation has settled. The delegate returns this pointer when the
    // dismissal asks for it, and until then it is null.
    transitions->interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    bool dismissed = false;
    card->dismiss(true, [&] { dismissed = true; });
    // Moves the dismissal to 40 percent and leaves it there, so the cancel that follows has
    // progress to undo.
    transitions->interaction->updateInteractiveTransition(0.4);
    EXPECT_EQ(card->transitionCoordinator()->isInteractive(), true);
    transitions->interaction->cancelInteractiveTransition();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(root->presentedViewController(), card);
    EXPECT_TRUE(card->isAppeared());
    EXPECT_EQ(transitions->controller->calls.back(), "dismissalDidEnd cancelled");
}

// A sheet whose presented view is a wrapper holding the controller's view, with a dimming
// view that fades in and out alongside the transitions.
class WrappedSheetController : public UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;
    // Makes the wrapper the view that the transition moves, in place of the controller's own view.
    // Animators that ask the context for this controller's view get the wrapper.
    UIViewPtr presentedView() const override { return wrapper; }
    // Pinned to the bottom edge at a fixed height of 300. In a container of 390 by 844 this gives
    // {0, 544, 390, 300}.
    CGRect frameOfPresentedViewInContainerView() const override {
        auto bounds = containerView()->bounds();
        return {0, bounds.height() - 300, bounds.width(), 300};
    }
    // Sets up the views the transition needs. The dimming view goes into the container here,
    // before the animator adds the wrapper, so it lies beneath the sheet. The wrapper is only
    // sized and filled here, because adding it to the container is the animator's job.
    void presentationTransitionWillBegin() override {
        dimming->setFrame(containerView()->bounds());
        dimming->setAlpha(0);
        containerView()->addSubview(dimming);
        // Must come before the content is sized, since the content takes its width and height from
        // the wrapper's bounds.
        wrapper->setFrame(frameOfPresentedViewInContainerView());
        auto content = presentedViewController()->view();
        content->setFrame({0, 0, wrapper->bounds().width(), wrapper->bounds().height()});
        wrapper->addSubview(content);
        fadeDimmingTo(1);
    }
    void dismissalTransitionWillBegin() override { fadeDimmingTo(0); }
    // Animates the dimming with whatever transition is running and records what the hook could
    // see, so tests can check that the coordinator already exists when the will-begin hooks are
    // called.
    void fadeDimmingTo(CGFloat alpha) {
        auto coordinator = presentedViewController()->transitionCoordinator();
        // Recorded before the early return, so a hook that found no coordinator leaves a false
        // behind and does not go unnoticed.
        hookSawCoordinator.push_back(coordinator != nullptr);
        if (!coordinator) return;
        hookDurations.push_back(coordinator->transitionDuration());
        auto dim = dimming;
        // The animation holds its own reference to the dimming view, but the completion uses this
        // object, so the controller must still exist when the transition ends. A cancelled
        // transition is recorded as true.
        coordinator->animateAlongsideTransition(
            [dim, alpha](UIViewControllerTransitionCoordinator&) { dim->setAlpha(alpha); },
            [this](UIViewControllerTransitionCoordinator& c) { alongsideEnded.push_back(c.isCancelled()); });
    }
    UIViewPtr wrapper = UIView::create();
    UIViewPtr dimming = UIView::create();
    std::vector<bool> hookSawCoordinator;
    std::vector<foundation::TimeInterval> hookDurations;
    std::vector<bool> alongsideEnded;
};

// Drops the moving view below the container in 0.5 s, on a property animator an interaction can scrub.
class DropAnimator : public UIViewControllerAnimatedTransitioning {
public:
    explicit DropAnimator(bool presenting) : presenting_(presenting) {}
    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return 0.5; }
    // The path for a plain animation: fetch the property animator and start it. A percent-driven
    // interaction asks for the property animator directly and controls it itself, so a count of
    // zero shows that this path was not taken.
    void animateTransition(UIViewControllerContextTransitioning& context) override {
        ++animateCalls;
        interruptibleAnimatorForTransition(context)->startAnimation();
    }
    std::shared_ptr<UIViewPropertyAnimator> interruptibleAnimatorForTransition(
        UIViewControllerContextTransitioning& context) override {
        // Repeated requests during one transition must get the same object. A second one would
        // animate the view twice and call completeTransition twice.
        if (property) return property;
        property = std::make_shared<UIViewPropertyAnimator>(0.5, UIViewAnimationCurve::linear);
        auto key = presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from;
        auto view = context.viewForKey(key);
        movedView = view;
        auto controller = context.viewControllerForKey(key);
        auto rest = context.finalFrameForViewController(*controller);
        // The resting frame moved down until its top meets the container's bottom edge. For the
        // wrapped sheet, {0, 544, 390, 300} becomes {0, 844, 390, 300}, a drop of 300 points.
        auto below =
            CGRect{rest.origin.x, context.containerView()->bounds().height(), rest.size.width, rest.size.height};
        if (presenting_) {
            context.containerView()->addSubview(view);
            // Placed below the container before the animation is added, so the movement starts
            // from there and ends at the resting frame.
            view->setFrame(below);
            property->addAnimations([view, rest] { view->setFrame(rest); });
        } else {
            property->addAnimations([view, below] { view->setFrame(below); });
        }
        auto shared = context.shared_from_this();
        // Captures this object as a plain pointer, so the animator must live until the property
        // animator finishes. The context is captured as a shared pointer for the same reason.
        property->addCompletion([this, shared](UIViewAnimatingPosition position) {
            endedAt.push_back(position);
            // Both conditions are needed for a completed transition. A cancelled interaction runs
            // the animator back and stops at the start position, which reports false and keeps the
            // sheet presented.
            shared->completeTransition(position == UIViewAnimatingPosition::end && !shared->transitionWasCancelled());
        });
        return property;
    }
    // Lets go of the property animator, and with the last reference to it the context held by its
    // completion. A test that still wants the property animator afterwards must take its own
    // pointer first.
    void animationEnded(bool) override { property.reset(); }

    std::shared_ptr<UIViewPropertyAnimator> property;
    // Weak, so that recording which view was moved does not keep that view alive after the
    // dismissal.
    std::weak_ptr<UIView> movedView;
    std::vector<UIViewAnimatingPosition> endedAt;
    int animateCalls = 0;

private:
    bool presenting_;
};

class WrappedSheetTransitions : public UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<UIPresentationController> presentationControllerForPresented(const UIViewControllerPtr& presented,
                                                                                 const UIViewControllerPtr& presenting,
                                                                                 const UIViewControllerPtr&) override {
        controller = std::make_shared<WrappedSheetController>(presented, presenting);
        return controller;
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const UIViewControllerPtr&, const UIViewControllerPtr&, const UIViewControllerPtr&) override {
        return std::make_shared<DropAnimator>(true);
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const UIViewControllerPtr&) override {
        // A new animator for each dismissal, kept so tests can look inside it. A test must
        // therefore read this pointer after calling dismiss, or it sees the previous one or null.
        dismissAnimator = std::make_shared<DropAnimator>(false);
        return dismissAnimator;
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) override {
        // Null unless a test sets it, which leaves the dismissal as a plain animation.
        return interaction;
    }
    std::shared_ptr<WrappedSheetController> controller;
    std::shared_ptr<DropAnimator> dismissAnimator;
    std::shared_ptr<UIPercentDrivenInteractiveTransition> interaction;
};

// Begins each test with the sheet already presented, with animation, through the custom
// controller. The style and the delegate are set before present, because present is what consults
// them.
class WrappedSheetPresentation : public Presentation {
protected:
    void SetUp() override {
        Presentation::SetUp();
        sheet->setModalPresentationStyle(UIModalPresentationStyle::custom);
        sheet->setTransitioningDelegate(transitions);
        root->present(sheet, true);
        ASSERT_TRUE(settle());
        ASSERT_NE(transitions->controller, nullptr);
    }
    // Initialised from the log, which is a base class member and so is already constructed at this
    // point.
    std::shared_ptr<RecordingController> sheet = recording("Sheet", log);
    std::shared_ptr<WrappedSheetTransitions> transitions = std::make_shared<WrappedSheetTransitions>();
    const CGRect restingFrame{0, 844 - 300, 390, 300};
};

// The will-begin hooks must find a live coordinator with the right duration, and what they attach
// to it must run in step with the transition, in both directions.
TEST_F(WrappedSheetPresentation, WillBeginHooksAnimateAlongsideThroughTheCoordinator) {
    // A plain reference that stays valid after the dismissal, because the delegate still holds the
    // controller.
    auto& pc = *transitions->controller;
    // The single entry comes from the presentation made in SetUp. The dismissal further down adds
    // the second one.
    EXPECT_EQ(pc.hookSawCoordinator, std::vector<bool>{true});
    EXPECT_EQ(pc.hookDurations, std::vector<foundation::TimeInterval>{0.5});
    EXPECT_EQ(pc.dimming->alpha(), 1);
    EXPECT_EQ(pc.alongsideEnded, std::vector<bool>{false});
    EXPECT_EQ(pc.wrapper->frame(), restingFrame);

    bool dismissed = false;
    sheet->dismiss(true, [&] { dismissed = true; });
    clock->advance(0.25);
    // Reads the presentation layer, which shows the value in flight. After 0.25 s of 0.5 s, the
    // fade from 1 to 0 has reached 0.5.
    EXPECT_NEAR(pc.dimming->layer()->presentation()->opacity(), 0.5, 1e-6);  // on the transition's clock
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(pc.hookSawCoordinator, (std::vector<bool>{true, true}));
    EXPECT_EQ(pc.dimming->alpha(), 0);
    EXPECT_EQ(pc.alongsideEnded, (std::vector<bool>{false, false}));
}

// Supplying an interaction controller is not enough to make a dismissal interactive. When it
// declines an interactive start, the animator's own animateTransition runs, and the dismissal
// completes on the clock at 0.5 s.
TEST_F(WrappedSheetPresentation, AnInteractionThatDoesNotWantAnInteractiveStartLeavesThePlainAnimation) {
    transitions->interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    transitions->interaction->setWantsInteractiveStart(false);
    bool dismissed = false;
    sheet->dismiss(true, [&] { dismissed = true; });
    ASSERT_NE(sheet->transitionCoordinator(), nullptr);
    EXPECT_FALSE(sheet->transitionCoordinator()->isInteractive());
    EXPECT_FALSE(transitions->interaction->isRunning());
    EXPECT_EQ(transitions->dismissAnimator->animateCalls, 1);
    clock->advance(0.49);
    EXPECT_FALSE(dismissed);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Scrubs a dismissal to 40 percent and releases it, once to finish and once to cancel. It checks
// that the property animator is paused while dragged, then runs on with the interaction's curve
// and speed to the matching end.
TEST_F(WrappedSheetPresentation, PercentDrivenDismissalScrubsThePropertyAnimatorAndEndsOnTheCompletionCurve) {
    struct Case {
        bool finish;
        foundation::TimeInterval remaining;  // the time left at the fraction, divided by the speed
        UIViewAnimatingPosition endsAt;
    };
    // Finishing from 0.4 leaves 0.6 of 0.5 s, which is 0.3 s, and speed 2 halves it to 0.15 s.
    // Cancelling runs back over 0.4 of 0.5 s, which is 0.2 s, halved to 0.1 s.
    for (const auto& c : {Case{true, 0.6 * 0.5 / 2, UIViewAnimatingPosition::end},
                          Case{false, 0.4 * 0.5 / 2, UIViewAnimatingPosition::start}}) {
        SCOPED_TRACE(c.finish ? "finished" : "cancelled");
        // The finishing case uses the presentation from SetUp and takes the sheet down, so the
        // cancelling case has to present it again.
        if (!root->presentedViewController()) {
            root->present(sheet, false);
            ASSERT_TRUE(settle());
        }
        auto interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
        // The curve and the speed apply once the interaction is released. While it is being
        // dragged, the fraction is exactly what the update call passes in.
        interaction->setCompletionCurve(UIViewAnimationCurve::easeIn);
        interaction->setCompletionSpeed(2);
        transitions->interaction = interaction;
        bool dismissed = false;
        sheet->dismiss(true, [&] { dismissed = true; });
        auto animator = transitions->dismissAnimator;
        ASSERT_NE(animator->property, nullptr);
        EXPECT_EQ(animator->animateCalls, 0);  // the interaction drives the property animator
        EXPECT_EQ(animator->movedView.lock(), transitions->controller->wrapper);
        interaction->updateInteractiveTransition(0.4);
        EXPECT_FALSE(animator->property->isRunning());
        EXPECT_EQ(animator->property->fractionComplete(), 0.4);
        // An extra reference, because the animator drops its own pointer when the transition ends.
        auto property = animator->property;
        if (c.finish) {
            interaction->finishInteractiveTransition();
        } else {
            interaction->cancelInteractiveTransition();
        }
        EXPECT_TRUE(property->isRunning());
        EXPECT_EQ(property->timingCurve(), UIViewAnimationCurve::easeIn);
        clock->advance(c.remaining / 2);
        // Half of the remaining time covers half of the remaining fraction, whatever the curve:
        // finishing goes from 0.4 to 0.7, and cancelling from 0.4 back to 0.2. The curve shows in
        // the view's position instead.
        EXPECT_NEAR(property->fractionComplete(), c.finish ? 0.4 + 0.6 * 0.5 : 0.4 - 0.4 * 0.5, 1e-6);
        if (c.finish) {
            // Eased in: well short of halfway down in the first half of its time.
            auto wrapperY = transitions->controller->wrapper->layer()->presentation()->frame().origin.y;
            // The limits are y 544 at rest and 544 + 120 = 664, which is 40 percent of the
            // 300-point drop.
            EXPECT_LT(wrapperY, restingFrame.origin.y + 0.4 * 300);
            EXPECT_GT(wrapperY, restingFrame.origin.y);
        }
        // Stops one millisecond short of the end, where no completion may have run yet. The next
        // step reaches the end, so the computed time is checked from both sides.
        clock->advance(c.remaining / 2 - 0.001);
        EXPECT_TRUE(animator->endedAt.empty());
        clock->advance(0.001);
        ASSERT_TRUE(settle());
        EXPECT_EQ(animator->endedAt, std::vector<UIViewAnimatingPosition>{c.endsAt});
        EXPECT_EQ(dismissed, c.finish);
        // True for both cases when the sheet is still presented exactly if the interaction was
        // cancelled.
        EXPECT_EQ(root->presentedViewController() == sheet, !c.finish);
        if (!c.finish) {
            // The presented view (the wrapper) is back at rest; the controller's own view stays inside it.
            EXPECT_EQ(transitions->controller->wrapper->frame(), restingFrame);
            EXPECT_EQ(sheet->view()->frame(), (CGRect{0, 0, 390, 300}));
            EXPECT_EQ(transitions->controller->dimming->alpha(), 1);
            EXPECT_EQ(transitions->controller->alongsideEnded.back(), true);
            EXPECT_TRUE(sheet->isAppeared());
        }
    }
}

// Answers a request to adapt with "none", which keeps a popover as a popover on the phone-sized
// screen. Without a delegate, the same presentation becomes full screen.
class PopoverDelegate : public UIPopoverPresentationControllerDelegate {
public:
    UIModalPresentationStyle adaptivePresentationStyleForPresentationController(UIPresentationController&,
                                                                                const UITraitCollection&) override {
        return answer;
    }
    bool implementsAdaptivePresentationStyle() const override { return true; }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) override { ++didDismiss; }
    UIModalPresentationStyle answer = UIModalPresentationStyle::none;
    int didDismiss = 0;
};

// Takes popovers through their basic rules in turn: presenting without a source throws, one
// without a delegate adapts to full screen, and one whose delegate answers none stays a popover
// beside its source.
TEST_F(Presentation, PopoversNeedASourceAdaptToFullScreenAndStayWhenTheDelegateAnswersNone) {
    auto noSource = recording("NoSource", log);
    noSource->setModalPresentationStyle(UIModalPresentationStyle::popover);
    // The exception has to come out of the present call itself. Reaching the line after it counts
    // as a failure.
    try {
        root->present(noSource, false);
        ADD_FAILURE() << "a popover without a source presented";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), "NSGenericException");
    }

    // Spans x 300 to 340 and y 100 to 140, near the right edge of the 390-point screen, so a
    // popover 200 wide cannot be centred on it.
    auto source = UIView::create({300, 100, 40, 40});
    root->view()->addSubview(source);
    auto adapted = recording("Adapted", log);
    adapted->setModalPresentationStyle(UIModalPresentationStyle::popover);
    adapted->popoverPresentationController()->setSourceView(source);
    root->present(adapted, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(adapted->presentationController()->presentationStyle(), UIModalPresentationStyle::fullScreen);
    EXPECT_EQ(adapted->view()->frame(), window->bounds());
    root->dismiss(false);
    ASSERT_TRUE(settle());

    auto popover = recording("Popover", log);
    popover->setModalPresentationStyle(UIModalPresentationStyle::popover);
    popover->setPreferredContentSize({200, 150});
    auto delegate = std::make_shared<PopoverDelegate>();
    auto pc = popover->popoverPresentationController();
    pc->setDelegate(delegate);
    pc->setSourceView(source);
    // Leaves out the sideways directions, so the popover must go above or below its source.
    pc->setPermittedArrowDirections(UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown);
    root->present(popover, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pc->presentationStyle(), UIModalPresentationStyle::popover);
    // An arrow pointing up means the popover lies below. Its top is the source's bottom edge plus
    // the arrow, 140 + 13 = 153. Centred on x 320 it would reach 420, so it is moved left until
    // its right edge is at 380, which puts its x at 180.
    EXPECT_EQ(pc->arrowDirection(), UIPopoverArrowDirectionUp);
    // Below the source, its arrow pointing up at it, kept inside the screen's margins.
    EXPECT_EQ(popover->view()->frame(), (CGRect{390 - 10 - 200, 140 + 13, 200, 150}));
    EXPECT_TRUE(pc->dismissInteractively());
    ASSERT_TRUE(settle());
    EXPECT_EQ(delegate->didDismiss, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // A tap on the popover keeps it; a tap beside it dismisses it as the user's dismissal.
    auto again = recording("Again", log);
    again->setModalPresentationStyle(UIModalPresentationStyle::popover);
    again->setPreferredContentSize({200, 150});
    again->popoverPresentationController()->setDelegate(delegate);
    again->popoverPresentationController()->setSourceView(source);
    popover = again;
    root->present(popover, true);
    ASSERT_TRUE(settle());
    UIEventDriver touches(window);
    // Converting to a null view gives window coordinates, which is what the touch driver is aimed
    // with.
    const auto inside = popover->view()->convertRectToView(popover->view()->bounds(), nullptr);
    touches.tapAtPoint({inside.midX(), inside.midY()});
    ASSERT_TRUE(settle());
    EXPECT_EQ(root->presentedViewController(), popover);
    // Well clear of the popover, which covers x 180 to 380 and y 153 to 303. The tap must count as
    // the user's dismissal, so the delegate that both popovers share reaches a count of two.
    touches.tapAtPoint({30, 700});
    ASSERT_TRUE(settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->didDismiss, 2);
}

// A bar button item can serve as the anchor in place of a source view, and the popover then has to
// find where the bar has laid the item out.
TEST_F(Presentation, APopoverAnchoredToABarButtonItemPointsAtTheItemWhereTheBarShowsIt) {
    auto page = recording("Page", log);
    auto item = UIBarButtonItem::withTitle(std::string("Item"), UIBarButtonItemStyle::plain);
    page->navigationItem()->setRightBarButtonItems({item});
    auto navigation = UINavigationController::create(page);
    window->setRootViewController(navigation);
    ASSERT_TRUE(settle());
    // Read after settling, because the item has a view in the window once the bar has laid it out.
    auto itemView = item->view();
    ASSERT_TRUE(itemView && itemView->window()) << "the bar shows the item";
    const auto itemFrame = itemView->convertRectToView(itemView->bounds(), nullptr);

    auto popover = recording("Popover", log);
    popover->setModalPresentationStyle(UIModalPresentationStyle::popover);
    popover->setPreferredContentSize({200, 100});
    auto delegate = std::make_shared<PopoverDelegate>();
    auto pc = popover->popoverPresentationController();
    pc->setDelegate(delegate);
    // Only an upward arrow is allowed, so the popover must hang below the bar and its top can be
    // worked out from the item's bottom edge.
    pc->setPermittedArrowDirections(UIPopoverArrowDirectionUp);
    pc->setBarButtonItem(item);
    page->present(popover, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pc->arrowDirection(), UIPopoverArrowDirectionUp);
    EXPECT_GT(itemFrame.maxY(), 0) << "the item sits in the bar, below the status bar";
    EXPECT_DOUBLE_EQ(popover->view()->frame().minY(), itemFrame.maxY() + 13) << "the arrow starts at the item";
    EXPECT_LE(popover->view()->frame().maxX(), window->bounds().width());
    page->dismiss(false);
    ASSERT_TRUE(settle());
}

// With no arrow direction permitted, the popover is centred on the source rectangle. Around the
// point 195, 422 a size of 200 by 150 gives x 195 - 100 = 95 and y 422 - 75 = 347.
TEST_F(Presentation, APopoverWithoutPermittedArrowsIsCentredOnItsSourceWithNoArrow) {
    auto popover = recording("Popover", log);
    popover->setModalPresentationStyle(UIModalPresentationStyle::popover);
    popover->setPreferredContentSize({200, 150});
    auto pc = popover->popoverPresentationController();
    auto delegate = std::make_shared<PopoverDelegate>();  // a popover on the phone too
    pc->setDelegate(delegate);
    // As a sheet asks for it: the presenter's view, a zero rectangle at its centre.
    pc->setSourceView(root->view());
    pc->setSourceRect(CGRect{195, 422, 0, 0});
    pc->setPermittedArrowDirections(0);
    root->present(popover, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pc->arrowDirection(), UIPopoverArrowDirectionUnknown);
    EXPECT_EQ(popover->view()->frame(), (CGRect{95, 347, 200, 150}));
    auto chrome = pc->popoverBackgroundView();
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->frame(), popover->view()->frame()) << "no room is kept for an arrow";
    root->dismiss(false);
    ASSERT_TRUE(settle());
}

// Checks the popover's geometry and then its pixels for the four arrow directions. The arrow's tip
// must touch the source, the content must fill the bubble exactly, and the arrow must really be
// drawn between them.
TEST_F(Presentation, APopoverDrawsABubbleWhoseArrowTouchesItsSource) {
    // A black backdrop, so the white arrow can be told apart from what lies behind it in the
    // rendered image.
    root->view()->setBackgroundColor(UIColor::blackColor());
    struct Case {
        const char* name;
        CGRect source;
        // A mask that may allow several directions, while the next field is the single one the
        // popover must choose. For the source at y 700 to 740, a bubble of 150 plus the arrow
        // would pass the bottom at 844, so it has to go above.
        unsigned long permitted;
        UIPopoverArrowDirection direction;
    };
    const Case cases[] = {
        {"room below", {300, 100, 40, 40}, UIPopoverArrowDirectionAny, UIPopoverArrowDirectionUp},
        {"room only above", {50, 700, 40, 40}, UIPopoverArrowDirectionAny, UIPopoverArrowDirectionDown},
        {"to the right when only left is permitted",
         {20, 300, 40, 40},
         UIPopoverArrowDirectionLeft,
         UIPopoverArrowDirectionLeft},
        {"to the left when only right is permitted",
         {340, 300, 40, 40},
         UIPopoverArrowDirectionRight,
         UIPopoverArrowDirectionRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = UIView::create(c.source);
        root->view()->addSubview(source);
        auto popover = recording("Popover", log);
        popover->setModalPresentationStyle(UIModalPresentationStyle::popover);
        popover->setPreferredContentSize({200, 150});
        auto delegate = std::make_shared<PopoverDelegate>();
        auto pc = popover->popoverPresentationController();
        pc->setDelegate(delegate);
        pc->setSourceView(source);
        pc->setPermittedArrowDirections(c.permitted);
        root->present(popover, true);
        ASSERT_TRUE(settle());
        ASSERT_EQ(pc->arrowDirection(), c.direction);

        // The content fills the bubble, clipped to its corners; the bubble lies under it.
        auto bubble = pc->bubbleFrame();
        auto tip = pc->arrowTip();
        auto chrome = pc->popoverBackgroundView();
        // Stops the test before the values are dereferenced further down, since each of them may
        // be empty.
        ASSERT_TRUE(bubble && tip && chrome);
        auto container = pc->containerView();
        EXPECT_EQ(popover->view()->convertRectToView(popover->view()->bounds(), container), *bubble);
        EXPECT_EQ(popover->view()->layer()->cornerRadius(), UIPopoverPresentationController::bubbleCornerRadius);
        EXPECT_TRUE(popover->view()->clipsToBounds());
        EXPECT_EQ(chrome->superview(), container);
        // The first subview is the lowest, so the bubble is drawn beneath the content.
        EXPECT_EQ(container->subviews().front(), chrome);
        // The chrome has to hold the arrow as well as the bubble, so its frame contains the
        // bubble's and is not required to equal it.
        EXPECT_TRUE(chrome->frame().contains(*bubble));
        EXPECT_GT(chrome->layer()->shadowOpacity(), 0);
        // A reader's focus, and so the screen audit, stays in the popover while it shows.
        EXPECT_TRUE(container->accessibilityViewIsModal());

        // The tip touches the source's edge that faces the bubble, within the source's span.
        const CGRect src = c.source;
        switch (c.direction) {
            case UIPopoverArrowDirectionUp:
                // For the first case the tip is at y 140, the source's bottom edge, and the bubble
                // starts one arrow height below it. The other branches state the same rule for
                // their own edges.
                EXPECT_EQ(tip->y, src.maxY());
                EXPECT_EQ(bubble->minY(), src.maxY() + UIPopoverPresentationController::arrowHeight);
                break;
            case UIPopoverArrowDirectionDown:
                EXPECT_EQ(tip->y, src.minY());
                EXPECT_EQ(bubble->maxY(), src.minY() - UIPopoverPresentationController::arrowHeight);
                break;
            case UIPopoverArrowDirectionLeft:
                EXPECT_EQ(tip->x, src.maxX());
                EXPECT_EQ(bubble->minX(), src.maxX() + UIPopoverPresentationController::arrowHeight);
                break;
            // Stands for the right-pointing arrow, the one direction in the table that has no
            // label of its own. The bubble lies to the left of the source.
            default:
                EXPECT_EQ(tip->x, src.minX());
                EXPECT_EQ(bubble->maxX(), src.minX() - UIPopoverPresentationController::arrowHeight);
                break;
        }
        // Chooses the axis along the source's edge: x for arrows pointing up or down, y for
        // sideways ones. The tip may slide along that edge but not past its ends.
        const bool vertical = c.direction == UIPopoverArrowDirectionUp || c.direction == UIPopoverArrowDirectionDown;
        EXPECT_GE(vertical ? tip->x : tip->y, vertical ? src.minX() : src.minY());
        EXPECT_LE(vertical ? tip->x : tip->y, vertical ? src.maxX() : src.maxY());

        // Drawn: the arrow is white on the black screen near its tip, between tip and bubble.
        auto drawn = renderWindowImage(window, 2);
        ASSERT_TRUE(drawn);
        // Three points from the tip towards the bubble, where the arrow is already wide enough to
        // sample. A tip at y 140 with an upward arrow is sampled at y 143, which is row 286 in the
        // image rendered at scale 2.
        const CGPoint near{tip->x + (vertical ? 0 : (c.direction == UIPopoverArrowDirectionLeft ? 3 : -3)),
                           tip->y + (vertical ? (c.direction == UIPopoverArrowDirectionUp ? 3 : -3) : 0)};
        auto pixel = drawn->pixel(std::size_t(near.x * 2), std::size_t(near.y * 2));
        // The sum of the three channels must pass 690, an average above 230 each, which is near
        // white without asking for an exact value.
        EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 3 * 230) << "at " << near.x << ", " << near.y;

        root->dismiss(false);
        ASSERT_TRUE(settle());
        // The popover rounds and clips the content view only while it shows it, so after dismissal
        // the view must have its plain state back.
        EXPECT_EQ(popover->view()->layer()->cornerRadius(), 0);
        EXPECT_FALSE(popover->view()->clipsToBounds());
        source->removeFromSuperview();
    }
}

// Builds a chain of two presentations above Root and dismisses from the bottom. Both controllers
// must go, and Root must be back in the window and appeared.
TEST_F(Presentation, DismissingBelowAChainTakesDownEveryControllerAbove) {
    auto nav = UINavigationController::create(recording("Inner", log));
    nav->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    root->present(nav, false);
    ASSERT_TRUE(settle());
    auto top = recording("Top", log);
    nav->topViewController()->present(top, false);  // presents on the navigation controller
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->presentedViewController(), top);
    EXPECT_EQ(top->presentingViewController(), nav);
    std::weak_ptr<UIViewController> weakNav = nav, weakTop = top;
    // Gives up the test's own references, so the chain of presentations is what still holds the
    // two controllers. Without this the expiry checks could not succeed.
    nav.reset();
    top.reset();
    root->dismiss(true);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(weakNav.expired());
    EXPECT_TRUE(weakTop.expired());
    EXPECT_TRUE(root->isAppeared());
    EXPECT_EQ(root->view()->window(), window);
}

// Callers can rely on the completion even when there is nothing to dismiss. It runs once, after
// the call has returned, and no lifecycle events are produced.
TEST_F(Presentation, DismissingWithNothingPresentedStillCompletesOnTheNextTurn) {
    int completions = 0;
    root->dismiss(true, [&] { ++completions; });
    EXPECT_EQ(completions, 0) << "the completion never runs inside the call";
    ASSERT_TRUE(settle());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(log->empty()) << "nothing appears or disappears";
    EXPECT_TRUE(root->isAppeared());
}

// A controller that was not put into a window cannot present. The call is refused with a log line,
// and its completion does not run.
TEST_F(Presentation, PresentingFromAControllerOutsideTheWindowIsRefused) {
    auto offscreen = recording("Offscreen", log);
    bool done = false;
    offscreen->present(recording("Modal", log), false, [&] { done = true; });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(done);
    EXPECT_NE(UIKitLoggedLines().back().find("not in the window hierarchy"), std::string::npos);
}

}  // namespace
