// The analytics vocabulary and its dispatch: the typed constructor's keys and
// texts, the page-type rule, the suppression sequence and the standard
// parameters every sent event carries.

#include <gtest/gtest.h>

#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

#include <memory>
#include <regex>
#include <set>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Categories/UIViewController+QMARoot.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsTagConstants.hpp"
#include "QuelmoApp/Classes/Core/Push/DeviceTokenStore.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using foundation::Value;
using quelmoapp::AnalyticsEvent;
using quelmoapp::QMAResultSorting;
using Name = AnalyticsEvent::Name;
using PageType = AnalyticsEvent::PageType;
using OfferType = AnalyticsEvent::OfferType;

namespace {

TEST(AnalyticsVocabulary, NamesAndPageTypesHaveTheirExactTextsAndOnlyThoseParseBack) {
    const std::vector<std::string> names{"screen_search",
                                         "screen_favs",
                                         "screen_alerts",
                                         "screen_more",
                                         "screen_history",
                                         "screen_ads",
                                         "screen_filters",
                                         "screen_start",
                                         "screen_location",
                                         "screen_srp",
                                         "screen_pdp",
                                         "imageGallery",
                                         "requestReview",
                                         "favourites",
                                         "expand",
                                         "navigate",
                                         "share",
                                         "interaction",
                                         "phonecall",
                                         "clickthrough",
                                         "lead",
                                         "sendToBackground",
                                         "search",
                                         "load",
                                         "app_open",
                                         "open_dl",
                                         "open_campaign",
                                         "open_alert",
                                         "open_push",
                                         "open_shortcut",
                                         "listings_displayed",
                                         "ads",
                                         "feedback"};
    ASSERT_EQ(quelmoapp::AnalyticsTexts<Name>::values.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(quelmoapp::text(static_cast<Name>(i)), names[i]) << i;
        EXPECT_EQ(quelmoapp::caseFromText<Name>(names[i]), static_cast<Name>(i));
    }
    EXPECT_EQ(quelmoapp::AnalyticsTexts<PageType>::values.size(), 11u);
    EXPECT_EQ(quelmoapp::AnalyticsTexts<AnalyticsEvent::InteractionContainer>::values.size(), 36u);
    EXPECT_EQ(quelmoapp::AnalyticsTexts<AnalyticsEvent::InteractionGoal>::values.size(), 42u);
    EXPECT_EQ(quelmoapp::AnalyticsTexts<AnalyticsEvent::InteractionElement>::values.size(), 16u);
    EXPECT_EQ(quelmoapp::caseFromText<Name>("Screen_srp"), std::nullopt);
    EXPECT_EQ(quelmoapp::caseFromText<PageType>("SRP"), std::nullopt);
    EXPECT_EQ(quelmoapp::text(AnalyticsEvent::Shortcut::alerts), "shortcut_alert");
    EXPECT_EQ(quelmoapp::text(AnalyticsEvent::ListingType::standard), "std");
    EXPECT_EQ(quelmoapp::text(AnalyticsEvent::InteractionContainer::imageGalleryFullScreen), "imageGallery_fullScreen");
}

TEST(AnalyticsTypedConstructor, WritesEachArgumentUnderItsKeyAsTextAndLeavesAbsentOnesOut) {
    struct Case {
        const char* what;
        Name name;
        AnalyticsEvent::Arguments arguments;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases{
        {"a name only", Name::interaction, {}, {}},
        {"clickthrough with buy", Name::clickthrough, {.offerType = OfferType::buy}, {{"offerType", "buy"}}},
        {"listings displayed with buy",
         Name::listingsDisplayed,
         {.offerType = OfferType::buy},
         {{"search_filter_offerType", "buy"}}},
        {"alerts screen with 3", Name::screenAlerts, {.numberOfResultsOnList = 3}, {{"number_of_items", "3"}}},
        {"result screen count", Name::screenSrp, {.numberOfResultsOnList = 1234}, {{"number_results_on_list", "1234"}}},
        {"result screen: a listing source without list type",
         Name::screenSrp,
         {.listingSource = AnalyticsEvent::ListingSource::map},
         {}},
        {"result screen: ads", Name::screenSrp, {.ads = false}, {{"ads", "false"}}},
        {"interaction ignores ads", Name::interaction, {.ads = true}, {}},
        {"campaign link",
         Name::openCampaign,
         {.source = "news", .medium = "mail", .campaign = "c1"},
         {{"source", "news"}, {"medium", "mail"}, {"campaign", "c1"}}},
        {"other names ignore the link arguments", Name::appOpen, {.source = "news", .campaign = "c1"}, {}},
        {"shortcut",
         Name::openShortcut,
         {.shortcut = AnalyticsEvent::Shortcut::alerts},
         {{"shortcut", "shortcut_alert"}}},
        {"negative integer, Boolean, empty text and enumerations",
         Name::lead,
         {.interactionGoal = AnalyticsEvent::InteractionGoal::openMessage,
          .interactionElement = AnalyticsEvent::InteractionElement::cta,
          .searchTerm = "",
          .contentType = PageType::pdp,
          .listingType = AnalyticsEvent::ListingType::standard,
          .listingSource = AnalyticsEvent::ListingSource::gallery,
          .numberOfRemovedItems = -1,
          .featureTranslate = true,
          .mode = AnalyticsEvent::InterfaceStyle::dark},
         {{"interaction_goal", "openMessage"},
          {"interaction_element", "CTA"},
          {"search_term", ""},
          {"content_type", "pdp"},
          {"listing_vas", "std"},
          {"listing_source", "gallery"},
          {"number_of_removed_items", "-1"},
          {"feature_translate", "true"},
          {"mode", "dark"}}},
        {"sort option with the offer type",
         Name::search,
         {.offerType = OfferType::buy, .srpSortOption = QMAResultSorting::priceDescending},
         {{"search_filter_offerType", "buy"}, {"search_sorted", "purchasePrice_desc"}}},
    };
    for (const auto& c : cases) {
        AnalyticsEvent event(c.name, c.arguments);
        EXPECT_EQ(event.name(), quelmoapp::text(c.name)) << c.what;
        EXPECT_EQ(quelmoapp::test::dictionaryTexts(event.metadata()), c.expected) << c.what;
    }
}

TEST(AnalyticsTypedConstructor, TheTargetLanguageContainerIsTheAppLanguage) {
    for (auto [locale, expected] : {std::pair{"de_CH", "de"}, std::pair{"ja_JP", "en"}}) {
        foundation::Locale::setCurrent(foundation::Locale(locale));
        AnalyticsEvent event(Name::interaction,
                             {.interactionContainer = AnalyticsEvent::InteractionContainer::targetLanguage});
        EXPECT_EQ(quelmoapp::test::dictionaryTexts(event.metadata()),
                  (std::map<std::string, std::string>{{"interaction_container", expected}}))
            << locale;
    }
}

TEST(AnalyticsSortTexts, PriceOptionsFollowTheOfferTypeAndRentIsTheDefault) {
    using enum QMAResultSorting;
    struct Row {
        QMAResultSorting option;
        const char* rent;
        const char* buy;
    };
    const std::vector<Row> rows{{topOffers, "listingType_desc", "listingType_desc"},
                                {latest, "dateCreated_desc", "dateCreated_desc"},
                                {priceAscending, "monthlyRent_asc", "purchasePrice_asc"},
                                {priceDescending, "monthlyRent_desc", "purchasePrice_desc"},
                                {roomsAscending, "numberOfRooms_asc", "numberOfRooms_asc"},
                                {roomsDescending, "numberOfRooms_desc", "numberOfRooms_desc"},
                                {citiesAscending, "place_asc", "place_asc"},
                                {citiesDescending, "place_desc", "place_desc"},
                                {location, "location", "location"},
                                {distance, "distance", "distance"},
                                {cancel, "cancel", "cancel"}};
    for (const auto& row : rows) {
        EXPECT_EQ(quelmoapp::stringValue(row.option, OfferType::rent), row.rent);
        EXPECT_EQ(quelmoapp::stringValue(row.option, std::nullopt), row.rent);
        EXPECT_EQ(quelmoapp::stringValue(row.option, OfferType::buy), row.buy);
    }
    EXPECT_EQ(quelmoapp::resultSortingFromValue(10), std::nullopt);
    EXPECT_EQ(quelmoapp::resultSortingFromValue(99), cancel);
    EXPECT_TRUE(quelmoapp::isAscending(cancel));
    EXPECT_FALSE(quelmoapp::isAscending(citiesDescending));
    EXPECT_EQ(quelmoapp::sortParameter(priceAscending), quelmoapp::sortParameter(priceDescending));
    EXPECT_EQ(quelmoapp::sortParameter(latest), "tsc");
}

TEST(AnalyticsPageType, EachNameSetsItsPageTypeAndOthersKeepTheCurrentOne) {
    struct Row {
        Name name;
        AnalyticsEvent::Arguments arguments;
        std::optional<PageType> expected;  // none: unchanged
    };
    const std::vector<Row> rows{
        {Name::screenSearch, {}, PageType::search},
        {Name::ads, {}, PageType::search},
        {Name::screenFavs, {}, PageType::favs},
        {Name::screenAlerts, {}, PageType::alerts},
        {Name::screenMore, {}, PageType::more},
        {Name::screenHistory, {}, PageType::history},
        {Name::screenAds, {}, PageType::ads},
        {Name::screenFilters, {}, PageType::filters},
        {Name::expand, {}, PageType::filters},
        {Name::screenStart, {}, PageType::start},
        {Name::screenLocation, {}, PageType::location},
        {Name::screenSrp, {}, PageType::srp},
        {Name::screenPdp, {}, PageType::pdp},
        {Name::openCampaign, {}, PageType::pdp},
        {Name::openAlert, {}, PageType::pdp},
        {Name::openPush, {.listingId = "7"}, PageType::pdp},
        {Name::openPush, {}, PageType::srp},
        {Name::openShortcut, {.shortcut = AnalyticsEvent::Shortcut::favs}, PageType::favs},
        {Name::openShortcut, {.shortcut = AnalyticsEvent::Shortcut::search}, PageType::search},
        {Name::openShortcut, {.shortcut = AnalyticsEvent::Shortcut::alerts}, PageType::alerts},
    };
    std::set<Name> setting;
    for (const auto& row : rows) {
        AnalyticsEvent{Name::screenStart};  // a known page type before each row
        AnalyticsEvent event(row.name, row.arguments);
        EXPECT_EQ(AnalyticsEvent::currentPageType(), row.expected) << quelmoapp::text(row.name);
        EXPECT_FALSE(event.metadata().contains("page_type"));
        setting.insert(row.name);
    }
    for (std::size_t i = 0; i < quelmoapp::AnalyticsTexts<Name>::values.size(); ++i) {
        const auto name = static_cast<Name>(i);
        if (setting.contains(name)) continue;
        AnalyticsEvent{Name::screenHistory};
        AnalyticsEvent event(name);
        EXPECT_EQ(AnalyticsEvent::currentPageType(), PageType::history) << quelmoapp::text(name);
    }
}

TEST(AnalyticsPageType, TheRawConstructorTakesAnExactPageTypeTextOnly) {
    AnalyticsEvent{Name::screenFavs};
    AnalyticsEvent wrongCase("custom", {{"page_type", "SRP"}, {"label", 3}});
    EXPECT_EQ(wrongCase.pageType(), std::nullopt);
    EXPECT_EQ(wrongCase.label(), "");
    EXPECT_EQ(AnalyticsEvent::currentPageType(), PageType::favs);
    AnalyticsEvent known("custom", {{"page_type", "srp"}, {"label", "fav_cont"}});
    EXPECT_EQ(known.pageType(), PageType::srp);
    EXPECT_EQ(known.label(), "fav_cont");
    EXPECT_EQ(AnalyticsEvent::currentPageType(), PageType::srp);
}

TEST(AnalyticsTypedConstructorDeathTest, AShortcutEventWithoutItsShortcutStops) {
    EXPECT_DEATH(AnalyticsEvent(Name::openShortcut), "open_shortcut");
}

TEST(AnalyticsAdHocEvents, CarryTheirLabelUnderAPrefixedNameAndAreMadeOnce) {
    EXPECT_EQ(AnalyticsEvent::favSelect().name(), "adhoc_fav_select");
    EXPECT_EQ(AnalyticsEvent::favSelect().label(), "fav_select");
    EXPECT_EQ(&AnalyticsEvent::favSelect(), &AnalyticsEvent::favSelect());
    EXPECT_EQ(AnalyticsEvent::favAllNonContacted().name(), "adhoc_fav_non_cont");
    EXPECT_EQ(AnalyticsEvent::alertsEmptySearch().metadata().size(), 1u);
    EXPECT_EQ(quelmoapp::AnalyticsTags::gtmPositionResultlistMap, "-1");
}

TEST(AnalyticsTagConstants, TheDeviceTokenIsReadOnceAndHiddenInProduction) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    defaults->setObject(Value("00ab"), "deviceToken");
    defaults->setObject(Value("PROD"), "ENVIRONMENT_SELECTED");
    EXPECT_EQ(quelmoapp::DeviceTokenStore(defaults).deviceToken(), std::nullopt);
    defaults->setObject(Value("TEST"), "ENVIRONMENT_SELECTED");
    EXPECT_EQ(quelmoapp::AnalyticsTags::gtmApsDeviceTokenRepresentation(), std::optional<std::string>("00ab"));
    defaults->setObject(Value("ffff"), "deviceToken");
    EXPECT_EQ(quelmoapp::AnalyticsTags::gtmApsDeviceTokenRepresentation(), std::optional<std::string>("00ab"));
}

class AnalyticsDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        AnalyticsEvent::resetClassStateForTesting();
        AnalyticsEvent::setSink(sink);
    }
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& event : sink->events()) names.push_back(event.name());
        return names;
    }
    const Value::Dictionary& lastSent() const { return sink->events().back().metadata(); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
};

