/*
 * Shows a listing's type and price and, below them, one status box that serves three states. The
 * paused and remote-viewing states share one stack of views, and the contacted state has another.
 * configureCell first decides which stack is visible, then fills at most one of them through
 * configureHeaderType or setContactedType. Both of these also recolour the shared box, because a
 * reused cell may carry the colour of its previous listing. The closure at the end builds the
 * views and connects the outlets that all these methods rely on.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedViewModel.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// What differs between the two header types. The strings are localization keys and an image name,
// not display text, and they point to literals, so nothing has to be freed.
struct ContactedHeaderLook {
    const char* title;
    const char* description;
    const char* icon;
    uikit::UIColor textColor;
    uikit::UIColor backgroundColor;
};

// Anything but a paused listing gets the green remote-viewing look.
ContactedHeaderLook contactedHeaderLook(DetailPageContactedTableViewCell::HeaderType type) {
    if (type == DetailPageContactedTableViewCell::HeaderType::pausedListing)
        return {"listing.detail.paused.title", "listing.detail.paused.description", "pausedInfoIcon", quelmoBlue90(),
                quelmoBlue0()};
    return {"listing.detail.remoteViewing.title", "listing.detail.remoteViewing.description", "remoteViewingIcon",
            quelmoGreen90(), quelmoGreen0()};
}

// Locks an outlet for the length of a call. A view that was never connected, or has since been
// destroyed, ends in a fatal error instead of a silently incomplete row.
template <class T>
std::shared_ptr<T> contactedOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("DetailPageContactedTableViewCell: an outlet is not connected");
    return view;
}

}  // namespace

void DetailPageContactedTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageContactedViewModel>(with);
    if (model->shouldHideCellSeparator()) hideSeparator();
    auto paused = contactedOutlet(pausedStackView);
    auto contacted = contactedOutlet(contactedStackView);
    paused->setHidden(model->shouldHidePausedState());
    contacted->setHidden(model->shouldHideContactedState());
    // The box is hidden only when both stacks are. The spacer goes with it, since a stack view
    // gives no room to hidden views and the price then leaves no gap below.
    const bool boxHidden = paused->isHidden() && contacted->isHidden();
    contactedOutlet(contactedBackgroundView)->setHidden(boxHidden);
    contactedOutlet(infoStackViewSpacer)->setHidden(boxHidden);
    contactedOutlet(typeLabel)->setText(model->listingType());
    contactedOutlet(priceLabel)->setAttributedText(model->priceText());
    // Paused comes before remote viewing, so a listing that is both shows the paused text. An
    // offline listing contacted by mail still reaches the last branch and has its text filled in,
    // but the box stays hidden, because visibility was settled above.
    if (model->isPaused())
        configureHeaderType(HeaderType::pausedListing);
    else if (model->offersRemoteViewing())
        configureHeaderType(HeaderType::remoteViewingOffered);
    else if (model->contactedType() != quelmodal::ListingContactedType::none)
        setContactedType(model->contactedType(), model->contactedDate(), model->isContactedMultipleTimes());
}

void DetailPageContactedTableViewCell::configureHeaderType(HeaderType headerType) {
    using Style = QMAttributedString::Style;
    const auto look = contactedHeaderLook(headerType);
    // Shows the cell again if an earlier setContactedType call with none had hidden it.
    setHidden(false);
    // Title and description share one label so that they wrap as one paragraph. The added blank
    // separates them, and only the font changes between the two.
    contactedOutlet(pausedLabel)
        ->setAttributedText(
            QMAttributedString::interpolated(
                styled(foundation::NSLocalizedString(look.title) + " ",
                       {Style::qmFont(uikit::UIFontTextStyle::headline), Style::color(look.textColor)}),
                styled(foundation::NSLocalizedString(look.description),
                       {Style::qmFont(uikit::UIFontTextStyle::subheadline), Style::color(look.textColor)}))
                .rawValue());
    contactedOutlet(pausedImageView)->setImage(uikit::UIImage::named(look.icon));
    contactedOutlet(contactedBackgroundView)->setBackgroundColor(look.backgroundColor);
}

void DetailPageContactedTableViewCell::setContactedType(quelmodal::ListingContactedType type,
                                                        std::optional<foundation::Date> contactedDate,
                                                        bool isContactedMultipleTimes) {
    // The formatter is a member and keeps its flags between calls. This one and the message flag
    // below must both be set before the string is requested, or the text would describe the
    // previous listing.
    dateFormatter_.setIsContactedMultipleTimes(isContactedMultipleTimes);
    auto label = contactedOutlet(contactedLabel);
    label->setNumberOfLines(1);
    // Green has to be set again, because the same box turns blue for a paused listing.
    contactedOutlet(contactedBackgroundView)->setBackgroundColor(quelmoGreen0());
    // Hides the whole cell, not just the box. configureCell does not call this method with none.
    if (type == quelmodal::ListingContactedType::none) {
        setHidden(true);
        return;
    }
    // Types other than mail, once none is ruled out, get the call icon and the wording for a
    // non-message contact.
    const bool isMessage = type == quelmodal::ListingContactedType::mail;
    contactedOutlet(contactedImageView)
        ->setImage(uikit::UIImage::named(isMessage ? "FavouritesContactedMail" : "FavouritesContactedCall"));
    dateFormatter_.setIsMessage(isMessage);
    label->setText(dateFormatter_.string(contactedDate));
    setHidden(false);
}

void registerDetailPageContactedTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "DetailPageContactedTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageContactedTableViewCell>("DetailPageContactedTableViewCell");
            cell->setFrame({0, 0, nibs::nibWidth, 120});
            auto type = nibs::label(uikit::UIFontTextStyle::subheadline, quelmoGrey60());
            auto price = nibs::label(uikit::UIFontTextStyle::title1, quelmoGrey90());
            auto spacer = uikit::UIView::create(uikit::CGRect{0, 0, 0, 4});
            // Otherwise the autoresizing mask would produce constraints of its own that compete
            // with the height below. A plain view has no intrinsic height, so the stack needs that
            // constraint to keep the 4-point gap.
            spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
            spacer->heightAnchor().constraintEqualToConstant(4)->setActive(true);

            auto pausedImage = nibs::icon("pausedInfoIcon", 20);
            auto pausedText = std::make_shared<QMLabel>();
            pausedText->setNumberOfLines(0);
            // The icon above the text: the text takes the box's whole width and wraps there.
            auto pausedIconRow = uikit::UIView::create(uikit::CGRect{});
            pausedIconRow->addSubview(pausedImage);
            // There is no trailing constraint, so the icon keeps its width while the row spans the
            // box. Top and bottom tie the row's height to the icon's.
            uikit::NSLayoutConstraint::activateConstraints({
                pausedImage->leadingAnchor().constraintEqualTo(pausedIconRow->leadingAnchor()),
                pausedImage->topAnchor().constraintEqualTo(pausedIconRow->topAnchor()),
                pausedImage->bottomAnchor().constraintEqualTo(pausedIconRow->bottomAnchor()),
            });
            auto paused = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 6, {pausedIconRow, pausedText});
            auto contactedImage = nibs::icon("FavouritesContactedMail", 20);
            auto contactedText = nibs::label(uikit::UIFontTextStyle::subheadline, quelmoGreen90());
            // One line: a long date line shrinks a little rather than losing its date.
            contactedText->setAdjustsFontSizeToFitWidth(true);
            // A 16-point font, for example, shrinks no further than 12 points.
            contactedText->setMinimumScaleFactor(0.75);
            auto contacted = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 8, {contactedImage, contactedText});
            contacted->setAlignment(uikit::UIStackViewAlignment::center);
            auto box = uikit::UIView::create(uikit::CGRect{});
            box->layer()->setCornerRadius(6);
            box->setBackgroundColor(quelmoGreen0());
            // Both stacks live in one box. The hidden one takes no room, so the box fits whichever
            // is visible.
            nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {paused, contacted}), box,
                      {10, 12, 10, 12});

            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 4, {type, price, spacer, box});
            nibs::pin(column, cell->contentView(), {16, nibs::margin, 12, nibs::margin});

            // Every outlet must be connected before the cell is configured, since a missing one is
            // fatal. They are weak: the view tree pinned into the content view keeps the views
            // alive.
            cell->typeLabel = type;
            cell->priceLabel = price;
            cell->contactedBackgroundView = box;
            cell->contactedImageView = contactedImage;
            cell->contactedLabel = contactedText;
            cell->contactedStackView = contacted;
            cell->pausedImageView = pausedImage;
            cell->pausedStackView = paused;
            cell->pausedLabel = pausedText;
            cell->infoStackViewSpacer = spacer;
            return {cell};
        });
}

}  // namespace quelmoapp
