#pragma once
// What kind of property a search is about: rent or buy, and the category of
// object. Switching the offer type moves a category of the wrong kind to the
// apartment-and-house category of the new kind. Codes as the back end has them.

#include <optional>
#include <set>
#include <string_view>

#include "Platform/Foundation/Coder.hpp"

namespace qmservices {

class SearchQuery {
public:
    enum class OfferType { rent, buy };

    /// In the order texts are matched; cases 0 to 7 are of the buy kind.
    enum class Category {
        buyBusinessObject,
        buyMultiFamilyHouse,
        buyApartmentAndHouse,
        buyApartment,
        buyGarage,
        buyLand,
        buyHouse,
        buyCommercialAndResidentialObject,
        rentCommercial,
        rentApartmentAndHouse,
        rentApartment,
        rentFurnishedDwelling,
        rentGarage,
        rentOffice,
        rentStorage,
        rentHouse,
    };

    /// Exactly the eight buy categories; made once.
    static const std::set<Category>& buyTypes();

    /// (rent, rentApartmentAndHouse).
    SearchQuery() = default;

    OfferType offerType() const { return offerType_; }
    /// Stores the offer type, then moves a category of the other kind to the
    /// apartment-and-house category of this one (also when the type is unchanged).
    void setOfferType(OfferType offerType);
    Category category() const { return category_; }
    /// Any category goes with either offer type this way.
    void setCategory(Category category) { category_ = category; }

    /// "offerType" then "category", as their texts.
    void encode(foundation::Encoder& encoder) const;
    /// Both keys required, texts exactly as written; the combination is kept as decoded.
    static foundation::Result<SearchQuery> decode(foundation::Decoder& decoder);

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;

private:
    OfferType offerType_ = OfferType::rent;
    Category category_ = Category::rentApartmentAndHouse;
};

/// "RENT" or "BUY".
std::string_view rawValue(SearchQuery::OfferType offerType);
std::optional<SearchQuery::OfferType> offerTypeFromRawValue(std::string_view text);
/// The back end's category code ("rentflat", "purchfaofh", ...).
std::string_view rawValue(SearchQuery::Category category);
std::optional<SearchQuery::Category> categoryFromRawValue(std::string_view text);

}  // namespace qmservices

template <>
struct foundation::CodingTraits<qmservices::SearchQuery::OfferType>
    : foundation::RawValueCodingTraits<qmservices::SearchQuery::OfferType,
                                       static_cast<std::string_view (*)(qmservices::SearchQuery::OfferType)>(
                                           &qmservices::rawValue),
                                       &qmservices::offerTypeFromRawValue> {};

template <>
struct foundation::CodingTraits<qmservices::SearchQuery::Category>
    : foundation::RawValueCodingTraits<qmservices::SearchQuery::Category,
                                       static_cast<std::string_view (*)(qmservices::SearchQuery::Category)>(
                                           &qmservices::rawValue),
                                       &qmservices::categoryFromRawValue> {};
