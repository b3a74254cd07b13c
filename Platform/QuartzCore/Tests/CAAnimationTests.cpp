#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/QuartzCore/CATransaction.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace quartzcore;

class RecordingAnimationDelegate : public CAAnimationDelegate {
public:
    void animationDidStart(CAAnimation&) override { ++starts; }
    void animationDidStop(CAAnimation&, bool finished) override { stops.push_back(finished); }
    int starts = 0;
    std::vector<bool> stops;
};

class CAAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &quelmo::test::useManualClock(); }
    foundation::ManualClock* clock = nullptr;
};

std::shared_ptr<CABasicAnimation> opacityAnimation(double from, double to, double duration,
                                                   const std::shared_ptr<CAAnimationDelegate>& delegate) {
    auto animation = CABasicAnimation::animation("opacity");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(duration);
    animation->setDelegate(delegate);
    return animation;
}

TEST_F(CAAnimationTest, EndsOnTheClockDeadlineAndNotBefore) {
    auto layer = CALayer::layer();
    auto delegate = std::make_shared<RecordingAnimationDelegate>();
    layer->setOpacity(1);
    layer->addAnimation(opacityAnimation(0, 1, 0.3, delegate), "fade");
    EXPECT_EQ(layer->opacity(), 1);  // the model changes at once, not by the animation
    EXPECT_EQ(runningAnimationCount(), 1u);
    clock->advance(0.15);
    EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("opacity")), 0.5, 1e-9);
    EXPECT_NEAR(layer->presentation()->opacity(), 0.5, 1e-6);
    clock->advance(0.149);
    EXPECT_TRUE(delegate->stops.empty());
    EXPECT_EQ(delegate->starts, 1);
    clock->advance(0.001);
    EXPECT_EQ(delegate->stops, std::vector<bool>{true});
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(runningAnimationCount(), 0u);
    EXPECT_EQ(std::get<double>(layer->presentationValueForKeyPath("opacity")), 1);
}

TEST_F(CAAnimationTest, SupersededOrRemovedEndsUnfinished) {
    auto layer = CALayer::layer();
    auto first = std::make_shared<RecordingAnimationDelegate>();
    auto second = std::make_shared<RecordingAnimationDelegate>();
    auto third = std::make_shared<RecordingAnimationDelegate>();
    layer->addAnimation(opacityAnimation(0, 1, 0.3, first), "fade");
    clock->advance(0.1);
    layer->addAnimation(opacityAnimation(1, 0, 0.3, second), "fade");
    layer->addAnimation(opacityAnimation(1, 0, 0.3, third), "other");
    EXPECT_TRUE(first->stops.empty());  // delegate calls never arrive inside the call
    clock->advance(0);
    EXPECT_EQ(first->stops, std::vector<bool>{false});
    layer->removeAnimation("other");
    clock->advance(0.3);
    EXPECT_EQ(second->stops, std::vector<bool>{true});
    EXPECT_EQ(third->stops, std::vector<bool>{false});
    EXPECT_EQ(foundation::detail::pendingDeadlineCount(), 0u);
}

TEST_F(CAAnimationTest, TimingCurvesShapeProgressAndFillModeHoldsTheEnd) {
    auto layer = CALayer::layer();
    auto animation = CABasicAnimation::animation("position");
    animation->setFromValue(CGPoint{0, 0});
    animation->setToValue(CGPoint{100, 0});
    animation->setDuration(1);
    animation->setTimingFunction(CAMediaTimingFunction::named(kCAMediaTimingFunctionEaseIn));
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(CAFillMode::forwards);
    layer->addAnimation(animation, "move");
    clock->advance(0.5);
    double x = std::get<CGPoint>(layer->presentationValueForKeyPath("position")).x;
    EXPECT_LT(x, 50);  // easing in lags behind the linear half
    EXPECT_GT(x, 20);
    clock->advance(0.6);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"move"});
    EXPECT_EQ(std::get<CGPoint>(layer->presentationValueForKeyPath("position")).x, 100);
    EXPECT_EQ(layer->position().x, 0);
    EXPECT_EQ(runningAnimationCount(), 0u);

    auto spring = CASpringAnimation::animation("opacity");
    spring->setDampingRatio(0.3);
    spring->setFromValue(0.0);
    spring->setToValue(1.0);
    spring->setDuration(1);
    double peak = 0;
    for (int i = 1; i <= 100; ++i) peak = std::max(peak, spring->progress(0, i / 100.0));
    EXPECT_GT(peak, 1.05);  // an underdamped spring overshoots
    EXPECT_EQ(spring->progress(0, 1), 1);
}

TEST_F(CAAnimationTest, TransactionCompletionWaitsForEveryAnimation) {
    auto layer = CALayer::layer();
    std::vector<std::string> log;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { log.push_back("outer"); });
    layer->addAnimation(opacityAnimation(0, 1, 0.2, nullptr), "a");
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { log.push_back("inner"); });
    auto transition = CATransition::animation();
    transition->setDuration(0.5);
    layer->addAnimation(transition, std::string(kCATransition));
    CATransaction::commit();
    CATransaction::commit();
    clock->advance(0.2);
    EXPECT_TRUE(log.empty());
    clock->advance(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));

    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { log.push_back("empty"); });
    CATransaction::commit();
    EXPECT_EQ(log.size(), 2u);  // not inside commit
    clock->advance(0);
    EXPECT_EQ(log.back(), "empty");
}

TEST_F(CAAnimationTest, LayerTreeMovesSublayersAndComputesFrames) {
    auto root = CALayer::layer();
    auto a = CALayer::layer(), b = CALayer::layer();
    root->addSublayer(a);
    root->addSublayer(b);
    root->addSublayer(a);  // re-adding moves to the end
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<CALayer>>{b, a}));
    a->setFrame({10, 20, 100, 50});
    EXPECT_EQ(a->position(), (CGPoint{60, 45}));
    a->setAffineTransform(CGAffineTransform::scale(0.1, 0.1));
    EXPECT_EQ(a->frame(), (CGRect{55, 42.5, 10, 5}));
    a->removeFromSuperlayer();
    EXPECT_FALSE(a->superlayer());
    EXPECT_EQ(root->sublayers().size(), 1u);
}

TEST_F(CAAnimationTest, TheRasterisingAndAsynchronousDrawingHintsReachThePresentationCopy) {
    auto layer = CALayer::layer();
    EXPECT_FALSE(layer->drawsAsynchronously());
    EXPECT_FALSE(layer->presentation()->drawsAsynchronously());
    layer->setDrawsAsynchronously(true);
    layer->setShouldRasterize(true);
    layer->setRasterizationScale(3);
    auto shown = layer->presentation();
    EXPECT_TRUE(shown->drawsAsynchronously());
    EXPECT_TRUE(shown->shouldRasterize());
    EXPECT_EQ(shown->rasterizationScale(), 3);
}

TEST(CALayerDeathTest, ChangesOffTheMainThreadAreFatal) {
    auto layer = CALayer::layer();
    EXPECT_DEATH(
        {
            std::thread worker([&] { layer->setOpacity(0.5); });
            worker.join();
        },
        "CALayer.setOpacity must run on the main thread");
}

}  // namespace
