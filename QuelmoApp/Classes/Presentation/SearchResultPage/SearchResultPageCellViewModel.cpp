/*
 * Derives a listing row's texts, flags and images from the stored listing each time they are asked
 * for; only the picture count is fixed at creation. The text methods build attributed strings from
 * shared styles and one shared price formatter. Picture and logo requests go through the row's
 * image downloader, and their callbacks hold the view model weakly, so a row can be dropped while
 * a download runs. Finished images are remembered weakly too. favouriteTapped() is the one method
 * that changes the listing.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageCellViewModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

namespace quelmoapp {

namespace {

using Style = QMAttributedString::Style;

// The brand font of a text style, made once per run as the rows' texts are many.
const std::vector<Style>& listingTextStyle(uikit::UIFontTextStyle textStyle) {
    // Built on the first call and deliberately never freed, so the returned references stay valid
    // for the whole run. Only the three styles in the loop exist; at() throws for any other.
    static auto* styles = [] {
        auto* made = new std::map<uikit::UIFontTextStyle, std::vector<Style>>();
        const auto font = ScaledFont::defaultQMFont();
        for (auto style : {uikit::UIFontTextStyle::title2, uikit::UIFontTextStyle::title3, uikit::UIFontTextStyle::body})
            (*made)[style] = {Style::font(font->font(style)), Style::color(quelmoGrey90())};
        return made;
    }();
    return styles->at(textStyle);
}

// One formatter for every row; its unit is set before each use.
PriceFormatter& sharedListingPriceFormatter() {
    // Shared state: the unit set for one row stays until the next caller changes it.
    static auto* formatter = new PriceFormatter();
    return *formatter;
}

// Treats a missing text and an empty one alike, so callers need no separate checks.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// For these two categories the row shows the total floor space in place of the living space. A
// listing without a category is not one of them.
bool isFloorSpaceCategory(const std::optional<std::string>& category) {
    return category == std::optional<std::string>(std::string(qmcore::kQMObjectCategoryINDUS)) ||
           category == std::optional<std::string>(std::string(qmcore::kQMObjectCategoryPARK));
}

}  // namespace

// The count reads the listing_ member, not the moved-from parameter, and so relies on listing_
// being declared before numberOfImages_. A null listing gives a count of 0, but the methods that
// read the listing dereference it unchecked, so they need one.
SearchResultPageCellViewModel::SearchResultPageCellViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                             bool seenIndicatorEnabled,
                                                             std::shared_ptr<ImageDownloader> imageDownloader)
    : imageDownloader_(imageDownloader ? std::move(imageDownloader) : std::make_shared<SimpleImageDownloader>()),
      listing_(std::move(listing)),
      numberOfImages_(listing_ ? static_cast<long>(listing_->images().size()) : 0),
      seenIndicatorEnabled_(seenIndicatorEnabled) {}

// Read from the listing on every call, so its size can differ from numberOfImages(), which keeps
// the count of creation time.
std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> SearchResultPageCellViewModel::images() const {
    return listing_->images();
}

foundation::NSAttributedString SearchResultPageCellViewModel::priceText() const {
    const auto price = listing_->sellingPrice();
    std::optional<std::string> currency;
    // The currency is shown only in front of a price of at least 1, with "CHF" when the listing
    // names none. A missing or zero price leaves just the formatter's own text.
    if (price.value_or(0) >= 1) currency = listing_->currency().value_or("CHF");
    auto& formatter = sharedListingPriceFormatter();
    // Must come before string(), or the amount would be formatted with the unit of the row handled
    // before.
    formatter.priceUnit = listing_->priceUnit();
    const auto amount =
        formatter.string(price ? std::optional<double>(static_cast<double>(*price)) : std::optional<double>());
    const auto text = currency ? *currency + " " + amount : amount;
    QMAttributedString::StringInterpolation line;
    line.appendInterpolation(text, listingTextStyle(uikit::UIFontTextStyle::title2));
    return line.attributedString();
}

std::optional<foundation::NSAttributedString> SearchResultPageCellViewModel::roomsAndLivingSpaceAttributedString()
    const {
    std::optional<std::string> rooms;
    // One decimal is kept even for whole numbers: 3.5 gives "3.5" and 4 gives "4.0". Zero or
    // negative room counts are treated as missing.
    if (const auto number = listing_->numberRooms(); number && *number > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", *number);
        rooms = text;
    }
    // Decides both which area is read here and which caption follows it below, so the two must
    // keep using the same flag.
    const bool usable = isFloorSpaceCategory(listing_->objectCategory());
    // The area is cut to whole square metres before the check: 84.7 shows as 84, while 0.8 becomes
    // 0 and is left out.
    std::optional<std::string> floorSpace;
    if (const auto space = usable ? listing_->totalFloorSpace() : listing_->surfaceLiving();
        space && std::trunc(*space) >= 1)
        // "m²" rather than the single square-metre sign, which the brand font has no glyph for.
        floorSpace = std::to_string(static_cast<long long>(std::trunc(*space))) + " m\u00B2";
    // With neither figure there is no line at all, so the caller gets no value instead of an empty
    // string.
    if (!hasText(rooms) && !hasText(floorSpace)) return std::nullopt;

    const auto& title3 = listingTextStyle(uikit::UIFontTextStyle::title3);
    const auto& body = listingTextStyle(uikit::UIFontTextStyle::body);
    QMAttributedString::StringInterpolation line;
    if (hasText(rooms)) {
        // Each figure is set in title3 and its caption in body. The two spaces after the rooms
        // caption separate it from the floor space.
        line.appendInterpolation(*rooms + " ", title3);
        line.appendInterpolation(foundation::NSLocalizedString("watchlist.rooms") + "  ", body);
    }
    if (hasText(floorSpace)) {
        line.appendInterpolation(*floorSpace + " ", title3);
        line.appendInterpolation(
            foundation::NSLocalizedString(usable ? "detail.surfaceUsable" : "search.surfaceLiving"), body);
    }
    return line.attributedString();
}

// Builds "street, zip city" from whatever parts exist: "Main Street 1", "8000" and "Zurich" give
// "Main Street 1, 8000 Zurich". With no part at all the result is empty.
std::optional<std::string> SearchResultPageCellViewModel::addressString() const {
    const auto zip = listing_->zip().value_or("");
    const auto city = listing_->city().value_or("");
    std::optional<std::string> place;
    if (!zip.empty() && !city.empty())
        place = zip + " " + city;
    else if (!zip.empty() || !city.empty())
        place = zip.empty() ? city : zip;
    // The comma is added only when a place follows. The country stands in only when the listing
    // has neither a street nor a zip or city.
    std::optional<std::string> street;
    if (const auto stored = listing_->street())
        street = place ? *stored + "," : *stored;
    else if (!place)
        street = listing_->country();
    if (hasText(street) && hasText(place)) return *street + " " + *place;
    if (hasText(street)) return street;
    if (hasText(place)) return place;
    return std::nullopt;
}

// The image shows what a tap will do, not the current state, and the accessibility label follows
// the same rule.
uikit::UIImagePtr SearchResultPageCellViewModel::favouriteButtonImage() const {
    return uikit::UIImage::named(listing_->isFavourited() ? "removeFromFavourites" : "addToFavourites");
}

std::optional<std::string> SearchResultPageCellViewModel::favouriteButtonAccessibilityLabel() const {
    return foundation::NSLocalizedString(listing_->isFavourited() ? "accessibility.listing.favourite.remove"
                                                                  : "accessibility.listing.favourite.add");
}

bool SearchResultPageCellViewModel::hasRemoteViewing() const { return listing_->offersRemoteViewing(); }
bool SearchResultPageCellViewModel::isContacted() const { return listing_->isContacted(); }
quelmodal::QMDETopListingType SearchResultPageCellViewModel::listingType() const {
    return listing_->topListingType();
}
bool SearchResultPageCellViewModel::hasVirtualTour() const { return listing_->virtualTourUrl().has_value(); }
bool SearchResultPageCellViewModel::isQualityPartner() const { return listing_->isQualityPartner(); }

bool SearchResultPageCellViewModel::shouldShowAgencyImage() const {
    const auto type = listingType();
    return (type == quelmodal::QMDETopListingType::top || type == quelmodal::QMDETopListingType::premium) &&
           listing_->agencyLogoUrl().has_value();
}

std::optional<std::string> SearchResultPageCellViewModel::accessibilityIdentifier() const { return listing_->title(); }

// Any one reason hides the indicator: the feature is off, the listing was seen, or it belongs to
// no subscription.
bool SearchResultPageCellViewModel::isSeenIndicatorHidden() const {
    return !seenIndicatorEnabled_ || listing_->hasSeen() || listing_->subscriptions().empty();
}

void SearchResultPageCellViewModel::favouriteTapped() {
    foundation::dispatchPreconditionOnMain("SearchResultPageCellViewModel::favouriteTapped");
    // The event is chosen from the flag's old value, so tracking has to happen before the flip
    // below.
    if (listing_->isFavourited())
        QMAnalytics::ResultsList::listingUnfavourited(*listing_).track();
    else
        QMAnalytics::ResultsList::listingFavourited(*listing_).track();
    listing_->setIsFavourited(!listing_->isFavourited());
    // A listing without a context still gets its new flag, but nothing is saved.
    if (auto context = listing_->managedObjectContext()) quelmodal::saveContext(context);
}

void SearchResultPageCellViewModel::downloadImage(std::size_t index, Priority priority, ImageCompletion completion) {
    // The index is checked against the current pictures, not the stored count. A null entry
    // completes with no image, like an index past the end.
    const auto pictures = images();
    if (index >= pictures.size() || !pictures[index]) {
        completion(nullptr);
        return;
    }
    imageDownloader_->downloadImage(pictures[index]->url(), ImageServiceOutputSize::small, priority,
                                    std::move(completion));
}

void SearchResultPageCellViewModel::downloadAgencyImage(uikit::CGSize size, ImageCompletion completion) {
    const auto logo = listing_->agencyLogoUrl();
    if (!logo || !shouldShowAgencyImage()) {
        completion(nullptr);
        return;
    }
    // The logo is held weakly, so it is reused only while something else, such as a view, keeps it
    // alive; otherwise it is downloaded and scaled again.
    if (auto kept = agencyImage_.lock()) {
        completion(kept);
        return;
    }
    // The callback may outlive the row. The completion still gets its image then; only the
    // remembering is skipped.
    std::weak_ptr<SearchResultPageCellViewModel> weakSelf = weak_from_this();
    imageDownloader_->downloadImage(
        *logo, ImageServiceOutputSize::small, Priority::normal,
        [weakSelf, size, completion = std::move(completion)](uikit::UIImagePtr image) mutable {
            if (!image) {
                completion(nullptr);
                return;
            }
            // Image contexts are main-thread only here; the logo is small, so it is scaled in place.
            const uikit::CGSize box{std::min(size.width, image->size().width), size.height};
            // Capping the box at the logo's own width prevents widening: a logo 80 wide asked for
            // at 120 × 40 is fitted into 80 × 40.
            auto scaled = aspectFitImage(*image, box);
            if (auto self = weakSelf.lock()) self->agencyImage_ = scaled;
            completion(scaled);
        });
}

void SearchResultPageCellViewModel::prefetchFirstImageIfNeeded() {
    if (firstImage_.lock()) return;
    // Both the count from creation and the current list must hold a picture; otherwise the stale
    // weak reference is cleared and nothing is requested.
    if (numberOfImages_ < 1 || images().empty()) {
        firstImage_.reset();
        return;
    }
    // weak_from_this() needs the view model to be owned by a shared_ptr; without one the finished
    // image would not be remembered.
    std::weak_ptr<SearchResultPageCellViewModel> weakSelf = weak_from_this();
    downloadImage(0, Priority::normal, [weakSelf](uikit::UIImagePtr image) {
        if (auto self = weakSelf.lock()) self->firstImage_ = image;
    });
}

void SearchResultPageCellViewModel::cancelPrefetchingFirstImage() {
    const auto pictures = images();
    if (pictures.empty() || !pictures.front()) return;
    // Cancelling exists only on SimpleImageDownloader, so with another downloader this does
    // nothing. The address and the small size must match those downloadImage() used for the
    // request.
    if (auto simple = std::dynamic_pointer_cast<SimpleImageDownloader>(imageDownloader_))
        simple->cancelDownloadImage(pictures.front()->url(), ImageServiceOutputSize::small);
}

}  // namespace quelmoapp
