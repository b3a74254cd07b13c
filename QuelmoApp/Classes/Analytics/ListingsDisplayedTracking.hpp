#pragma once
// Which listings of a result list the user has actually seen: cells coming on
// screen are recorded with their row, and when scrolling rests the listings
// not reported before go out as "listings_displayed" events of at most eight.
// The search result list also sends its screen event once per search.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/IndexPath.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
}  // namespace quelmodal

namespace quelmoapp {

/// A listing shown in a cell, with the cell's row: one listing at two rows is two entries.
struct ListingTrackData {
    std::shared_ptr<quelmodal::QMDEItem> listing;
    std::size_t index = 0;
    friend bool operator==(const ListingTrackData&, const ListingTrackData&) = default;
};

/// What both handlers share: the seen set, the reported ids and the batching into chunks.
class ListingsDisplayedRecorder {
public:
    using ListingBatch = std::vector<std::shared_ptr<quelmodal::QMDEItem>>;

    /// Records the listing of a cell about to be displayed at `indexPath`.
    void recordDisplayedListing(std::shared_ptr<quelmodal::QMDEItem> listing, const foundation::IndexPath& indexPath);
    /// Sends the events of createEventsForTracking, then forgets the seen listings.
    void trackRecordedVisibleListings(std::int64_t count, std::int64_t numberOfPremiumItems);
    /// The events of the listings seen and not reported yet, in chunks of eight by row;
    /// their ids count as reported from now on. None when `count` is below 1.
    std::vector<AnalyticsEvent> createEventsForTracking(std::int64_t count, std::int64_t numberOfPremiumItems);

    const std::vector<std::string>& trackedListings() const { return trackedListings_; }

protected:
    ListingsDisplayedRecorder() = default;
    ~ListingsDisplayedRecorder() = default;
    /// The event of one chunk, whose rows run from `first` to `last`.
    virtual AnalyticsEvent batchEvent(std::int64_t count, std::int64_t numberOfPremiumItems,
                                      const ListingBatch& listings, std::size_t first, std::size_t last) const = 0;

private:
    std::vector<ListingTrackData> displayedListings_;
    std::vector<std::string> trackedListings_;
};

class SRPTrackingHandler final : public ListingsDisplayedRecorder {
public:
    SRPTrackingHandler(std::shared_ptr<quelmodal::QMDESearchParameter> searchparam,
                       std::shared_ptr<const QMAResultSorter> resultSorter, bool adsEnabled);

    /// Sends the list's "screen_srp" event unless it was sent since the owner re-armed it.
    void trackScreenEventIfNeeded(std::int64_t resultCount);
    bool shouldTrackScreenEvent() const { return shouldTrackScreenEvent_; }
    void setShouldTrackScreenEvent(bool value) { shouldTrackScreenEvent_ = value; }

private:
    AnalyticsEvent batchEvent(std::int64_t count, std::int64_t numberOfPremiumItems, const ListingBatch& listings,
                              std::size_t first, std::size_t last) const override;
    std::optional<std::string> currentSortParameter() const;

    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
    std::shared_ptr<const QMAResultSorter> resultSorter_;
    bool adsEnabled_;
    bool shouldTrackScreenEvent_ = true;
};

class AlertResultTrackingHandler final : public ListingsDisplayedRecorder {
public:
    explicit AlertResultTrackingHandler(std::shared_ptr<quelmodal::QMDESearchParameter> searchParam);

private:
    AnalyticsEvent batchEvent(std::int64_t count, std::int64_t numberOfPremiumItems, const ListingBatch& listings,
                              std::size_t first, std::size_t last) const override;

    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
};

}  // namespace quelmoapp
