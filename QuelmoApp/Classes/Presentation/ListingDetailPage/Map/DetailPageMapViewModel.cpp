/*
 * Prepares the two styled texts of the map row and opens directions to the listing. The cell first
 * asks shouldAskMapToUse() and then calls one of the two open methods, which build their URL anew
 * from the listing's coordinate and the name from mapDisplayName(). A failure on the Apple path is
 * recorded as a non-fatal error, while the Google path ends silently. The listing must not be
 * null; the opener may be, and then no map opens.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapViewModel.hpp"

#include <charconv>
#include <cstdio>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view mapViewModelErrorDomain = "DetailPageMapViewModel";

// Makes a missing text and an empty one look alike, so callers need only test empty().
std::string textOrEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

// The code tells the failures apart in the reports: 75 when no URL could be built, 80 when the URL
// could not be opened.
void recordMapNonFatal(long code, std::string text) {
    QMATrackingService::sharedInstance()->logNonFatalToCrashlytics(foundation::NSError::make(
        std::string(mapViewModelErrorDomain), code, {{"NSUnderlyingError", std::move(text)}}));
}

}  // namespace

// to_chars ignores the locale and always writes a dot, which matters because the URLs join
// latitude and longitude with a comma. The longest shortest form of a double has 24 characters, so
// 32 are enough.
std::string shortestDoubleText(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    // Only a bare integer text gets a fraction, so 47 reads "47.0"; "47.5", "1e-05" and "nan"
    // already contain one of the three characters.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

DetailPageMapViewModel::DetailPageMapViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                               std::shared_ptr<URLOpener> mapsOpener)
    : mapsOpener_(std::move(mapsOpener)), listing_(std::move(listing)) {}

std::shared_ptr<DetailPageTableViewCell> DetailPageMapViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageMapTableViewCell>(tableView, indexPath);
}

std::optional<std::string> DetailPageMapViewModel::postCodeAndCity() const {
    const auto zip = textOrEmpty(listing_->propertyZIP());
    const auto city = textOrEmpty(listing_->propertyCityname());
    // With 3011 and Bern this gives "3011 Bern"; if one is missing the other stands alone, without
    // a stray space.
    if (!zip.empty() && !city.empty()) return zip + " " + city;
    if (!zip.empty()) return zip;
    if (!city.empty()) return city;
    return std::nullopt;
}

// The comma is added only when a place follows, as in "Main Street 1,". The country is a last
// resort for a listing with neither street nor place; with a place alone there is no street text.
std::optional<std::string> DetailPageMapViewModel::streetName() const {
    const auto place = postCodeAndCity();
    if (const auto street = listing_->propertyStreet()) return place ? *street + "," : *street;
    if (place) return std::nullopt;
    return listing_->country();
}

std::optional<foundation::NSAttributedString> DetailPageMapViewModel::addressAttributedString() const {
    using Style = QMAttributedString::Style;
    const auto street = streetName();
    const auto place = postCodeAndCity();
    // Braces with auto make these initializer lists, whose elements live only as long as this
    // function, so they must not be stored or returned.
    const auto styleA = {Style::color(quelmoGrey90()), Style::qmFont(uikit::UIFontTextStyle::headline)};
    const auto styleB = {Style::color(quelmoGrey60()), Style::qmFont(uikit::UIFontTextStyle::subheadline)};
    // The comma already comes from streetName(), so only a space goes between: "Main Street 1,
    // 3011 Bern". A country standing in for the street gets the street's style.
    if (street && place)
        return QMAttributedString::interpolated(styled(*street, styleA), " ", styled(*place, styleB)).rawValue();
    if (street) return QMAttributedString::interpolated(styled(*street, styleA)).rawValue();
    if (place) return QMAttributedString::interpolated(styled(*place, styleB)).rawValue();
    // Tells the cell to hide the label.
    return std::nullopt;
}

std::optional<std::string> DetailPageMapViewModel::numberOfRooms() const {
    const auto rooms = listing_->numberRooms();
    // Missing, zero, negative and NaN room counts are all left out; the negated test is what
    // catches NaN.
    if (!rooms || !(static_cast<float>(*rooms) > 0)) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(static_cast<float>(*rooms)));
    return std::string(text);
}

std::optional<std::string> DetailPageMapViewModel::floorSpace() const {
    const auto living = listing_->surfaceLiving();
    if (!living) return std::nullopt;
    // Cuts off the fraction, so 84.9 counts as 84 and 0.9 becomes 0, which the next line drops.
    const auto whole = static_cast<std::int64_t>(*living);
    if (whole < 1) return std::nullopt;
    // The fonts have no glyph for the square-metre character.
    return std::to_string(whole) + " m\u00B2";
}

std::optional<foundation::NSAttributedString> DetailPageMapViewModel::roomsAndLivingSpaceAttributedString() const {
    using Style = QMAttributedString::Style;
    const auto figure = {Style::color(quelmoGrey90()), Style::qmFont(uikit::UIFontTextStyle::title2)};
    const auto word = {Style::color(quelmoGrey60()), Style::qmFont(uikit::UIFontTextStyle::body)};
    const auto rooms = numberOfRooms();
    const auto space = floorSpace();
    const auto roomsWord = foundation::NSLocalizedString("watchlist.rooms");
    const auto spaceWord = foundation::NSLocalizedString("search.surfaceLiving");
    // A single space ties each figure to its word, and three spaces set the rooms apart from the
    // living space. With only one of the two, the wide gap is left out along with the missing
    // pair.
    if (rooms && space)
        return QMAttributedString::interpolated(styled(*rooms, figure), " ", styled(roomsWord, word), "   ",
                                                styled(*space, figure), " ", styled(spaceWord, word))
            .rawValue();
    if (rooms) return QMAttributedString::interpolated(styled(*rooms, figure), " ", styled(roomsWord, word)).rawValue();
    if (space) return QMAttributedString::interpolated(styled(*space, figure), " ", styled(spaceWord, word)).rawValue();
    return std::nullopt;
}

// The result is already percent-encoded for use in a query ("Main%20Street%201%203011"), so it
// must not be encoded again or shown to the user.
std::optional<std::string> DetailPageMapViewModel::mapDisplayName() const {
    const auto street = textOrEmpty(listing_->propertyStreet());
    const auto zip = textOrEmpty(listing_->propertyZIP());
    const auto allowed = foundation::URLCharacterSet::urlQueryAllowed();
    if (!street.empty() && !zip.empty()) return foundation::addingPercentEncoding(street + " " + zip, allowed);
    // An empty street encodes to empty text and falls through. A postal code without a street is
    // not used; such a listing is named by its coordinate, for example "47.5,8.25".
    if (auto encoded = foundation::addingPercentEncoding(street, allowed); !encoded.empty()) return encoded;
    if (const auto location = listing_->geoCLLocation()) {
        const auto coordinate = location->coordinate();
        return shortestDoubleText(coordinate.latitude) + "," + shortestDoubleText(coordinate.longitude);
    }
    return std::nullopt;
}

// The coordinate is the destination and the name goes along as the address. As a location is known
// at this point, mapDisplayName() can always fall back on it, so the empty default is not reached.
std::optional<foundation::URL> DetailPageMapViewModel::appleMapURL() const {
    const auto location = listing_->geoCLLocation();
    if (!location) return std::nullopt;
    const auto coordinate = location->coordinate();
    return foundation::URL::create(
        "http://" + std::string(systemMapServiceHost) + "/?daddr=" + shortestDoubleText(coordinate.latitude) + "," +
        shortestDoubleText(coordinate.longitude) + "&address=" + mapDisplayName().value_or(""));
}

std::optional<foundation::URL> DetailPageMapViewModel::googleMapURL() const {
    const auto location = listing_->geoCLLocation();
    if (!location) return std::nullopt;
    const auto coordinate = location->coordinate();
    // A custom scheme, which the system can open only if an installed application has claimed it.
    return foundation::URL::create("comgooglemaps://?center=" + shortestDoubleText(coordinate.latitude) + "," +
                                   shortestDoubleText(coordinate.longitude) +
                                   "&views=traffic&q=" + mapDisplayName().value_or(""));
}

// No location, no URL or no opener all mean there is nothing to choose. On iOS, canOpenURL also
// answers no for a custom scheme that the application does not list under
// LSApplicationQueriesSchemes.
bool DetailPageMapViewModel::shouldAskMapToUse() const {
    if (!listing_->geoCLLocation()) return false;
    const auto url = googleMapURL();
    return url && mapsOpener_ && mapsOpener_->canOpenURL(*url);
}

// Identifies the listing in error records by its advID alone; without one the text reads "<Item
// advID: >".
std::string DetailPageMapViewModel::listingRecordDescription() const {
    return "<Item advID: " + listing_->advID().value_or("") + ">";
}

void DetailPageMapViewModel::openInAppleMaps() {
    const auto url = appleMapURL();
    // Mostly a listing without a location; returning here is what allows the dereferences of url
    // below.
    if (!url) {
        recordMapNonFatal(75, "Apple map URL is nil for listing: " + listingRecordDescription() + " ");
        return;
    }
    if (mapsOpener_ && mapsOpener_->canOpenURL(*url)) {
        mapsOpener_->open(*url, {}, nullptr);
        return;
    }
    // Reached both when the opener refuses the URL and when there is no opener.
    recordMapNonFatal(
        80, "Apple map URL cannot be opened " + url->absoluteString() + " for listing: " + listingRecordDescription());
}

void DetailPageMapViewModel::openInGoogleMaps() {
    const auto url = googleMapURL();
    // Everything is tested again, because the user may choose long after the sheet was shown and
    // the cell may hold another listing's model by then.
    if (url && mapsOpener_ && mapsOpener_->canOpenURL(*url)) mapsOpener_->open(*url, {}, nullptr);
}

}  // namespace quelmoapp
