#include "Platform/UIKit/UIStackView.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace uikit {

UIStackView::UIStackView(CGRect frame) : UIView(frame) {}

std::shared_ptr<UIStackView> UIStackView::create(const std::vector<UIViewPtr>& arranged) {
    auto stack = std::make_shared<UIStackView>();
    for (const auto& view : arranged) stack->addArrangedSubview(view);
    return stack;
}

void UIStackView::addArrangedSubview(const UIViewPtr& view) { insertArrangedSubview(view, arranged_.size()); }

void UIStackView::insertArrangedSubview(const UIViewPtr& view, std::size_t index) {
    if (!view) return;
    auto it = std::find(arranged_.begin(), arranged_.end(), view);
    if (it != arranged_.end()) {
        if (static_cast<std::size_t>(it - arranged_.begin()) < index) --index;
        arranged_.erase(it);
    }
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (view->superview().get() != this) {
        addSubview(view);
    } else {
        bringSubviewToFront(view);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIStackView::removeArrangedSubview(const UIViewPtr& view) {
    auto it = std::find(arranged_.begin(), arranged_.end(), view);
    if (it == arranged_.end()) return;
    arranged_.erase(it);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIStackView::willRemoveSubview(const UIViewPtr& view) {
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
}

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
    axis_ = axis;
    invalidateIntrinsicContentSize();
}
void UIStackView::setDistribution(UIStackViewDistribution distribution) {
    distribution_ = distribution;
    setNeedsLayout();
}
void UIStackView::setAlignment(UIStackViewAlignment alignment) {
    alignment_ = alignment;
    setNeedsLayout();
}
void UIStackView::setSpacing(CGFloat spacing) {
    spacing_ = spacing;
    invalidateIntrinsicContentSize();
}
void UIStackView::setLayoutMarginsRelativeArrangement(bool relative) {
    marginsRelative_ = relative;
    invalidateIntrinsicContentSize();
}

std::vector<UIViewPtr> UIStackView::visibleArranged() const {
    std::vector<UIViewPtr> views;
    for (const auto& v : arranged_) {
        if (!v->isHidden()) views.push_back(v);
    }
    return views;
}

namespace {

// The limits a view's own required size constraints put on one dimension:
// an equality fixes it, inequalities bound it.
struct RequiredSizeBounds {
    std::optional<CGFloat> exactly;
    CGFloat atLeast = 0;
    CGFloat atMost = std::numeric_limits<CGFloat>::infinity();
};

RequiredSizeBounds requiredSizeBounds(const UIView& view, NSLayoutAttribute attribute) {
    RequiredSizeBounds bounds;
    for (const auto& c : view.constraints()) {
        if (!c->isActive() || c->firstItem().view.lock().get() != &view || !c->secondItem().isNull() ||
            c->firstAttribute() != attribute || c->priority() < UILayoutPriorityRequired) {
            continue;
        }
        switch (c->relation()) {
            case NSLayoutRelation::equal:
                bounds.exactly = c->constant();
                break;
            case NSLayoutRelation::greaterThanOrEqual:
                bounds.atLeast = std::max(bounds.atLeast, c->constant());
                break;
            case NSLayoutRelation::lessThanOrEqual:
                bounds.atMost = std::min(bounds.atMost, c->constant());
                break;
        }
    }
    if (bounds.exactly) bounds.atLeast = bounds.atMost = *bounds.exactly;
    return bounds;
}

NSLayoutAttribute sizeAttribute(UILayoutConstraintAxis axis) {
    return axis == UILayoutConstraintAxis::horizontal ? NSLayoutAttribute::width : NSLayoutAttribute::height;
}

}  // namespace

CGSize UIStackView::naturalSize(const UIView& view, std::optional<CGFloat> acrossWidth) const {
    auto size = acrossWidth ? view.intrinsicContentSizeForWidth(*acrossWidth) : view.intrinsicContentSize();
    auto frame = view.frame().size;
    if (size.width == UIViewNoIntrinsicMetric || size.height == UIViewNoIntrinsicMetric) {
        bool constrained = std::any_of(view.subviews().begin(), view.subviews().end(), [](const UIViewPtr& v) {
            return !v->translatesAutoresizingMaskIntoConstraints();
        });
        CGSize fitted = !constrained  ? frame
                        : acrossWidth ? view.systemLayoutSizeFittingSize({*acrossWidth, 0}, UILayoutPriorityRequired,
                                                                         UILayoutPriorityFittingSizeLevel)
                                      : view.systemLayoutSizeFittingSize(UILayoutFittingCompressedSize);
        if (size.width == UIViewNoIntrinsicMetric) size.width = fitted.width;
        if (size.height == UIViewNoIntrinsicMetric) size.height = fitted.height;
    }
    // Size constraints the view holds itself win over its content.
    auto width = requiredSizeBounds(view, NSLayoutAttribute::width);
    auto height = requiredSizeBounds(view, NSLayoutAttribute::height);
    size.width = std::clamp(size.width, width.atLeast, std::max(width.atLeast, width.atMost));
    size.height = std::clamp(size.height, height.atLeast, std::max(height.atLeast, height.atMost));
    return size;
}

void UIStackView::arrangedSubviewVisibilityDidChange(const UIView& view) {
    if (std::none_of(arranged_.begin(), arranged_.end(), [&](const UIViewPtr& v) { return v.get() == &view; })) {
        return;
    }
    invalidateIntrinsicContentSize();
}

std::optional<CGFloat> UIStackView::arrangedWidth(CGFloat stackWidth) const {
    // Only a vertical stack that fills across gives its views a width before they are measured.
    if (axis_ != UILayoutConstraintAxis::vertical || alignment_ != UIStackViewAlignment::fill) return std::nullopt;
    auto m = marginsRelative_ ? layoutMargins() : UIEdgeInsets{};
    CGFloat width = stackWidth - m.left - m.right;
    if (width <= 0) return std::nullopt;
    return width;
}

CGSize UIStackView::intrinsicContentSize() const { return intrinsicContentSizeForWidth(bounds().width()); }

CGSize UIStackView::intrinsicContentSizeForWidth(CGFloat stackWidth) const {
    bool h = axis_ == UILayoutConstraintAxis::horizontal;
    auto views = visibleArranged();
    const auto width = arrangedWidth(stackWidth);
    CGFloat along = 0, across = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto s = naturalSize(*views[i], width);
        along += (h ? s.width : s.height) + (i ? spacing_ : 0);
        across = std::max(across, h ? s.height : s.width);
    }
    if (distribution_ == UIStackViewDistribution::fillEqually && !views.empty()) {
        CGFloat largest = 0;
        for (const auto& v : views)
            largest = std::max(largest, h ? naturalSize(*v, width).width : naturalSize(*v, width).height);
        along = largest * views.size() + spacing_ * (views.size() - 1);
    }
    auto m = marginsRelative_ ? layoutMargins() : UIEdgeInsets{};
    CGSize size = h ? CGSize{along, across} : CGSize{across, along};
    return {size.width + m.left + m.right, size.height + m.top + m.bottom};
}

void UIStackView::layoutSubviews() {
    bool h = axis_ == UILayoutConstraintAxis::horizontal;
    auto views = visibleArranged();
    if (views.empty()) return;
    auto area = marginsRelative_ ? UIEdgeInsetsInsetRect(bounds(), layoutMargins()) : bounds();
    CGFloat available = h ? area.width() : area.height();
    CGFloat cross = h ? area.height() : area.width();
    std::vector<CGFloat> sizes;
    std::vector<CGFloat> crossSizes;
    const auto width = arrangedWidth(bounds().width());
    for (const auto& v : views) {
        auto s = naturalSize(*v, width);
        sizes.push_back(h ? s.width : s.height);
        crossSizes.push_back(h ? s.height : s.width);
    }
    const auto axis = axis_;
    CGFloat gaps = spacing_ * (views.size() - 1);
    CGFloat total = std::accumulate(sizes.begin(), sizes.end(), 0.0) + gaps;
    std::vector<CGFloat> spacings(views.size(), spacing_);
    switch (distribution_) {
        case UIStackViewDistribution::fillEqually:
            std::fill(sizes.begin(), sizes.end(), std::max<CGFloat>(0, (available - gaps) / views.size()));
            break;
        case UIStackViewDistribution::fillProportionally: {
            CGFloat content = total - gaps;
            for (auto& s : sizes)
                s = content > 0 ? s * (available - gaps) / content : (available - gaps) / views.size();
            break;
        }
        case UIStackViewDistribution::equalSpacing:
        case UIStackViewDistribution::equalCentering:
            if (views.size() > 1 && available > total - gaps) {
                std::fill(spacings.begin(), spacings.end(), (available - (total - gaps)) / (views.size() - 1));
            }
            break;
        case UIStackViewDistribution::fill: {
            // Slack goes to the view that hugs least, overflow comes from the one that resists least (the
            // last of equals); a view whose own required constraints fix or bound its size gives way only
            // within them, and the rest passes to the next candidate.
            CGFloat extra = available - total;
            const auto attribute = sizeAttribute(axis);
            std::vector<RequiredSizeBounds> limits;
            for (const auto& v : views) limits.push_back(requiredSizeBounds(*v, attribute));
            std::vector<bool> settled(views.size(), false);
            while (extra != 0) {
                std::optional<std::size_t> pick;
                for (std::size_t i = 0; i < views.size(); ++i) {
                    bool room = extra > 0 ? sizes[i] < limits[i].atMost : sizes[i] > limits[i].atLeast;
                    if (settled[i] || !room) continue;
                    auto priority = [&](std::size_t k) {
                        return extra > 0 ? views[k]->contentHuggingPriority(axis)
                                         : views[k]->contentCompressionResistancePriority(axis);
                    };
                    if (!pick || priority(i) <= priority(*pick)) pick = i;
                }
                if (!pick) break;
                CGFloat wanted = sizes[*pick] + extra;
                CGFloat given = std::clamp(wanted, std::max<CGFloat>(0, limits[*pick].atLeast),
                                           std::max(limits[*pick].atLeast, limits[*pick].atMost));
                extra = wanted - given;
                sizes[*pick] = given;
                settled[*pick] = true;
            }
            // Nothing can give way without breaking a required size: the last view does, as the
            // platform breaks one of the conflicting constraints.
            if (extra != 0 && std::all_of(settled.begin(), settled.end(), [](bool s) { return !s; })) {
                sizes.back() = std::max<CGFloat>(0, sizes.back() + extra);
            }
            break;
        }
    }
    CGFloat pos = h ? area.minX() : area.minY();
    for (std::size_t i = 0; i < views.size(); ++i) {
        CGFloat c = alignment_ == UIStackViewAlignment::fill ? cross : std::min(crossSizes[i], cross);
        CGFloat start = h ? area.minY() : area.minX();
        if (alignment_ == UIStackViewAlignment::center) start += (cross - c) / 2;
        if (alignment_ == UIStackViewAlignment::trailing) start += cross - c;
        CGRect frame = h ? CGRect{pos, start, sizes[i], c} : CGRect{start, pos, c, sizes[i]};
        views[i]->setFrame(frame);
        pos += sizes[i] + spacings[i];
    }
}

}  // namespace uikit
