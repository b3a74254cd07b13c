#include <gtest/gtest.h>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace {

using namespace uikit;
using uikit::test::CallLog;
using uikit::test::recording;
using uikit::test::RecordingController;
using uikit::test::UIKitTest;

class Presentation : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = recording("Root", log);
        window->setRootViewController(root);
        ASSERT_TRUE(settle());
        log->clear();
    }
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingController> root;
};

TEST_F(Presentation, FullScreenOrderOnTheClockAndTheDismissedControllerIsReleased) {
    std::weak_ptr<UIViewController> weakModal;
    {
        auto modal = recording("Modal", log);
        modal->recordFlags = true;
        modal->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        weakModal = modal;
        root->present(modal, true, [this] { log->push_back("completion"); });
        EXPECT_EQ(root->presentedViewController(), modal);
        EXPECT_EQ(modal->presentingViewController(), root);
    }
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
    root->dismiss(true, [this] { log->push_back("dismissed"); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"Modal.willDisappear dismissed", "Root.willAppear", "Modal.didDisappear dismissed",
                             "Root.didAppear", "dismissed"}));
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(weakModal.expired());
}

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
        root->present(modal, true, [&] { presented = true; });
        clock->advance(c.duration - 0.01);
        EXPECT_FALSE(presented);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(presented);
        EXPECT_EQ(modal->view()->alpha(), 1);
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

TEST_F(Presentation, ASecondPresentWhilePresentingIsRefusedAndLogged) {
    auto first = recording("First", log);
    auto second = recording("Second", log);
    bool firstDone = false, secondDone = false;
    root->present(first, true, [&] { firstDone = true; });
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
    root->addChild(child);
    root->view()->addSubview(child->view());
    child->present(second, false, [&] { secondDone = true; });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(secondDone);
}

