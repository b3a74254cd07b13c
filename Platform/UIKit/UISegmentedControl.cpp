#include "Platform/UIKit/UISegmentedControl.hpp"

#include <cmath>
#include <numeric>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit {

namespace {
constexpr CGFloat segmentContentPadding = 16;  // each side of a segment's title or image
constexpr CGFloat segmentedControlHeight = 32;
constexpr CGFloat segmentTrackRadius = 8;
constexpr CGFloat segmentThumbInset = 2;

// The platform's look, light and dark: a grey track, a raised thumb under the selected segment, and
// titles in the label colour that read on both.
UIColor segmentThumbColor() {
    return UIColor::dynamic(UIColor::whiteColor(), UIColor::colorWithRed(99 / 255.0, 99 / 255.0, 102 / 255.0, 1));
}

UIColor colorOfSegmentAttributes(const foundation::NSAttributedStringAttributes& attributes, const UIColor& fallback) {
    if (auto it = attributes.find(std::string(NSForegroundColorAttributeName)); it != attributes.end()) {
        if (const auto* color = std::any_cast<UIColor>(&it->second)) return *color;
    }
    return fallback;
}
}  // namespace

UISegmentedControl::UISegmentedControl(std::vector<std::string> items) : UIControl(CGRect{}) {
    setOpaque(false);
    // A frame or width may widen it (its segments share the width), but layout slack goes elsewhere.
    for (auto axis : {UILayoutConstraintAxis::horizontal, UILayoutConstraintAxis::vertical})
        setContentHuggingPriority(UILayoutPriorityDefaultHigh, axis);
    for (auto& title : items) segments_.push_back({std::move(title), nullptr, true, 0});
    auto size = intrinsicContentSize();
    setFrame({0, 0, size.width, size.height});
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    selected_ = index >= 0 && index < static_cast<long>(segments_.size()) ? index : UISegmentedControlNoSegment;
    setNeedsDisplay();
    setNeedsLayout();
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
    setNeedsLayout();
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
    setNeedsLayout();
}

foundation::NSAttributedStringAttributes UISegmentedControl::attributesFor(bool selected) const {
    auto attributes = titleTextAttributesForState(UIControlStateNormal);
    if (selected) {
        for (auto& [key, value] : titleTextAttributesForState(UIControlStateSelected)) attributes[key] = value;
    }
    if (!attributes.count(std::string(NSFontAttributeName))) {
        attributes[std::string(NSFontAttributeName)] =
            UIFont::systemFontOfSize(13, selected ? UIFontWeight::semibold : UIFontWeight::medium);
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
    auto b = bounds();
    context->beginPath();
    context->addPath(coregraphics::CGPath::roundedRect(b, segmentTrackRadius, segmentTrackRadius));
    context->setFillColor(UIColor::tertiarySystemFillColor().cgColor());
    context->fillPath();
    auto frames = segmentFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (static_cast<long>(i) == selected_) {
            auto thumb = frames[i].insetBy(segmentThumbInset, segmentThumbInset);
            const CGFloat radius = segmentTrackRadius - segmentThumbInset + 1;
            context->beginPath();
            context->addPath(coregraphics::CGPath::roundedRect(thumb, radius, radius));
            context->setFillColor(selectedTint_.value_or(segmentThumbColor()).cgColor());
            context->fillPath();
            continue;
        }
        // A short divider between two segments neither of which is selected.
        if (i > 0 && static_cast<long>(i - 1) != selected_) {
            context->setFillColor(UIColor::separatorColor().cgColor());
            context->fill({frames[i].minX() - 0.5, b.minY() + 8, 1, std::max<CGFloat>(0, b.height() - 16)});
        }
    }
}

void UISegmentedControl::layoutSubviews() {
    UIControl::layoutSubviews();
    // Each segment's title is a label (its image an image view) centred over the segment, above the
    // thumb the control draws; readers and touches see the control, not these views.
    auto frames = segmentFrames();
    while (contentViews_.size() > segments_.size()) {
        contentViews_.back()->removeFromSuperview();
        contentViews_.pop_back();
    }
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& segment = segments_[i];
        const bool selected = static_cast<long>(i) == selected_;
        const bool enabled = segment.enabled && isEnabled();
        UIViewPtr wanted;
        if (segment.image) {
            auto view = i < contentViews_.size() ? std::dynamic_pointer_cast<UIImageView>(contentViews_[i]) : nullptr;
            if (!view) view = std::make_shared<UIImageView>(CGRect{});
            if (view->image() != segment.image) view->setImage(segment.image);
            auto tint = enabled ? UIColor::labelColor() : UIColor::tertiaryLabelColor();
            if (!(view->tintColor() == tint)) view->setTintColor(tint);
            auto size = segment.image->size();
            CGRect frame{frames[i].midX() - size.width / 2, frames[i].midY() - size.height / 2, size.width,
                         size.height};
            if (!(view->frame() == frame)) view->setFrame(frame);
            wanted = view;
        } else {
            auto label = i < contentViews_.size() ? std::dynamic_pointer_cast<UILabel>(contentViews_[i]) : nullptr;
            if (!label) label = UILabel::create();
            // Only what changed is set: a label's new text or font asks its superview for layout again.
            auto attributes = attributesFor(selected);
            auto font = fontOfAttributes(attributes);
            if (!label->font() || !(*label->font() == *font)) label->setFont(font);
            auto color =
                enabled ? colorOfSegmentAttributes(attributes, UIColor::labelColor()) : UIColor::tertiaryLabelColor();
            if (!(label->textColor() == color)) label->setTextColor(color);
            if (label->text() != segment.title) label->setText(segment.title);
            if (label->textAlignment() != NSTextAlignment::center) label->setTextAlignment(NSTextAlignment::center);
            if (label->lineBreakMode() != NSLineBreakMode::byTruncatingTail)
                label->setLineBreakMode(NSLineBreakMode::byTruncatingTail);
            auto frame = frames[i].insetBy(std::min<CGFloat>(8, frames[i].width() / 4), 0);
            if (!(label->frame() == frame)) label->setFrame(frame);
            wanted = label;
        }
        wanted->setUserInteractionEnabled(false);
        wanted->setIsAccessibilityElement(false);
        if (i < contentViews_.size() && contentViews_[i] != wanted) {
            contentViews_[i]->removeFromSuperview();
            contentViews_[i] = wanted;
        } else if (i >= contentViews_.size()) {
            contentViews_.push_back(wanted);
        }
        if (wanted->superview().get() != this) addSubview(wanted);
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
