#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"
#include "QMCore/Categories/Date+Additions.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsInternal.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"

namespace quelmoapp {

namespace QMAnalytics {

namespace {

using Name = AnalyticsEvent::Name;
using Arguments = AnalyticsEvent::Arguments;
namespace values = TrackingValues;

bool& trackingEnabled() {
    foundation::dispatchPreconditionOnMain("QMAnalytics::AppLifeCycle");
    static bool enabled = true;
    return enabled;
}

}  // namespace

std::optional<AnalyticsEvent::InterfaceStyle> mode() {
    switch (uikit::UITraitCollection::current().userInterfaceStyle) {
        case uikit::UIUserInterfaceStyle::light:
            return AnalyticsEvent::InterfaceStyle::light;
        case uikit::UIUserInterfaceStyle::dark:
            return AnalyticsEvent::InterfaceStyle::dark;
        case uikit::UIUserInterfaceStyle::unspecified:
            break;
    }
    return std::nullopt;
}

std::string inactiveTime() {
    return qmcore::timeDurationSince(foundation::Date::now(), UserAccountStore().epochTimeIntervalAtLastLaunch());
}

std::optional<AnalyticsEvent> AppLifeCycle::appOpen() {
    if (!trackingEnabled()) return std::nullopt;
    return AnalyticsEvent(
        Name::appOpen,
        {.appSource = AnalyticsEvent::AppSource::direct, .inactiveTime = inactiveTime(), .mode = mode()});
}

AnalyticsEvent AppLifeCycle::didEnterBackground() {
    return AnalyticsEvent(Name::sendToBackground,
                          {.activeTime = qmcore::timeDurationSince(foundation::Date::now(),
                                                                   UserAccountStore().epochTimeIntervalSinceLaunch())});
}

AnalyticsEvent AppLifeCycle::userConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus status) {
    const bool allowed = status == apptrackingtransparency::ATTrackingManager::AuthorizationStatus::authorized;
    return AnalyticsEvent(Name::ads, {.interactionGoal = AnalyticsEvent::InteractionGoal::getConsent,
                                      .interactionDetail = allowed ? "allowed" : "denied"});
}

void AppLifeCycle::suppressTracking() { trackingEnabled() = false; }
void AppLifeCycle::enableTracking() { trackingEnabled() = true; }

AnalyticsEvent Insert::screen() { return AnalyticsEvent(Name::screenAds); }
AnalyticsEvent Insert::createAdOpen() {
    return internal::interaction(Name::navigate, AnalyticsEvent::InteractionContainer::ads,
                                 AnalyticsEvent::InteractionGoal::createAd, AnalyticsEvent::InteractionElement::tapCTA);
}
AnalyticsEvent Insert::viewMyAdsOpen() {
    return internal::interaction(Name::navigate, AnalyticsEvent::InteractionContainer::ads,
                                 AnalyticsEvent::InteractionGoal::viewAds,
                                 AnalyticsEvent::InteractionElement::tapButton);
}

AnalyticsEvent More::screen() { return AnalyticsEvent(Name::screenMore); }

AnalyticsEvent StartScreen::screen() { return AnalyticsEvent(Name::screenStart); }

AnalyticsEvent StartScreen::searchBarInteraction() {
    return internal::interaction(Name::interaction, AnalyticsEvent::InteractionContainer::searchBar,
                                 AnalyticsEvent::InteractionGoal::openFilters,
                                 AnalyticsEvent::InteractionElement::tapSearch);
}

AnalyticsEvent StartScreen::lastSearchSelected(const coredata::NSManagedObjectID& searchParameterObjectID,
                                               const quelmodal::QMDObjectService& objectService) {
    SearchParameterPtr parameter;
    if (auto context = objectService.managedObjectContext()) {
        auto found = context->existingObjectWithID(searchParameterObjectID);
        if (found.ok()) parameter = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(found.value());
    }
    return internal::searchRun(AnalyticsEvent::SearchType::lastSearch, parameter);
}

AnalyticsEvent StartScreen::ppaAction() {
    return internal::interaction(Name::navigate, AnalyticsEvent::InteractionContainer::ppaPromoSearch,
                                 AnalyticsEvent::InteractionGoal::insertion,
                                 AnalyticsEvent::InteractionElement::tapLink);
}

AnalyticsEvent StartScreen::recommendationsLoaded(const std::string& text, const quelmodal::QMDEItem& listing,
                                                  const std::vector<ListingPtr>& recommendations) {
    std::vector<ListingPtr> identified;
    for (const auto& recommendation : recommendations) {
        if (recommendation && recommendation->advID() && identified.size() < 9) identified.push_back(recommendation);
    }
    return AnalyticsEvent(Name::load, {.interactionElement = AnalyticsEvent::InteractionElement::carousel,
                                       .interactionDetail = text,
                                       .offerType = values::offerType(listing),
                                       .numberOfResultsOnList = static_cast<std::int64_t>(recommendations.size()),
                                       .listType = AnalyticsEvent::ListType::listHorizontal,
                                       .listName = AnalyticsEvent::ListName::recommendations,
                                       .listItemsIds = values::listingIdList(identified)});
}

AnalyticsEvent StartScreen::recommendedListingTapped(const quelmodal::QMDEItem& listing, std::int64_t listingsCount,
                                                     std::size_t index) {
    auto arguments = internal::clickthroughArguments(listing);
    arguments.numberOfResultsOnList = listingsCount;
    arguments.positionResultList = values::positionText(index);
    arguments.listType = AnalyticsEvent::ListType::listHorizontal;
    arguments.listName = AnalyticsEvent::ListName::recommendations;
    return AnalyticsEvent(Name::clickthrough, arguments);
}

AnalyticsEvent SearchMask::screen(const SearchParameterPtr& searchParameter, bool isExtended,
                                  bool newStartScreenEnabled) {
    return AnalyticsEvent(
        newStartScreenEnabled ? Name::screenFilters : Name::screenSearch,
        {.pageSubtype = isExtended ? AnalyticsEvent::PageSubtype::extended : AnalyticsEvent::PageSubtype::simple,
         .offerType =
             searchParameter ? values::offerTypeExact(searchParameter.get()) : AnalyticsEvent::OfferType::rent});
}

AnalyticsEvent SearchMask::showResultsSelected(const SearchParameterPtr& searchParameter) {
    return internal::searchRun(AnalyticsEvent::SearchType::location, searchParameter);
}

AnalyticsEvent SearchMask::toggleSearchSelected(bool isExtended, QMAChooseType offerType) {
    return internal::interaction(
        Name::expand,
        offerType.isRent() ? AnalyticsEvent::InteractionContainer::rent : AnalyticsEvent::InteractionContainer::buy,
        isExtended ? AnalyticsEvent::InteractionGoal::showExtendedSearch
                   : AnalyticsEvent::InteractionGoal::showSimpleSearch,
        AnalyticsEvent::InteractionElement::tapButton);
}

AnalyticsEvent SearchMask::appOpenShortcut() { return internal::shortcutOpening(AnalyticsEvent::Shortcut::search); }

AnalyticsEvent SearchMask::locationPermissionFeedback(bool allowed) {
    return AnalyticsEvent(Name::feedback, {.interactionContainer = AnalyticsEvent::InteractionContainer::requestPopup,
                                           .interactionGoal = AnalyticsEvent::InteractionGoal::getLocationPermissions,
                                           .interactionElement = AnalyticsEvent::InteractionElement::tapButton,
                                           .interactionDetail = allowed ? "allowedWhileUsing" : "declined"});
}

AnalyticsEvent SearchLocationPicker::screen() { return AnalyticsEvent(Name::screenLocation); }

AnalyticsEvent SearchLocationPicker::selectLocation(const std::string& interactionContainer) {
    return AnalyticsEvent(
        Name::interaction,
        {.interactionContainer = caseFromText<AnalyticsEvent::InteractionContainer>(interactionContainer),
         .interactionGoal = AnalyticsEvent::InteractionGoal::selectLocation,
         .interactionElement = AnalyticsEvent::InteractionElement::tapButton});
}

AnalyticsEvent History::screen(std::int64_t numberOfResultsOnList) {
    return AnalyticsEvent(Name::screenHistory, {.numberOfResultsOnList = numberOfResultsOnList});
}

AnalyticsEvent History::screen(const SearchParameterPtr& searchParameter) {
    return AnalyticsEvent(Name::screenHistory, {.searchTermGeo = values::geoTermList(searchParameter.get())});
}

AnalyticsEvent History::historyItemSelected(const SearchParameterPtr& searchParameter) {
    return internal::searchRun(AnalyticsEvent::SearchType::history, searchParameter);
}

AnalyticsEvent Alerts::screen(std::int64_t numberOfResultsOnList) {
    return AnalyticsEvent(Name::screenAlerts, {.numberOfResultsOnList = numberOfResultsOnList});
}

AnalyticsEvent Alerts::appOpenShortcut() { return internal::shortcutOpening(AnalyticsEvent::Shortcut::alerts); }

AnalyticsEvent Alerts::tapOnSearchExistingButton(const SearchParameterPtr& searchParameter) {
    auto geoTerms = values::geoTermList(searchParameter.get());
    return AnalyticsEvent(Name::search, {.searchType = AnalyticsEvent::SearchType::alert,
                                         .searchTerm = geoTerms,
                                         .offerType = searchParameter ? values::offerTypeExact(searchParameter.get())
                                                                      : AnalyticsEvent::OfferType::rent,
                                         .searchTermGeo = geoTerms});
}

AnalyticsEvent AlertResult::listingSelectedInList(const quelmodal::QMDEItem& listing,
                                                  const SearchParameterPtr& searchParameter,
                                                  std::int64_t numberOfResultsOnList, std::size_t index) {
    auto arguments = internal::clickthroughArguments(listing);
    arguments.numberOfResultsOnList = numberOfResultsOnList;
    arguments.positionResultList = values::positionText(index);
    arguments.searchTermGeo = values::geoTermList(searchParameter.get());
    arguments.searchTermNumberOfTerms = values::numberOfGeoTerms(searchParameter.get()).value_or(0);
    arguments.searchFilter = QMDESearchParameterTrackingModel(searchParameter).trackingFormat(std::nullopt, false);
    arguments.listType = AnalyticsEvent::ListType::list;
    arguments.listName = AnalyticsEvent::ListName::alerts;
    return AnalyticsEvent(Name::clickthrough, arguments);
}

AnalyticsEvent AlertResult::listingsDisplayed(const SearchParameterPtr& searchParameter,
                                              std::int64_t numberOfResultsOnList, std::int64_t numberOfPremiumItems,
                                              const std::vector<ListingPtr>& listings, std::size_t first,
                                              std::size_t last) {
    // A saved search's result list is the results list's event without a sort.
    return ResultsList::listingsDisplayed(searchParameter, std::nullopt, false, numberOfResultsOnList,
                                          numberOfPremiumItems, listings, first, last);
}

AnalyticsEvent Favourites::screen(std::int64_t numberOfResultsOnList, std::int64_t numberOfContactedItems,
                                  std::int64_t numberOfRemovedItems) {
    return AnalyticsEvent(Name::screenFavs, {.numberOfResultsOnList = numberOfResultsOnList,
                                             .numberOfContactedItems = numberOfContactedItems,
                                             .numberOfRemovedItems = numberOfRemovedItems});
}

AnalyticsEvent Favourites::listingSelectedInList(const quelmodal::QMDEItem& listing,
                                                 std::optional<std::int64_t> numberOfResultsOnList,
                                                 std::int64_t position) {
    auto arguments = internal::clickthroughArguments(listing);
    arguments.numberOfResultsOnList = numberOfResultsOnList;
    arguments.positionResultList = std::to_string(position);
    arguments.listType = AnalyticsEvent::ListType::listCell;
    arguments.listName = AnalyticsEvent::ListName::favourites;
    return AnalyticsEvent(Name::clickthrough, arguments);
}

AnalyticsEvent Favourites::appOpenShortcut() { return internal::shortcutOpening(AnalyticsEvent::Shortcut::favs); }

}  // namespace QMAnalytics

}  // namespace quelmoapp