TEST_F(Presentation, PageSheetKeepsThePresenterAndSwipeDismissesWithTheDelegateCalls) {
    class SheetDelegate : public UIAdaptivePresentationControllerDelegate {
    public:
        explicit SheetDelegate(std::shared_ptr<CallLog> log) : log(std::move(log)) {}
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
    sheet->presentationController()->setDelegate(delegate);
    root->present(sheet, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"Sheet.viewDidLoad", "Sheet.willAppear", "Sheet.didAppear"}));
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_TRUE(root->isAppeared());
    EXPECT_EQ(sheet->view()->frame(), (CGRect{0, 57, 390, 844 - 57}));

    log->clear();
    EXPECT_FALSE(sheet->presentationController()->dismissInteractively());
    sheet->setModalInPresentation(true);
    EXPECT_FALSE(sheet->presentationController()->dismissInteractively());
    EXPECT_EQ(*log, (CallLog{"shouldDismiss", "didAttempt", "didAttempt"}));

    log->clear();
    sheet->setModalInPresentation(false);
    delegate->allow = true;
    EXPECT_TRUE(sheet->presentationController()->dismissInteractively());
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log,
              (CallLog{"shouldDismiss", "willDismiss", "Sheet.willDisappear", "Sheet.didDisappear", "didDismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A card inset from the screen's edges, below the status bar.
class CardPresentationController : public UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;
    CGRect frameOfPresentedViewInContainerView() const override {
        auto bounds = containerView()->bounds();
        auto top = containerView()->window()->statusBarFrame().height() + 20;
        return {16, top, bounds.width() - 32, bounds.height() - top - 16};
    }
    void presentationTransitionWillBegin() override { calls.push_back("willBegin"); }
    void presentationTransitionDidEnd(bool completed) override {
        calls.push_back(completed ? "didEnd" : "didEnd cancelled");
    }
    void dismissalTransitionWillBegin() override { calls.push_back("dismissalWillBegin"); }
    void dismissalTransitionDidEnd(bool completed) override {
        calls.push_back(completed ? "dismissalDidEnd" : "dismissalDidEnd cancelled");
    }
    std::vector<std::string> calls;
};

class SlideAnimator : public UIViewControllerAnimatedTransitioning {
public:
    SlideAnimator(bool presenting, std::vector<std::string>& calls) : presenting_(presenting), calls_(calls) {}
    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return 0.5; }
    void animateTransition(UIViewControllerContextTransitioning& context) override {
        calls_.push_back(presenting_ ? "animatePresent" : "animateDismiss");
        auto shared = context.shared_from_this();
        if (presenting_) {
            auto to = context.viewControllerForKey(UITransitionContextKey::to);
            auto view = context.viewForKey(UITransitionContextKey::to);
            context.containerView()->addSubview(view);
            auto finalFrame = context.finalFrameForViewController(*to);
            view->setFrame({finalFrame.origin.x, 844, finalFrame.size.width, finalFrame.size.height});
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

class CardTransitions : public UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<UIPresentationController> presentationControllerForPresented(const UIViewControllerPtr& presented,
                                                                                 const UIViewControllerPtr& presenting,
                                                                                 const UIViewControllerPtr&) override {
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

TEST_F(Presentation, CustomPresentationRunsTheDelegatesControllerAndAnimatorToTheComputedFrame) {
    auto card = recording("Card", log);
    card->setModalPresentationStyle(UIModalPresentationStyle::custom);
    auto transitions = std::make_shared<CardTransitions>();
    card->setTransitioningDelegate(transitions);
    bool presented = false;
    root->present(card, true, [&] { presented = true; });
    ASSERT_NE(transitions->controller, nullptr);
    EXPECT_EQ(card->presentationController(), transitions->controller);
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

    std::weak_ptr<UIPresentationController> weakController = transitions->controller;
    transitions->controller.reset();
    card->dismiss(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(transitions->calls, (std::vector<std::string>{"animatePresent", "ended", "animateDismiss", "ended"}));
    EXPECT_EQ(card->viewIfLoaded()->superview(), nullptr);
    EXPECT_TRUE(weakController.expired());
}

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
    transitions->interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    bool dismissed = false;
    card->dismiss(true, [&] { dismissed = true; });
    transitions->interaction->updateInteractiveTransition(0.4);
    EXPECT_EQ(card->transitionCoordinator()->isInteractive(), true);
    transitions->interaction->cancelInteractiveTransition();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(root->presentedViewController(), card);
    EXPECT_TRUE(card->isAppeared());
    EXPECT_EQ(transitions->controller->calls.back(), "dismissalDidEnd cancelled");
}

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

TEST_F(Presentation, PopoversNeedASourceAdaptToFullScreenAndStayWhenTheDelegateAnswersNone) {
    auto noSource = recording("NoSource", log);
    noSource->setModalPresentationStyle(UIModalPresentationStyle::popover);
    try {
        root->present(noSource, false);
        ADD_FAILURE() << "a popover without a source presented";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), "NSGenericException");
    }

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
    pc->setPermittedArrowDirections(UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown);
    root->present(popover, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pc->presentationStyle(), UIModalPresentationStyle::popover);
    EXPECT_EQ(pc->arrowDirection(), UIPopoverArrowDirectionUp);
    // Below the source, its arrow pointing up at it, kept inside the screen's margins.
    EXPECT_EQ(popover->view()->frame(), (CGRect{390 - 10 - 200, 140 + 13, 200, 150}));
    EXPECT_TRUE(pc->dismissInteractively());
    ASSERT_TRUE(settle());
    EXPECT_EQ(delegate->didDismiss, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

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
    nav.reset();
    top.reset();
    root->dismiss(true);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(weakNav.expired());
    EXPECT_TRUE(weakTop.expired());
    EXPECT_TRUE(root->isAppeared());
    EXPECT_EQ(root->view()->window(), window);
}

TEST_F(Presentation, PresentingFromAControllerOutsideTheWindowIsRefused) {
    auto offscreen = recording("Offscreen", log);
    bool done = false;
    offscreen->present(recording("Modal", log), false, [&] { done = true; });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(done);
    EXPECT_NE(UIKitLoggedLines().back().find("not in the window hierarchy"), std::string::npos);
}

}  // namespace
