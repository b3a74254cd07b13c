// The screens' event builders: each family's whole parameter dictionary,
// from the facts a screen hands over.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/UITraitCollection.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::AnalyticsEvent;
using ConsentStatus = apptrackingtransparency::ATTrackingManager::AuthorizationStatus;
namespace analytics = quelmoapp::QMAnalytics;
using Texts = quelmoapp::test::EventTexts;
using quelmoapp::test::ExpectedEvent;

namespace {

class QMAnalyticsCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        auto& context = *store->managedObjectContext();
        parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(context);
        parameter->setOffertype("RENT");
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            std::make_shared<quelmodal::QMDEGeoArea>("Belasco", "Belasco", "geo-belasco",
                                                     quelmodal::GeoAreaType::place),
            std::make_shared<quelmodal::QMDEGeoArea>("Other", "Other", std::nullopt, quelmodal::GeoAreaType::place)});
        listing = listingWith("4711", quelmodal::QMDETopListingType::top);
        listing->setZip("8001");
        listing->setOfferTypeValue("BUY");
    }

    std::shared_ptr<quelmodal::QMDEItem> listingWith(std::optional<std::string> id,
                                                     quelmodal::QMDETopListingType type) {
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
        item->setAdvID(std::move(id));
        item->setTopListingType(type);
        return item;
    }
    std::string filter() const {
        return quelmoapp::QMDESearchParameterTrackingModel(parameter).trackingFormat(std::nullopt, false).value();
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    std::shared_ptr<quelmodal::QMDEItem> listing;
};

TEST_F(QMAnalyticsCatalogueTest, EachBuilderFamilyWritesItsWholeDictionary) {
    const auto inactive = analytics::inactiveTime();
    quelmoapp::test::expectEvents({
        {"insertion screen", analytics::Insert::screen(), "screen_ads", {}},
        {"create ad",
         analytics::Insert::createAdOpen(),
         "navigate",
         {{"interaction_container", "ads"}, {"interaction_goal", "createAd"}, {"interaction_element", "tapCTA"}}},
        {"consent denied while undetermined",
         analytics::AppLifeCycle::userConsent(ConsentStatus::notDetermined),
         "ads",
         {{"interaction_goal", "getConsent"}, {"interaction_detail", "denied"}}},
        {"consent allowed",
         analytics::AppLifeCycle::userConsent(ConsentStatus::authorized),
         "ads",
         {{"interaction_goal", "getConsent"}, {"interaction_detail", "allowed"}}},
        {"search form without a parameter, extended, legacy",
         analytics::SearchMask::screen(nullptr, true, false),
         "screen_search",
         {{"page_subtype", "extended"}, {"offerType", "rent"}}},
        {"search form on the new start screen: exact offer type",
         analytics::SearchMask::screen(parameter, false, true),
         "screen_filters",
         {{"page_subtype", "simple"}, {"offerType", "buy"}}},
        {"show results",
         analytics::SearchMask::showResultsSelected(parameter),
         "search",
         {{"search_type", "location"},
          {"search_term", "geo-belasco"},
          {"search_filter_offerType", "buy"},
          {"search_term_geo", "geo-belasco"},
          {"search_filter", filter()}}},
        {"history entry run again",
         analytics::History::historyItemSelected(parameter),
         "search",
         {{"search_type", "history"},
          {"search_term", "geo-belasco"},
          {"search_filter_offerType", "buy"},
          {"search_term_geo", "geo-belasco"},
          {"search_filter", filter()}}},
        {"toggle to simple while renting",
         analytics::SearchMask::toggleSearchSelected(false, quelmoapp::QMAChooseType{0}),
         "expand",
         {{"interaction_container", "rent"},
          {"interaction_goal", "showSimpleSearch"},
          {"interaction_element", "tapButton"}}},
        {"alerts screen", analytics::Alerts::screen(3), "screen_alerts", {{"number_of_items", "3"}}},
        {"search again without a parameter",
         analytics::Alerts::tapOnSearchExistingButton(nullptr),
         "search",
         {{"search_type", "alert"}, {"search_filter_offerType", "rent"}}},
        {"alerts shortcut",
         analytics::Alerts::appOpenShortcut(),
         "open_shortcut",
         {{"shortcut", "shortcut_alert"}, {"app_source", "shortcut"}, {"inactive_time", inactive}, {"mode", "light"}}},
        {"unknown location container",
         analytics::SearchLocationPicker::selectLocation("nowhere"),
         "interaction",
         {{"interaction_goal", "selectLocation"}, {"interaction_element", "tapButton"}}},
        {"saved-search clickthrough",
         analytics::AlertResult::listingSelectedInList(*listing, parameter, 40, 0),
         "clickthrough",
         {{"offerType", "buy"},
          {"search_click_listingID", "4711"},
          {"listingZIP", "8001"},
          {"search_click_vas", "top"},
          {"number_results_on_list", "40"},
          {"position_resultlist", "1"},
          {"search_term_geo", "geo-belasco"},
          {"search_term_numberOfTerms", "2"},
          {"search_filter", filter()},
          {"list_type", "list"},
          {"list_name", "alerts"}}},
        {"watchlist clickthrough keeps the one-based position",
         analytics::Favourites::listingSelectedInList(
             *listingWith(std::nullopt, quelmodal::QMDETopListingType::standard), std::nullopt, 1),
         "clickthrough",
         {{"offerType", "buy"},
          {"search_click_vas", "std"},
          {"position_resultlist", "1"},
          {"list_type", "list_cell"},
          {"list_name", "favourites"}}},
        {"watchlist screen",
         analytics::Favourites::screen(5, 2, 1),
         "screen_favs",
         {{"number_of_items", "5"}, {"number_of_contacted_items", "2"}, {"number_of_removed_items", "1"}}},
        {"recommended listing tapped",
         analytics::StartScreen::recommendedListingTapped(*listing, 12, 0),
         "clickthrough",
         {{"offerType", "buy"},
          {"search_click_listingID", "4711"},
          {"listingZIP", "8001"},
          {"search_click_vas", "top"},
          {"number_results_on_list", "12"},
          {"position_resultlist", "1"},
          {"list_type", "list_horizontal"},
          {"list_name", "recommendations"}}},
    });
}

