#include "Platform/UIKit/UITableViewCell.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {
constexpr CGFloat cellCompactMargin = 16;
constexpr CGFloat cellRegularMargin = 20;
constexpr CGFloat cellContentVerticalMargin = 8;
constexpr CGFloat cellAccessoryGap = 8;
constexpr CGFloat cellVerticalPadding = 11;
constexpr CGFloat cellMinimumHeight = 44;
constexpr CGFloat cellValue2ColumnShare = 0.3;
constexpr CGFloat cellValue2Gap = 6;

CGSize cellAccessorySizeForType(UITableViewCellAccessoryType type) {
    switch (type) {
        case UITableViewCellAccessoryType::none:
            return {0, 0};
        case UITableViewCellAccessoryType::disclosureIndicator:
            return {8, 13};
        case UITableViewCellAccessoryType::checkmark:
            return {14, 13};
        case UITableViewCellAccessoryType::detailButton:
            return {22, 22};
        case UITableViewCellAccessoryType::detailDisclosureButton:
            return {22 + 12 + 8, 22};
    }
    return {0, 0};
}

bool cellLabelShowsText(const std::shared_ptr<UILabel>& label) {
    if (!label || label->isHidden()) return false;
    auto text = label->text();
    return text && !text->empty();
}

CGFloat cellLabelHeight(const std::shared_ptr<UILabel>& label, CGFloat width) {
    if (!cellLabelShowsText(label)) return 0;
    return label->sizeThatFits({std::max<CGFloat>(0, width), 1e6}).height;
}

CGFloat cellLabelWidth(const std::shared_ptr<UILabel>& label) {
    if (!cellLabelShowsText(label)) return 0;
    return label->sizeThatFits({1e6, 1e6}).width;
}

bool cellHasConstrainedSubviews(const UIView& view) {
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const UIViewPtr& v) { return !v->translatesAutoresizingMaskIntoConstraints(); });
}
}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRect{0, 0, 320, cellMinimumHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    applyAppearance();
}

void UITableViewCell::applyAppearance() {
    const auto& proxy = appearance();
    if (proxy.tintColor) setTintColor(proxy.tintColor);
    accessoryCheckmarkImage_ = proxy.accessoryCheckmarkImage;
}

UITableViewCell::~UITableViewCell() = default;

const UIViewPtr& UITableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = UIView::create({0, 0, contentWidthForCellWidth(bounds().width()), bounds().height()});
        applyStandardContentMargins();
    }
    attachCellViews();
    return contentView_;
}

CGFloat UITableViewCell::standardHorizontalMargin() const {
    return traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::regular ? cellRegularMargin
                                                                                      : cellCompactMargin;
}

void UITableViewCell::applyStandardContentMargins() {
    if (!contentView_) return;
    // Margins someone else set stay.
    if (standardContentMargins_ && !(contentView_->layoutMargins() == *standardContentMargins_)) return;
    const CGFloat side = standardHorizontalMargin();
    const UIEdgeInsets margins{cellContentVerticalMargin, side, cellContentVerticalMargin, side};
    standardContentMargins_ = margins;
    if (!(contentView_->layoutMargins() == margins)) contentView_->setLayoutMargins(margins);
}

void UITableViewCell::attachCellViews() {
    // A constructor cannot add subviews (the cell is not shared yet): the
    // content view and accessory join on the next access or layout instead.
    if (weak_from_this().expired()) return;
    if (contentView_ && contentView_->superview().get() != this) {
        // Below whatever the cell already holds, as the content always is.
        std::size_t below = 0;
        if (backgroundView_ && backgroundView_->superview().get() == this) ++below;
        if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) ++below;
        insertSubviewAtIndex(contentView_, below);
    }
    if (auto button = std::dynamic_pointer_cast<UIButton>(typeAccessoryView_)) {
        button->addTarget(std::static_pointer_cast<foundation::NSObject>(sharedView()),
                          selector<&UITableViewCell::accessoryButtonTapped>("accessoryButtonTapped"),
                          UIControlEventTouchUpInside);
    }
    if (auto shown = shownAccessoryView(); shown && shown->superview().get() != this) addSubview(shown);
}

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = UILabel::create();
        switch (style_) {
            case UITableViewCellStyle::value2:
                textLabel_->setFont(UIFont::boldSystemFontOfSize(15));
                textLabel_->setTextColor(UIColor::systemBlueColor());
                textLabel_->setTextAlignment(NSTextAlignment::right);
                break;
            default:
                textLabel_->setFont(UIFont::systemFontOfSize(17));
                break;
        }
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
    if (style_ == UITableViewCellStyle::defaultStyle) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = UILabel::create();
        switch (style_) {
            case UITableViewCellStyle::value1:
                detailTextLabel_->setFont(UIFont::systemFontOfSize(17));
                detailTextLabel_->setTextColor(UIColor::secondaryLabelColor());
                detailTextLabel_->setTextAlignment(NSTextAlignment::right);
                break;
            case UITableViewCellStyle::value2:
                detailTextLabel_->setFont(UIFont::systemFontOfSize(15));
                break;
            default:
                detailTextLabel_->setFont(UIFont::systemFontOfSize(12));
                break;
        }
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
    if (style_ == UITableViewCellStyle::value2) return nullptr;
    if (!imageView_) {
        imageView_ = UIImageView::create();
        contentView()->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (accessoryType_ == type) return;
    accessoryType_ = type;
    updateTypeAccessory();
}

