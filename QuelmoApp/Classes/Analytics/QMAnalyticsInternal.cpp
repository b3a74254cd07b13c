#include "QuelmoApp/Classes/Analytics/QMAnalyticsInternal.hpp"

#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp::QMAnalytics::internal {

using Name = AnalyticsEvent::Name;
using Arguments = AnalyticsEvent::Arguments;
namespace values = TrackingValues;

/// A search run from a stored search parameter: the search form, the history and the start page.
AnalyticsEvent searchRun(AnalyticsEvent::SearchType type, const SearchParameterPtr& owned) {
    const auto* parameter = owned.get();
    auto geoTerms = values::geoTermList(parameter);
    return AnalyticsEvent(
        Name::search, {.searchType = type,
                       .searchTerm = geoTerms,
                       .offerType = values::offerTypeExact(parameter),
                       .searchTermGeo = geoTerms,
                       .searchFilter = QMDESearchParameterTrackingModel(owned).trackingFormat(std::nullopt, false)});
}

/// The application opened from a quick action.
AnalyticsEvent shortcutOpening(AnalyticsEvent::Shortcut shortcut) {
    return AnalyticsEvent(Name::openShortcut, {.appSource = AnalyticsEvent::AppSource::shortcut,
                                               .shortcut = shortcut,
                                               .inactiveTime = inactiveTime(),
                                               .mode = mode()});
}

AnalyticsEvent interaction(Name name, AnalyticsEvent::InteractionContainer container,
                           AnalyticsEvent::InteractionGoal goal, AnalyticsEvent::InteractionElement element) {
    return AnalyticsEvent(name,
                          {.interactionContainer = container, .interactionGoal = goal, .interactionElement = element});
}

/// A tapped listing of a list: the fields every clickthrough carries.
Arguments clickthroughArguments(const quelmodal::QMDEItem& listing) {
    return {.offerType = values::offerType(listing),
            .searchClickListingId = listing.advID(),
            .listingZip = listing.zip(),
            .searchListingType = values::listingType(listing.topListingType())};
}

}  // namespace quelmoapp::QMAnalytics::internal