TEST_F(QMAnalyticsCatalogueTest, RecommendationsCarryAtMostNineIdentifiersAndTheirWholeCount) {
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> recommendations{
        listingWith(std::nullopt, quelmodal::QMDETopListingType::standard)};
    for (int i = 2; i <= 12; ++i) {
        recommendations.push_back(listingWith(std::to_string(i), quelmodal::QMDETopListingType::standard));
    }
    auto event = analytics::StartScreen::recommendationsLoaded("similar", *listing, recommendations);
    EXPECT_EQ(quelmoapp::test::eventTexts(event), (Texts{{"interaction_element", "carousel"},
                                                         {"interaction_detail", "similar"},
                                                         {"offerType", "buy"},
                                                         {"number_of_items", "12"},
                                                         {"list_type", "list_horizontal"},
                                                         {"list_name", "recommendations"},
                                                         {"list_items_ids", "2,3,4,5,6,7,8,9,10"}}));
}

TEST_F(QMAnalyticsCatalogueTest, ABatchOfSavedSearchResultsCountsItsPromotedListings) {
    auto event =
        analytics::AlertResult::listingsDisplayed(parameter, 30, 4,
                                                  {listing, listingWith("5", quelmodal::QMDETopListingType::standard),
                                                   listingWith("6", quelmodal::QMDETopListingType::premium)},
                                                  8, 10);
    EXPECT_EQ(quelmoapp::test::eventTexts(event), (Texts{{"search_filter_offerType", "rent"},
                                                         {"number_results_on_list", "30"},
                                                         {"listings_vas_total", "4"},
                                                         {"listings_vas_displayed", "2"},
                                                         {"search_term_geo", "geo-belasco"},
                                                         {"search_filter", filter()},
                                                         {"listings_displayed", "4711,5,6"},
                                                         {"listings_displayed_index", "9-11"}}));
}