void UITableViewCell::setAccessoryView(UIViewPtr view) {
    if (accessoryView_ == view) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    updateTypeAccessory();
}

UIViewPtr UITableViewCell::shownAccessoryView() const { return accessoryView_ ? accessoryView_ : typeAccessoryView_; }

void UITableViewCell::updateTypeAccessory() {
    if (typeAccessoryView_) typeAccessoryView_->removeFromSuperview();
    typeAccessoryView_.reset();
    if (!accessoryView_) {
        auto size = cellAccessorySizeForType(accessoryType_);
        switch (accessoryType_) {
            case UITableViewCellAccessoryType::none:
                break;
            case UITableViewCellAccessoryType::disclosureIndicator:
            case UITableViewCellAccessoryType::checkmark: {
                const bool checkmark = accessoryType_ == UITableViewCellAccessoryType::checkmark;
                auto image = UIImageView::create(checkmark && accessoryCheckmarkImage_
                                                     ? accessoryCheckmarkImage_
                                                     : UIImage::systemName(checkmark ? "checkmark" : "chevron.right"));
                image->setContentMode(UIViewContentMode::scaleAspectFit);
                // The disclosure chevron is a quiet grey; the checkmark takes the tint.
                if (accessoryType_ == UITableViewCellAccessoryType::disclosureIndicator)
                    image->setTintColor(UIColor::tertiaryLabelColor());
                typeAccessoryView_ = image;
                break;
            }
            case UITableViewCellAccessoryType::detailButton:
            case UITableViewCellAccessoryType::detailDisclosureButton: {
                typeAccessoryView_ = UIButton::buttonWithType(UIButtonType::detailDisclosure);
                break;
            }
        }
        if (typeAccessoryView_) typeAccessoryView_->setFrame({0, 0, size.width, size.height});
    }
    attachCellViews();
    setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionBackground();
}

void UITableViewCell::setBackgroundView(UIViewPtr view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_ && !weak_from_this().expired()) {
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

UIViewPtr UITableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        selectedBackgroundView_ = UIView::create(bounds());
        selectedBackgroundView_->setBackgroundColor(UIColor::systemGrayColor().withAlphaComponent(0.3));
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(UIViewPtr view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    updateSelectionBackground();
}

void UITableViewCell::updateSelectionBackground() {
    bool shows = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::none;
    if (!shows || weak_from_this().expired()) {
        if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
        return;
    }
    auto view = selectedBackgroundView();
    view->setFrame(bounds());
    if (view->superview().get() != this)
        insertSubviewAtIndex(view, backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0);
}

void UITableViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    updateSelectionBackground();
}

void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateSelectionBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateSelectionBackground();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets inset) {
    ownSeparatorInset_ = inset;
    layoutSeparator();
}

UIViewPtr UITableViewCell::separatorView() const {
    return separatorView_ && !separatorView_->isHidden() && separatorView_->superview() ? separatorView_ : nullptr;
}

void UITableViewCell::setTableBackground(const std::optional<UIColor>& color, unsigned roundedCorners, CGFloat radius) {
    const auto& own = backgroundColor();
    if (!own || (tableBackground_ && *own == *tableBackground_)) {
        tableBackground_ = color;
        if (own != color) setBackgroundColor(color);
    }
    if (roundedCorners == 0 && !roundedByTable_) return;
    roundedByTable_ = roundedCorners != 0;
    layer()->setCornerRadius(roundedByTable_ ? radius : 0);
    layer()->setMaskedCorners(roundedByTable_ ? roundedCorners : quartzcore::kCALayerAllCorners);
    setClipsToBounds(roundedByTable_);
}

