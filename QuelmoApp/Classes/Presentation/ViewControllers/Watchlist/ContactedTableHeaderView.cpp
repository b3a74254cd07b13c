#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedTableHeaderView.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// The banner's insets around its icon and text, and the gap between them.
constexpr uikit::CGFloat bannerVerticalInset = 12;
constexpr uikit::CGFloat bannerHorizontalInset = 16;
constexpr uikit::CGFloat bannerIconSpacing = 8;

struct HeaderTypeContent {
    std::string title;
    std::string description;
    const char* icon;
    uikit::UIColor background;
    uikit::UIColor text;
};

std::string pausedHeaderDescription(long listings) {
    return foundation::stringWithFormatOrPlainText(foundation::NSLocalizedString("contact.form.paused.header"),
                                                   {listings});
}

HeaderTypeContent headerTypeContent(ContactedTableHeaderView::HeaderType type) {
    using T = ContactedTableHeaderView::HeaderType;
    switch (type) {
        case T::listingPaused:
            return {foundation::NSLocalizedString("listing.detail.paused.title") + " ",
                    foundation::NSLocalizedString("listing.detail.paused.description"), "pausedInfoIcon", quelmoBlue0(),
                    quelmoBlue90()};
        case T::remoteViewing:
            return {foundation::NSLocalizedString("listing.detail.remoteViewing.title") + " ",
                    foundation::NSLocalizedString("listing.detail.remoteViewing.description"), "remoteViewingIcon",
                    quelmoGreen0(), quelmoGreen90()};
        case T::contactFormPausedSingle:
            return {foundation::NSLocalizedString("contact.form.paused.title") + ": ", pausedHeaderDescription(1),
                    "pausedInfoIcon", quelmoBlue0(), quelmoBlue90()};
        case T::contactFormPausedMultiple:
            return {"", pausedHeaderDescription(2), "pausedInfoIcon", quelmoBlue0(), quelmoBlue90()};
    }
    foundation::fatalError("ContactedTableHeaderView: unknown header type " + std::to_string(static_cast<long>(type)));
}

/// The icon drawn in the banner's text colour, so it reads in both appearances.
void showBannerIcon(uikit::UIImageView& icon, const char* name, const uikit::UIColor& color) {
    auto image = uikit::UIImage::named(name);
    icon.setImage(image ? image->withRenderingMode(uikit::UIImageRenderingMode::alwaysTemplate) : nullptr);
    icon.setTintColor(color);
}

}  // namespace

std::optional<ContactedTableHeaderView::HeaderType> ContactedTableHeaderView::headerTypeFromRawValue(long raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<HeaderType>(raw);
}

void ContactedTableHeaderView::awakeFromNib() {
    UIView::awakeFromNib();
    setHidden(true);
}

void ContactedTableHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    if (auto stack = containerStackView_.lock()) {
        stack->setFrame(uikit::UIEdgeInsetsInsetRect(
            bounds(), {bannerVerticalInset, bannerHorizontalInset, bannerVerticalInset, bannerHorizontalInset}));
    }
}

uikit::CGSize ContactedTableHeaderView::sizeThatFits(uikit::CGSize size) const {
    auto label = contactedLabel_.lock();
    const auto width = size.width > 0 ? size.width : bounds().width();
    const auto textWidth =
        std::max<uikit::CGFloat>(0, width - 2 * bannerHorizontalInset - iconSide - bannerIconSpacing);
    const auto textHeight = label ? std::ceil(label->sizeThatFits({textWidth, 0}).height) : 0;
    return {width, std::max(textHeight, iconSide) + 2 * bannerVerticalInset};
}

uikit::CGSize ContactedTableHeaderView::systemLayoutSizeFittingSize(uikit::CGSize targetSize, uikit::UILayoutPriority,
                                                                    uikit::UILayoutPriority) const {
    return sizeThatFits(targetSize);
}

void ContactedTableHeaderView::setLabelPreferredMaxLayoutWidth(uikit::CGFloat width) {
    labelPreferredMaxLayoutWidth_ = width;
    if (auto label = contactedLabel_.lock()) label->setPreferredMaxLayoutWidth(width);
}