TEST_F(AnalyticsDispatchTest, AfterAPushOpeningFiveEventsAreDroppedAndTheSixthClearsEveryFlag) {
    AnalyticsEvent(Name::openPush, {.listingId = "4711"}).track();
    EXPECT_TRUE(AnalyticsEvent::suppressTrackingTillPdpShown());
    EXPECT_TRUE(AnalyticsEvent::suppressTrackingTillSrpShown());
    AnalyticsEvent(Name::screenPdp).track();
    EXPECT_TRUE(AnalyticsEvent::suppressTrackingTillPdpShown()) << "the detail screen is sent but clears nothing";
    for (auto name : {Name::interaction, Name::share, Name::expand, Name::navigate, Name::imageGallery}) {
        AnalyticsEvent(name).track();
    }
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"open_push", "screen_pdp"}));
    EXPECT_EQ(AnalyticsEvent::maxSuppressTrackingCounter(), 5);
    AnalyticsEvent(Name::favourites).track();
    EXPECT_EQ(sentNames().back(), "favourites");
    EXPECT_EQ(AnalyticsEvent::maxSuppressTrackingCounter(), 0);
    EXPECT_FALSE(AnalyticsEvent::suppressTrackingTillPdpShown());
    EXPECT_FALSE(AnalyticsEvent::suppressTrackingTillSrpShown());
    for (auto key : {"clientside_timestamp", "session_id", "visitorID", "device_model_name", "page_type"}) {
        EXPECT_TRUE(lastSent().contains(key)) << key;
    }
}

