#pragma once
// The event builders of the search result list and the result map.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

namespace ScreenSrp {
/// "screen_srp" of a result list that has shown its first results.
AnalyticsEvent screen(const QMAnalytics::SearchParameterPtr& searchParameter,
                      std::optional<QMAResultSorting> sortOption, std::optional<std::int64_t> numberOfResults,
                      std::optional<std::int64_t> searchTermNumberOfTerms,
                      const std::optional<std::string>& trackingParameters, AnalyticsEvent::ListType listType,
                      const std::optional<std::string>& subscriptionId, std::optional<bool> adsEnabled);
}  // namespace ScreenSrp

namespace QMAnalytics::ResultsList {
/// `index` is zero-based.
AnalyticsEvent listingSelectedInList(const quelmodal::QMDEItem& listing, std::int64_t resultsCount, std::size_t index,
                                     const SearchParameterPtr& searchParameter,
                                     const std::optional<std::string>& sortParameter, bool sortAscending,
                                     AnalyticsEvent::ListName listName);
AnalyticsEvent mapListingSelected(const quelmodal::QMDEItem& listing, const SearchParameterPtr& searchParameter);
AnalyticsEvent mapAreaChanged(const SearchParameterPtr& searchParameter);
AnalyticsEvent polygonDrawn(const SearchParameterPtr& searchParameter);
AnalyticsEvent mapPinTapped(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnMapButton();
AnalyticsEvent tapOnFilterButton();
AnalyticsEvent sortingChanged(const SearchParameterPtr& searchParameter, QMAResultSorting sortOption);
AnalyticsEvent swipeNextImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                              std::int64_t totalImageCount);
AnalyticsEvent swipePreviousImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                                  std::int64_t totalImageCount);
AnalyticsEvent listingFavourited(const quelmodal::QMDEItem& listing);
AnalyticsEvent listingUnfavourited(const quelmodal::QMDEItem& listing);
/// One event for each listing the contact form sent an inquiry for.
AnalyticsEvent contactFormLeadSent(const quelmodal::QMDEItem& listing,
                                   AnalyticsEvent::InteractionContainer interactionContainer,
                                   const std::string& techLeadId, const std::string& sellerLeadAnalyticsValue);
/// A saved search's push notification opened its result list.
AnalyticsEvent push(const std::string& subscriptionId, const std::string& notificationId, std::int64_t listingIdsCount);
/// `first` and `last` are the batch's zero-based positions.
AnalyticsEvent listingsDisplayed(const SearchParameterPtr& searchParameter,
                                 const std::optional<std::string>& sortParameter, bool sortAscending,
                                 std::int64_t numberOfResultsOnList, std::int64_t numberOfPremiumItems,
                                 const std::vector<ListingPtr>& listings, std::size_t first, std::size_t last);
AnalyticsEvent adFailed(const foundation::Error& error);
AnalyticsEvent adClosed();
}  // namespace QMAnalytics::ResultsList

}  // namespace quelmoapp
