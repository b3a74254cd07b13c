/*
 * Turns the raw figures of one listing into display texts and builds the link to the mortgage
 * partner. The listing is read again on each call and no result is kept, so the methods can be
 * called in any order, but the listing pointer is used unchecked and must not be null. A missing
 * figure travels through the helpers as nullopt up to factRows(), which leaves its slot empty.
 * Rooms, areas, volume and heights also become nullopt when too small, whereas counts, years and
 * load figures are shown even at zero.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationViewModel.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationTableViewCell.hpp"

namespace quelmoapp {

namespace {

// Only a missing value gives nullopt. Zero and negative numbers are printed, so a floor of 0 reads
// "0" and one of -1 reads "-1".
std::optional<std::string> wholeNumberText(std::optional<std::int64_t> value) {
    if (!value) return std::nullopt;
    return std::to_string(*value);
}

// Zero counts as a value here too and reads "0"; the choice between whole and fractional text is
// left to plainNumberText().
std::optional<std::string> decimalNumberText(std::optional<double> value) {
    if (!value) return std::nullopt;
    return plainNumberText(*value);
}

// The single-precision value in its shortest form, always with a fraction ("3.0").
std::string shortestFloatText(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    // The characters '.', 'e' and 'n' mark texts that must stay as they are: "2.5", "1e+20", and
    // "nan" or "inf". Only a bare integer text such as "3" gets the ".0".
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// For "a&&b" the parts are "a" and "b": the second search finds a separator right at start, so the
// empty stretch is skipped. Empty text gives an empty vector.
std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        // Stepping past the separator also ends the loop: once end is text.size(), start becomes
        // one more than the size and the condition fails.
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string plainNumberText(double value) {
    // Below 1e15 a double holds each whole number exactly and the cast fits in 64 bits, so 3.0
    // becomes "3". NaN, infinities, fractions and larger values go to to_chars, which may pick
    // exponent form: 1e15 reads "1e+15".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

bool FinancialAdvisoryIntegration::shouldHideFinancialAdvisoryIntegration() const {
    if (listing()->offerType() != quelmodal::ListingOfferType::buy) return true;
    const auto& provider = firebaseProvider();
    // Without a provider the flag cannot be read, which counts as switched off.
    return !provider || !provider->financialAdvisoryEnabled();
}

DetailPageMainInformationViewModel::UtmParams::UtmParams(std::string_view source) {
    for (const auto& piece : splitDroppingEmpty(source, '&')) {
        const auto parts = splitDroppingEmpty(piece, '=');
        // A name without a value ("b" or "b=") leaves one part and is skipped. With "c=2=3" there
        // are three parts, of which only "c" and "2" are used.
        if (parts.size() < 2) continue;
        items.emplace_back(parts[0], parts[1]);
    }
}

// The two sign parameters hide the static constants of the same names, so the signs shown are
// whatever the caller passes in; the constants do not act as defaults.
DetailPageMainInformationViewModel::DetailPageMainInformationViewModel(
    std::string squareMeterChar, std::string cubicMeterChar, std::shared_ptr<quelmodal::QMDEItem> listing,
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider)
    : squareMeterChar_(std::move(squareMeterChar)),
      cubicMeterChar_(std::move(cubicMeterChar)),
      listing_(std::move(listing)),
      firebaseProvider_(std::move(firebaseProvider)) {}

std::shared_ptr<DetailPageTableViewCell> DetailPageMainInformationViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageMainInformationTableViewCell>(tableView, indexPath);
}

std::optional<std::string> DetailPageMainInformationViewModel::numberOfRooms() const {
    const auto rooms = listing_->numberRooms();
    // The negated comparison rejects NaN along with zero and negative values; writing it as "<= 0"
    // would let NaN through.
    if (!rooms || !(static_cast<float>(*rooms) > 0)) return std::nullopt;
    char text[64];
    // One decimal is always printed, so 3 rooms read "3.0" and 3.5 read "3.5". The largest float
    // has 39 digits before the point, which fits the 64 bytes.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(static_cast<float>(*rooms)));
    return std::string(text);
}

std::optional<std::string> DetailPageMainInformationViewModel::numberOfApartments() const {
    return wholeNumberText(listing_->numberOfApartments());
}
std::optional<std::string> DetailPageMainInformationViewModel::numberOfToilets() const {
    return wholeNumberText(listing_->numberOfToilets());
}
std::optional<std::string> DetailPageMainInformationViewModel::numberOfGuestToilets() const {
    return wholeNumberText(listing_->numberOfGuestToilets());
}
std::optional<std::string> DetailPageMainInformationViewModel::numberOfBathrooms() const {
    return wholeNumberText(listing_->numberOfBathrooms());
}
std::optional<std::string> DetailPageMainInformationViewModel::numberOfShowers() const {
    return wholeNumberText(listing_->numberOfShowers());
}
std::optional<std::string> DetailPageMainInformationViewModel::floor() const {
    return wholeNumberText(listing_->floor());
}
std::optional<std::string> DetailPageMainInformationViewModel::numberOfFloors() const {
    return wholeNumberText(listing_->numberOfFloors());
}

// Areas are cut to whole units, not rounded: 84.9 becomes 84 followed by the sign, and 0.9 becomes
// 0 and is dropped. The finite test has to precede the cast, because converting NaN or infinity to
// an integer is undefined.
std::optional<std::string> DetailPageMainInformationViewModel::area(std::optional<double> value) const {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(*value);
    if (whole < 1) return std::nullopt;
    return std::to_string(whole) + " " + squareMeterChar_;
}

std::optional<std::string> DetailPageMainInformationViewModel::surfaceLiving() const {
    return area(listing_->surfaceLiving());
}
std::optional<std::string> DetailPageMainInformationViewModel::totalFloorSpace() const {
    return area(listing_->totalFloorSpace());
}
std::optional<std::string> DetailPageMainInformationViewModel::singleFloorSpace() const {
    return area(listing_->singleFloorSpace());
}
std::optional<std::string> DetailPageMainInformationViewModel::lotSize() const { return area(listing_->lotSize()); }

std::optional<std::string> DetailPageMainInformationViewModel::cubage() const {
    const auto value = listing_->cubage();
    // The same lower limit of 1 as for areas, but tested on the stored value, with no cast to a
    // whole number first.
    if (!value || *value < 1) return std::nullopt;
    return std::to_string(*value) + " " + cubicMeterChar_;
}

namespace {
std::optional<std::string> heightText(std::optional<double> value) {
    if (!value || !(static_cast<float>(*value) > 0)) return std::nullopt;
    return shortestFloatText(static_cast<float>(*value)) + " m";
}
}  // namespace

std::optional<std::string> DetailPageMainInformationViewModel::ceilinghHeight() const {
    return heightText(listing_->roomHeight());
}
std::optional<std::string> DetailPageMainInformationViewModel::hallHeight() const {
    return heightText(listing_->hallHeight());
}
// This and the two capacities below carry no unit and have no lower limit, so a stored 0 appears
// as "0".
std::optional<std::string> DetailPageMainInformationViewModel::floorLoad() const {
    return decimalNumberText(listing_->floorLoad());
}
std::optional<std::string> DetailPageMainInformationViewModel::elevatorCapacity() const {
    return decimalNumberText(listing_->elevatorCapacity());
}
std::optional<std::string> DetailPageMainInformationViewModel::craneCapacity() const {
    return decimalNumberText(listing_->craneCapacity());
}
// Handed on as the listing holds it, with no number formatting or unit added.
std::optional<std::string> DetailPageMainInformationViewModel::grossPremium() const { return listing_->grossPremium(); }
std::optional<std::string> DetailPageMainInformationViewModel::yearLastRenovated() const {
    return wholeNumberText(listing_->yearRenovated());
}
std::optional<std::string> DetailPageMainInformationViewModel::yearOfConstruction() const {
    return wholeNumberText(listing_->yearBuilt());
}
std::string DetailPageMainInformationViewModel::availableFrom() const {
    return AvailabilityFormatter::string(listing_->availableFrom());
}

// Position is what identifies a row: an absent figure stays as nullopt in its slot, so floor() is
// at index 6 whether or not the rooms are known. Adding or moving an entry shifts the ones after
// it, and the reader of this vector has to change along with it.
std::vector<std::optional<std::string>> DetailPageMainInformationViewModel::factRows() const {
    return {numberOfRooms(),
            numberOfApartments(),
            numberOfToilets(),
            numberOfGuestToilets(),
            numberOfBathrooms(),
            numberOfShowers(),
            floor(),
            numberOfFloors(),
            surfaceLiving(),
            totalFloorSpace(),
            singleFloorSpace(),
            lotSize(),
            cubage(),
            ceilinghHeight(),
            hallHeight(),
            floorLoad(),
            elevatorCapacity(),
            craneCapacity(),
            grossPremium(),
            yearLastRenovated(),
            yearOfConstruction()};
}

std::optional<foundation::URL> DetailPageMainInformationViewModel::moneyParkURL() const {
    auto components =
        foundation::URLComponents::create(foundation::NSLocalizedString("detailpage.mainsection.moneypark.url"));
    // The address comes from the localized strings, so a text that does not parse as a URL ends in
    // no link at all.
    if (!components) return std::nullopt;
    std::vector<foundation::URLQueryItem> items;
    // A missing zip or price leaves out its own item only; the link is still built from the rest.
    if (const auto zip = listing_->zip()) items.emplace_back("zipcode", *zip);
    if (const auto price = listing_->sellingPrice()) items.emplace_back("price", std::to_string(*price));
    // The temporary UtmParams lives until the loop ends, because the range refers to its member,
    // so its items can be moved out instead of copied.
    for (auto& item : UtmParams(foundation::NSLocalizedString("detailpage.mainsection.moneypark.utmparams")).items)
        items.push_back(std::move(item));
    components->setQueryItems(items);
    return components->url();
}

}  // namespace quelmoapp
