#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit {

namespace {
constexpr CGFloat headerFooterMargin = 16;
constexpr CGFloat headerFooterVerticalPadding = 6;
constexpr CGFloat headerFooterMinimumTitleHeight = 28;

bool headerFooterLabelShowsText(const std::shared_ptr<UILabel>& label) {
    if (!label || label->isHidden()) return false;
    auto text = label->text();
    return text && !text->empty();
}

CGFloat headerFooterLabelHeight(const std::shared_ptr<UILabel>& label, CGFloat width) {
    if (!headerFooterLabelShowsText(label)) return 0;
    return label->sizeThatFits({std::max<CGFloat>(0, width), 1e6}).height;
}

bool headerFooterHasConstrainedSubviews(const UIView& view) {
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const UIViewPtr& v) { return !v->translatesAutoresizingMaskIntoConstraints(); });
}
}  // namespace

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : UIView(CGRect{0, 0, 320, headerFooterMinimumTitleHeight}), reuseIdentifier_(std::move(reuseIdentifier)) {}

UITableViewHeaderFooterView::~UITableViewHeaderFooterView() = default;

const UIViewPtr& UITableViewHeaderFooterView::contentView() {
    if (!contentView_) contentView_ = UIView::create(bounds());
    attachHeaderFooterViews();
    return contentView_;
}

void UITableViewHeaderFooterView::attachHeaderFooterViews() {
    // As with cells, a constructor cannot add subviews yet; access or layout does.
    if (weak_from_this().expired()) return;
    if (backgroundView_ && backgroundView_->superview().get() != this) insertSubviewAtIndex(backgroundView_, 0);
    if (contentView_ && contentView_->superview().get() != this)
        insertSubviewAtIndex(contentView_, backgroundView_ ? 1 : 0);
}

std::shared_ptr<UILabel> UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = UILabel::create();
        textLabel_->setFont(UIFont::systemFontOfSize(13));
        textLabel_->setNumberOfLines(0);
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<UILabel> UITableViewHeaderFooterView::detailTextLabel() {
    if (!detailTextLabel_) {
        detailTextLabel_ = UILabel::create();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(12));
        detailTextLabel_->setNumberOfLines(0);
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

void UITableViewHeaderFooterView::setBackgroundView(UIViewPtr view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    attachHeaderFooterViews();
    setNeedsLayout();
}

void UITableViewHeaderFooterView::layoutSubviews() {
    UIView::layoutSubviews();
    attachHeaderFooterViews();
    auto b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (contentView_) contentView_->setFrame(b);
    if (!textLabel_ && !detailTextLabel_) return;
    // The title sits on the bottom padding, the detail below it.
    const CGFloat margin = tableTextInset_.value_or(headerFooterMargin);
    CGFloat width = std::max<CGFloat>(0, b.width() - 2 * margin);
    CGFloat th = headerFooterLabelHeight(textLabel_, width);
    CGFloat dh = headerFooterLabelHeight(detailTextLabel_, width);
    CGFloat top = std::max<CGFloat>(0, b.height() - headerFooterVerticalPadding - th - dh);
    if (textLabel_) textLabel_->setFrame({margin, top, width, th});
    if (detailTextLabel_) detailTextLabel_->setFrame({margin, top + th, width, dh});
}

CGFloat UITableViewHeaderFooterView::standardLabelsHeight(CGFloat width) const {
    CGFloat inner = std::max<CGFloat>(0, width - 2 * tableTextInset_.value_or(headerFooterMargin));
    CGFloat text = headerFooterLabelHeight(textLabel_, inner) + headerFooterLabelHeight(detailTextLabel_, inner);
    if (text <= 0) return 0;
    return std::max(headerFooterMinimumTitleHeight, std::ceil(text + 2 * headerFooterVerticalPadding));
}

CGFloat UITableViewHeaderFooterView::fittingHeightForWidth(CGFloat width) {
    if (contentView_ && headerFooterHasConstrainedSubviews(*contentView_)) {
        auto fitted = contentView_->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired,
                                                                UILayoutPriorityFittingSizeLevel);
        if (fitted.height > 0) return std::ceil(fitted.height);
    }
    if (headerFooterHasConstrainedSubviews(*this)) {
        auto fitted =
            systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        if (fitted.height > 0) return std::ceil(fitted.height);
    }
    if (auto labels = standardLabelsHeight(width); labels > 0) return labels;
    return builtHeight_.value_or(frame().height());
}

}  // namespace uikit
