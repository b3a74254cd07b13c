#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"

#include "QuelmoApp/Classes/Analytics/QMAnalyticsInternal.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {

using Name = AnalyticsEvent::Name;
using Container = AnalyticsEvent::InteractionContainer;
using Goal = AnalyticsEvent::InteractionGoal;
using Element = AnalyticsEvent::InteractionElement;
namespace values = TrackingValues;
namespace internal = QMAnalytics::internal;

/// An action on one listing: the interaction with the listing's offer type and identifier.
AnalyticsEvent listingAction(Name name, Container container, Goal goal, Element element,
                             const quelmodal::QMDEItem& listing, std::optional<std::string> detail = std::nullopt) {
    return AnalyticsEvent(name, {.interactionContainer = container,
                                 .interactionGoal = goal,
                                 .interactionElement = element,
                                 .interactionDetail = std::move(detail),
                                 .offerType = values::offerType(listing),
                                 .listingId = listing.advID()});
}

std::string imageDetail(std::int64_t currentImageIndex, std::int64_t totalImageCount) {
    return std::to_string(currentImageIndex) + "_" + std::to_string(totalImageCount);
}

}  // namespace

AnalyticsEvent ScreenSrp::screen(const QMAnalytics::SearchParameterPtr& searchParameter,
                                 std::optional<QMAResultSorting> sortOption,
                                 std::optional<std::int64_t> numberOfResults,
                                 std::optional<std::int64_t> searchTermNumberOfTerms,
                                 const std::optional<std::string>& trackingParameters,
                                 AnalyticsEvent::ListType listType, const std::optional<std::string>& subscriptionId,
                                 std::optional<bool> adsEnabled) {
    const auto* parameter = searchParameter.get();
    return AnalyticsEvent(Name::screenSrp,
                          {.offerType = parameter ? values::offerTypeExact(parameter) : AnalyticsEvent::OfferType::buy,
                           .numberOfResultsOnList = numberOfResults,
                           .searchTermGeo = values::geoTermList(parameter),
                           .searchTermNumberOfTerms = searchTermNumberOfTerms,
                           .searchFilter = trackingParameters,
                           .listType = listType,
                           .srpSortOption = sortOption,
                           .chooseType = parameter ? parameter->choosetype() : std::nullopt,
                           .subscriptionId = subscriptionId,
                           .ads = adsEnabled});
}

namespace QMAnalytics::ResultsList {

AnalyticsEvent listingSelectedInList(const quelmodal::QMDEItem& listing, std::int64_t resultsCount, std::size_t index,
                                     const SearchParameterPtr& searchParameter,
                                     const std::optional<std::string>& sortParameter, bool sortAscending,
                                     AnalyticsEvent::ListName listName) {
    auto arguments = internal::clickthroughArguments(listing);
    arguments.numberOfResultsOnList = resultsCount;
    arguments.positionResultList = values::positionText(index);
    arguments.searchTermGeo = values::geoTermList(searchParameter.get());
    arguments.searchTermNumberOfTerms = values::numberOfGeoTerms(searchParameter.get());
    arguments.searchFilter =
        QMDESearchParameterTrackingModel(searchParameter).trackingFormat(sortParameter, sortAscending);
    arguments.listType = AnalyticsEvent::ListType::list;
    arguments.listName = listName;
    return AnalyticsEvent(Name::clickthrough, arguments);
}

AnalyticsEvent mapListingSelected(const quelmodal::QMDEItem& listing, const SearchParameterPtr& searchParameter) {
    auto arguments = internal::clickthroughArguments(listing);
    arguments.searchTermGeo = values::geoTermList(searchParameter.get());
    arguments.searchTermNumberOfTerms = values::numberOfGeoTerms(searchParameter.get());
    arguments.listType = AnalyticsEvent::ListType::map;
    arguments.listName = AnalyticsEvent::ListName::results;
    return AnalyticsEvent(Name::clickthrough, arguments);
}

AnalyticsEvent mapAreaChanged(const SearchParameterPtr& searchParameter) {
    auto geoTerms = values::geoTermList(searchParameter.get());
    return AnalyticsEvent(Name::search, {.searchType = AnalyticsEvent::SearchType::map,
                                         .searchTerm = geoTerms,
                                         .offerType = values::offerTypeExact(searchParameter.get()),
                                         .searchTermGeo = geoTerms});
}

AnalyticsEvent polygonDrawn(const SearchParameterPtr& searchParameter) {
    return AnalyticsEvent(Name::search, {.searchType = AnalyticsEvent::SearchType::polygon,
                                         .offerType = values::offerTypeExact(searchParameter.get())});
}

AnalyticsEvent mapPinTapped(const quelmodal::QMDEItem& listing) {
    return listingAction(Name::interaction, Container::map, Goal::openPdpOverlay, Element::tapPin, listing);
}

AnalyticsEvent tapOnMapButton() {
    return internal::interaction(Name::interaction, Container::navigationBar, Goal::openMap, Element::tapButton);
}

AnalyticsEvent tapOnFilterButton() {
    return internal::interaction(Name::interaction, Container::navigationBar, Goal::openFilters, Element::tapButton);
}

AnalyticsEvent sortingChanged(const SearchParameterPtr& searchParameter, QMAResultSorting sortOption) {
    return AnalyticsEvent(Name::interaction, {.interactionContainer = Container::navigationBar,
                                              .interactionGoal = Goal::sort,
                                              .interactionElement = Element::selectDropDown,
                                              .offerType = values::offerTypeExact(searchParameter.get()),
                                              .srpSortOption = sortOption});
}

AnalyticsEvent swipeNextImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                              std::int64_t totalImageCount) {
    return listingAction(Name::imageGallery, Container::imageGalleryInList, Goal::openNextImage,
                         Element::swipeImageLeft, listing, imageDetail(currentImageIndex, totalImageCount));
}

