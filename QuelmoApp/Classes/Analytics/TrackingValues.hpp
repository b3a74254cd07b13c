#pragma once
// How events describe a search and a listing: the filter string, geo terms,
// offer types, promotion level, positions and identifier lists, defined once
// so that every builder writes them alike.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

class QMDESearchParameterTrackingModel {
public:
    explicit QMDESearchParameterTrackingModel(std::shared_ptr<quelmodal::QMDESearchParameter> searchParam)
        : searchParam_(std::move(searchParam)) {}

    /// The search's query string with the sort, when it is at most 99 characters long; none
    /// without a search parameter or for a longer string.
    std::optional<std::string> trackingFormat(const std::optional<std::string>& sortParameter,
                                              bool sortAscending) const;

private:
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
};

namespace TrackingValues {

/// The areas' tags in order, untagged ones skipped, joined with ","; none without a parameter
/// or an area list.
std::optional<std::string> geoTermList(const quelmodal::QMDESearchParameter* parameter);
/// How many areas the parameter holds, untagged ones included; none without a list.
std::optional<std::int64_t> numberOfGeoTerms(const quelmodal::QMDESearchParameter* parameter);
/// Rent when the offer type is exactly "rent", else buy (also without a parameter).
AnalyticsEvent::OfferType offerTypeExact(const quelmodal::QMDESearchParameter* parameter);
/// Rent when the offer type is "RENT" in any case, else buy (also without a parameter).
AnalyticsEvent::OfferType offerTypeIgnoringCase(const quelmodal::QMDESearchParameter* parameter);

AnalyticsEvent::OfferType offerType(const quelmodal::QMDEItem& listing);
/// The promotion level as tracked: none is "std".
AnalyticsEvent::ListingType listingType(quelmodal::QMDETopListingType type);
/// Remote when the listing offers remote viewing, else none.
std::optional<AnalyticsEvent::ListingViewing> listingViewing(const quelmodal::QMDEItem& listing);

/// The one-based position of a zero-based index: "1" for the first row.
std::string positionText(std::size_t zeroBasedIndex);
/// A closed zero-based range as one-based "lower-upper": 8 to 15 is "9-16".
std::string indexRangeText(std::size_t lower, std::size_t upper);
/// How many of the listings are promoted (a promotion level other than none).
std::int64_t numberOfPromoted(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings);
/// The listings' identifiers in order, those without one skipped, joined with ",".
std::string listingIdList(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings);

}  // namespace TrackingValues

}  // namespace quelmoapp