TEST_F(AnalyticsDispatchTest, GoingToTheBackgroundClearsTheFlagsAndShortcutScreensClearTheirOwn) {
    AnalyticsEvent(Name::openPush).track();
    AnalyticsEvent(Name::sendToBackground).track();
    AnalyticsEvent(Name::share).track();
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"open_push", "sendToBackground", "share"}));

    AnalyticsEvent::setSuppressTrackingTillShortcutAlertsShown(true);
    AnalyticsEvent(Name::screenFavs).track();  // another flag is set: dropped
    AnalyticsEvent(Name::screenAlerts).track();
    EXPECT_FALSE(AnalyticsEvent::suppressTrackingTillShortcutAlertsShown());
    EXPECT_EQ(sentNames().back(), "screen_alerts");
    EXPECT_EQ(sink->events().size(), 4u);
}

TEST_F(AnalyticsDispatchTest, AScreenEventBeforeAnyPageTypeWaitsHalfASecondAndAsksTheCheckAgain) {
    AnalyticsEvent("my_screen_event", {{"label", "x"}}).track();
    clock->advance(0.499);
    EXPECT_TRUE(sink->events().empty());
    clock->advance(0.001);
    ASSERT_EQ(sentNames(), (std::vector<std::string>{"my_screen_event"}));
    EXPECT_FALSE(lastSent().contains("page_type"));

    // Dropped when tracking became suppressed meanwhile.
    AnalyticsEvent("other_screen", {}).track();
    AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(true);
    clock->advance(0.5);
    EXPECT_EQ(sink->events().size(), 1u);
    EXPECT_EQ(AnalyticsEvent::maxSuppressTrackingCounter(), 1);

    // A raw event carrying a known page type sets it, so it goes at once.
    AnalyticsEvent::unsuppressAllSuppressFlags();
    AnalyticsEvent("screen_custom", {{"page_type", "favs"}}).track();
    EXPECT_EQ(sentNames().back(), "screen_custom");
    EXPECT_EQ(lastSent()["page_type"].stringOr(""), "favs");
}

