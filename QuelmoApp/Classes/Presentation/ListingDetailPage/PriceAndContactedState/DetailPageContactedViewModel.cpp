/*
 * Turns a listing into what the price row shows: a type line, a styled price and the rules for
 * which parts are hidden. The type line joins a localized property kind, looked up by category and
 * secondary category, with the offer. For the price, PriceFormatter delivers the amount without a
 * currency, and priceText adds the code itself so that the two can have different sizes. Nothing
 * is cached, so each call reads the listing again.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedViewModel.hpp"

#include <cstdio>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// Maps a main category to the start of a localization key. The comparison is case-sensitive, and a
// category outside these groups yields none, which makes listingType give up.
std::optional<std::string_view> listingTypeKeyPrefix(std::string_view category) {
    using namespace qmcore;
    if (category == kQMObjectCategoryAPPT || category == kQMObjectCategoryHOUSE ||
        category == kQMObjectCategorySECONDARY)
        return "search_object_type_apartment_house_";
    if (category == kQMObjectCategoryAGRI || category == kQMObjectCategoryINDUS ||
        category == kQMObjectCategoryGARDEN || category == kQMObjectCategoryGASTRO)
        return "search_object_type_commercial_";
    if (category == kQMObjectCategoryPARK) return "search_object_type_garage_parking_";
    if (category == kQMObjectCategoryPROP) return "search_object_type_building_plot_";
    return std::nullopt;
}

// Changes only the letters A to Z, so the resulting key does not depend on the device's language.
// Other bytes pass through untouched.
std::string asciiLowercasedCategory(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isMonthlyOrNoUnit(const std::optional<std::string>& unit) {
    return !unit || *unit == "MONTH" || *unit == "MONTHLY";
}

}  // namespace

// The listing must not be null, as the getters dereference it without a check.
DetailPageContactedViewModel::DetailPageContactedViewModel(std::shared_ptr<quelmodal::QMDEItem> listing)
    : listing_(std::move(listing)) {}

std::shared_ptr<DetailPageTableViewCell> DetailPageContactedViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageContactedTableViewCell>(tableView, indexPath);
}

bool DetailPageContactedViewModel::shouldHideContactedState() const {
    // A paused or remote-viewing notice takes precedence over the contact, so the two stacks are
    // not visible together.
    return !shouldHidePausedState() || contactedType() == quelmodal::ListingContactedType::none ||
           listing_->isOffline();
}

bool DetailPageContactedViewModel::shouldHideCellSeparator() const {
    const auto rooms = listing_->numberRooms();
    const bool hasRooms = rooms && static_cast<float>(*rooms) > 0;
    const auto living = listing_->surfaceLiving();
    // The area is cut to a whole number first, so 0.9 becomes 0 and does not count, whereas half a
    // room is enough above.
    const bool hasLivingArea = living && static_cast<std::int64_t>(*living) >= 1;
    return !hasRooms && !hasLivingArea;
}

std::optional<std::string> DetailPageContactedViewModel::listingType() const {
    const auto offer = foundation::NSLocalizedString(listing_->offerType() == quelmodal::ListingOfferType::rent
                                                         ? "detail.category.title.rent"
                                                         : "detail.category.title.buy");
    const auto category = listing_->objectCategory();
    const auto prefix = category ? listingTypeKeyPrefix(*category) : std::nullopt;
    if (!prefix) {
        QMATrackingService::sharedInstance()->logToCrashlytics(
            "Listing with advID: " + listing_->advID().value_or("") + " has " +
            (category ? "the object category: " + *category : std::string("no object category")));
        return std::nullopt;
    }
    const auto secondary = listing_->secondaryObjectCategory();
    // Without a secondary category the key would end in an underscore and name no text.
    if (!secondary || secondary->empty()) return std::nullopt;
    // "FLAT" under the apartment prefix looks up "search_object_type_apartment_house_flat",
    // followed by a blank and the offer.
    return foundation::NSLocalizedString(std::string(*prefix) + asciiLowercasedCategory(*secondary)) + " " + offer;
}

std::optional<std::string> DetailPageContactedViewModel::currency() const {
    // Below 1 the formatter returns the on-request text, and a currency code in front of that
    // would make no sense. A missing price counts as 0.
    if (listing_->sellingPrice().value_or(0) < 1) return std::nullopt;
    return listing_->currency().value_or("CHF");
}

std::string DetailPageContactedViewModel::price() const {
    // Only the unit is set. The formatter's currency stays empty, because priceText places the
    // code and would otherwise show it twice.
    priceFormatter_.priceUnit = listing_->priceUnit();
    const auto selling = listing_->sellingPrice();
    return priceFormatter_.string(selling ? std::optional<double>(static_cast<double>(*selling)) : std::nullopt);
}

foundation::NSAttributedString DetailPageContactedViewModel::priceText() const {
    using Style = QMAttributedString::Style;
    const auto colour = Style::color(quelmoGrey90());
    const auto text = price();
    const auto code = currency();
    if (!code)
        return QMAttributedString::interpolated(styled(text, {colour, Style::qmFont(uikit::UIFontTextStyle::title1)}))
            .rawValue();
    // A weekly price carries a suffix, so code, amount and suffix share the smaller title font on
    // one line.
    if (!isMonthlyOrNoUnit(listing_->priceUnit()))
        return QMAttributedString::interpolated(
                   styled(*code + " " + text, {colour, Style::qmFont(uikit::UIFontTextStyle::title1)}))
            .rawValue();
    // Monthly prices and those without a unit have no suffix: for 1250 a small "CHF" is followed
    // by " 1'250.-" in large type.
    return QMAttributedString::interpolated(
               styled(*code, {colour, Style::qmFont(uikit::UIFontTextStyle::caption1)}),
               styled(" " + text, {colour, Style::qmFont(uikit::UIFontTextStyle::largeTitle)}))
        .rawValue();
}

}  // namespace quelmoapp
