/*
 * Converts a search's offer type and category to text codes and back, and adjusts the category
 * when the offer type changes. One table serves both directions of the category codes; encode and
 * decode reach it through the coding traits in the header, which name the rawValue functions and
 * their inverses. Only setOfferType pulls the category along. Decoding writes the fields directly,
 * so it can yield a pair such as rent with a buy category.
 */
#include "Modules/QMServices/Sources/QMServices/API/Entities/SearchQuery.hpp"

#include <array>
#include <utility>

namespace qmservices {

namespace {

using Category = SearchQuery::Category;

// Each category and each code stands here once, so a lookup in either direction has one answer and
// a code survives a round trip. A new category needs a row here; without one it would be encoded
// as "rentflat" and come back as rentApartmentAndHouse.
constexpr std::array<std::pair<Category, std::string_view>, 16> categoryCodes{{
    {Category::buyBusinessObject, "purchbobj"},
    {Category::buyMultiFamilyHouse, "purchbof"},
    {Category::buyApartmentAndHouse, "purchfaofh"},
    {Category::buyApartment, "purchflat"},
    {Category::buyGarage, "purchgarage"},
    {Category::buyLand, "purchland"},
    {Category::buyHouse, "purchofh"},
    {Category::buyCommercialAndResidentialObject, "purchofhbobj"},
    {Category::rentCommercial, "rentbobj"},
    {Category::rentApartmentAndHouse, "rentflat"},
    {Category::rentApartment, "rentflatonly"},
    {Category::rentFurnishedDwelling, "rentfurnflat"},
    {Category::rentGarage, "rentgarage"},
    {Category::rentOffice, "rentoffice"},
    {Category::rentStorage, "rentstorage"},
    {Category::rentHouse, "rentofh"},
}};

constexpr std::string_view offerTypeKey = "offerType";
constexpr std::string_view categoryKey = "category";

}  // namespace

const std::set<SearchQuery::Category>& SearchQuery::buyTypes() {
    // Allocated once and never freed, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const auto* types = new std::set<Category>{
        Category::buyBusinessObject,
        Category::buyMultiFamilyHouse,
        Category::buyApartmentAndHouse,
        Category::buyApartment,
        Category::buyGarage,
        Category::buyLand,
        Category::buyHouse,
        Category::buyCommercialAndResidentialObject,
    };
    return *types;
}

void SearchQuery::setOfferType(OfferType offerType) {
    offerType_ = offerType;
    // A switch loses the kind of object: rentGarage set to buy becomes buyApartmentAndHouse, and
    // going back to rent gives rentApartmentAndHouse.
    bool isBuyCategory = buyTypes().contains(category_);
    if (offerType_ == OfferType::buy && !isBuyCategory) category_ = Category::buyApartmentAndHouse;
    if (offerType_ == OfferType::rent && isBuyCategory) category_ = Category::rentApartmentAndHouse;
}

void SearchQuery::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(offerType_, offerTypeKey);
    // An encoder error in the first key ends the encoding.
    if (encoder.failed()) return;
    container.encode(category_, categoryKey);
}

// The first failure ends the decoding and its error is returned as it is, so a caller never gets a
// half-filled query.
foundation::Result<SearchQuery> SearchQuery::decode(foundation::Decoder& decoder) {
    auto container = decoder.container();
    if (!container) return container.error();
    auto offerType = container.value().decode<OfferType>(offerTypeKey);
    if (!offerType) return offerType.error();
    auto category = container.value().decode<Category>(categoryKey);
    if (!category) return category.error();
    // Stored as decoded: the offer-type adjustment does not run here.
    SearchQuery query;
    query.offerType_ = offerType.value();
    query.category_ = category.value();
    return query;
}

std::string_view rawValue(SearchQuery::OfferType offerType) {
    return offerType == SearchQuery::OfferType::buy ? "BUY" : "RENT";
}

std::optional<SearchQuery::OfferType> offerTypeFromRawValue(std::string_view text) {
    if (text == "RENT") return SearchQuery::OfferType::rent;
    if (text == "BUY") return SearchQuery::OfferType::buy;
    return std::nullopt;
}

std::string_view rawValue(SearchQuery::Category category) {
    for (const auto& [candidate, code] : categoryCodes) {
        if (candidate == category) return code;
    }
    // Reached only by a value without a row in the table, such as an integer cast to the enum.
    return "rentflat";
}

// The whole text must match, case included: "rentflat" gives rentApartmentAndHouse, "rentflatonly"
// gives rentApartment, and "RentFlat" gives nullopt.
std::optional<SearchQuery::Category> categoryFromRawValue(std::string_view text) {
    for (const auto& [category, code] : categoryCodes) {
        if (code == text) return category;
    }
    return std::nullopt;
}

}  // namespace qmservices
