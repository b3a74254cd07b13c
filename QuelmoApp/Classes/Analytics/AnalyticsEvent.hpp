#pragma once
// The analytics vocabulary: every event is a name and flat text parameters.
// Screens build events through the typed constructor (or the catalogue that
// wraps it); building one sends nothing, `track()` sends it with the standard
// parameters, subject to the suppression rules. All of it is main-thread
// state without a lock: a call from another thread stops the program.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

namespace quelmoapp {

// Each closed vocabulary is one list of (case, text); the enum and its texts come from it.
// clang-format off
#define QMA_EVENT_NAMES(X) \
    X(screenSearch, "screen_search") \
    X(screenFavs, "screen_favs") \
    X(screenAlerts, "screen_alerts") \
    X(screenMore, "screen_more") \
    X(screenHistory, "screen_history") \
    X(screenAds, "screen_ads") \
    X(screenFilters, "screen_filters") \
    X(screenStart, "screen_start") \
    X(screenLocation, "screen_location") \
    X(screenSrp, "screen_srp") \
    X(screenPdp, "screen_pdp") \
    X(imageGallery, "imageGallery") \
    X(requestReview, "requestReview") \
    X(favourites, "favourites") \
    X(expand, "expand") \
    X(navigate, "navigate") \
    X(share, "share") \
    X(interaction, "interaction") \
    X(phonecall, "phonecall") \
    X(clickthrough, "clickthrough") \
    X(lead, "lead") \
    X(sendToBackground, "sendToBackground") \
    X(search, "search") \
    X(load, "load") \
    X(appOpen, "app_open") \
    X(openDl, "open_dl") \
    X(openCampaign, "open_campaign") \
    X(openAlert, "open_alert") \
    X(openPush, "open_push") \
    X(openShortcut, "open_shortcut") \
    X(listingsDisplayed, "listings_displayed") \
    X(ads, "ads") \
    X(feedback, "feedback")

#define QMA_PAGE_TYPES(X) \
    X(srp, "srp") \
    X(pdp, "pdp") \
    X(alerts, "alerts") \
    X(favs, "favs") \
    X(search, "search") \
    X(more, "more") \
    X(history, "history") \
    X(ads, "ads") \
    X(filters, "filters") \
    X(start, "start") \
    X(location, "location")

#define QMA_INTERACTION_CONTAINERS(X) \
    X(navigationBar, "navigationBar") \
    X(features, "features") \
    X(description, "description") \
    X(address, "address") \
    X(tips, "tips") \
    X(stickyButton, "stickyButton") \
    X(viewing, "viewing") \
    X(imageGallery, "imageGallery") \
    X(listingCard, "listingCard") \
    X(listingCell, "listingCell") \
    X(galleryViewCard, "galleryViewCard") \
    X(mainInfo, "mainInfo") \
    X(imageGalleryInPage, "imageGallery_inPage") \
    X(imageGalleryFullScreen, "imageGallery_fullScreen") \
    X(imageGalleryInList, "imageGallery_inList") \
    X(stickyButtonPdp, "stickyButtonPdp") \
    X(stickyButtonFavs, "stickyButtonFavs") \
    X(unset, "unset") \
    X(contact, "contact") \
    X(ppaPromo, "PPApromo") \
    X(ppaPromoSearch, "PPApromoSearch") \
    X(mapPdpPreview, "mapPdpPreview") \
    X(targetLanguage, "targetLanguage") \
    X(rent, "rent") \
    X(buy, "buy") \
    X(map, "map") \
    X(ads, "ads") \
    X(searchBar, "searchBar") \
    X(requestPopup, "requestPopup") \
    X(searchSubscription, "searchSubscription") \
    X(currentLocation, "currentLocation") \
    X(suggestedLocations, "suggestedLocations") \
    X(popularLocation, "popularLocation") \
    X(recentLocation, "recentLocation") \
    X(multipleLocations, "multipleLocations") \
    X(customLocation, "customLocation")

#define QMA_INTERACTION_GOALS(X) \
    X(addToFavourites, "addToFavourites") \
    X(removeFromFavourites, "removeFromFavourites") \
    X(showMore, "showMore") \
    X(showLess, "showLess") \
    X(translateDescription, "translateDescription") \
    X(externalMap, "externalMap") \
    X(sharePdp, "sharePdp") \
    X(goBack, "goBack") \
    X(openMessage, "openMessage") \
    X(cancelMessage, "cancelMessage") \
    X(remoteViewing, "remoteViewing") \
    X(virtualTour, "virtualTour") \
    X(movingCleaningQuotes, "movingCleaningQuotes") \
    X(rentalDepositAlternative, "rentalDepositAlternative") \
    X(orderDebtCollectionRegister, "orderDebtCollectionRegister") \
    X(mortgageComparisonTool, "mortgageComparisonTool") \
    X(locationDemographyTaxesOverview, "locationDemographyTaxesOverview") \
    X(marketValueLocationCheck, "marketValueLocationCheck") \
    X(mortgageCalculatorMP, "mortgageCalculatorMP") \
    X(preQualificationMP, "preQualificationMP") \
    X(openFullScreenGallery, "openFullScreenGallery") \
    X(openNextImage, "openNextImage") \
    X(openPreviousImage, "openPreviousImage") \
    X(closeFullScreenGallery, "closeFullScreenGallery") \
    X(rotateImage, "rotateImage") \
    X(reportListing, "reportListing") \
    X(surveyListing, "surveyListing") \
    X(openMap, "openMap") \
    X(openFilters, "openFilters") \
    X(sort, "sort") \
    X(showExtendedSearch, "showExtendedSearch") \
    X(showSimpleSearch, "showSimpleSearch") \
    X(openPdpOverlay, "openPdpOverlay") \
    X(insertion, "insertion") \
    X(getConsent, "getConsent") \
    X(adFailed, "adFailed") \
    X(adClosed, "adClosed") \
    X(createAd, "createAd") \
    X(viewAds, "viewAds") \
    X(getLocationPermissions, "getLocationPermissions") \
    X(createSearchSubscription, "createSearchSubscription") \
    X(selectLocation, "selectLocation")

#define QMA_INTERACTION_ELEMENTS(X) \
    X(tapLink, "tapLink") \
    X(tapButton, "tapButton") \
    X(tapIcon, "tapIcon") \
    X(tapCTA, "tapCTA") \
    X(tapPin, "tapPin") \
    X(number, "number") \
    X(cta, "CTA") \
    X(tapImage, "tapImage") \
    X(rotateToPortrait, "rotateToPortrait") \
    X(rotateToLandscape, "rotateToLandscape") \
    X(swipeImageLeft, "swipeImageLeft") \
    X(swipeImageRight, "swipeImageRight") \
    X(selectDropDown, "selectDropDown") \
    X(tapSearch, "tapSearch") \
    X(carousel, "carousel") \
    X(confirmationScreen, "confirmationScreen")

#define QMA_PAGE_SUBTYPES(X) \
    X(simple, "simple") \
    X(extended, "extended")

#define QMA_SEARCH_TYPES(X) \
    X(location, "location") \
    X(polygon, "polygon") \
    X(history, "history") \
    X(map, "map") \
    X(alert, "alert") \
    X(favs, "favs") \
    X(lastSearch, "lastSearch")

#define QMA_OFFER_TYPES(X) \
    X(rent, "rent") \
    X(buy, "buy")

#define QMA_PHONE_CALL_TYPES(X) \
    X(listerPhone, "lister-phone") \
    X(viewingPhone, "viewing-phone")

#define QMA_LISTING_VIEWINGS(X) \
    X(remote, "remote")

#define QMA_LISTING_TYPES(X) \
    X(premium, "premium") \
    X(top, "top") \
    X(basic, "basic") \
    X(standard, "std")

#define QMA_LISTING_SOURCES(X) \
    X(list, "list") \
    X(map, "map") \
    X(recommendations, "recommendations") \
    X(gallery, "gallery")

#define QMA_LISTING_STATUSES(X) \
    X(removed, "removed")

#define QMA_SEARCH_SOURCES(X) \
    X(location, "location") \
    X(polygon, "polygon") \
    X(history, "history") \
    X(alert, "alert") \
    X(push, "push") \
    X(map, "map") \
    X(emptyAlert, "emptyAlert")

#define QMA_LIST_TYPES(X) \
    X(list, "list") \
    X(map, "map") \
    X(listCell, "list_cell") \
    X(listHorizontal, "list_horizontal")

#define QMA_LIST_NAMES(X) \
    X(results, "results") \
    X(alerts, "alerts") \
    X(lastSearch, "lastSearch") \
    X(favourites, "favourites") \
    X(recommendations, "recommendations")

#define QMA_APP_SOURCES(X) \
    X(dl, "dl") \
    X(campaign, "campaign") \
    X(ulPdpAlert, "ulPdpAlert") \
    X(ulPdpAlertUtm, "ulPdpAlertUtm") \
    X(push, "push") \
    X(shortcut, "shortcut") \
    X(direct, "direct") \
    X(alerts, "alerts")

#define QMA_SHORTCUTS(X) \
    X(search, "shortcut_search") \
    X(favs, "shortcut_favs") \
    X(alerts, "shortcut_alert")

#define QMA_INTERFACE_STYLES(X) \
    X(light, "light") \
    X(dark, "dark")

#define QMA_CONTEXTS(X) \
    X(search, "search") \
    X(alerts, "alerts") \
    X(favs, "favs") \
    X(more, "more") \
    X(external, "external") \
    X(ads, "ads")

// clang-format on

#define QMA_ENUM_CASE(name, text) name,
#define QMA_ENUM_TEXT(name, text) std::string_view(text),

/// The texts of a vocabulary, indexed by case.
template <class E>
struct AnalyticsTexts;

/// The fixed text of a case.
template <class E>
std::string_view text(E value) {
    return AnalyticsTexts<E>::values[static_cast<std::size_t>(value)];
}

/// The case whose text is exactly `text` (case-sensitive); none for any other text.
template <class E>
std::optional<E> caseFromText(std::string_view text) {
    const auto& values = AnalyticsTexts<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

class AnalyticsEventSink;

class AnalyticsEvent : public foundation::NSObject {
public:
#define QMA_DECLARE_ENUM(Type, LIST) enum class Type { LIST(QMA_ENUM_CASE) };
    QMA_DECLARE_ENUM(Name, QMA_EVENT_NAMES)
    QMA_DECLARE_ENUM(PageType, QMA_PAGE_TYPES)
    QMA_DECLARE_ENUM(InteractionContainer, QMA_INTERACTION_CONTAINERS)
    QMA_DECLARE_ENUM(InteractionGoal, QMA_INTERACTION_GOALS)
    QMA_DECLARE_ENUM(InteractionElement, QMA_INTERACTION_ELEMENTS)
    QMA_DECLARE_ENUM(PageSubtype, QMA_PAGE_SUBTYPES)
    QMA_DECLARE_ENUM(SearchType, QMA_SEARCH_TYPES)
    QMA_DECLARE_ENUM(OfferType, QMA_OFFER_TYPES)
    QMA_DECLARE_ENUM(PhoneCallType, QMA_PHONE_CALL_TYPES)
    QMA_DECLARE_ENUM(ListingViewing, QMA_LISTING_VIEWINGS)
    QMA_DECLARE_ENUM(ListingType, QMA_LISTING_TYPES)
    QMA_DECLARE_ENUM(ListingSource, QMA_LISTING_SOURCES)
    QMA_DECLARE_ENUM(ListingStatus, QMA_LISTING_STATUSES)
    QMA_DECLARE_ENUM(SearchSource, QMA_SEARCH_SOURCES)
    QMA_DECLARE_ENUM(ListType, QMA_LIST_TYPES)
    QMA_DECLARE_ENUM(ListName, QMA_LIST_NAMES)
    QMA_DECLARE_ENUM(AppSource, QMA_APP_SOURCES)
    QMA_DECLARE_ENUM(Shortcut, QMA_SHORTCUTS)
    QMA_DECLARE_ENUM(InterfaceStyle, QMA_INTERFACE_STYLES)
    QMA_DECLARE_ENUM(Context, QMA_CONTEXTS)
#undef QMA_DECLARE_ENUM

    /// The typed constructor's optional arguments, in the order their keys are written;
    /// an absent one writes no key. Use designated initializers: {.offerType = OfferType::buy}.
    struct Arguments {
        std::optional<InteractionContainer> interactionContainer{};
        std::optional<InteractionGoal> interactionGoal{};
        std::optional<InteractionElement> interactionElement{};
        std::optional<std::string> interactionDetail{};
        std::optional<PageSubtype> pageSubtype{};
        std::optional<SearchType> searchType{};
        std::optional<std::string> searchTerm{};
        std::optional<std::string> techLeadId{};
        std::optional<std::string> formLead{};
        std::optional<OfferType> offerType{};
        std::optional<std::string> listingId{};
        std::optional<std::string> searchClickListingId{};
        std::optional<PageType> contentType{};
        std::optional<std::string> itemId{};
        std::optional<std::string> targetUrl{};
        std::optional<PhoneCallType> phoneCallType{};
        std::optional<ListingViewing> listingViewing{};
        std::optional<std::string> listingZip{};
        std::optional<ListingType> listingType{};
        std::optional<ListingType> searchListingType{};
        std::optional<std::string> listingCategories{};
        std::optional<std::string> listingPictureCount{};
        std::optional<ListingSource> listingSource{};
        std::optional<ListingStatus> listingStatus{};
        std::optional<std::int64_t> numberOfResultsOnList{};
        std::optional<std::int64_t> numberOfContactedItems{};
        std::optional<std::int64_t> numberOfPremiumItems{};
        std::optional<std::int64_t> numberOfPremiumItemsDisplayed{};
        std::optional<std::int64_t> numberOfRemovedItems{};
        std::optional<std::string> positionResultList{};
        std::optional<std::string> searchTermGeo{};
        std::optional<std::int64_t> searchTermNumberOfTerms{};
        std::optional<SearchSource> searchSource{};
        std::optional<std::string> searchFilter{};
        std::optional<std::string> listingsDisplayed{};
        std::optional<std::string> listingsDisplayedIndex{};
        std::optional<ListType> listType{};
        std::optional<QMAResultSorting> srpSortOption{};
        std::optional<std::string> chooseType{};
        std::optional<ListName> listName{};
        std::optional<std::string> appStartType{};
        std::optional<AppSource> appSource{};
        std::optional<std::string> subscriptionId{};
        std::optional<std::string> notificationId{};
        std::optional<std::string> source{};
        std::optional<std::string> medium{};
        std::optional<std::string> campaign{};
        std::optional<Shortcut> shortcut{};
        std::optional<std::string> inactiveTime{};
        std::optional<std::string> timeRunning{};
        std::optional<bool> featureTranslate{};
        std::optional<std::string> activeTime{};
        std::optional<InterfaceStyle> mode{};
        std::optional<std::string> adsInteractionDetail{};
        std::optional<bool> ads{};
        std::optional<std::string> seller{};
        std::optional<std::string> listItemsIds{};
    };

    /// The raw constructor: stores both; a known "page_type" text in `metadata` becomes the
    /// class-level page type. Main thread.
    AnalyticsEvent(std::string name, foundation::Value::Dictionary metadata);
    /// The typed constructor: the page-type rule, then the parameters as texts. "open_shortcut"
    /// without a shortcut is a programming error and stops the program. Main thread.
    AnalyticsEvent(Name name, const Arguments& arguments);
    explicit AnalyticsEvent(Name name);

    const std::string& name() const { return name_; }
    const foundation::Value::Dictionary& metadata() const { return metadata_; }
    /// The "page_type" entry when it is the exact text of a page type.
    std::optional<PageType> pageType() const;
    /// The "label" entry when it is a text, else the empty text.
    std::string label() const;

    /// Sends a copy of the event with the standard parameters, or drops it while tracking is
    /// suppressed; screen events before any page type is known go out 500 ms later. Main thread.
    void track() const;

    // Class-level state; main thread only.
    /// The page type of the screen the user is on, as far as the events tell it.
    static std::optional<PageType> currentPageType();
    static bool suppressTrackingTillSrpShown();
    static void setSuppressTrackingTillSrpShown(bool value);
    static bool suppressTrackingTillPdpShown();
    static void setSuppressTrackingTillPdpShown(bool value);
    static bool suppressTrackingTillShortcutFavsShown();
    static void setSuppressTrackingTillShortcutFavsShown(bool value);
    static bool suppressTrackingTillShortcutAlertsShown();
    static void setSuppressTrackingTillShortcutAlertsShown(bool value);
    static bool suppressTrackingTillPresentedPdpClosed();
    static void setSuppressTrackingTillPresentedPdpClosed(bool value);
    static bool isExternalLaunch();
    static void setIsExternalLaunch(bool value);
    static int maxSuppressTrackingCounter();
    /// After five drops in a row clears every flag and answers false; else true while a
    /// flag is set (counting the drop).
    static bool isTrackingSuppressed();
    static void unsuppressAllSuppressFlags();
    /// The installation's visitor identifier, made and stored under "visitorId" on first use.
    static const std::string& visitorId();
    /// A fresh event identifier: milliseconds since 1970, ".", 12 random letters and digits.
    static std::string unixEpocheTimeAndRandomAlphanumericAsString();

    /// Where sent events go instead of the analytics-event client (tests); empty restores
    /// the client. The sink receives the event as sent, with its completed parameters.
    static void setSink(std::shared_ptr<AnalyticsEventSink> sink);

    /// Forgets the class-level state (page type, flags, counter, visitor id read): tests only.
    static void resetClassStateForTesting();

    // The ad hoc watchlist events, made once; passed to the tag-parameter manager, never tracked.
    static const AnalyticsEvent& favHeaderDelete();
    static const AnalyticsEvent& favHeaderDeleteConf();
    static const AnalyticsEvent& favSelect();
    static const AnalyticsEvent& favHeaderShare();
    static const AnalyticsEvent& favAllNonContacted();
    static const AnalyticsEvent& favAllContacted();
    static const AnalyticsEvent& favMessageOne();
    static const AnalyticsEvent& favMessageMultiple();
    static const AnalyticsEvent& favMessageMultipleCancel();
    static const AnalyticsEvent& favSwipeDelete();
    static const AnalyticsEvent& favSwipeShare();
    static const AnalyticsEvent& favSwipeMail();
    static const AnalyticsEvent& favSwipeCall();
    static const AnalyticsEvent& favSwipeLeading();
    static const AnalyticsEvent& favSwipeTrailing();
    static const AnalyticsEvent& favEmptySearch();
    static const AnalyticsEvent& alertsEmptySearch();

    static constexpr std::string_view unset = "unset";
    static constexpr std::string_view inquiryId = "inquiryId";

    friend bool operator==(const AnalyticsEvent& a, const AnalyticsEvent& b) {
        return a.name_ == b.name_ && a.metadata_ == b.metadata_;
    }

private:
    void send(foundation::Value::Dictionary parameters) const;

    std::string name_;
    foundation::Value::Dictionary metadata_;
};

class AnalyticsEventSink {
public:
    virtual ~AnalyticsEventSink() = default;
    virtual void send(const AnalyticsEvent& event) = 0;
};

/// Keeps every event sent to it, oldest first.
class RecordingAnalyticsSink final : public AnalyticsEventSink {
public:
    void send(const AnalyticsEvent& event) override;
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    /// Called with each event as it arrives, to see what else had happened by then.
    std::function<void(const AnalyticsEvent&)> onSend;

private:
    std::vector<AnalyticsEvent> events_;
};

/// The tracked text of a sort option: price options by offer type (rent when absent).
std::string_view stringValue(QMAResultSorting option, std::optional<AnalyticsEvent::OfferType> offerType);

#define QMA_DEFINE_TEXTS(Type, LIST)                             \
    template <>                                                  \
    struct AnalyticsTexts<AnalyticsEvent::Type> {                \
        static constexpr std::array values{LIST(QMA_ENUM_TEXT)}; \
    };
QMA_DEFINE_TEXTS(Name, QMA_EVENT_NAMES)
QMA_DEFINE_TEXTS(PageType, QMA_PAGE_TYPES)
QMA_DEFINE_TEXTS(InteractionContainer, QMA_INTERACTION_CONTAINERS)
QMA_DEFINE_TEXTS(InteractionGoal, QMA_INTERACTION_GOALS)
QMA_DEFINE_TEXTS(InteractionElement, QMA_INTERACTION_ELEMENTS)
QMA_DEFINE_TEXTS(PageSubtype, QMA_PAGE_SUBTYPES)
QMA_DEFINE_TEXTS(SearchType, QMA_SEARCH_TYPES)
QMA_DEFINE_TEXTS(OfferType, QMA_OFFER_TYPES)
QMA_DEFINE_TEXTS(PhoneCallType, QMA_PHONE_CALL_TYPES)
QMA_DEFINE_TEXTS(ListingViewing, QMA_LISTING_VIEWINGS)
QMA_DEFINE_TEXTS(ListingType, QMA_LISTING_TYPES)
QMA_DEFINE_TEXTS(ListingSource, QMA_LISTING_SOURCES)
QMA_DEFINE_TEXTS(ListingStatus, QMA_LISTING_STATUSES)
QMA_DEFINE_TEXTS(SearchSource, QMA_SEARCH_SOURCES)
QMA_DEFINE_TEXTS(ListType, QMA_LIST_TYPES)
QMA_DEFINE_TEXTS(ListName, QMA_LIST_NAMES)
QMA_DEFINE_TEXTS(AppSource, QMA_APP_SOURCES)
QMA_DEFINE_TEXTS(Shortcut, QMA_SHORTCUTS)
QMA_DEFINE_TEXTS(InterfaceStyle, QMA_INTERFACE_STYLES)
QMA_DEFINE_TEXTS(Context, QMA_CONTEXTS)
#undef QMA_DEFINE_TEXTS
#undef QMA_EVENT_NAMES
#undef QMA_PAGE_TYPES
#undef QMA_INTERACTION_CONTAINERS
#undef QMA_INTERACTION_GOALS
#undef QMA_INTERACTION_ELEMENTS
#undef QMA_PAGE_SUBTYPES
#undef QMA_SEARCH_TYPES
#undef QMA_OFFER_TYPES
#undef QMA_PHONE_CALL_TYPES
#undef QMA_LISTING_VIEWINGS
#undef QMA_LISTING_TYPES
#undef QMA_LISTING_SOURCES
#undef QMA_LISTING_STATUSES
#undef QMA_SEARCH_SOURCES
#undef QMA_LIST_TYPES
#undef QMA_LIST_NAMES
#undef QMA_APP_SOURCES
#undef QMA_SHORTCUTS
#undef QMA_INTERFACE_STYLES
#undef QMA_CONTEXTS
#undef QMA_ENUM_CASE
#undef QMA_ENUM_TEXT

}  // namespace quelmoapp