UIEdgeInsets UITableViewCell::separatorInset() const {
    if (ownSeparatorInset_) return *ownSeparatorInset_;
    if (tableSeparatorInset_) return *tableSeparatorInset_;
    return {0, standardTextLeading(), 0, 0};
}

CGFloat UITableViewCell::standardTextLeading() const {
    const CGFloat origin = contentView_ ? contentView_->frame().minX() : 0;
    if (textLabel_ && cellLabelShowsText(textLabel_)) return origin + textLabel_->frame().minX();
    if (imageView_ && imageView_->image() && !imageView_->isHidden())
        return origin + imageView_->frame().maxX() +
               (contentView_ ? contentView_->layoutMargins().left : standardHorizontalMargin());
    return origin + (contentView_ ? contentView_->layoutMargins().left : standardHorizontalMargin());
}

void UITableViewCell::setTableSeparator(bool shown, const UIColor& color, std::optional<UIEdgeInsets> tableInset) {
    separatorShown_ = shown;
    tableSeparatorInset_ = tableInset;
    if (shown && !separatorView_) separatorView_ = UIView::create();
    if (separatorView_) separatorView_->setBackgroundColor(color);
    layoutSeparator();
}

void UITableViewCell::layoutSeparator() {
    if (!separatorView_ || weak_from_this().expired()) return;
    auto b = bounds();
    auto inset = separatorInset();
    CGFloat width = b.width() - inset.left - inset.right;
    if (!separatorShown_ || !(width > 0)) {
        separatorView_->removeFromSuperview();
        return;
    }
    // One device pixel high, at the bottom, over the content.
    CGFloat height = 1 / std::max<CGFloat>(1, UIScreen::mainScreen().scale());
    separatorView_->setFrame({inset.left, b.height() - height, width, height});
    if (separatorView_->superview().get() != this)
        addSubview(separatorView_);
    else
        bringSubviewToFront(separatorView_);
}

CGFloat UITableViewCell::contentWidthForCellWidth(CGFloat width) const {
    auto accessory = shownAccessoryView();
    if (!accessory || accessory->isHidden()) return width;
    return std::max<CGFloat>(0, width - standardHorizontalMargin() - accessory->frame().width());
}

bool UITableViewCell::usesStandardViews() const { return textLabel_ || detailTextLabel_ || imageView_; }

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    attachCellViews();
    applyStandardContentMargins();
    const CGFloat cellMargin = standardHorizontalMargin();
    auto b = bounds();
    if (backgroundView_) {
        backgroundView_->setFrame(b);
        if (backgroundView_->superview().get() != this) insertSubviewAtIndex(backgroundView_, 0);
    }
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
        selectedBackgroundView_->setFrame(b);
    auto accessory = shownAccessoryView();
    if (accessory && !accessory->isHidden()) {
        auto size = accessory->frame().size;
        if (size.width <= 0 || size.height <= 0) size = accessory->sizeThatFits(b.size);
        accessory->setFrame(
            {b.width() - cellMargin - size.width, std::round((b.height() - size.height) / 2), size.width, size.height});
    }
    CGFloat contentWidth = contentWidthForCellWidth(b.width());
    if (contentView_) contentView_->setFrame({0, 0, contentWidth, b.height()});
    if (!usesStandardViews()) {
        layoutSeparator();
        return;
    }

    // The standard views, in content-view coordinates, within the content view's side margins.
    const auto margins = contentView_ ? contentView_->layoutMargins() : UIEdgeInsets{0, cellMargin, 0, cellMargin};
    CGFloat height = b.height();
    CGFloat textX = margins.left;
    CGFloat right = contentWidth - (accessory ? cellAccessoryGap : margins.right);
    if (imageView_ && imageView_->image() && !imageView_->isHidden()) {
        auto size = imageView_->image()->size();
        if (size.height > height) size = {size.width * height / size.height, height};
        imageView_->setFrame({margins.left, std::round((height - size.height) / 2), size.width, size.height});
        textX = imageView_->frame().maxX() + margins.left;
    } else if (imageView_) {
        imageView_->setFrame({margins.left, height / 2, 0, 0});
    }
    CGFloat available = std::max<CGFloat>(0, right - textX);
    switch (style_) {
        case UITableViewCellStyle::defaultStyle: {
            CGFloat h = cellLabelHeight(textLabel_, available);
            if (textLabel_) textLabel_->setFrame({textX, std::round((height - h) / 2), available, h});
            break;
        }
        case UITableViewCellStyle::subtitle: {
            CGFloat th = cellLabelHeight(textLabel_, available);
            CGFloat dh = cellLabelHeight(detailTextLabel_, available);
            CGFloat top = std::round((height - th - dh) / 2);
            if (textLabel_) textLabel_->setFrame({textX, top, available, th});
            if (detailTextLabel_) detailTextLabel_->setFrame({textX, top + th, available, dh});
            break;
        }
        case UITableViewCellStyle::value1: {
            // The detail keeps its width at the trailing edge; the title takes what is left.
            CGFloat dw = std::min(cellLabelWidth(detailTextLabel_), available);
            CGFloat tw = std::max<CGFloat>(0, available - dw - (dw > 0 ? cellAccessoryGap : 0));
            CGFloat th = cellLabelHeight(textLabel_, tw);
            CGFloat dh = cellLabelHeight(detailTextLabel_, dw);
            if (textLabel_) textLabel_->setFrame({textX, std::round((height - th) / 2), tw, th});
            if (detailTextLabel_) detailTextLabel_->setFrame({right - dw, std::round((height - dh) / 2), dw, dh});
            break;
        }
        case UITableViewCellStyle::value2: {
            CGFloat column = std::floor(available * cellValue2ColumnShare);
            CGFloat dw = std::max<CGFloat>(0, available - column - cellValue2Gap);
            CGFloat th = cellLabelHeight(textLabel_, column);
            CGFloat dh = cellLabelHeight(detailTextLabel_, dw);
            if (textLabel_) textLabel_->setFrame({textX, std::round((height - th) / 2), column, th});
            if (detailTextLabel_)
                detailTextLabel_->setFrame({textX + column + cellValue2Gap, std::round((height - dh) / 2), dw, dh});
            break;
        }
    }
    // After the text: the automatic separator starts where it does.
    layoutSeparator();
}

