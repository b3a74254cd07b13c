#pragma once
// The event builders of the screens, grouped per screen: each takes the facts
// of one appearance or action and returns an event; it never sends, the
// caller sends with `track()`. Builders run on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
class QMDObjectService;
}  // namespace quelmodal

namespace quelmoapp {

namespace QMAnalytics {

using SearchParameterPtr = std::shared_ptr<quelmodal::QMDESearchParameter>;
using ListingPtr = std::shared_ptr<quelmodal::QMDEItem>;

/// The current interface style: none while unspecified.
std::optional<AnalyticsEvent::InterfaceStyle> mode();
/// Whole seconds since the last launch, as text.
std::string inactiveTime();

namespace AppLifeCycle {
/// "app_open"; none while tracking is suppressed.
std::optional<AnalyticsEvent> appOpen();
/// "sendToBackground" with the seconds since this launch.
AnalyticsEvent didEnterBackground();
/// "ads": the tracking-authorisation answer, "allowed" only when authorised.
AnalyticsEvent userConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus status);
/// Until enableTracking(), appOpen() gives none.
void suppressTracking();
void enableTracking();
}  // namespace AppLifeCycle

namespace Insert {
AnalyticsEvent screen();
AnalyticsEvent createAdOpen();
AnalyticsEvent viewMyAdsOpen();
}  // namespace Insert

namespace More {
AnalyticsEvent screen();
}  // namespace More

namespace StartScreen {
AnalyticsEvent screen();
AnalyticsEvent searchBarInteraction();
/// A recent search run again: the stored search parameter is read through the object service.
AnalyticsEvent lastSearchSelected(const coredata::NSManagedObjectID& searchParameterObjectID,
                                  const quelmodal::QMDObjectService& objectService);
AnalyticsEvent ppaAction();
/// At most the first nine identifiers of the recommendations.
AnalyticsEvent recommendationsLoaded(const std::string& text, const quelmodal::QMDEItem& listing,
                                     const std::vector<ListingPtr>& recommendations);
/// `index` is zero-based.
AnalyticsEvent recommendedListingTapped(const quelmodal::QMDEItem& listing, std::int64_t listingsCount,
                                        std::size_t index);
}  // namespace StartScreen

namespace SearchMask {
AnalyticsEvent screen(const SearchParameterPtr& searchParameter, bool isExtended, bool newStartScreenEnabled);
AnalyticsEvent showResultsSelected(const SearchParameterPtr& searchParameter);
AnalyticsEvent toggleSearchSelected(bool isExtended, QMAChooseType offerType);
AnalyticsEvent appOpenShortcut();
AnalyticsEvent locationPermissionFeedback(bool allowed);
}  // namespace SearchMask

namespace SearchLocationPicker {
AnalyticsEvent screen();
/// `interactionContainer` is the container's text; an unknown text writes no container.
AnalyticsEvent selectLocation(const std::string& interactionContainer);
}  // namespace SearchLocationPicker

namespace History {
AnalyticsEvent screen(std::int64_t numberOfResultsOnList);
AnalyticsEvent screen(const SearchParameterPtr& searchParameter);
AnalyticsEvent historyItemSelected(const SearchParameterPtr& searchParameter);
}  // namespace History

namespace Alerts {
AnalyticsEvent screen(std::int64_t numberOfResultsOnList);
AnalyticsEvent appOpenShortcut();
AnalyticsEvent tapOnSearchExistingButton(const SearchParameterPtr& searchParameter);
}  // namespace Alerts

namespace AlertResult {
/// `index` is zero-based.
AnalyticsEvent listingSelectedInList(const quelmodal::QMDEItem& listing, const SearchParameterPtr& searchParameter,
                                     std::int64_t numberOfResultsOnList, std::size_t index);
/// `first` and `last` are the batch's zero-based positions.
AnalyticsEvent listingsDisplayed(const SearchParameterPtr& searchParameter, std::int64_t numberOfResultsOnList,
                                 std::int64_t numberOfPremiumItems, const std::vector<ListingPtr>& listings,
                                 std::size_t first, std::size_t last);
}  // namespace AlertResult

namespace Favourites {
AnalyticsEvent screen(std::int64_t numberOfResultsOnList, std::int64_t numberOfContactedItems,
                      std::int64_t numberOfRemovedItems);
/// `position` is one-based and written unchanged.
AnalyticsEvent listingSelectedInList(const quelmodal::QMDEItem& listing,
                                     std::optional<std::int64_t> numberOfResultsOnList, std::int64_t position);
AnalyticsEvent appOpenShortcut();
}  // namespace Favourites

}  // namespace QMAnalytics

}  // namespace quelmoapp
