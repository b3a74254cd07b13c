#include "Platform/UIKit/UIStepper.hpp"

#include <algorithm>

#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

UIStepper::UIStepper(CGRect frame) : UIControl(CGRect{frame.origin, {94, 32}}) {
    setOpaque(false);
    keepFixedSize({94, 32});
}

void UIStepper::setValue(double value) {
    value_ = std::clamp(value, minimum_, maximum_);
    setNeedsDisplay();
}

void UIStepper::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto b = bounds();
    context->setFillColor(UIColor::tertiarySystemFillColor().cgColor());
    context->beginPath();
    context->addPath(coregraphics::CGPath::roundedRect(b, 8, 8));
    context->fillPath();
    context->setFillColor(UIColor::separatorColor().cgColor());
    context->fill({b.midX() - 0.5, b.minY() + 8, 1, std::max<CGFloat>(0, b.height() - 16)});
    const bool canDecrease = isEnabled() && (wraps_ || value_ > minimum_);
    const bool canIncrease = isEnabled() && (wraps_ || value_ < maximum_);
    const CGFloat arm = 7;
    const CGPoint minus{b.minX() + b.width() / 4, b.midY()}, plus{b.minX() + 3 * b.width() / 4, b.midY()};
    context->setFillColor((canDecrease ? UIColor::labelColor() : UIColor::tertiaryLabelColor()).cgColor());
    context->fill({minus.x - arm, minus.y - 1, 2 * arm, 2});
    context->setFillColor((canIncrease ? UIColor::labelColor() : UIColor::tertiaryLabelColor()).cgColor());
    context->fill({plus.x - arm, plus.y - 1, 2 * arm, 2});
    context->fill({plus.x - 1, plus.y - arm, 2, 2 * arm});
}

void UIStepper::setMinimumValue(double minimum) {
    minimum_ = minimum;
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValue(value_);
}

void UIStepper::setMaximumValue(double maximum) {
    maximum_ = maximum;
    if (minimum_ > maximum_) minimum_ = maximum_;
    setValue(value_);
}

void UIStepper::setStepValue(double step) {
    if (step > 0) step_ = step;
}

namespace {
constexpr foundation::TimeInterval stepperRepeatDelay = 0.5;
constexpr foundation::TimeInterval stepperRepeatInterval = 0.1;
}  // namespace

UIStepper::~UIStepper() { stopRepeat(); }

bool UIStepper::stepBy(int direction) {
    double next = value_ + direction * step_;
    if (next > maximum_) next = wraps_ ? minimum_ : maximum_;
    if (next < minimum_) next = wraps_ ? maximum_ : minimum_;
    if (next == value_) return false;
    value_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

bool UIStepper::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    auto keep = sharedView();
    int direction = touch.locationInView(sharedView()).x >= bounds().midX() ? 1 : -1;
    if (stepBy(direction) && autorepeat_) scheduleRepeat(direction, stepperRepeatDelay);
    return true;
}

void UIStepper::endTrackingWithTouch(UITouch*, UIEvent*) { stopRepeat(); }
void UIStepper::cancelTrackingWithEvent(UIEvent*) { stopRepeat(); }

void UIStepper::scheduleRepeat(int direction, foundation::TimeInterval delay) {
    stopRepeat();
    auto pending = std::make_shared<bool>(true);
    detail::beginUIWork();
    std::weak_ptr<UIView> weak = sharedView();
    auto item = foundation::DispatchWorkItem::create([weak, pending, direction] {
        if (*pending) {
            *pending = false;
            detail::endUIWork();
        }
        auto self = std::static_pointer_cast<UIStepper>(weak.lock());
        if (!self) return;
        self->repeat_.reset();
        self->repeatPending_.reset();
        if (self->isTracking() && self->stepBy(direction)) self->scheduleRepeat(direction, stepperRepeatInterval);
    });
    repeat_ = item;
    repeatPending_ = pending;
    foundation::DispatchQueue::main()->asyncAfter(delay, item);
}

void UIStepper::stopRepeat() {
    if (repeatPending_ && *repeatPending_) {
        *repeatPending_ = false;
        detail::endUIWork();
    }
    if (repeat_) repeat_->cancel();
    repeat_.reset();
    repeatPending_.reset();
}

std::vector<UIAccessibilityElement> UIStepper::accessibilityElements() const {
    auto b = bounds();
    auto half = b.width() / 2;
    UIAccessibilityElement minus{std::string("Decrement"),
                                 std::nullopt,
                                 std::nullopt,
                                 UIAccessibilityTraitButton,
                                 {b.minX(), b.minY(), half, b.height()}};
    UIAccessibilityElement plus{std::string("Increment"),
                                std::nullopt,
                                std::nullopt,
                                UIAccessibilityTraitButton,
                                {b.minX() + half, b.minY(), half, b.height()}};
    if (value_ <= minimum_ && !wraps_) minus.traits |= UIAccessibilityTraitNotEnabled;
    if (value_ >= maximum_ && !wraps_) plus.traits |= UIAccessibilityTraitNotEnabled;
    return {minus, plus};
}

}  // namespace uikit
