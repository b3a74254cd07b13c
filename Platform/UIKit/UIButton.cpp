#include "Platform/UIKit/UIButton.hpp"

#include <algorithm>
#include <cmath>

namespace uikit {

namespace {
// With no content insets a button keeps this much room above and below its title.
constexpr CGFloat buttonTitleVerticalPadding = 6;

std::optional<std::string> systemButtonSymbolName(UIButtonType type) {
    switch (type) {
        case UIButtonType::detailDisclosure:
        case UIButtonType::infoLight:
        case UIButtonType::infoDark:
            return "info.circle";
        case UIButtonType::contactAdd:
            return "plus.circle";
        case UIButtonType::close:
            return "xmark.circle.fill";
        default:
            return std::nullopt;
    }
}
}  // namespace

UIButton::UIButton(CGRect frame) : UIControl(frame) { setOpaque(false); }

UIButton::UIButton(UIButtonType type) : UIControl(CGRect{}), type_(type) {
    setOpaque(false);
    if (auto symbol = systemButtonSymbolName(type)) images_[UIControlStateNormal] = UIImage::systemName(*symbol);
}

template <class T>
const T* UIButton::valueForState(const std::map<unsigned, T>& values, unsigned state) {
    if (auto it = values.find(state); it != values.end()) return &it->second;
    // Combined states fall back to the most telling single one, then to normal.
    for (unsigned single :
         {unsigned(UIControlStateDisabled), unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected)}) {
        if (!(state & single) || single == state) continue;
        if (auto it = values.find(single); it != values.end()) return &it->second;
    }
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return &it->second;
    return nullptr;
}

void UIButton::ensureSubviews() const {
    auto* self = const_cast<UIButton*>(this);
    if (titleLabel_) {
        // Made before the button was owned (a subclass's constructor): they join it now.
        if (!titleLabel_->superview() && !weak_from_this().expired()) {
            self->insertSubviewAtIndex(backgroundView_, 0);
            self->insertSubviewAtIndex(imageView_, 1);
            self->insertSubviewAtIndex(titleLabel_, 2);
        }
        return;
    }
    backgroundView_ = std::make_shared<UIImageView>(CGRect{});
    backgroundView_->setHidden(true);
    imageView_ = std::make_shared<UIImageView>(CGRect{});
    imageView_->setHidden(true);
    titleLabel_ = std::make_shared<UILabel>(CGRect{});
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setHidden(true);
    titleLabel_->setLineBreakMode(NSLineBreakMode::byTruncatingMiddle);
    if (!weak_from_this().expired()) {
        self->addSubview(backgroundView_);
        self->addSubview(imageView_);
        self->addSubview(titleLabel_);
    }
    self->refreshContent();
}

const std::shared_ptr<UILabel>& UIButton::titleLabel() const {
    ensureSubviews();
    return titleLabel_;
}

const std::shared_ptr<UIImageView>& UIButton::imageView() const {
    ensureSubviews();
    return imageView_;
}

void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
    titles_[state] = std::move(title);
    ensureSubviews();
    refreshContent();
}

std::optional<std::string> UIButton::titleForState(unsigned state) const {
    auto* value = valueForState(titles_, state);
    return value ? *value : std::nullopt;
}

std::optional<std::string> UIButton::currentTitle() const {
    if (auto attributed = currentAttributedTitle()) return attributed->string();
    return titleForState(state());
}

void UIButton::setTitleColor(std::optional<UIColor> color, unsigned state) {
    titleColors_[state] = std::move(color);
    ensureSubviews();
    refreshContent();
}

std::optional<UIColor> UIButton::titleColorForState(unsigned state) const {
    if (auto* value = valueForState(titleColors_, state); value && *value) return *value;
    if (type_ == UIButtonType::custom) return UIColor::whiteColor();
    if (state & UIControlStateDisabled) return UIColor::systemGrayColor();
    if (state & UIControlStateHighlighted) return tintColor().withAlphaComponent(0.2);
    return tintColor();
}