TEST_F(QMAnalyticsCatalogueTest, AppOpenIsWithheldWhileTrackingIsSuppressedAndModeFollowsTheStyle) {
    ASSERT_TRUE(analytics::AppLifeCycle::appOpen());
    EXPECT_EQ(quelmoapp::test::eventTexts(*analytics::AppLifeCycle::appOpen()).at("app_source"), "direct");
    analytics::AppLifeCycle::suppressTracking();
    EXPECT_FALSE(analytics::AppLifeCycle::appOpen());
    analytics::AppLifeCycle::enableTracking();
    EXPECT_TRUE(analytics::AppLifeCycle::appOpen());

    uikit::UITraitCollection unspecified;
    unspecified.userInterfaceStyle = uikit::UIUserInterfaceStyle::unspecified;
    {
        uikit::UITraitCollectionCurrentScope scope(unspecified);
        EXPECT_FALSE(quelmoapp::test::eventTexts(*analytics::AppLifeCycle::appOpen()).contains("mode"));
    }
    uikit::UITraitCollection dark;
    dark.userInterfaceStyle = uikit::UIUserInterfaceStyle::dark;
    uikit::UITraitCollectionCurrentScope scope(dark);
    EXPECT_EQ(quelmoapp::test::eventTexts(analytics::Favourites::appOpenShortcut()).at("mode"), "dark");
}

TEST_F(QMAnalyticsCatalogueTest, ALastSearchIsReadThroughTheObjectService) {
    auto service = quelmodal::QMDObjectService::initWithWebService(nullptr);
    auto context = service->managedObjectContext();
    ASSERT_TRUE(context);
    auto stored = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*context);
    stored->setGeoLocationAreas(parameter->geoLocationAreas());
    ASSERT_TRUE(context->save().ok());
    auto event = analytics::StartScreen::lastSearchSelected(stored->objectID(), *service);
    EXPECT_EQ(quelmoapp::test::eventTexts(event).at("search_type"), "lastSearch");
    EXPECT_EQ(quelmoapp::test::eventTexts(event).at("search_term"), "geo-belasco");
}

