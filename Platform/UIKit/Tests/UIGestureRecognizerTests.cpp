/*
 * Feeds timed synthetic touches to gesture recognizers and checks which of them report, in which
 * states and with what values. The driver puts touches down, moves them and lifts them; a
 * recognizer that responds calls GestureLog::handle(), which stores the state and any pan or pinch
 * values at that moment. GestureRules is a delegate whose flags a test changes between gestures to
 * refuse a start or a touch, or to let two recognizers run together. The waits between touches
 * decide velocities and press durations, so changing one changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIGestures = UIKitTest;

// With no default label, compilers can warn about a state that is left out. The final return
// covers values outside the enum.
const char* gestureStateName(UIGestureRecognizerState s) {
    switch (s) {
        case UIGestureRecognizerState::possible:
            return "possible";
        case UIGestureRecognizerState::began:
            return "began";
        case UIGestureRecognizerState::changed:
            return "changed";
        case UIGestureRecognizerState::ended:
            return "ended";
        case UIGestureRecognizerState::cancelled:
            return "cancelled";
        case UIGestureRecognizerState::failed:
            return "failed";
    }
    return "?";
}

// Records the state of each action call, and pan values when it is a pan.
class GestureLog : public foundation::NSObject {
public:
    // Values are copied during the call because the recognizer goes back to possible once the
    // touches end. Translations and velocities grow together, one entry for each pan call.
    void handle(const std::shared_ptr<UIGestureRecognizer>& r) {
        states.push_back(gestureStateName(r->state()));
        if (auto pan = std::dynamic_pointer_cast<UIPanGestureRecognizer>(r)) {
            translations.push_back(pan->translationInView(view));
            velocities.push_back(pan->velocityInView(view));
        }
        if (auto pinch = std::dynamic_pointer_cast<UIPinchGestureRecognizer>(r)) scales.push_back(pinch->scale());
    }
    // handle() takes the base recognizer type, so this one selector serves pans, taps, pinches and
    // presses, and the casts inside pick out the extra values.
    static Selector action() { return selector<&GestureLog::handle>("handle:"); }
    std::vector<std::string> states;
    std::vector<CGPoint> translations;
    std::vector<CGPoint> velocities;
    std::vector<CGFloat> scales;
    // Pan values are measured in this view's coordinates. Set it before the gesture starts,
    // because handle() reads it on each pan call.
    UIViewPtr view;
};

// The answers depend on the flags alone, not on which recognizer asks. By default a gesture may
// begin and receive touches but may not run alongside another.
class GestureRules : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override { return receive; }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                                             UIGestureRecognizer&) override {
        return together;
    }
    bool begin = true, receive = true, together = false;
};

TEST_F(UIGestures, PanReportsTranslationAndTheVelocityOfItsLastSteps) {
    auto view = UIView::create({0, 0, 390, 844});
    window->addSubview(view);
    auto log = std::make_shared<GestureLog>();
    log->view = view;
    auto pan = std::make_shared<UIPanGestureRecognizer>(log, GestureLog::action());
    view->addGestureRecognizer(pan);
    UIEventDriver driver;
    // Slow first, then fast: 10 points per 0.1 s, then 60.
    driver.touchDown({{100, 100}});
    for (int i = 1; i <= 3; ++i) {
        UIEventDriver::wait(0.1);
        driver.touchMove({{100.0 + 10 * i, 100}});
    }
    // Moves x to 160, 190 and 220. 30 points in 0.05 s is 600 points per second, against 100 in
    // the first loop. An average over the whole path would be 120 points in 0.45 s, about 267, so
    // the expected 600 shows that the slow steps have dropped out.
    for (int i = 1; i <= 3; ++i) {
        UIEventDriver::wait(0.05);
        driver.touchMove({{130.0 + 30 * i, 100}});
    }
    driver.touchUp();
    // Stops the test here if little was logged, since front() and back() need vectors that are not
    // empty.
    ASSERT_GE(log->states.size(), 3u);
    EXPECT_EQ(log->states.front(), "began");  // at 10 points
    EXPECT_EQ(log->states.back(), "ended");
    EXPECT_EQ(log->translations.front(), (CGPoint{10, 0}));
    EXPECT_EQ(log->translations.back(), (CGPoint{120, 0}));
    EXPECT_NEAR(log->velocities.back().x, 600, 1e-6);  // only the fast steps count
    EXPECT_NEAR(log->velocities.front().x, 100, 1e-6);
    EXPECT_EQ(pan->state(), UIGestureRecognizerState::possible);  // reset after the touches end

    // setTranslation re-bases; a pan under 10 points never begins.
    log->states.clear();
    driver.pan({100, 100}, {105, 100});
    EXPECT_TRUE(log->states.empty());
}

TEST_F(UIGestures, TapWithCancelsTouchesInViewKeepsTheButtonFromFiring) {
    auto button = UIButton::create({100, 100, 100, 44});
    window->addSubview(button);
    int fired = 0;
    struct Counter : foundation::NSObject {
        // Points at the local fired, so that variable has to outlive every touch sent to the
        // button.
        int* count;
        void fire() { ++*count; }
    };
    auto counter = std::make_shared<Counter>();
    counter->count = &fired;
    button->addTarget(counter, selector<&Counter::fire>("fire"), UIControlEventTouchUpInside);
    auto log = std::make_shared<GestureLog>();
    auto tap = std::make_shared<UITapGestureRecognizer>(log, GestureLog::action());
    // This recognizer sits on the button itself and cancels touches by default. When it recognizes
    // the tap, the button's own touch is cancelled and touch-up-inside is not sent.
    button->addGestureRecognizer(tap);
    UIEventDriver driver;
    driver.tap(button);
    EXPECT_EQ(log->states, std::vector<std::string>{"ended"});
    EXPECT_EQ(fired, 0);

    // Without cancelling, both react to the same tap: the log grows to two entries and the button
    // fires for the first time.
    tap->setCancelsTouchesInView(false);
    driver.tap(button);
    EXPECT_EQ(log->states.size(), 2u);
    EXPECT_EQ(fired, 1);
}

TEST_F(UIGestures, AnAncestorsSingleTapLeavesControlsAlone) {
    auto background = UIView::create({0, 0, 390, 844});
    window->addSubview(background);
    auto button = UIButton::create({100, 100, 100, 44});
    background->addSubview(button);
    int fired = 0;
    struct Counter : foundation::NSObject {
        int* count;
        void fire() { ++*count; }
    };
    auto counter = std::make_shared<Counter>();
    counter->count = &fired;
    button->addTarget(counter, selector<&Counter::fire>("fire"), UIControlEventTouchUpInside);
    auto log = std::make_shared<GestureLog>();
    // Here the recognizer belongs to the view behind the button. Unlike one attached to the button
    // itself, it gives way to the control, so the button fires and the log stays empty.
    background->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(log, GestureLog::action()));
    UIEventDriver driver;
    driver.tap(button);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(log->states.empty());
    driver.tapAtPoint({300, 600});  // off the button the background's tap recognizes
    EXPECT_EQ(log->states, std::vector<std::string>{"ended"});
}

TEST_F(UIGestures, ShouldBeginShouldReceiveAndSimultaneousRecognition) {
    auto view = UIView::create({0, 0, 390, 844});
    window->addSubview(view);
    auto panLog = std::make_shared<GestureLog>(), pinchLog = std::make_shared<GestureLog>();
    auto pan = std::make_shared<UIPanGestureRecognizer>(panLog, GestureLog::action());
    auto pinch = std::make_shared<UIPinchGestureRecognizer>(pinchLog, GestureLog::action());
    auto rules = std::make_shared<GestureRules>();
    // Only the pan has a delegate. Its yes to simultaneous recognition is enough for both to run,
    // although the pinch has no delegate to ask.
    pan->setDelegate(rules);
    view->addGestureRecognizer(pan);
    view->addGestureRecognizer(pinch);
    UIEventDriver driver;
    // One finger stays, the other moves away: the distance doubles while the centroid moves 50 points.
    auto spread = [&] {
        // The fingers start 100 points apart and end 200 apart, a scale of 2. Each step widens the
        // spread by 10 points but moves the centroid by only 5, so the pinch passes its threshold
        // on the first step, before the pan has its 10 points.
        driver.touchDown({{150, 400}, {250, 400}});
        for (int i = 1; i <= 10; ++i) {
            UIEventDriver::wait(0.03);
            driver.touchMove({{150, 400}, {250.0 + 10 * i, 400}});
        }
        driver.touchUp();
    };

    // Exclusive: the pinch begins first (5 points of spread) and the pan fails.
    spread();
    // A recognizer that fails does not call its action, so the log stays empty and holds no
    // "failed" entry.
    EXPECT_TRUE(panLog->states.empty());
    ASSERT_FALSE(pinchLog->scales.empty());
    EXPECT_NEAR(pinchLog->scales.back(), 2, 1e-9);
    EXPECT_EQ(pinchLog->states.back(), "ended");

    // Simultaneous: both run.
    pinchLog->states.clear();
    rules->together = true;
    spread();
    EXPECT_FALSE(panLog->states.empty());
    EXPECT_FALSE(pinchLog->states.empty());
    EXPECT_EQ(panLog->states.back(), "ended");

    // should-begin no: the pan fails; should-receive no: it never sees the touch.
    view->removeGestureRecognizer(pinch);
    panLog->states.clear();
    rules->begin = false;
    driver.pan({100, 100}, {200, 100});
    EXPECT_TRUE(panLog->states.empty());
    // Allowed again before touches are refused, so that each refusal is tested by itself.
    rules->begin = true;
    rules->receive = false;
    driver.pan({100, 100}, {200, 100});
    EXPECT_TRUE(panLog->states.empty());
    EXPECT_EQ(pan->numberOfTouches(), 0u);
}

TEST_F(UIGestures, LongPressBeginsAfterItsDurationAndEdgePansOnlyAtTheirEdge) {
    auto view = UIView::create({0, 0, 390, 844});
    window->addSubview(view);
    auto pressLog = std::make_shared<GestureLog>();
    auto press = std::make_shared<UILongPressGestureRecognizer>(pressLog, GestureLog::action());
    view->addGestureRecognizer(press);
    UIEventDriver driver;
    driver.touchDown({{200, 300}});
    // 0.499 and then 0.001 add up to the default duration of 0.5 s. The press begins through time
    // alone, with no touch moving or lifting in between.
    UIEventDriver::wait(0.499);
    EXPECT_TRUE(pressLog->states.empty());
    UIEventDriver::wait(0.001);
    EXPECT_EQ(pressLog->states, std::vector<std::string>{"began"});
    driver.touchUp();
    EXPECT_EQ(pressLog->states, (std::vector<std::string>{"began", "ended"}));
    driver.longPressAtPoint({200, 300}, 0.2);  // too short
    EXPECT_EQ(pressLog->states.size(), 2u);
    // Taken off so that the touches below reach only the edge recognizer.
    view->removeGestureRecognizer(press);

    auto edgeLog = std::make_shared<GestureLog>();
    auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>(edgeLog, GestureLog::action());
    edge->setEdges(UIRectEdgeLeft);
    view->addGestureRecognizer(edge);
    // Covers the same 150 points as the edge swipe below but starts at x 200, so the starting
    // place is what makes the difference.
    driver.pan({200, 400}, {350, 400});
    EXPECT_TRUE(edgeLog->states.empty());
    driver.edgeSwipe(UIRectEdgeLeft, 150);
    EXPECT_EQ(edgeLog->states.front(), "began");
    EXPECT_EQ(edgeLog->states.back(), "ended");
}

TEST_F(UIGestures, DoubleTapWaitsForItsSecondTap) {
    auto view = UIView::create({0, 0, 390, 844});
    window->addSubview(view);
    auto log = std::make_shared<GestureLog>();
    auto doubleTap = std::make_shared<UITapGestureRecognizer>(log, GestureLog::action());
    doubleTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(doubleTap);
    UIEventDriver driver;
    // Two taps in one call make one double tap, so the action runs once.
    driver.tapAtPoint({100, 100}, 2);
    EXPECT_EQ(log->states, std::vector<std::string>{"ended"});
    driver.tapAtPoint({100, 100});
    // Letting the wait for a second tap run out keeps this tap from pairing with the next one,
    // which would add a second "ended".
    ASSERT_TRUE(settle());  // the second tap never comes
    driver.tapAtPoint({100, 100});
    EXPECT_EQ(log->states.size(), 1u);
    // Runs out the wait left by the last single tap, so nothing is pending when the test ends.
    ASSERT_TRUE(settle());
}

}  // namespace
