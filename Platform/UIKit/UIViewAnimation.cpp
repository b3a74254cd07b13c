// UIView's block animations: the changes a block makes become layer
// animations, grouped so the completion hears when the last one ends.

#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CATransaction.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

namespace {

// The animations one block started; the completion runs when the block has
// returned and every one of them has ended.
class AnimationGroup : public quartzcore::CAAnimationDelegate {
public:
    explicit AnimationGroup(foundation::UniqueFunction<void(bool)> completion) : completion_(std::move(completion)) {}

    void added() { ++pending_; }
    void blockEnded() {
        blockEnded_ = true;
        if (pending_ == 0) {
            // Nothing animated: the completion comes on the next turn, finished.
            if (completion_) {
                foundation::DispatchQueue::main()->async(
                    [completion = std::move(completion_)]() mutable { completion(true); });
            }
            done_ = true;
        }
    }
    void animationDidStop(quartzcore::CAAnimation&, bool finished) override {
        finished_ = finished_ && finished;
        --pending_;
        if (blockEnded_ && pending_ == 0 && !done_) {
            done_ = true;
            if (completion_) {
                auto completion = std::move(completion_);
                completion(finished_);
            }
        }
    }

private:
    foundation::UniqueFunction<void(bool)> completion_;
    int pending_ = 0;
    bool blockEnded_ = false;
    bool finished_ = true;
    bool done_ = false;
};

struct AnimationContext {
    foundation::TimeInterval duration = 0.2;
    foundation::TimeInterval delay = 0;
    unsigned long options = 0;
    bool spring = false;
    CGFloat damping = 1;
    CGFloat velocity = 0;
    std::shared_ptr<AnimationGroup> group;
};

struct AnimationState {
    std::vector<AnimationContext> contexts;
    bool enabled = true;
    int disabledDepth = 0;
};

AnimationState& animationState() {
    static auto* state = new AnimationState();
    return *state;
}

quartzcore::CAMediaTimingFunction curveOf(unsigned long options) {
    switch ((options >> 16) & 0xF) {
        case 1:
            return quartzcore::CAMediaTimingFunction::named(quartzcore::kCAMediaTimingFunctionEaseIn);
        case 2:
            return quartzcore::CAMediaTimingFunction::named(quartzcore::kCAMediaTimingFunctionEaseOut);
        case 3:
            return quartzcore::CAMediaTimingFunction::named(quartzcore::kCAMediaTimingFunctionLinear);
        default:
            return quartzcore::CAMediaTimingFunction::named(quartzcore::kCAMediaTimingFunctionEaseInEaseOut);
    }
}

void runAnimationBlock(AnimationContext context, foundation::UniqueFunction<void()> animations,
                       foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UIView.animate");
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    context.group = group;
    auto& state = animationState();
    state.contexts.push_back(context);
    if (animations) animations();
    state.contexts.pop_back();
    group->blockEnded();
}

}  // namespace

void UIView::animateKeyPath(const char* keyPath, const quartzcore::CAValue& from) {
    auto& state = animationState();
    if (state.contexts.empty() || !state.enabled || state.disabledDepth > 0) return;
    const auto& context = state.contexts.back();
    if (context.duration <= 0) return;
    std::shared_ptr<quartzcore::CABasicAnimation> animation;
    if (context.spring) {
        auto spring = quartzcore::CASpringAnimation::animation(keyPath);
        spring->setDampingRatio(context.damping);
        spring->setInitialVelocity(context.velocity);
        animation = spring;
    } else {
        animation = quartzcore::CABasicAnimation::animation(keyPath);
        animation->setTimingFunction(curveOf(context.options));
    }
    animation->setFromValue(from);
    animation->setToValue(layer_->valueForKeyPath(keyPath));
    animation->setDuration(context.duration);
    if (context.delay > 0) {
        animation->setBeginTime(quartzcore::CACurrentMediaTime() + context.delay);
        animation->setFillMode(quartzcore::CAFillMode::backwards);
    }
    animation->setDelegate(context.group);
    context.group->added();
    layer_->addAnimation(animation, keyPath);
}

void UIView::animate(foundation::TimeInterval duration, foundation::UniqueFunction<void()> animations,
                     foundation::UniqueFunction<void(bool)> completion) {
    animate(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animate(foundation::TimeInterval duration, foundation::TimeInterval delay, unsigned long options,
                     foundation::UniqueFunction<void()> animations, foundation::UniqueFunction<void(bool)> completion) {
    AnimationContext context;
    context.duration = duration;
    context.delay = delay;
    context.options = options;
    runAnimationBlock(context, std::move(animations), std::move(completion));
}

void UIView::animateWithSpring(foundation::TimeInterval duration, foundation::TimeInterval delay, CGFloat dampingRatio,
                               CGFloat initialSpringVelocity, unsigned long options,
                               foundation::UniqueFunction<void()> animations,
                               foundation::UniqueFunction<void(bool)> completion) {
    AnimationContext context;
    context.duration = duration;
    context.delay = delay;
    context.options = options;
    context.spring = true;
    context.damping = dampingRatio;
    context.velocity = initialSpringVelocity;
    runAnimationBlock(context, std::move(animations), std::move(completion));
}

void UIView::transition(const UIViewPtr& view, foundation::TimeInterval duration, unsigned long options,
                        foundation::UniqueFunction<void()> animations,
                        foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UIView.transition");
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    // The block's changes appear at once under the transition; property changes do not animate.
    performWithoutAnimation(std::move(animations));
    if (view && duration > 0 && animationState().enabled) {
        auto transition = quartzcore::CATransition::animation();
        auto kind = (options >> 20) & 0xF;
        transition->setType(kind == 5 || kind == 0 ? std::string(quartzcore::kCATransitionFade) : "flip");
        transition->setDuration(duration);
        transition->setDelegate(group);
        group->added();
        view->layer()->addAnimation(transition, std::string(quartzcore::kCATransition));
    }
    group->blockEnded();
}

void UIView::performWithoutAnimation(foundation::UniqueFunction<void()> actions) {
    auto& state = animationState();
    ++state.disabledDepth;
    if (actions) actions();
    --state.disabledDepth;
}

bool UIView::areAnimationsEnabled() { return animationState().enabled; }

void UIView::setAnimationsEnabled(bool enabled) { animationState().enabled = enabled; }

}  // namespace uikit