UIColor UIButton::currentTitleColor() const {
    auto color = *titleColorForState(state());
    // A disabled system button dims the colour it borrows from another state; a colour of
    // its own for the disabled state shows as set, and custom buttons show theirs as set.
    if (type_ != UIButtonType::custom && !isEnabled()) {
        auto own = [&](unsigned key) {
            auto it = titleColors_.find(key);
            return it != titleColors_.end() && it->second;
        };
        const auto* found = valueForState(titleColors_, state());
        const bool borrowed = found && *found && !own(state()) && !own(UIControlStateDisabled);
        if (borrowed) color = color.withAlphaComponent(color.alpha() * 0.35);
    }
    return color;
}

void UIButton::setImage(UIImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    ensureSubviews();
    refreshContent();
}

UIImagePtr UIButton::imageForState(unsigned state) const {
    auto* value = valueForState(images_, state);
    return value ? *value : nullptr;
}

UIImagePtr UIButton::currentImage() const { return imageForState(state()); }

void UIButton::setBackgroundImage(UIImagePtr image, unsigned state) {
    backgroundImages_[state] = std::move(image);
    ensureSubviews();
    refreshContent();
}

UIImagePtr UIButton::backgroundImageForState(unsigned state) const {
    auto* value = valueForState(backgroundImages_, state);
    return value ? *value : nullptr;
}

UIImagePtr UIButton::currentBackgroundImage() const { return backgroundImageForState(state()); }

void UIButton::setAttributedTitle(std::optional<foundation::NSAttributedString> title, unsigned state) {
    attributedTitles_[state] = std::move(title);
    ensureSubviews();
    refreshContent();
}

std::optional<foundation::NSAttributedString> UIButton::attributedTitleForState(unsigned state) const {
    auto* value = valueForState(attributedTitles_, state);
    return value ? *value : std::nullopt;
}