void ContactedTableHeaderView::configure(HeaderType headerType) {
    foundation::dispatchPreconditionOnMain("ContactedTableHeaderView::configure");
    const auto content = headerTypeContent(headerType);
    setHidden(false);
    if (auto label = contactedLabel_.lock()) {
        const auto text = QMAttributedString::interpolated(
            styled(content.title, {QMAttributedString::Style::font(qmuibase::quelmoFontBold(14)),
                                   QMAttributedString::Style::color(content.text)}),
            styled(content.description, {QMAttributedString::Style::font(qmuibase::quelmoFontRegular(14)),
                                         QMAttributedString::Style::color(content.text)}));
        label->setAttributedText(text.rawValue());
    }
    if (auto icon = imageView_.lock()) showBannerIcon(*icon, content.icon, content.text);
    setBackgroundColor(content.background);
    setNeedsLayout();
}

void ContactedTableHeaderView::setContactedType(quelmodal::ListingContactedType type,
                                                std::optional<foundation::Date> contactedDate,
                                                bool isContactedMultipleTimes) {
    foundation::dispatchPreconditionOnMain("ContactedTableHeaderView::setContactedType");
    dateFormatter_.setIsContactedMultipleTimes(isContactedMultipleTimes);
    auto label = contactedLabel_.lock();
    if (label) label->setNumberOfLines(1);
    setBackgroundColor(quelmoGreen0());
    const char* iconName = nullptr;
    switch (type) {
        case quelmodal::ListingContactedType::none:
            setHidden(true);
            return;
        case quelmodal::ListingContactedType::call:
            iconName = "FavouritesContactedCall";
            dateFormatter_.setIsMessage(false);
            break;
        case quelmodal::ListingContactedType::mail:
            iconName = "FavouritesContactedMail";
            dateFormatter_.setIsMessage(true);
            break;
    }
    if (!iconName) foundation::fatalError("ContactedTableHeaderView: unknown contacted type");
    if (auto icon = imageView_.lock()) showBannerIcon(*icon, iconName, quelmoGreen90());
    if (label) label->setText(dateFormatter_.string(contactedDate));
    setHidden(false);
    setNeedsLayout();
}

struct ContactedTableHeaderViewNibBuilder {
    static std::vector<std::shared_ptr<foundation::NSObject>> build(const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<ContactedTableHeaderView>(uikit::CGRect{0, 0, 375, 44});
        auto stack = std::make_shared<uikit::UIStackView>();
        stack->setAxis(uikit::UILayoutConstraintAxis::horizontal);
        // The label takes the banner's whole inner height (its lines are centred in it); the icon keeps its size.
        stack->setAlignment(uikit::UIStackViewAlignment::fill);
        stack->setSpacing(bannerIconSpacing);
        auto icon = std::make_shared<uikit::UIImageView>(
            uikit::CGRect{0, 0, ContactedTableHeaderView::iconSide, ContactedTableHeaderView::iconSide});
        icon->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
        icon->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto label = std::make_shared<uikit::UILabel>();
        label->setNumberOfLines(0);
        label->setFont(qmuibase::quelmoFontRegular(14));
        label->setTextColor(quelmoGrey90());
        stack->addArrangedSubview(icon);
        stack->addArrangedSubview(label);
        view->addSubview(stack);
        uikit::NSLayoutConstraint::activateConstraints({
            icon->widthAnchor().constraintEqualToConstant(ContactedTableHeaderView::iconSide),
            icon->heightAnchor().constraintEqualToConstant(ContactedTableHeaderView::iconSide),
        });
        view->containerStackView_ = stack;
        view->imageView_ = icon;
        view->contactedLabel_ = label;
        return {view};
    }
};

void registerContactedTableHeaderViewNib() {
    static std::once_flag once;
    std::call_once(once, [] {
        uikit::UINib::registerNib(foundation::Bundle::mainBundle()->bundlePath(), "ContactedTableHeaderView",
                                  ContactedTableHeaderViewNibBuilder::build);
    });
}

}  // namespace quelmoapp