CGSize UITableViewCell::sizeThatFits(CGSize size) const {
    CGFloat contentWidth = contentWidthForCellWidth(size.width);
    auto accessory = shownAccessoryView();
    const CGFloat cellMargin = standardHorizontalMargin();
    const auto margins = contentView_ ? contentView_->layoutMargins() : UIEdgeInsets{0, cellMargin, 0, cellMargin};
    CGFloat right = contentWidth - (accessory ? cellAccessoryGap : margins.right);
    CGFloat textX = margins.left;
    CGFloat imageHeight = 0;
    if (imageView_ && imageView_->image() && !imageView_->isHidden()) {
        auto image = imageView_->image()->size();
        imageHeight = image.height;
        textX += image.width + margins.left;
    }
    CGFloat available = std::max<CGFloat>(0, right - textX);
    CGFloat text = 0;
    switch (style_) {
        case UITableViewCellStyle::defaultStyle:
            text = cellLabelHeight(textLabel_, available);
            break;
        case UITableViewCellStyle::subtitle:
            text = cellLabelHeight(textLabel_, available) + cellLabelHeight(detailTextLabel_, available);
            break;
        case UITableViewCellStyle::value1: {
            CGFloat dw = std::min(cellLabelWidth(detailTextLabel_), available);
            CGFloat tw = std::max<CGFloat>(0, available - dw - (dw > 0 ? cellAccessoryGap : 0));
            text = std::max(cellLabelHeight(textLabel_, tw), cellLabelHeight(detailTextLabel_, dw));
            break;
        }
        case UITableViewCellStyle::value2: {
            CGFloat column = std::floor(available * cellValue2ColumnShare);
            CGFloat dw = std::max<CGFloat>(0, available - column - cellValue2Gap);
            text = std::max(cellLabelHeight(textLabel_, column), cellLabelHeight(detailTextLabel_, dw));
            break;
        }
    }
    CGFloat height = std::max(text, imageHeight) + 2 * cellVerticalPadding;
    return {size.width, std::max(cellMinimumHeight, std::ceil(height))};
}

CGFloat UITableViewCell::fittingHeightForWidth(CGFloat width) {
    if (contentView_ && cellHasConstrainedSubviews(*contentView_)) {
        auto fitted = contentView_->systemLayoutSizeFittingSize(
            {contentWidthForCellWidth(width), 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        if (fitted.height > 0) return std::ceil(fitted.height);
    }
    if (cellHasConstrainedSubviews(*this)) {
        auto fitted =
            systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        if (fitted.height > 0) return std::ceil(fitted.height);
    }
    if (usesStandardViews()) return sizeThatFits({width, 0}).height;
    if (builtHeight_ && *builtHeight_ > 0) return *builtHeight_;
    return cellMinimumHeight;
}

}  // namespace uikit
