#include "Platform/UIKit/UIViewPropertyAnimator.hpp"

#include <algorithm>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace uikit {

UIViewPropertyAnimator::UIViewPropertyAnimator(foundation::TimeInterval duration, UIViewAnimationCurve curve,
                                               Animations animations)
    : duration_(duration), curve_(curve) {
    if (animations) animations_.push_back(std::move(animations));
}

UIViewPropertyAnimator::UIViewPropertyAnimator(foundation::TimeInterval duration, CGFloat dampingRatio,
                                               Animations animations)
    : duration_(duration), dampingRatio_(dampingRatio) {
    if (animations) animations_.push_back(std::move(animations));
}

UIViewPropertyAnimator::~UIViewPropertyAnimator() {
    if (holdsUIWork_) detail::endUIWork();
}

std::shared_ptr<UIViewPropertyAnimator> UIViewPropertyAnimator::runningPropertyAnimatorWithDuration(
    foundation::TimeInterval duration, foundation::TimeInterval delay, unsigned long options, Animations animations,
    Completion completion) {
    auto curve = static_cast<UIViewAnimationCurve>((options >> 16) & 0x3);
    auto animator = std::make_shared<UIViewPropertyAnimator>(duration, curve, std::move(animations));
    if (completion) animator->addCompletion(std::move(completion));
    animator->startAnimationAfterDelay(delay);
    return animator;
}

void UIViewPropertyAnimator::addAnimations(Animations animations) {
    foundation::dispatchPreconditionOnMain("UIViewPropertyAnimator.addAnimations");
    if (!animations) return;
    if (running_) {
        // Joins the run for the time that is left.
        auto remaining =
            std::max<foundation::TimeInterval>(0, runStart_ + runLength_ - foundation::Clock::current().uptime());
        UIView::animate(remaining, 0, curveOptions(), std::move(animations));
        return;
    }
    animations_.push_back(std::move(animations));
}

void UIViewPropertyAnimator::addCompletion(Completion completion) {
    if (completion) completions_.push_back(std::move(completion));
}

unsigned long UIViewPropertyAnimator::curveOptions() const { return static_cast<unsigned long>(curve_) << 16; }

CGFloat UIViewPropertyAnimator::fractionComplete() const {
    if (!running_ || runLength_ <= 0) return fraction_;
    auto elapsed = foundation::Clock::current().uptime() - runStart_;
    auto share = std::clamp<CGFloat>(static_cast<CGFloat>(elapsed / runLength_), 0, 1);
    return reversed_ ? fraction_ - fraction_ * share : fraction_ + (1 - fraction_) * share;
}

void UIViewPropertyAnimator::setFractionComplete(CGFloat fraction) {
    if (running_) return;  // only a paused or idle animator is scrubbed
    fraction_ = std::clamp<CGFloat>(fraction, 0, 1);
    if (state_ == UIViewAnimatingState::inactive) state_ = UIViewAnimatingState::active;
}

void UIViewPropertyAnimator::startAnimation() { startAnimationAfterDelay(0); }

void UIViewPropertyAnimator::startAnimationAfterDelay(foundation::TimeInterval delay) {
    foundation::dispatchPreconditionOnMain("UIViewPropertyAnimator.startAnimation");
    if (running_ || state_ == UIViewAnimatingState::stopped) return;
    runRemaining(delay, 1);
}

void UIViewPropertyAnimator::continueAnimation(CGFloat durationFactor) {
    if (running_ || state_ == UIViewAnimatingState::stopped) return;
    runRemaining(0, durationFactor);
}

void UIViewPropertyAnimator::continueAnimationWithTimingParameters(std::optional<UIViewAnimationCurve> curve,
                                                                   CGFloat durationFactor) {
    if (running_ || state_ == UIViewAnimatingState::stopped) return;
    if (curve) {
        curve_ = *curve;
        dampingRatio_.reset();
    }
    runRemaining(0, durationFactor);
}

void UIViewPropertyAnimator::runRemaining(foundation::TimeInterval delay, CGFloat durationFactor) {
    state_ = UIViewAnimatingState::active;
    running_ = true;
    const CGFloat left = reversed_ ? fraction_ : 1 - fraction_;
    runLength_ = duration_ * left * std::max<CGFloat>(0, durationFactor);
    runStart_ = foundation::Clock::current().uptime() + delay;
    auto generation = ++generation_;
    if (!holdsUIWork_) {
        holdsUIWork_ = true;
        detail::beginUIWork();
    }
    auto blocks = std::move(animations_);
    animations_.clear();
    std::weak_ptr<UIViewPropertyAnimator> weak = weak_from_this();
    auto done = [weak, generation](bool) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation || !self->running_) return;
        self->complete(self->reversed_ ? UIViewAnimatingPosition::start : UIViewAnimatingPosition::end);
    };
    auto body = [blocks = std::move(blocks)]() mutable {
        for (auto& block : blocks) block();
    };
    if (dampingRatio_) {
        UIView::animateWithSpring(runLength_, delay, *dampingRatio_, 0, 0, std::move(body), std::move(done));
    } else {
        UIView::animate(runLength_, delay, curveOptions(), std::move(body), std::move(done));
    }
}

void UIViewPropertyAnimator::pauseAnimation() {
    if (state_ == UIViewAnimatingState::stopped) return;
    if (running_) {
        fraction_ = fractionComplete();
        running_ = false;
        ++generation_;
    }
    state_ = UIViewAnimatingState::active;
}

void UIViewPropertyAnimator::stopAnimation(bool withoutFinishing) {
    if (state_ != UIViewAnimatingState::active) return;
    if (running_) fraction_ = fractionComplete();
    running_ = false;
    ++generation_;
    if (withoutFinishing) {
        state_ = UIViewAnimatingState::inactive;
        completions_.clear();
        if (holdsUIWork_) {
            holdsUIWork_ = false;
            detail::endUIWork();
        }
        return;
    }
    state_ = UIViewAnimatingState::stopped;
}

void UIViewPropertyAnimator::finishAnimationAtPosition(UIViewAnimatingPosition position) {
    if (state_ != UIViewAnimatingState::stopped) return;
    complete(position);
}

void UIViewPropertyAnimator::complete(UIViewAnimatingPosition position) {
    running_ = false;
    state_ = UIViewAnimatingState::inactive;
    fraction_ =
        position == UIViewAnimatingPosition::end ? 1 : (position == UIViewAnimatingPosition::start ? 0 : fraction_);
    auto completions = std::move(completions_);
    completions_.clear();
    for (auto& completion : completions) completion(position);
    if (holdsUIWork_) {
        holdsUIWork_ = false;
        detail::endUIWork();
    }
}

}  // namespace uikit