TEST_F(AnalyticsDispatchTest, TheVisitorIdIsStoredOnceAndEventIdsShareTheirMillisecond) {
    AnalyticsEvent event(Name::share);
    event.track();
    event.track();
    EXPECT_TRUE(event.metadata().empty()) << "the event's own metadata never changes";
    const auto visitor = lastSent()["visitorID"].stringOr("");
    EXPECT_TRUE(std::regex_match(visitor, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << visitor;
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults()->stringForKey("visitorId"), visitor);
    AnalyticsEvent::resetClassStateForTesting();  // as a new run
    AnalyticsEvent(Name::share).track();
    EXPECT_EQ(lastSent()["visitorID"].stringOr(""), visitor);

    const auto first = sink->events()[0].metadata()["session_id"].stringOr("");
    const auto second = sink->events()[1].metadata()["session_id"].stringOr("");
    const std::regex form("([0-9]+)\\.([a-zA-Z0-9]{12})");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_match(first, a, form)) << first;
    ASSERT_TRUE(std::regex_match(second, b, form)) << second;
    EXPECT_EQ(a[1], b[1]);
    EXPECT_NE(a[2], b[2]);
    EXPECT_EQ(a[1], sink->events()[0].metadata()["clientside_timestamp"].stringOr(""));
}