AnalyticsEvent swipePreviousImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                                  std::int64_t totalImageCount) {
    return listingAction(Name::imageGallery, Container::imageGalleryInList, Goal::openPreviousImage,
                         Element::swipeImageRight, listing, imageDetail(currentImageIndex, totalImageCount));
}

AnalyticsEvent listingFavourited(const quelmodal::QMDEItem& listing) {
    return listingAction(Name::favourites, Container::listingCard, Goal::addToFavourites, Element::tapIcon, listing);
}

AnalyticsEvent listingUnfavourited(const quelmodal::QMDEItem& listing) {
    return listingAction(Name::favourites, Container::listingCard, Goal::removeFromFavourites, Element::tapIcon,
                         listing);
}

AnalyticsEvent contactFormLeadSent(const quelmodal::QMDEItem& listing, Container interactionContainer,
                                   const std::string& techLeadId, const std::string& sellerLeadAnalyticsValue) {
    return AnalyticsEvent(Name::lead, {.interactionContainer = interactionContainer,
                                       .techLeadId = techLeadId,
                                       .offerType = values::offerType(listing),
                                       .listingId = listing.advID(),
                                       .listingViewing = values::listingViewing(listing),
                                       .listingZip = listing.zip(),
                                       .listingType = values::listingType(listing.topListingType()),
                                       .seller = sellerLeadAnalyticsValue});
}

AnalyticsEvent push(const std::string& subscriptionId, const std::string& notificationId,
                    std::int64_t listingIdsCount) {
    return AnalyticsEvent(Name::openPush, {.numberOfResultsOnList = listingIdsCount,
                                           .appSource = AnalyticsEvent::AppSource::push,
                                           .subscriptionId = subscriptionId,
                                           .notificationId = notificationId,
                                           .inactiveTime = inactiveTime(),
                                           .mode = mode()});
}

AnalyticsEvent listingsDisplayed(const SearchParameterPtr& searchParameter,
                                 const std::optional<std::string>& sortParameter, bool sortAscending,
                                 std::int64_t numberOfResultsOnList, std::int64_t numberOfPremiumItems,
                                 const std::vector<ListingPtr>& listings, std::size_t first, std::size_t last) {
    return AnalyticsEvent(
        Name::listingsDisplayed,
        {.offerType = values::offerTypeIgnoringCase(searchParameter.get()),
         .numberOfResultsOnList = numberOfResultsOnList,
         .numberOfPremiumItems = numberOfPremiumItems,
         .numberOfPremiumItemsDisplayed = values::numberOfPromoted(listings),
         .searchTermGeo = values::geoTermList(searchParameter.get()),
         .searchFilter = QMDESearchParameterTrackingModel(searchParameter).trackingFormat(sortParameter, sortAscending),
         .listingsDisplayed = values::listingIdList(listings),
         .listingsDisplayedIndex = values::indexRangeText(first, last)});
}

AnalyticsEvent adFailed(const foundation::Error& error) {
    return AnalyticsEvent(Name::ads,
                          {.interactionGoal = Goal::adFailed, .adsInteractionDetail = error.localizedDescription()});
}

AnalyticsEvent adClosed() { return AnalyticsEvent(Name::ads, {.interactionGoal = Goal::adClosed}); }

}  // namespace QMAnalytics::ResultsList

}  // namespace quelmoapp
