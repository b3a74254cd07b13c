/*
 * Checks when animation completions run and what is on screen in between, using a clock that the
 * tests move by hand. A test starts an animation, then advances the clock to a chosen moment or
 * calls settle() to run the pending work to its end. The view's own properties hold the new value
 * at once, while the layer's presentation() holds the value shown at that moment, so the two are
 * read separately. Completions write into local variables, from which the order and the finished
 * flag are checked.
 */
#include <gtest/gtest.h>

#include "Platform/QuartzCore/CATransaction.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIViewAnimation = UIKitTest;

TEST_F(UIViewAnimation, CompletionRunsAtTheDeadlineNotBefore) {
    auto view = UIView::create({0, 0, 100, 100});
    window->addSubview(view);
    std::vector<bool> completions;
    UIView::animate(
        0.3, [&] { view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(view->alpha(), 0);  // the model changes at once
    clock->advance(0.15);
    EXPECT_NEAR(view->layer()->presentation()->opacity(), 0.5, 1e-6);  // the eased curve is symmetric
    // Now at 0.299 of 0.3 seconds, one millisecond before the end.
    clock->advance(0.149);
    EXPECT_TRUE(completions.empty());
    clock->advance(0.001);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(view->layer()->presentation()->opacity(), 0);
}

TEST_F(UIViewAnimation, ADelayedPerformRunsAtItsDeadlineAndSettlingWaitsForIt) {
    std::vector<double> ran;
    performAfterDelay(0.1, [&] { ran.push_back(clock->uptime()); });
    const double start = clock->uptime();
    EXPECT_EQ(pendingUIWork(), 1u);
    // One millisecond short of the delay, so the block must still be waiting.
    clock->advance(0.099);
    EXPECT_TRUE(ran.empty());
    // Settling moves the clock on by itself; the uptime stored by the block shows that it ran at
    // 0.1 and not at some later stop.
    ASSERT_TRUE(settle());
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_NEAR(ran.front() - start, 0.1, 1e-9);
    EXPECT_EQ(pendingUIWork(), 0u);
}

TEST_F(UIViewAnimation, SupersededCompletesUnfinishedAndFramesInterpolate) {
    auto view = UIView::create({0, 0, 100, 100});
    window->addSubview(view);
    std::vector<std::string> log;
    UIView::animate(
        0.3,
        [&] {
            view->setFrame({100, 0, 100, 100});
        },
        [&](bool finished) { log.push_back(finished ? "first finished" : "first cut"); });
    // Half of 0.3 seconds, so the frame is shown halfway from 0 to 100.
    clock->advance(0.15);
    auto halfway = view->layer()->presentation()->frame();
    EXPECT_NEAR(halfway.origin.x, 50, 1e-6);
    // Animates the same property while the first animation still runs, which ends the first one
    // with finished set to false.
    UIView::animate(
        0.2,
        [&] {
            view->setFrame({200, 0, 100, 100});
        },
        [&](bool finished) { log.push_back(finished ? "second finished" : "second cut"); });
    // The second starts from where the first was shown, not from its model value.
    EXPECT_NEAR(view->layer()->presentation()->frame().origin.x, 50, 1e-6);
    ASSERT_TRUE(settle());
    EXPECT_EQ(log, (std::vector<std::string>{"first cut", "second finished"}));
    EXPECT_EQ(view->frame().origin.x, 200);
}

TEST_F(UIViewAnimation, DelaysSpringsAndBlocksWithoutChanges) {
    auto view = UIView::create({0, 0, 10, 10});
    window->addSubview(view);
    bool done = false;
    UIView::animate(
        0.3, 0.2, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0.5); },
        [&](bool finished) { done = finished; });
    // Times count from the call: the delay lasts until 0.2 and the animation until 0.5. This is
    // 0.1.
    clock->advance(0.1);
    EXPECT_EQ(view->layer()->presentation()->opacity(), 1);  // still waiting, showing the start
    // At 0.35 the animation is 0.15 into its 0.3 seconds. Half of the way from 1 to 0.5 is 0.75.
    clock->advance(0.25);
    EXPECT_NEAR(view->layer()->presentation()->opacity(), 1 - 0.5 * 0.5, 1e-6);
    clock->advance(0.149);
    EXPECT_FALSE(done);
    clock->advance(0.001);
    EXPECT_TRUE(done);

    bool nothing = false;
    UIView::animate(
        0.5, [] {}, [&](bool finished) { nothing = finished; });
    EXPECT_FALSE(nothing);
    // Advancing by nothing is enough, so the 0.5 seconds are not waited for when the block changes
    // nothing.
    clock->advance(0);
    EXPECT_TRUE(nothing);  // nothing animated: the next turn

    bool sprung = false;
    UIView::animateWithSpring(
        0.4, 0, 0.7, 0, 0, [&] { view->setTransform(CGAffineTransform::scale(0.1, 0.1)); },
        [&](bool finished) { sprung = finished; });
    // Just before the 0.4 seconds are over. The spring's shape is not checked, just that it
    // doesn't complete early and does complete.
    clock->advance(0.399);
    EXPECT_FALSE(sprung);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(sprung);
}

TEST_F(UIViewAnimation, TransactionCompletionWaitsForTheBlockAnimations) {
    auto view = UIView::create({0, 0, 10, 10});
    window->addSubview(view);
    std::vector<std::string> log;
    quartzcore::CATransaction::begin();
    quartzcore::CATransaction::setCompletionBlock([&] { log.push_back("transaction"); });
    UIView::animate(
        0.35,
        [&] {
            view->setCenter({100, 100});
        },
        [&](bool) { log.push_back("animation"); });
    quartzcore::CATransaction::commit();
    // Started after the commit, so the transaction doesn't wait for it. It ends at 0.3, before the
    // block animation at 0.35, and the transaction's completion follows that animation.
    UIView::transition(
        view, 0.3, UIViewAnimationOptionTransitionCrossDissolve, [&] { view->setAlpha(0.2); },
        [&](bool finished) { log.push_back(finished ? "dissolve" : "dissolve cut"); });
    EXPECT_EQ(view->alpha(), 0.2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(log, (std::vector<std::string>{"dissolve", "animation", "transaction"}));
}

}  // namespace
