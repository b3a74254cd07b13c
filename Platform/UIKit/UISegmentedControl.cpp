#include "Platform/UIKit/UISegmentedControl.hpp"

#include <cmath>
#include <numeric>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

namespace {
constexpr CGFloat segmentContentPadding = 16;  // each side of a segment's title or image
constexpr CGFloat segmentedControlHeight = 32;
}  // namespace

UISegmentedControl::UISegmentedControl(std::vector<std::string> items) : UIControl(CGRect{}) {
    setOpaque(false);
    for (auto& title : items) segments_.push_back({std::move(title), nullptr, true, 0});
    auto size = intrinsicContentSize();
    setFrame({0, 0, size.width, size.height});
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    selected_ = index >= 0 && index < static_cast<long>(segments_.size()) ? index : UISegmentedControlNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setApportionsSegmentWidthsByContent(bool byContent) {
    byContent_ = byContent;
    segmentsDidChange();
}

void UISegmentedControl::insertSegmentWithTitle(std::optional<std::string> title, std::size_t index, bool) {
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), {std::move(title), nullptr, true, 0});
    if (selected_ >= static_cast<long>(index)) ++selected_;
    segmentsDidChange();
}

void UISegmentedControl::insertSegmentWithImage(UIImagePtr image, std::size_t index, bool) {
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), {std::nullopt, std::move(image), true, 0});
    if (selected_ >= static_cast<long>(index)) ++selected_;
    segmentsDidChange();
}

void UISegmentedControl::removeSegmentAtIndex(std::size_t index, bool) {
    if (index >= segments_.size()) return;
    segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
    auto i = static_cast<long>(index);
    if (selected_ == i) {
        selected_ = UISegmentedControlNoSegment;
    } else if (selected_ > i) {
        --selected_;
    }
    segmentsDidChange();
}

void UISegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = UISegmentedControlNoSegment;
    segmentsDidChange();
}

void UISegmentedControl::setTitle(std::optional<std::string> title, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].title = std::move(title);
    segments_[segment].image.reset();
    segmentsDidChange();
}

std::optional<std::string> UISegmentedControl::titleForSegmentAtIndex(std::size_t segment) const {
    return segment < segments_.size() ? segments_[segment].title : std::nullopt;
}

void UISegmentedControl::setImage(UIImagePtr image, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].image = std::move(image);
    segments_[segment].title.reset();
    segmentsDidChange();
}

UIImagePtr UISegmentedControl::imageForSegmentAtIndex(std::size_t segment) const {
    return segment < segments_.size() ? segments_[segment].image : nullptr;
}

void UISegmentedControl::setEnabled(bool enabled, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].enabled = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(std::size_t segment) const {
    return segment < segments_.size() && segments_[segment].enabled;
}

void UISegmentedControl::setWidth(CGFloat width, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].width = std::max<CGFloat>(0, width);
    segmentsDidChange();
}

CGFloat UISegmentedControl::widthForSegmentAtIndex(std::size_t segment) const {
    return segment < segments_.size() ? segments_[segment].width : 0;
}

void UISegmentedControl::setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state) {
    titleAttributes_[state] = std::move(attributes);
    segmentsDidChange();
}

foundation::NSAttributedStringAttributes UISegmentedControl::titleTextAttributesForState(unsigned state) const {
    auto it = titleAttributes_.find(state);
    return it == titleAttributes_.end() ? foundation::NSAttributedStringAttributes{} : it->second;
}

void UISegmentedControl::setSelectedSegmentTintColor(std::optional<UIColor> color) {
    selectedTint_ = std::move(color);
    setNeedsDisplay();
}

void UISegmentedControl::segmentsDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