TEST_F(AnalyticsDispatchTest, TheContextIsTheSelectedTabsOrExternal) {
    // The search tab's form reads its forms from the application's resources.
    quelmoapptest::useApplicationMainBundle();
    auto tabs = quelmoapp::quelmoRootViewController();
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    const std::vector<std::string> contexts{"search", "favs", "alerts", "ads", "more"};
    for (std::size_t tab = 0; tab < contexts.size(); ++tab) {
        std::static_pointer_cast<uikit::UITabBarController>(tabs)->setSelectedIndex(tab);
        AnalyticsEvent(Name::share).track();
        EXPECT_EQ(lastSent()["context"].stringOr(""), contexts[tab]);
    }
    AnalyticsEvent::setIsExternalLaunch(true);
    AnalyticsEvent(Name::share).track();
    EXPECT_EQ(lastSent()["context"].stringOr(""), "external");
    AnalyticsEvent::setIsExternalLaunch(false);
    window->setRootViewController(std::make_shared<uikit::UITabBarController>());  // not the application's
    AnalyticsEvent("share", {{"context", "stale"}}).track();
    EXPECT_FALSE(lastSent().contains("context"));
}

TEST(AnalyticsDispatch, WithoutASinkEventsReachTheAnalyticsClient) {
    AnalyticsEvent(Name::screenMore, {.numberOfResultsOnList = 2}).track();
    auto records = sdksupport::EventSink::named("analytics")->records();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 1u);
    EXPECT_EQ(records.value()[0]["event"].stringOr(""), "screen_more");
    EXPECT_EQ(records.value()[0]["parameters"]["number_of_items"].stringOr(""), "2");
    EXPECT_EQ(records.value()[0]["parameters"]["page_type"].stringOr(""), "more");
}

}  // namespace
