/*
 * Turns a media time into the progress by which layers interpolate: elapsed time over the active
 * duration, clamped to 0 to 1, then eased by the timing function or a damped spring.
 */
#include "Platform/QuartzCore/CAAnimation.hpp"

#include <algorithm>
#include <cmath>

namespace quartzcore {

double CAAnimation::progress(foundation::TimeInterval start, foundation::TimeInterval now) const {
    double t = std::clamp((now - start) / activeDuration(), 0.0, 1.0);
    return timing_ ? timing_->evaluate(t) : t;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animation(std::string keyPath) {
    auto a = std::make_shared<CABasicAnimation>();
    a->setKeyPath(std::move(keyPath));
    return a;
}

std::shared_ptr<CASpringAnimation> CASpringAnimation::animation(std::string keyPath) {
    auto a = std::make_shared<CASpringAnimation>();
    a->setKeyPath(std::move(keyPath));
    return a;
}

double CASpringAnimation::progress(foundation::TimeInterval start, foundation::TimeInterval now) const {
    double d = activeDuration();
    double t = std::clamp((now - start) / d, 0.0, 1.0);
    // Lands exactly on 1, since the formulas below only approach it.
    if (t >= 1) return 1;
    // Natural frequency chosen so the motion settles to 0.1 % by the end.
    double zeta = std::max(damping_, 0.05);
    // With d = 0.5 and a ratio of 0.5, omega is 6.908 / 0.25, about 27.6, and the envelope ends at
    // exp(-0.5 * 27.6 * 0.5), or 0.001.
    double omega = std::log(1000.0) / (std::min(zeta, 1.0) * d);
    double s = t * d;
    double v0 = -velocity_;
    if (zeta < 1) {
        double wd = omega * std::sqrt(1 - zeta * zeta);
        double envelope = std::exp(-zeta * omega * s);
        return 1 - envelope * (std::cos(wd * s) + ((zeta * omega + v0) / wd) * std::sin(wd * s));
    }
    return 1 - std::exp(-omega * s) * (1 + (omega + v0) * s);
}

std::shared_ptr<CATransition> CATransition::animation() { return std::make_shared<CATransition>(); }

}  // namespace quartzcore
