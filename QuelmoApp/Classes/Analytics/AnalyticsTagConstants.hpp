#pragma once
// The tag-parameter keys and values the tag-parameter manager and the older
// screens share with the analytics events.

#include <optional>
#include <string>
#include <string_view>

namespace quelmoapp::AnalyticsTags {

inline constexpr std::string_view gtmAppStartType = "app_start_type";
inline constexpr std::string_view gtmWarmStartCouldBeAnyScreen = "WarmStartCouldBeAnyScreen";
inline constexpr std::string_view gtmLandedPageType = "landed_page_type";
inline constexpr std::string_view gtmBytesmithers = "bytesmithers";
inline constexpr std::string_view gtmAppBuildNumber = "app_build_number";
inline constexpr std::string_view gtmDeviceModelName = "device_model_name";
inline constexpr std::string_view gtmSessionID = "session_id";
inline constexpr std::string_view gtmSessionIdAlphaNumericChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr int gtmSessionIdRandomAlphaNumericStringLength = 12;
inline constexpr std::string_view gtmClientsideTimestamp = "clientside_timestamp";
inline constexpr std::string_view gtmVisitorId = "visitorID";
inline constexpr std::string_view gtmApsDeviceToken = "apsDeviceToken";
inline constexpr std::string_view gtmCorrespondsToOldTracking = "corresponds_to_old_tracking";
inline constexpr std::string_view gtmCorrespondsToOldTrackingEmpty = "";
inline constexpr std::string_view gtmReferralString = "referral_string";
inline constexpr std::string_view gtmReferralStringNoTr = "";
inline constexpr std::string_view gtmPageType = "page_type";
inline constexpr std::string_view gtmListingID = "listingID";
inline constexpr std::string_view gtmListingZIP = "listingZIP";
inline constexpr std::string_view gtmListingStatus = "listing_status";
inline constexpr std::string_view gtmListingStatusActive = "active";
inline constexpr std::string_view gtmListingStatusPaused = "paused";
inline constexpr std::string_view gtmListingViewing = "listing_viewing";
inline constexpr std::string_view gtmListingViewingRemote = "remote";
inline constexpr std::string_view gtmListingViewingNone = "";
inline constexpr std::string_view gtmListingZIPEmpty = "";
inline constexpr std::string_view gtmListingFlags = "listing_flags";
inline constexpr std::string_view gtmListingVas = "listing_vas";
inline constexpr std::string_view gtmSearchTermGeo = "search_term_geo";
inline constexpr std::string_view gtmSearchFilter = "search_filter";
inline constexpr std::string_view gtmScreenString = "screen_string";
inline constexpr std::string_view gtmScreenStringUtmSourcePattern = "utm_";
inline constexpr std::string_view gtmScreenStringUtmSourceDefault = "";
inline constexpr std::string_view gtmDetailpage = "detailpage";
inline constexpr std::string_view gtmPhonecall = "phonecall";
inline constexpr std::string_view gtmClickthrough = "clickthrough";
inline constexpr std::string_view gtmInteraction = "interaction";
inline constexpr std::string_view gtmPdp = "pdp";
inline constexpr std::string_view gtmStandardListingFlagsType = "none";
inline constexpr std::string_view gtmStandardListingVasType = "none";
inline constexpr std::string_view gtmTopListingVasType = "top";
inline constexpr std::string_view gtmPremiumListingVasType = "premium";
inline constexpr std::string_view gtmSubscriptionId = "subscription_id";
inline constexpr std::string_view gtmNotificationId = "notification_id";
inline constexpr std::string_view gtmPdpReferralStreetView = "streetView";
inline constexpr std::string_view gtmSrp = "srp";
inline constexpr std::string_view gtmNumberResultsOnList = "number_results_on_list";
inline constexpr std::string_view gtmTop5ListingIDs = "top5_listingIDs";
inline constexpr std::string_view gtmResultType = "result_type";
inline constexpr std::string_view gtmResultTypeList = "list";
inline constexpr std::string_view gtmResultTypeMap = "map";
inline constexpr std::string_view gtmResultTypeGallery = "gallery";
inline constexpr std::string_view gtmResultTypeSplit = "split";
inline constexpr std::string_view gtmResultZbaClientRef = "clientRef";
inline constexpr std::string_view gtmPageLeadTypeUnset = "unset";
inline constexpr std::string_view gtmFav = "fav";
inline constexpr std::string_view gtmPhonecallType = "phonecall_type";
inline constexpr std::string_view gtmPhonecallTypeUnset = "none";
inline constexpr std::string_view gtmPhonecallTypeContact = "contact";
inline constexpr std::string_view gtmPhonecallTypeAgency = "agency";
inline constexpr std::string_view gtmPhonecallTypeMobile = "mobile";
inline constexpr std::string_view gtmPhonecallTypeVisit = "visit";
inline constexpr std::string_view gtmPhonecallNumber = "phonecall_number";
inline constexpr std::string_view gtmPhonecallNumberEmpty = "";
inline constexpr std::string_view gtmPhonecallPageTypeUnset = "unset";
inline constexpr std::string_view gtmPositionResultlist = "position_resultlist";
inline constexpr std::string_view gtmPositionResultlistMap = "-1";
inline constexpr std::string_view gtmTargetURL = "targetURL";
inline constexpr std::string_view gtmSearchInput = "search_input";
inline constexpr std::string_view gtmSubscription = "subscription";
inline constexpr std::string_view gtmEventCategoryKey = "event_category";
inline constexpr std::string_view gtmEventActionKey = "event_action";
inline constexpr std::string_view gtmEventLabelKey = "event_label";
inline constexpr std::string_view gtmEventCategoryEmptyValue = "emptyCategory";
inline constexpr std::string_view gtmEventActionKeyEmptyValue = "emptyAction";
inline constexpr std::string_view gtmEventLabelKeyEmptyValue = "emptyLabel";
inline constexpr std::string_view gtmEventCategoryValueButton = "button";
inline constexpr std::string_view gtmEventCategoryValueCell = "cell";
inline constexpr std::string_view gtmEventActionValueClick = "click";
inline constexpr std::string_view gtmEventActionValueSwipe = "swipe";

/// The stored push device token, read once on first use and kept for the run. Main thread.
const std::optional<std::string>& gtmApsDeviceTokenRepresentation();
/// The media-group tracker's client reference, read once on first use and kept for the run. Main thread.
const std::string& gtmResultZbaClientRefValue();

}  // namespace quelmoapp::AnalyticsTags
