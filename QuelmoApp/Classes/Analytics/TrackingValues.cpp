#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"

#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmoapp {

std::optional<std::string> QMDESearchParameterTrackingModel::trackingFormat(
    const std::optional<std::string>& sortParameter, bool sortAscending) const {
    if (!searchParam_) return std::nullopt;
    auto text = quelmodal::SearchRequestParameters(searchParam_, sortParameter, sortAscending).asString();
    // The bound is in characters: an umlaut of a place's tag counts once, not twice.
    if (foundation::characterCount(text) >= 100) return std::nullopt;
    return text;
}

namespace TrackingValues {

namespace {
bool equalsIgnoringCase(std::string_view text, std::string_view other) {
    if (text.size() != other.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(other[i])) return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> geoTermList(const quelmodal::QMDESearchParameter* parameter) {
    auto areas = parameter ? parameter->geoLocationAreas() : std::nullopt;
    if (!areas) return std::nullopt;
    std::string list;
    for (const auto& area : *areas) {
        if (!area || !area->tag()) continue;
        if (!list.empty()) list += ',';
        list += *area->tag();
    }
    return list;
}

std::optional<std::int64_t> numberOfGeoTerms(const quelmodal::QMDESearchParameter* parameter) {
    auto areas = parameter ? parameter->geoLocationAreas() : std::nullopt;
    if (!areas) return std::nullopt;
    return static_cast<std::int64_t>(areas->size());
}

AnalyticsEvent::OfferType offerTypeExact(const quelmodal::QMDESearchParameter* parameter) {
    auto offer = parameter ? parameter->offertype() : std::nullopt;
    return offer == std::optional<std::string>("rent") ? AnalyticsEvent::OfferType::rent
                                                       : AnalyticsEvent::OfferType::buy;
}

AnalyticsEvent::OfferType offerTypeIgnoringCase(const quelmodal::QMDESearchParameter* parameter) {
    auto offer = parameter ? parameter->offertype() : std::nullopt;
    return offer && equalsIgnoringCase(*offer, "RENT") ? AnalyticsEvent::OfferType::rent
                                                       : AnalyticsEvent::OfferType::buy;
}

AnalyticsEvent::OfferType offerType(const quelmodal::QMDEItem& listing) {
    return listing.offerType() == quelmodal::ListingOfferType::rent ? AnalyticsEvent::OfferType::rent
                                                                    : AnalyticsEvent::OfferType::buy;
}

AnalyticsEvent::ListingType listingType(quelmodal::QMDETopListingType type) {
    switch (type) {
        case quelmodal::QMDETopListingType::basic:
            return AnalyticsEvent::ListingType::basic;
        case quelmodal::QMDETopListingType::top:
            return AnalyticsEvent::ListingType::top;
        case quelmodal::QMDETopListingType::premium:
            return AnalyticsEvent::ListingType::premium;
        case quelmodal::QMDETopListingType::standard:
            break;
    }
    return AnalyticsEvent::ListingType::standard;
}

std::optional<AnalyticsEvent::ListingViewing> listingViewing(const quelmodal::QMDEItem& listing) {
    if (listing.offersRemoteViewing()) return AnalyticsEvent::ListingViewing::remote;
    return std::nullopt;
}

std::string positionText(std::size_t zeroBasedIndex) { return std::to_string(zeroBasedIndex + 1); }

std::string indexRangeText(std::size_t lower, std::size_t upper) {
    return std::to_string(lower + 1) + "-" + std::to_string(upper + 1);
}

std::int64_t numberOfPromoted(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) {
    std::int64_t promoted = 0;
    for (const auto& listing : listings) {
        if (listing && listing->topListingType() != quelmodal::QMDETopListingType::standard) ++promoted;
    }
    return promoted;
}

std::string listingIdList(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) {
    std::string list;
    for (const auto& listing : listings) {
        auto id = listing ? listing->advID() : std::nullopt;
        if (!id) continue;
        if (!list.empty()) list += ',';
        list += *id;
    }
    return list;
}

}  // namespace TrackingValues

}  // namespace quelmoapp