foundation::NSAttributedStringAttributes UISegmentedControl::attributesFor(bool selected) const {
    auto attributes = titleTextAttributesForState(UIControlStateNormal);
    if (selected) {
        for (auto& [key, value] : titleTextAttributesForState(UIControlStateSelected)) attributes[key] = value;
    }
    if (!attributes.count(std::string(NSFontAttributeName))) {
        attributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(13, UIFontWeight::medium);
    }
    return attributes;
}

CGFloat UISegmentedControl::contentWidthForSegment(std::size_t segment) const {
    if (segment >= segments_.size()) return 0;
    const auto& s = segments_[segment];
    CGFloat content = 0;
    if (s.image) {
        content = s.image->size().width;
    } else if (s.title) {
        // The wider of the normal and selected looks, so selecting never clips.
        content = std::max(sizeWithAttributes(*s.title, attributesFor(false)).width,
                           sizeWithAttributes(*s.title, attributesFor(true)).width);
    }
    return std::ceil(content) + 2 * segmentContentPadding;
}

std::vector<CGRect> UISegmentedControl::segmentFrames() const {
    std::vector<CGRect> frames;
    auto b = bounds();
    if (segments_.empty()) return frames;
    CGFloat fixed = 0;
    std::size_t automatic = 0;
    CGFloat contentSum = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].width > 0) {
            fixed += segments_[i].width;
        } else {
            ++automatic;
            contentSum += contentWidthForSegment(i);
        }
    }
    CGFloat room = std::max<CGFloat>(0, b.width() - fixed);
    CGFloat x = b.minX();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        CGFloat w = segments_[i].width;
        if (w <= 0) {
            w = byContent_ && contentSum > 0 ? room * contentWidthForSegment(i) / contentSum
                                             : room / static_cast<CGFloat>(automatic);
        }
        frames.push_back({x, b.minY(), w, b.height()});
        x += w;
    }
    return frames;
}

CGSize UISegmentedControl::sizeThatFits(CGSize) const {
    CGFloat width = 0, widest = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto w = segments_[i].width > 0 ? segments_[i].width : contentWidthForSegment(i);
        width += w;
        if (segments_[i].width <= 0) widest = std::max(widest, w);
    }
    if (!byContent_) {
        width = 0;
        for (const auto& s : segments_) width += s.width > 0 ? s.width : widest;
    }
    return {width, segmentedControlHeight};
}

CGSize UISegmentedControl::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

long UISegmentedControl::segmentAtPoint(CGPoint point) const {
    auto frames = segmentFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(point)) return static_cast<long>(i);
    }
    return UISegmentedControlNoSegment;
}

bool UISegmentedControl::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    touched_ = segmentAtPoint(touch.locationInView(sharedView()));
    return true;
}

void UISegmentedControl::sendTouchUpInside(UIEvent* event) {
    auto keep = sharedView();
    auto index = touched_;
    touched_ = UISegmentedControlNoSegment;
    UIControl::sendTouchUpInside(event);
    if (index < 0 || !segments_[static_cast<std::size_t>(index)].enabled) return;
    if (momentary_) {
        sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
    if (index == selected_) return;
    setSelectedSegmentIndex(index);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISegmentedControl::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto frames = segmentFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (static_cast<long>(i) != selected_) continue;
        context->setFillColor(selectedTint_.value_or(UIColor::systemBackgroundColor()).cgColor());
        context->fill(frames[i].insetBy(2, 2));
    }
}

std::vector<UIAccessibilityElement> UISegmentedControl::accessibilityElements() const {
    std::vector<UIAccessibilityElement> elements;
    auto frames = segmentFrames();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        UIAccessibilityElement e;
        e.label = segments_[i].title;
        e.traits = UIAccessibilityTraitButton;
        if (static_cast<long>(i) == selected_) e.traits |= UIAccessibilityTraitSelected;
        if (!segments_[i].enabled || !isEnabled()) e.traits |= UIAccessibilityTraitNotEnabled;
        e.frame = frames[i];
        elements.push_back(std::move(e));
    }
    return elements;
}

}  // namespace uikit
