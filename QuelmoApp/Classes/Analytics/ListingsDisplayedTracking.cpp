#include "QuelmoApp/Classes/Analytics/ListingsDisplayedTracking.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/Array+Additions.hpp"

namespace quelmoapp {

namespace {
constexpr std::size_t kListingsPerEvent = 8;
}

void ListingsDisplayedRecorder::recordDisplayedListing(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                       const foundation::IndexPath& indexPath) {
    foundation::dispatchPreconditionOnMain("ListingsDisplayedRecorder::recordDisplayedListing");
    ListingTrackData entry{std::move(listing), static_cast<std::size_t>(std::max(0L, indexPath.row))};
    if (std::find(displayedListings_.begin(), displayedListings_.end(), entry) == displayedListings_.end()) {
        displayedListings_.push_back(std::move(entry));
    }
}

void ListingsDisplayedRecorder::trackRecordedVisibleListings(std::int64_t count, std::int64_t numberOfPremiumItems) {
    for (const auto& event : createEventsForTracking(count, numberOfPremiumItems)) event.track();
    displayedListings_.clear();
}

std::vector<AnalyticsEvent> ListingsDisplayedRecorder::createEventsForTracking(std::int64_t count,
                                                                               std::int64_t numberOfPremiumItems) {
    foundation::dispatchPreconditionOnMain("ListingsDisplayedRecorder::createEventsForTracking");
    if (count < 1) return {};
    std::vector<ListingTrackData> trackable;
    for (const auto& entry : displayedListings_) {
        auto id = entry.listing ? entry.listing->advID() : std::nullopt;
        if (!id || std::find(trackedListings_.begin(), trackedListings_.end(), *id) == trackedListings_.end()) {
            trackable.push_back(entry);
        }
    }
    std::stable_sort(trackable.begin(), trackable.end(),
                     [](const ListingTrackData& a, const ListingTrackData& b) { return a.index < b.index; });
    auto chunks = quelmodal::chunked(trackable, kListingsPerEvent);
    // Reported from now on, even when suppression later drops the event.
    for (const auto& chunk : chunks) {
        for (const auto& entry : chunk) {
            if (auto id = entry.listing ? entry.listing->advID() : std::nullopt) trackedListings_.push_back(*id);
        }
    }
    std::vector<AnalyticsEvent> events;
    for (const auto& chunk : chunks) {
        ListingBatch listings;
        for (const auto& entry : chunk) listings.push_back(entry.listing);
        events.push_back(batchEvent(count, numberOfPremiumItems, listings, chunk.front().index, chunk.back().index));
    }
    return events;
}

SRPTrackingHandler::SRPTrackingHandler(std::shared_ptr<quelmodal::QMDESearchParameter> searchparam,
                                       std::shared_ptr<const QMAResultSorter> resultSorter, bool adsEnabled)
    : searchParam_(std::move(searchparam)), resultSorter_(std::move(resultSorter)), adsEnabled_(adsEnabled) {}

std::optional<std::string> SRPTrackingHandler::currentSortParameter() const {
    if (!resultSorter_ || !resultSorter_->resultSorting()) return std::nullopt;
    return std::string(sortParameter(*resultSorter_->resultSorting()));
}

AnalyticsEvent SRPTrackingHandler::batchEvent(std::int64_t count, std::int64_t numberOfPremiumItems,
                                              const ListingBatch& listings, std::size_t first, std::size_t last) const {
    return QMAnalytics::ResultsList::listingsDisplayed(searchParam_, currentSortParameter(),
                                                       resultSorter_ && resultSorter_->isAscending(), count,
                                                       numberOfPremiumItems, listings, first, last);
}

void SRPTrackingHandler::trackScreenEventIfNeeded(std::int64_t resultCount) {
    foundation::dispatchPreconditionOnMain("SRPTrackingHandler::trackScreenEventIfNeeded");
    if (!shouldTrackScreenEvent_) return;
    const auto mostRecent =
        resultSorter_ ? std::optional<QMAResultSorting>(resultSorter_->mostRecentSortOption()) : std::nullopt;
    const auto trackingText =
        QMDESearchParameterTrackingModel(searchParam_)
            .trackingFormat(currentSortParameter(), resultSorter_ && resultSorter_->isAscending());
    std::optional<std::int64_t> areas;
    if (searchParam_) {
        if (auto list = searchParam_->geoLocationAreas()) areas = static_cast<std::int64_t>(list->size());
    }
    ScreenSrp::screen(searchParam_, mostRecent, resultCount, areas, trackingText, AnalyticsEvent::ListType::list,
                      std::nullopt, adsEnabled_)
        .track();
    shouldTrackScreenEvent_ = false;
}

AlertResultTrackingHandler::AlertResultTrackingHandler(std::shared_ptr<quelmodal::QMDESearchParameter> searchParam)
    : searchParam_(std::move(searchParam)) {}

AnalyticsEvent AlertResultTrackingHandler::batchEvent(std::int64_t count, std::int64_t numberOfPremiumItems,
                                                      const ListingBatch& listings, std::size_t first,
                                                      std::size_t last) const {
    return QMAnalytics::AlertResult::listingsDisplayed(searchParam_, count, numberOfPremiumItems, listings, first,
                                                       last);
}

}  // namespace quelmoapp