TEST_F(QMAnalyticsCatalogueTest, ResultListBuildersWriteTheirWholeDictionaries) {
    namespace results = analytics::ResultsList;
    using quelmoapp::QMAResultSorting;
    parameter->setChoosetype("rentflat");
    parameter->setOffertype("rent");
    const auto sortedFilter =
        quelmoapp::QMDESearchParameterTrackingModel(parameter).trackingFormat(std::string("p"), true).value();
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> batch;
    for (int i = 0; i < 8; ++i) {
        batch.push_back(listingWith(std::to_string(100 + i), i < 3 ? quelmodal::QMDETopListingType::premium
                                                                   : quelmodal::QMDETopListingType::standard));
    }
    quelmoapp::test::expectEvents({
        {"result screen without a search parameter",
         quelmoapp::ScreenSrp::screen(nullptr, std::nullopt, 10, std::nullopt, std::nullopt,
                                      AnalyticsEvent::ListType::list, std::nullopt, false),
         "screen_srp",
         {{"search_filter_offerType", "buy"},
          {"number_results_on_list", "10"},
          {"list_type", "list"},
          {"ads", "false"}}},
        {"result screen of the list",
         quelmoapp::ScreenSrp::screen(parameter, QMAResultSorting::priceAscending, 25, 2, std::string("f=1"),
                                      AnalyticsEvent::ListType::list, std::string("sub-1"), true),
         "screen_srp",
         {{"ads", "true"},
          {"search_filter_offerType", "rent"},
          {"number_results_on_list", "25"},
          {"search_term_geo", "geo-belasco"},
          {"search_term_numberOfTerms", "2"},
          {"search_filter", "f=1"},
          {"list_type", "list"},
          {"search_sorted", "monthlyRent_asc"},
          {"chooseType", "rentflat"},
          {"subscription_id", "sub-1"}}},
        {"result screen of the map",
         quelmoapp::ScreenSrp::screen(parameter, std::nullopt, 25, 2, std::nullopt, AnalyticsEvent::ListType::map,
                                      std::nullopt, std::nullopt),
         "screen_srp",
         {{"search_filter_offerType", "rent"},
          {"number_results_on_list", "25"},
          {"search_term_geo", "geo-belasco"},
          {"search_term_numberOfTerms", "2"},
          {"list_type", "map"},
          {"chooseType", "rentflat"}}},
        {"listing tapped in the list",
         results::listingSelectedInList(*listing, 40, 4, parameter, std::string("p"), true,
                                        AnalyticsEvent::ListName::results),
         "clickthrough",
         {{"offerType", "buy"},
          {"search_click_listingID", "4711"},
          {"listingZIP", "8001"},
          {"search_click_vas", "top"},
          {"number_results_on_list", "40"},
          {"position_resultlist", "5"},
          {"search_term_geo", "geo-belasco"},
          {"search_term_numberOfTerms", "2"},
          {"search_filter", sortedFilter},
          {"list_type", "list"},
          {"list_name", "results"}}},
        {"listing tapped without a search parameter",
         results::listingSelectedInList(*listing, 40, 0, nullptr, std::nullopt, false,
                                        AnalyticsEvent::ListName::lastSearch),
         "clickthrough",
         {{"offerType", "buy"},
          {"search_click_listingID", "4711"},
          {"listingZIP", "8001"},
          {"search_click_vas", "top"},
          {"number_results_on_list", "40"},
          {"position_resultlist", "1"},
          {"list_type", "list"},
          {"list_name", "lastSearch"}}},
        {"next image",
         results::swipeNextImage(*listing, 3, 12),
         "imageGallery",
         {{"interaction_container", "imageGallery_inList"},
          {"interaction_goal", "openNextImage"},
          {"interaction_element", "swipeImageLeft"},
          {"interaction_detail", "3_12"},
          {"offerType", "buy"},
          {"listingID", "4711"}}},
        {"sorting",
         results::sortingChanged(parameter, QMAResultSorting::citiesDescending),
         "interaction",
         {{"interaction_container", "navigationBar"},
          {"interaction_goal", "sort"},
          {"interaction_element", "selectDropDown"},
          {"offerType", "rent"},
          {"search_sorted", "place_desc"}}},
        {"a batch of eight",
         results::listingsDisplayed(parameter, std::string("p"), true, 80, 6, batch, 0, 7),
         "listings_displayed",
         {{"search_filter_offerType", "rent"},
          {"number_results_on_list", "80"},
          {"listings_vas_total", "6"},
          {"listings_vas_displayed", "3"},
          {"search_term_geo", "geo-belasco"},
          {"search_filter", sortedFilter},
          {"listings_displayed", "100,101,102,103,104,105,106,107"},
          {"listings_displayed_index", "1-8"}}},
        {"lead without remote viewing",
         results::contactFormLeadSent(*listing, AnalyticsEvent::InteractionContainer::contact, "lead-9", "agent"),
         "lead",
         {{"interaction_container", "contact"},
          {"tech_leadId", "lead-9"},
          {"offerType", "buy"},
          {"listingID", "4711"},
          {"listingZIP", "8001"},
          {"listing_vas", "top"},
          {"seller", "agent"}}},
        {"push opening",
         results::push("sub-1", "n-2", 7),
         "open_push",
         {{"number_of_items", "7"},
          {"app_source", "push"},
          {"subscription_id", "sub-1"},
          {"notificationId", "n-2"},
          {"inactive_time", analytics::inactiveTime()},
          {"mode", "light"}}},
        {"polygon",
         results::polygonDrawn(parameter),
         "search",
         {{"search_type", "polygon"}, {"search_filter_offerType", "rent"}}},
        {"ad closed", results::adClosed(), "ads", {{"interaction_goal", "adClosed"}}},
    });
}

}  // namespace

namespace {

TEST(QMAnalyticsFacade, IsRegisteredByNameAndMakesEachObjectOnce) {
    EXPECT_TRUE(foundation::ClassRegistry::shared().isRegistered("QMAnalytics"));
    EXPECT_EQ(quelmoapp::QMAnalyticsObjc::searchMask().get(), quelmoapp::QMAnalyticsObjc::searchMask().get());
    auto map = quelmoapp::QMAnalyticsObjc::resultsList()->screenMapView(nullptr, 4);
    EXPECT_EQ(quelmoapp::test::eventTexts(map),
              (Texts{{"search_filter_offerType", "buy"}, {"number_results_on_list", "4"}, {"list_type", "map"}}));
    quelmoapp::QMAnalyticsObjc::appLifeCycle()->suppressTracking();
    EXPECT_FALSE(analytics::AppLifeCycle::appOpen());
}

}  // namespace