std::optional<foundation::NSAttributedString> UIButton::currentAttributedTitle() const {
    return attributedTitleForState(state());
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
    contentInsets_ = insets;
    invalidateIntrinsicContentSize();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void UIButton::stateDidChange() {
    if (titleLabel_) refreshContent();
}

void UIButton::tintColorDidChange() {
    if (titleLabel_) refreshContent();
}

void UIButton::refreshContent() {
    if (!titleLabel_) return;
    if (auto attributed = currentAttributedTitle()) {
        titleLabel_->setAttributedText(attributed);
    } else {
        titleLabel_->setText(titleForState(state()));
        titleLabel_->setTextColor(currentTitleColor());
    }
    titleLabel_->setHidden(!currentTitle() || currentTitle()->empty());
    auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    // A template image takes the tint colour; a custom button's white default title colour is for its title.
    if (image && image->isTemplate()) {
        const auto* chosen = valueForState(titleColors_, state());
        const bool titleColorChosen = chosen && *chosen;
        imageView_->setTintColor(type_ == UIButtonType::custom && !titleColorChosen ? tintColor()
                                                                                    : currentTitleColor());
    }
    // A highlighted or disabled image without its own picture dims.
    bool ownImage = images_.count(state()) > 0;
    CGFloat imageAlpha = 1;
    if (!ownImage && isHighlighted() && adjustsImageWhenHighlighted_) imageAlpha = 0.5;
    if (!ownImage && !isEnabled()) imageAlpha = 0.5;
    imageView_->setAlpha(imageAlpha);
    auto background = currentBackgroundImage();
    backgroundView_->setImage(background);
    backgroundView_->setHidden(!background);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

CGSize UIButton::titleSize() const {
    if (!titleLabel_ || titleLabel_->isHidden()) return {0, 0};
    auto size = titleLabel_->sizeThatFits({0, 0});
    return {std::ceil(size.width), std::ceil(size.height)};
}

CGSize UIButton::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : CGSize{0, 0};
}

CGSize UIButton::sizeThatFits(CGSize) const {
    ensureSubviews();
    auto title = titleSize();
    auto image = imageSize();
    bool zeroInsets = contentInsets_ == UIEdgeInsets{};
    CGFloat padding = zeroInsets && title.height > 0 ? 2 * buttonTitleVerticalPadding : 0;
    CGFloat width = title.width + image.width + contentInsets_.left + contentInsets_.right;
    CGFloat height = std::max(title.height + padding, image.height) + contentInsets_.top + contentInsets_.bottom;
    return {width, height};
}

CGSize UIButton::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void UIButton::layoutSubviews() {
    ensureSubviews();
    auto content = UIEdgeInsetsInsetRect(bounds(), contentInsets_);
    backgroundView_->setFrame(bounds());
    auto image = imageSize();
    auto title = titleSize();
    CGFloat titleWidth = std::max<CGFloat>(0, std::min(title.width, content.width() - image.width));
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::fill) {
        titleWidth = std::max<CGFloat>(0, content.width() - image.width);
    }
    CGFloat total = image.width + titleWidth;
    CGFloat x = content.minX() + (content.width() - total) / 2;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::left:
        case UIControlContentHorizontalAlignment::leading:
        case UIControlContentHorizontalAlignment::fill:
            x = content.minX();
            break;
        case UIControlContentHorizontalAlignment::right:
        case UIControlContentHorizontalAlignment::trailing:
            x = content.maxX() - total;
            break;
        default:
            break;
    }
    auto yFor = [&](CGFloat h) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::top:
                return content.minY();
            case UIControlContentVerticalAlignment::bottom:
                return content.maxY() - h;
            default:
                return content.minY() + (content.height() - h) / 2;
        }
    };
    CGFloat titleHeight = contentVerticalAlignment() == UIControlContentVerticalAlignment::fill
                              ? content.height()
                              : std::min(title.height, std::max<CGFloat>(content.height(), title.height));
    if (semanticContentAttribute() == UISemanticContentAttribute::forceRightToLeft) {
        layoutRightToLeft(content, image, title, {yFor(titleHeight), titleHeight}, yFor(image.height));
        return;
    }
    imageView_->setFrame(UIEdgeInsetsInsetRect({x, yFor(image.height), image.width, image.height}, imageInsets_));
    titleLabel_->setFrame(
        UIEdgeInsetsInsetRect({x + image.width, yFor(titleHeight), titleWidth, titleHeight}, titleInsets_));
}

void UIButton::layoutRightToLeft(const CGRect& content, CGSize image, CGSize title, TitleRow titleRow, CGFloat imageY) {
    // The image runs after the title. The title's room includes its horizontal insets, so
    // insets move the text instead of clipping it while the button has room.
    const CGFloat insetsWidth = std::max<CGFloat>(0, titleInsets_.left + titleInsets_.right);
    CGFloat titleWidth = std::max<CGFloat>(0, std::min(title.width + insetsWidth, content.width() - image.width));
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::fill) {
        titleWidth = std::max<CGFloat>(0, content.width() - image.width);
    }
    const CGFloat total = image.width + titleWidth;
    CGFloat x = content.minX() + (content.width() - total) / 2;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::right:
        case UIControlContentHorizontalAlignment::leading:
        case UIControlContentHorizontalAlignment::fill:
            x = content.maxX() - total;
            break;
        case UIControlContentHorizontalAlignment::left:
        case UIControlContentHorizontalAlignment::trailing:
            x = content.minX();
            break;
        default:
            break;
    }
    titleLabel_->setFrame(UIEdgeInsetsInsetRect({x, titleRow.y, titleWidth, titleRow.height}, titleInsets_));
    imageView_->setFrame(UIEdgeInsetsInsetRect({x + titleWidth, imageY, image.width, image.height}, imageInsets_));
}

std::optional<std::string> UIButton::accessibilityLabel() const {
    if (auto label = UIView::accessibilityLabel()) return label;
    return currentTitle();
}

unsigned long long UIButton::accessibilityTraits() const {
    return UIControl::accessibilityTraits() | UIAccessibilityTraitButton;
}

}  // namespace uikit
