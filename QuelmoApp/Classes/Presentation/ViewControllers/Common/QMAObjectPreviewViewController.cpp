/*
 * Builds the card's views in code, then fills them with one listing and refills them when another
 * is asked for. The constructor only stores its arguments; once the view is loaded they go through
 * loadItem, which blanks the card and fills it from the store or, failing that, from the listings
 * service. The service answer and the picture both arrive later, and each callback compares the id
 * it captured with advID_ before it touches a view. A tap on the heart changes the listing held in
 * item_ and then reports the change to analytics, the notification centre and the map.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAObjectPreviewViewController.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QuelmoApp/Categories/QMDEItem+DisplayTexts.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/QMAResultItemSupport.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"

namespace quelmoapp {

namespace {

// Sets the card's frame and height constraint, the picture's height (112 - 16 = 96) and the
// spinner's centre (56). The text rows have fixed positions, the last ending at 80 + 24 = 104, so
// a lower value needs new rows as well.
constexpr uikit::CGFloat kPreviewCardHeight = 112;

/// Digits grouped by "'" in threes.
std::string previewGroupedDigits(std::int64_t value) {
    std::string digits = std::to_string(value);
    std::string grouped;
    const auto count = digits.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A separator goes in front of a digit when the digits left, this one included, are a
        // multiple of three. For 1250000 (seven digits) that is i = 1 with six left and i = 4 with
        // three left. The test i > 0 keeps 250000 from starting with a separator. A minus sign
        // would count as a digit, so the value must not be negative; previewPriceText passes only
        // positive prices.
        if (i > 0 && (count - i) % 3 == 0) grouped += '\'';
        grouped += digits[i];
    }
    return grouped;
}

uikit::UIFontPtr previewFont(uikit::UIFontTextStyle style) {
    // The app's font set may have no font for a style; the system's preferred font then takes its
    // place.
    if (auto font = ScaledFont::defaultQMFont()->font(style)) return font;
    return uikit::UIFont::preferredFontForTextStyle(style);
}

std::shared_ptr<uikit::UILabel> previewLabel(uikit::CGRect frame, uikit::UIFontTextStyle style) {
    auto label = std::make_shared<uikit::UILabel>(frame);
    label->setFont(previewFont(style));
    label->setTextColor(qmuiutils::quelmoGrey90());
    // Frames are laid out for a card 375 points wide; the mask lets a label grow or shrink with
    // the real width.
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    return label;
}

}  // namespace

std::optional<std::string> previewPriceText(const quelmodal::QMDEItem& item) {
    const auto price = item.sellingPrice();
    const auto currency = item.currency();
    // A zero or negative price counts as no price, just like a missing one, and an empty currency
    // like none; fillWithItem then shows the on-request text.
    if (!price || *price <= 0 || !currency || currency->empty()) return std::nullopt;
    return *currency + " " + previewGroupedDigits(*price) + ".\u2013";
}

QMAObjectPreviewViewController::QMAObjectPreviewViewController(std::string advId, Block trackingBlock,
                                                               Block detailActionBlock, Block closeActionBlock)
    : advID_(std::move(advId)),
      trackingBlock_(std::move(trackingBlock)),
      detailActionBlock_(std::move(detailActionBlock)),
      closeActionBlock_(std::move(closeActionBlock)),
      listingStore_(std::make_shared<quelmodal::ListingStore>()) {
    // This default captures nothing, so it does not depend on the controller's lifetime. A
    // replacement set through setListingsServiceFactory must be in place before viewDidLoad if the
    // first load is to use it.
    listingsServiceFactory_ = [] {
        return std::static_pointer_cast<quelmodal::ListingsServiceProtocol>(quelmodal::ListingsService::create(
            std::make_shared<quelmodal::QMDListingDataMapper>(quelmodal::ListingStore().context()),
            std::make_shared<qmnetwork::URLSessionQMSession>(
                foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()))));
    };
}

// The members for the subviews are weak pointers, so the card is what keeps the subviews alive:
// each one has to be added to it before its local pointer goes out of scope.
void QMAObjectPreviewViewController::loadView() {
    // The card: the picture on the leading side, the texts beside it, the heart at the trailing top.
    auto card = std::make_shared<uikit::UIView>(uikit::CGRect(0, 0, 375, kPreviewCardHeight));
    card->setBackgroundColor(qmuiutils::quelmoWhiteCard());
    card->layer()->setCornerRadius(8);
    card->layer()->setShadowOpacity(0.2f);
    card->layer()->setShadowRadius(6);
    card->layer()->setShadowOffset({0, 2});
    // Without this UIKit would turn the card's frame into constraints of its own, which could
    // conflict with the height constraint below.
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->addConstraint(uikit::NSLayoutConstraint::constraintWithItem(
        card, uikit::NSLayoutAttribute::height, uikit::NSLayoutRelation::equal, nullptr,
        uikit::NSLayoutAttribute::notAnAttribute, 1, kPreviewCardHeight));

    auto image = std::make_shared<uikit::UIImageView>(uikit::CGRect(8, 8, 100, kPreviewCardHeight - 16));
    // The photo is scaled to fill and would otherwise spill over its frame and the rounded
    // corners. The card itself is not clipped, since that would cut off its shadow.
    image->setClipsToBounds(true);
    image->layer()->setCornerRadius(4);
    card->addSubview(image);
    imageView_ = image;

    auto indicator = std::make_shared<uikit::UIActivityIndicatorView>();
    // The middle of the picture: 8 + 100 / 2 = 58 across and half the card's height down.
    indicator->setCenter({58, kPreviewCardHeight / 2});
    card->addSubview(indicator);
    activityIndicator_ = indicator;

    // The texts start 10 points right of the picture's edge at 108. The width, 375 - 118 - 52 =
    // 205, leaves the heart's column free; the information row lies below the heart, whose bottom
    // edge is at 52, and so takes 375 - 118 - 12 = 245.
    const uikit::CGFloat textX = 118, textWidth = 375 - textX - 52;
    auto badge = previewLabel(uikit::CGRect(textX, 10, 90, 20), uikit::UIFontTextStyle::headline);
    // Undoes the stretching set by previewLabel, so the badge keeps its 90 points on a wider card.
    badge->setAutoresizingMask(0);
    card->addSubview(badge);
    valueAddedService_ = badge;
    // Fills the 4 points between the badge's bottom edge at 30 and the address at 34, and is shown
    // and hidden together with the badge.
    auto spacing = std::make_shared<uikit::UIView>(uikit::CGRect(textX, 30, 4, 4));
    card->addSubview(spacing);
    valueAddedServiceSpacing_ = spacing;

    auto address = previewLabel(uikit::CGRect(textX, 34, textWidth, 22), uikit::UIFontTextStyle::subheadline);
    // Street and place on one line beside the heart: a long address shrinks rather than being cut.
    address->setAdjustsFontSizeToFitWidth(true);
    address->setMinimumScaleFactor(0.7);
    card->addSubview(address);
    addressLabel_ = address;
    auto price = previewLabel(uikit::CGRect(textX, 56, textWidth, 24), uikit::UIFontTextStyle::headline);
    card->addSubview(price);
    priceValueLabel_ = price;
    auto information = previewLabel(uikit::CGRect(textX, 80, 375 - textX - 12, 24), uikit::UIFontTextStyle::subheadline);
    // Rooms and surface on one line: the text shrinks rather than being cut.
    information->setAdjustsFontSizeToFitWidth(true);
    information->setMinimumScaleFactor(0.7);
    card->addSubview(information);
    informationLabel_ = information;

    auto heart = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    heart->setFrame(uikit::CGRect(375 - 52, 4, 48, 48));
    // On a wider card the left margin takes up the extra width, so the heart stays 4 points from
    // the trailing edge (323 + 48 = 371 of 375).
    heart->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    heart->setTintColor(qmuiutils::quelmoBlue60());
    // shared_from_this needs a controller already owned by a shared_ptr, so the view must not be
    // loaded from within the constructor.
    heart->addTarget(shared_from_this(),
                     uikit::selector<&QMAObjectPreviewViewController::didTapFavButton>("didTapFavButton:"),
                     uikit::UIControlEventTouchUpInside);
    card->addSubview(heart);
    watchlistButton_ = heart;

    card->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        shared_from_this(), uikit::selector<&QMAObjectPreviewViewController::detailAction>("detailAction:")));
    setView(card);
}

void QMAObjectPreviewViewController::viewDidLoad() {
    // The parameters are taken by value, so loadItem gets copies and moves them back into the same
    // members. The views must exist by now, because loadItem writes to them at once.
    loadItem(advID_, trackingBlock_, detailActionBlock_, closeActionBlock_);
    // loadItem does not run the tracking block; a caller that loads another listing into the card
    // has to call previewTracking itself.
    previewTracking();
}

void QMAObjectPreviewViewController::viewDidLayoutSubviews() {
    // The path is a fixed shape that does not follow the view, so it is made again after each
    // layout. With a path set, Core Animation need not work out the shadow from the card's
    // contents.
    view()->layer()->setShadowPath(coregraphics::CGPath::rect(view()->bounds()));
}

void QMAObjectPreviewViewController::resetCard() {
    // With no item a tap on the heart does nothing, so the previous listing cannot be changed
    // while the next one is loading.
    item_.reset();
    if (auto image = imageView()) {
        // The small placeholder is centred at its own size. A photo shown earlier has left the
        // view in fill mode, so the mode is set back here.
        image->setContentMode(uikit::UIViewContentMode::center);
        image->setImage(uikit::UIImage::named("NoImageSmall"));
        image->setTintColor(qmuiutils::quelmoGrey40());
    }
    for (const auto& label : {addressLabel(), priceValueLabel(), informationLabel(), valueAddedService()})
        if (label) label->setText("");
    if (auto badge = valueAddedService()) badge->setAttributedText(std::nullopt);
    // fillWithItem leaves this label alone when a listing has no category; clearing it here keeps
    // the previous listing's rooms and surface from staying on the card.
    if (auto info = informationLabel()) info->setAttributedText(std::nullopt);
    if (auto heart = watchlistButton()) heart->setImage(icons::heartImage(), uikit::UIControlStateNormal);
}

void QMAObjectPreviewViewController::loadItem(std::string advID, Block trackingBlock, Block detailActionBlock,
                                              Block closeActionBlock) {
    foundation::dispatchPreconditionOnMain("QMAObjectPreviewViewController.loadItem");
    // From this assignment on, answers still under way for an earlier id fail the comparison in
    // their callbacks.
    advID_ = std::move(advID);
    trackingBlock_ = std::move(trackingBlock);
    detailActionBlock_ = std::move(detailActionBlock);
    closeActionBlock_ = std::move(closeActionBlock);
    resetCard();
    // A stored listing fills the card without a request; the spinner then runs only if
    // fillWithItem starts it for the picture.
    if (auto stored = listingStore_->listingWithID(advID_)) {
        fillWithItem(stored);
        return;
    }
    if (auto indicator = activityIndicator()) indicator->startAnimating();
    auto service = listingsServiceFactory_ ? listingsServiceFactory_() : nullptr;
    if (!service) return;
    // Weak, so that a pending request does not keep a dismissed card alive.
    std::weak_ptr<QMAObjectPreviewViewController> weakSelf =
        std::static_pointer_cast<QMAObjectPreviewViewController>(shared_from_this());
    // A copy of the id, because advID_ may name another listing by the time the answer comes.
    const std::string requested = advID_;
    // The callback holds the service as well, since the local pointer to it ends with this method
    // while the request is still running.
    service->loadListings({requested}, [weakSelf, requested, service](foundation::Result<quelmodal::ListingItems> answer) {
        auto self = weakSelf.lock();
        // The card moved on to another listing: this answer is no longer what it shows.
        if (!self || self->advID_ != requested) return;
        // Stopped before fillWithItem, which may start the same spinner again for the picture; in
        // the reverse order that second start would be undone.
        if (auto indicator = self->activityIndicator()) indicator->stopAnimating();
        // A failed request, an empty answer or a null first entry leaves the blank card from
        // resetCard.
        if (!answer.ok() || answer.value().empty() || !answer.value().front()) return;
        self->fillWithItem(answer.value().front());
    });
}

void QMAObjectPreviewViewController::updateHeart() {
    if (auto heart = watchlistButton()) {
        // Without an item the heart counts as not favourited: outlined, with the label for adding.
        const bool favourited = item_ && item_->isFavourited();
        heart->setImage(favourited ? icons::heartFillImage() : icons::heartImage(), uikit::UIControlStateNormal);
        heart->setAccessibilityLabel(favourited ? icons::heartFillImageAccessibilityLabel()
                                                : foundation::NSLocalizedString("preview.watchlist.add"));
    }
}

void QMAObjectPreviewViewController::fillWithItem(const std::shared_ptr<quelmodal::QMDEItem>& item) {
    // The item must not be null, as it is dereferenced below; both calls in loadItem check that
    // first. It is stored before updateHeart, which reads item_.
    item_ = item;
    updateHeart();
    if (auto address = addressLabel()) address->setText(quelmoapp::address(*item));

    auto badge = valueAddedService();
    auto spacing = valueAddedServiceSpacing();
    const auto type = item->topListingType();
    if (type == quelmodal::QMDETopListingType::top || type == quelmodal::QMDETopListingType::premium) {
        const bool top = type == quelmodal::QMDETopListingType::top;
        foundation::NSAttributedStringAttributes attributes{
            {std::string(uikit::NSFontAttributeName), previewFont(uikit::UIFontTextStyle::headline)},
            {std::string(uikit::NSForegroundColorAttributeName),
             top ? qmuiutils::quelmoBlue90() : qmuiutils::quelmoGreen90()},
            {std::string(uikit::NSBackgroundColorAttributeName),
             top ? qmuiutils::quelmoBlue0() : qmuiutils::quelmoGreen0()}};
        if (badge) {
            // The background colour covers only the characters, so the blanks on either side serve
            // as the badge's padding.
            badge->setAttributedText(foundation::NSAttributedString(top ? " Top " : " Premium ", attributes));
            badge->setHidden(false);
        }
        if (spacing) spacing->setHidden(false);
    } else {
        // Hidden explicitly because the card is reused and the listing before may have shown a
        // badge.
        if (badge) badge->setHidden(true);
        if (spacing) spacing->setHidden(true);
    }

    if (auto price = priceValueLabel())
        price->setText(previewPriceText(*item).value_or(foundation::NSLocalizedString("detail.onRequest")));

    if (auto category = item->objectCategory(); category && !category->empty()) {
        // The choosetype comes from offer type and category and is passed to the helpers that
        // supply the rooms and surface texts; without a category the whole line is left out.
        const std::string choosetype = QMAResultItemSupport::inferChoosetypeFromOfferType(
            static_cast<std::int64_t>(item->offerType()), *category, 0);
        const auto headline = previewFont(uikit::UIFontTextStyle::headline);
        const auto subheadline = previewFont(uikit::UIFontTextStyle::subheadline);
        const auto colour = qmuiutils::quelmoGrey90();
        // Captures by reference, so it must not outlive this block. Figures are set in the
        // headline font, their units in the smaller one.
        auto run = [&](const std::string& text, const uikit::UIFontPtr& font) {
            return foundation::NSAttributedString(
                text, {{std::string(uikit::NSFontAttributeName), font},
                       {std::string(uikit::NSForegroundColorAttributeName), colour}});
        };
        foundation::NSMutableAttributedString line("");
        if (auto rooms = QMAResultItemSupport::roomsTextForChoosetype(choosetype, *item); rooms && !rooms->empty()) {
            line.appendAttributedString(run(*rooms, headline));
            line.appendAttributedString(run(" " + foundation::NSLocalizedString("rooms.suffix"), subheadline));
            line.appendAttributedString(run("    ", subheadline));
        }
        // The surface text serves only as a test of whether this choosetype has a surface; the
        // figure comes from surfaceLiving with any fraction dropped, so 120.7 would read 120.
        if (QMAResultItemSupport::surfaceTextForChoosetype(choosetype, *item) && item->surfaceLiving()) {
            line.appendAttributedString(
                run(std::to_string(static_cast<long long>(*item->surfaceLiving())), headline));
            line.appendAttributedString(run(" " + foundation::NSLocalizedString("watchlist.squareMeter") + " " +
                                                foundation::NSLocalizedString("surfaceLiving.suffix"),
                                            subheadline));
        }
        if (auto information = informationLabel()) information->setAttributedText(line);
    }

    const auto images = item->images();
    // The image service is made at launch; without it the placeholder stays.
    auto imageService = qmuibase::QMUIImageService::sharedInstance();
    // Only the listing's first image is shown.
    if (imageService && !images.empty() && images.front()) {
        if (auto indicator = activityIndicator()) indicator->startAnimating();
        std::weak_ptr<QMAObjectPreviewViewController> weakSelf =
            std::static_pointer_cast<QMAObjectPreviewViewController>(shared_from_this());
        const std::string shown = advID_;
        imageService->imageAtURL(
            images.front()->url(), qmuibase::QMUIImageServiceOutputSize::small, true,
            [weakSelf, shown](uikit::UIImagePtr image, const std::optional<foundation::URL>&) {
                auto self = weakSelf.lock();
                // Compared again here because the card may have moved on between the listing's
                // arrival and the picture's.
                if (!self || self->advID_ != shown) return;
                if (auto indicator = self->activityIndicator()) indicator->stopAnimating();
                if (!image) return;
                if (auto view = self->imageView()) {
                    // The mode changes only once there is a picture, so the placeholder stays
                    // centred when none comes.
                    view->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
                    view->setImage(image);
                }
            });
    }
}

void QMAObjectPreviewViewController::previewTracking() {
    // Calling an empty std::function throws, hence the test.
    if (trackingBlock_) trackingBlock_();
}

void QMAObjectPreviewViewController::detailAction(const std::shared_ptr<foundation::NSObject>&) {
    if (detailActionBlock_) {
        detailActionBlock_();
        return;
    }
    qmcore::logWarning("Can't show Detail: Detail Action Block is not set!", "QMAObjectPreviewViewController");
}

void QMAObjectPreviewViewController::didTapFavButton(const std::shared_ptr<foundation::NSObject>&) {
    // Until a listing has arrived there is nothing to mark.
    if (!item_) return;
    item_->setIsFavourited(!item_->isFavourited());
    // Read back from the item, so the reports below follow what it now holds.
    const bool favourited = item_->isFavourited();
    (favourited ? QMAnalytics::ResultsList::listingFavourited(*item_)
                : QMAnalytics::ResultsList::listingUnfavourited(*item_))
        .track();
    updateHeart();
    foundation::Value::Dictionary payload;
    payload.set("addToWatchlist", foundation::Value("addObjectFromMap"));
    QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("event", payload);
    // Sent after the item has changed, so an observer that reads the item finds the new state.
    postFavoritedNotification(favourited);
    // Reported as a selection from the list side, which the synchronizer passes to the map with
    // zooming in requested.
    QMAMapListSynchronizer::sharedInstance()->itemSelectedInList(item_, true, shared_from_this());
}

void QMAObjectPreviewViewController::postFavoritedNotification(bool favorited) {
    // A list with one entry whose values are all text: removing listing 42 gives advID "42",
    // status "0" and from "preview".
    std::vector<std::map<std::string, std::string>> items{
        {{"advID", advID_}, {"status", favorited ? "1" : "0"}, {"from", "preview"}}};
    foundation::NotificationCenter::defaultCenter()->post(
        "QMANotificationWatchlistEntryChanged", std::static_pointer_cast<QMAObjectPreviewViewController>(shared_from_this()),
        foundation::NotificationUserInfo{{"items", items}});
}

}  // namespace quelmoapp
