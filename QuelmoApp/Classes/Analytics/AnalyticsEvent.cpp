#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"

#include <random>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/SDKs/Analytics/AnalyticsClient.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/Date+Additions.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCGCD.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsTagConstants.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

namespace quelmoapp {

namespace {

using Name = AnalyticsEvent::Name;
using PageType = AnalyticsEvent::PageType;

struct AnalyticsClassState {
    std::optional<PageType> pageType;
    bool suppressTillSrpShown = false;
    bool suppressTillPdpShown = false;
    bool suppressTillShortcutFavsShown = false;
    bool suppressTillShortcutAlertsShown = false;
    bool suppressTillPresentedPdpClosed = false;
    bool isExternalLaunch = false;
    int suppressedInARow = 0;
    std::optional<std::string> visitorId;
    std::shared_ptr<AnalyticsEventSink> sink;
};

AnalyticsClassState& classState(const char* caller) {
    foundation::dispatchPreconditionOnMain(caller);
    static auto* state = new AnalyticsClassState();  // never destroyed: events may be sent at exit
    return *state;
}

/// The page type the typed constructor's name sets; none leaves the current one.
std::optional<PageType> pageTypeSetBy(Name name, const AnalyticsEvent::Arguments& arguments) {
    switch (name) {
        case Name::screenSearch:
        case Name::ads:
            return PageType::search;
        case Name::screenFavs:
            return PageType::favs;
        case Name::screenAlerts:
            return PageType::alerts;
        case Name::screenMore:
            return PageType::more;
        case Name::screenHistory:
            return PageType::history;
        case Name::screenAds:
            return PageType::ads;
        case Name::screenFilters:
        case Name::expand:
            return PageType::filters;
        case Name::screenStart:
            return PageType::start;
        case Name::screenLocation:
            return PageType::location;
        case Name::screenSrp:
            return PageType::srp;
        case Name::screenPdp:
        case Name::openCampaign:
        case Name::openAlert:
            return PageType::pdp;
        case Name::openPush:
            return arguments.listingId ? PageType::pdp : PageType::srp;
        case Name::openShortcut:
            switch (*arguments.shortcut) {
                case AnalyticsEvent::Shortcut::search:
                    return PageType::search;
                case AnalyticsEvent::Shortcut::favs:
                    return PageType::favs;
                case AnalyticsEvent::Shortcut::alerts:
                    return PageType::alerts;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

class ParameterWriter {
public:
    explicit ParameterWriter(foundation::Value::Dictionary& parameters) : parameters_(parameters) {}

    void text(std::string_view key, const std::optional<std::string>& value) {
        if (value) parameters_.set(std::string(key), *value);
    }
    template <class E>
    void enumeration(std::string_view key, const std::optional<E>& value) {
        if (value) parameters_.set(std::string(key), std::string(quelmoapp::text(*value)));
    }
    void integer(std::string_view key, const std::optional<std::int64_t>& value) {
        if (value) parameters_.set(std::string(key), std::to_string(*value));
    }
    void boolean(std::string_view key, const std::optional<bool>& value) {
        if (value) parameters_.set(std::string(key), *value ? "true" : "false");
    }

private:
    foundation::Value::Dictionary& parameters_;
};

foundation::Value::Dictionary typedParameters(Name name, const AnalyticsEvent::Arguments& a) {
    foundation::Value::Dictionary parameters;
    ParameterWriter write(parameters);
    // Name-specific parameters first.
    if (name == Name::screenSrp) write.boolean("ads", a.ads);
    if (name == Name::openCampaign || name == Name::openAlert) {
        write.text("source", a.source);
        write.text("medium", a.medium);
        write.text("campaign", a.campaign);
    }
    if (name == Name::openShortcut) write.enumeration("shortcut", a.shortcut);

    const bool resultListName = name == Name::screenSrp || name == Name::search || name == Name::listingsDisplayed;
    const bool resultCountName =
        name == Name::screenSrp || name == Name::clickthrough || name == Name::listingsDisplayed;
    if (a.interactionContainer == AnalyticsEvent::InteractionContainer::targetLanguage) {
        write.text("interaction_container", qmutils::currentLanguageCode());
    } else {
        write.enumeration("interaction_container", a.interactionContainer);
    }
    write.enumeration("interaction_goal", a.interactionGoal);
    write.enumeration("interaction_element", a.interactionElement);
    write.text("interaction_detail", a.interactionDetail);
    write.enumeration("page_subtype", a.pageSubtype);
    write.enumeration("search_type", a.searchType);
    write.text("search_term", a.searchTerm);
    write.text("tech_leadId", a.techLeadId);
    write.text("form_lead", a.formLead);
    write.enumeration(resultListName ? "search_filter_offerType" : "offerType", a.offerType);
    write.text("listingID", a.listingId);
    write.text("search_click_listingID", a.searchClickListingId);
    write.enumeration("content_type", a.contentType);
    write.text("item_id", a.itemId);
    write.text("targetURL", a.targetUrl);
    write.enumeration("phonecall_type", a.phoneCallType);
    write.enumeration("listing_viewing", a.listingViewing);
    write.text("listingZIP", a.listingZip);
    write.enumeration("listing_vas", a.listingType);
    write.enumeration("search_click_vas", a.searchListingType);
    write.text("listing_categories", a.listingCategories);
    write.text("listing_pictureCount", a.listingPictureCount);
    if (name != Name::screenSrp) write.enumeration("listing_source", a.listingSource);
    write.enumeration("listing_status", a.listingStatus);
    write.integer(resultCountName ? "number_results_on_list" : "number_of_items", a.numberOfResultsOnList);
    write.integer("number_of_contacted_items", a.numberOfContactedItems);
    write.integer("listings_vas_total", a.numberOfPremiumItems);
    write.integer("listings_vas_displayed", a.numberOfPremiumItemsDisplayed);
    write.integer("number_of_removed_items", a.numberOfRemovedItems);
    write.text("position_resultlist", a.positionResultList);
    write.text("search_term_geo", a.searchTermGeo);
    write.integer("search_term_numberOfTerms", a.searchTermNumberOfTerms);
    write.enumeration("search_source", a.searchSource);
    write.text("search_filter", a.searchFilter);
    write.text("listings_displayed", a.listingsDisplayed);
    write.text("listings_displayed_index", a.listingsDisplayedIndex);
    write.enumeration("list_type", a.listType);
    if (a.srpSortOption) write.text("search_sorted", std::string(stringValue(*a.srpSortOption, a.offerType)));
    write.text("chooseType", a.chooseType);
    write.enumeration("list_name", a.listName);
    write.text("app_start_type", a.appStartType);
    write.enumeration("app_source", a.appSource);
    write.text("subscription_id", a.subscriptionId);
    write.text("notificationId", a.notificationId);
    write.text("inactive_time", a.inactiveTime);
    write.text("timeRunning", a.timeRunning);
    write.boolean("feature_translate", a.featureTranslate);
    write.text("active_time", a.activeTime);
    write.enumeration("mode", a.mode);
    write.text("adsInteractionDetail", a.adsInteractionDetail);
    write.text("seller", a.seller);
    write.text("list_items_ids", a.listItemsIds);
    return parameters;
}

std::string millisecondsSince1970() { return std::to_string(qmcore::unixTimestamp(foundation::Date::now())); }

/// The context of the application's tab bar at the key window's root: the selected tab's, or none.
std::optional<AnalyticsEvent::Context> keyWindowContext() {
    auto window = uikit::UIWindow::keyWindow();
    if (!window) return std::nullopt;
    auto tabBar = std::dynamic_pointer_cast<QMANavigationTabBarController>(window->rootViewController());
    if (!tabBar) return std::nullopt;
    using Context = AnalyticsEvent::Context;
    static constexpr std::array<Context, 5> byTab{Context::search, Context::favs, Context::alerts, Context::ads,
                                                  Context::more};
    const std::size_t index = tabBar->selectedIndex();
    if (index >= byTab.size()) return std::nullopt;
    return byTab[index];
}

/// Whether an event of this name is sent, applying the suppression table's flag changes.
bool passesSuppression(const std::string& nameText) {
    auto& state = classState("AnalyticsEvent::track");
    switch (caseFromText<Name>(nameText).value_or(Name::interaction)) {
        case Name::screenFavs:
            if (state.suppressTillShortcutFavsShown) {
                state.suppressTillShortcutFavsShown = false;
                return true;
            }
            break;
        case Name::screenAlerts:
            if (state.suppressTillShortcutAlertsShown) {
                state.suppressTillShortcutAlertsShown = false;
                return true;
            }
            break;
        case Name::sendToBackground:
            AnalyticsEvent::unsuppressAllSuppressFlags();
            return true;
        case Name::openPush:
            state.suppressTillPdpShown = true;
            state.suppressTillSrpShown = true;
            return true;
        case Name::screenPdp:
        case Name::appOpen:
        case Name::openDl:
        case Name::openCampaign:
        case Name::openAlert:
            return true;
        default:
            break;
    }
    return !AnalyticsEvent::isTrackingSuppressed();
}

std::map<std::string, std::string> clientParameters(const foundation::Value::Dictionary& parameters) {
    std::map<std::string, std::string> texts;
    for (const auto& entry : parameters) {
        if (const auto* text = entry.value.asString()) {
            texts.emplace(entry.key, *text);
        } else if (auto flag = entry.value.asBool()) {
            texts.emplace(entry.key, *flag ? "true" : "false");
        } else if (auto integer = entry.value.asInt64()) {
            texts.emplace(entry.key, std::to_string(*integer));
        }
        // The client takes texts only; other values of a raw event are not sent.
    }
    return texts;
}

const AnalyticsEvent& adHocEvent(std::string_view label) {
    // Each label's event is made once; the map keeps them for the run.
    static auto* events = new std::map<std::string, AnalyticsEvent, std::less<>>();
    auto found = events->find(label);
    if (found == events->end()) {
        std::string text(label);
        found = events->emplace(text, AnalyticsEvent("adhoc_" + text, {{"label", text}})).first;
    }
    return found->second;
}

}  // namespace

AnalyticsEvent::AnalyticsEvent(std::string name, foundation::Value::Dictionary metadata)
    : name_(std::move(name)), metadata_(std::move(metadata)) {
    auto& state = classState("AnalyticsEvent::AnalyticsEvent");
    if (auto own = pageType()) state.pageType = own;
}

AnalyticsEvent::AnalyticsEvent(Name name, const Arguments& arguments)
    : AnalyticsEvent(
          [&] {
              auto& state = classState("AnalyticsEvent::AnalyticsEvent");
              if (name == Name::openShortcut && !arguments.shortcut) {
                  foundation::fatalError("AnalyticsEvent: \"open_shortcut\" needs its shortcut");
              }
              if (auto set = pageTypeSetBy(name, arguments)) state.pageType = set;
              return std::string(text(name));
          }(),
          typedParameters(name, arguments)) {}

AnalyticsEvent::AnalyticsEvent(Name name) : AnalyticsEvent(name, Arguments{}) {}

std::optional<AnalyticsEvent::PageType> AnalyticsEvent::pageType() const {
    const auto* value = metadata_.find("page_type");
    const auto* text = value ? value->asString() : nullptr;
    return text ? caseFromText<PageType>(*text) : std::nullopt;
}

std::string AnalyticsEvent::label() const {
    const auto* value = metadata_.find("label");
    const auto* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

void AnalyticsEvent::track() const {
    foundation::Value::Dictionary parameters = metadata_;
    if (!passesSuppression(name_)) return;
    auto& state = classState("AnalyticsEvent::track");
    parameters.set(std::string(AnalyticsTags::gtmClientsideTimestamp), millisecondsSince1970());
    parameters.set(std::string(AnalyticsTags::gtmSessionID), unixEpocheTimeAndRandomAlphanumericAsString());
    parameters.set(std::string(AnalyticsTags::gtmVisitorId), visitorId());
    parameters.set(std::string(AnalyticsTags::gtmDeviceModelName), qmcore::machineModel());
    if (state.pageType) {
        parameters.set(std::string(AnalyticsTags::gtmPageType), std::string(text(*state.pageType)));
    } else {
        parameters.remove(AnalyticsTags::gtmPageType);
    }
    std::optional<Context> context;
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread(
        [&] { context = state.isExternalLaunch ? std::optional(Context::external) : keyWindowContext(); });
    if (context) {
        parameters.set("context", std::string(text(*context)));
    } else {
        parameters.remove("context");
    }
    if (name_.find("screen") != std::string::npos && !state.pageType) {
        foundation::DispatchQueue::main()->asyncAfter(0.5,
                                                      [event = *this, parameters = std::move(parameters)]() mutable {
                                                          if (!isTrackingSuppressed())
                                                              event.send(std::move(parameters));
                                                      });
        return;
    }
    send(std::move(parameters));
}

void AnalyticsEvent::send(foundation::Value::Dictionary parameters) const {
    auto& state = classState("AnalyticsEvent::track");
    if (auto sink = state.sink) {  // a copy, so a sink that replaces itself stays alive
        AnalyticsEvent sent = *this;
        sent.metadata_ = std::move(parameters);
        sink->send(sent);
        return;
    }
    analytics::AnalyticsClient::shared().logEvent(name_, clientParameters(parameters));
}

std::optional<AnalyticsEvent::PageType> AnalyticsEvent::currentPageType() {
    return classState("AnalyticsEvent::currentPageType").pageType;
}

#define QMA_FLAG_ACCESSORS(Getter, Setter, field)                                          \
    bool AnalyticsEvent::Getter() { return classState("AnalyticsEvent::" #Getter).field; } \
    void AnalyticsEvent::Setter(bool value) { classState("AnalyticsEvent::" #Setter).field = value; }
QMA_FLAG_ACCESSORS(suppressTrackingTillSrpShown, setSuppressTrackingTillSrpShown, suppressTillSrpShown)
QMA_FLAG_ACCESSORS(suppressTrackingTillPdpShown, setSuppressTrackingTillPdpShown, suppressTillPdpShown)
QMA_FLAG_ACCESSORS(suppressTrackingTillShortcutFavsShown, setSuppressTrackingTillShortcutFavsShown,
                   suppressTillShortcutFavsShown)
QMA_FLAG_ACCESSORS(suppressTrackingTillShortcutAlertsShown, setSuppressTrackingTillShortcutAlertsShown,
                   suppressTillShortcutAlertsShown)
QMA_FLAG_ACCESSORS(suppressTrackingTillPresentedPdpClosed, setSuppressTrackingTillPresentedPdpClosed,
                   suppressTillPresentedPdpClosed)
QMA_FLAG_ACCESSORS(isExternalLaunch, setIsExternalLaunch, isExternalLaunch)
#undef QMA_FLAG_ACCESSORS

int AnalyticsEvent::maxSuppressTrackingCounter() {
    return classState("AnalyticsEvent::maxSuppressTrackingCounter").suppressedInARow;
}

bool AnalyticsEvent::isTrackingSuppressed() {
    auto& state = classState("AnalyticsEvent::isTrackingSuppressed");
    if (state.suppressedInARow >= 5) {
        unsuppressAllSuppressFlags();
        state.suppressedInARow = 0;
        return false;
    }
    if (state.suppressTillSrpShown || state.suppressTillPdpShown || state.suppressTillShortcutFavsShown ||
        state.suppressTillShortcutAlertsShown || state.suppressTillPresentedPdpClosed) {
        ++state.suppressedInARow;
        return true;
    }
    state.suppressedInARow = 0;
    return false;
}

void AnalyticsEvent::unsuppressAllSuppressFlags() {
    auto& state = classState("AnalyticsEvent::unsuppressAllSuppressFlags");
    state.suppressTillSrpShown = false;
    state.suppressTillPdpShown = false;
    state.suppressTillShortcutFavsShown = false;
    state.suppressTillShortcutAlertsShown = false;
    state.suppressTillPresentedPdpClosed = false;
}

const std::string& AnalyticsEvent::visitorId() {
    auto& state = classState("AnalyticsEvent::visitorId");
    if (!state.visitorId) {
        UserAccountStore store;
        if (!store.visitorId()) store.setVisitorId(foundation::UUID().uuidString());
        state.visitorId = store.visitorId();
        if (!state.visitorId) foundation::fatalError("AnalyticsEvent: the visitor id was not stored");
    }
    return *state.visitorId;
}

std::string AnalyticsEvent::unixEpocheTimeAndRandomAlphanumericAsString() {
    static constexpr std::string_view alphabet = AnalyticsTags::gtmSessionIdAlphaNumericChars;
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string identifier = millisecondsSince1970() + ".";
    for (int i = 0; i < AnalyticsTags::gtmSessionIdRandomAlphaNumericStringLength; ++i) {
        identifier += alphabet[pick(generator)];
    }
    return identifier;
}

void AnalyticsEvent::setSink(std::shared_ptr<AnalyticsEventSink> sink) {
    classState("AnalyticsEvent::setSink").sink = std::move(sink);
}

void AnalyticsEvent::resetClassStateForTesting() {
    auto& state = classState("AnalyticsEvent::resetClassStateForTesting");
    // Field by field: GCC 12's release build takes a whole-struct assignment for a read of an
    // uninitialised text.
    state.pageType.reset();
    state.suppressTillSrpShown = false;
    state.suppressTillPdpShown = false;
    state.suppressTillShortcutFavsShown = false;
    state.suppressTillShortcutAlertsShown = false;
    state.suppressTillPresentedPdpClosed = false;
    state.isExternalLaunch = false;
    state.suppressedInARow = 0;
    state.visitorId.reset();
}

#define QMA_AD_HOC_EVENT(function, label) \
    const AnalyticsEvent& AnalyticsEvent::function() { return adHocEvent(label); }
QMA_AD_HOC_EVENT(favHeaderDelete, "fav_header_delete")
QMA_AD_HOC_EVENT(favHeaderDeleteConf, "fav_header_delete_conf")
QMA_AD_HOC_EVENT(favSelect, "fav_select")
QMA_AD_HOC_EVENT(favHeaderShare, "fav_header_share")
QMA_AD_HOC_EVENT(favAllNonContacted, "fav_non_cont")
QMA_AD_HOC_EVENT(favAllContacted, "fav_cont")
QMA_AD_HOC_EVENT(favMessageOne, "fav_message_one")
QMA_AD_HOC_EVENT(favMessageMultiple, "fav_message_multiple")
QMA_AD_HOC_EVENT(favMessageMultipleCancel, "fav_message_multiple_cancel")
QMA_AD_HOC_EVENT(favSwipeDelete, "fav_swipe_delete")
QMA_AD_HOC_EVENT(favSwipeShare, "fav_swipe_share")
QMA_AD_HOC_EVENT(favSwipeMail, "fav_swipe_mail")
QMA_AD_HOC_EVENT(favSwipeCall, "fav_swipe_call")
QMA_AD_HOC_EVENT(favSwipeLeading, "fav_swipe_leading")
QMA_AD_HOC_EVENT(favSwipeTrailing, "fav_swipe_trailing")
QMA_AD_HOC_EVENT(favEmptySearch, "fav_empty_search")
QMA_AD_HOC_EVENT(alertsEmptySearch, "alerts_empty_search")
#undef QMA_AD_HOC_EVENT

void RecordingAnalyticsSink::send(const AnalyticsEvent& event) {
    if (onSend) onSend(event);
    events_.push_back(event);
}

std::string_view stringValue(QMAResultSorting option, std::optional<AnalyticsEvent::OfferType> offerType) {
    const bool buy = offerType == AnalyticsEvent::OfferType::buy;
    switch (option) {
        case QMAResultSorting::topOffers:
            return "listingType_desc";
        case QMAResultSorting::latest:
            return "dateCreated_desc";
        case QMAResultSorting::priceAscending:
            return buy ? "purchasePrice_asc" : "monthlyRent_asc";
        case QMAResultSorting::priceDescending:
            return buy ? "purchasePrice_desc" : "monthlyRent_desc";
        case QMAResultSorting::roomsAscending:
            return "numberOfRooms_asc";
        case QMAResultSorting::roomsDescending:
            return "numberOfRooms_desc";
        case QMAResultSorting::citiesAscending:
            return "place_asc";
        case QMAResultSorting::citiesDescending:
            return "place_desc";
        case QMAResultSorting::location:
            return "location";
        case QMAResultSorting::distance:
            return "distance";
        case QMAResultSorting::cancel:
            return "cancel";
    }
    foundation::fatalError("stringValue: a sort option outside the closed set");
}

}  // namespace quelmoapp
