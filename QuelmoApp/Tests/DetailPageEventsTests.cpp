// The detail page's event builders and the link opening that picks one of
// three events from a link's campaign fields.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

using quelmoapp::AnalyticsEvent;
namespace detail = quelmoapp::QMAnalytics::DetailPage;
using Texts = std::map<std::string, std::string>;

namespace {

Texts detailEventTexts(const AnalyticsEvent& event) {
    Texts result;
    for (const auto& entry : event.metadata()) result.emplace(entry.key, entry.value.stringOr("<not text>"));
    return result;
}

TEST(DetailPageLinkOpening, TheCampaignFieldsPickTheEvent) {
    quelmo::test::useManualClock();
    const std::string base = "https://www.example.test/en/d/flat-rent-belasco/7001234";
    struct Row {
        const char* what;
        std::string link;
        std::optional<std::string> name;
        Texts linkTexts;  // the parameters besides inactive time and mode
    };
    const std::vector<Row> rows{
        {"four items",
         base + "?utm_source=news&utm_medium=mail&utm_campaign=c7&subscriptionId=s9",
         "open_alert",
         {{"app_source", "alerts"},
          {"subscription_id", "s9"},
          {"source", "news"},
          {"medium", "mail"},
          {"campaign", "c7"}}},
        {"three items",
         base + "?utm_source=news&utm_medium=mail&utm_campaign=c7",
         "open_campaign",
         {{"app_source", "campaign"}, {"source", "news"}, {"medium", "mail"}, {"campaign", "c7"}}},
        {"two items and a subscription",
         base + "?utm_source=news&utm_campaign=c7&subscriptionId=s9",
         "open_dl",
         {{"app_source", "dl"}}},
        {"no path piece", "https://www.example.test/", "open_dl", {{"app_source", "dl"}}},
        {"a letter in the last path piece",
         base + "x?utm_source=news&utm_medium=mail&utm_campaign=c7",
         std::nullopt,
         {}},
    };
    for (const auto& row : rows) {
        auto event = detail::dlAppOpen(quelmo::test::url(row.link));
        ASSERT_EQ(event.has_value(), row.name.has_value()) << row.what;
        if (!event) continue;
        EXPECT_EQ(event->name(), *row.name) << row.what;
        auto sent = detailEventTexts(*event);
        EXPECT_TRUE(sent.contains("inactive_time")) << row.what;
        EXPECT_EQ(sent["mode"], "light") << row.what;
        sent.erase("inactive_time");
        sent.erase("mode");
        EXPECT_EQ(sent, row.linkTexts) << row.what;
    }
}

class DetailPageEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
        listing->setAdvID("7001234");
        listing->setZip("6900");
        listing->setOfferTypeValue("RENT");
    }
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDEItem> listing;
};

TEST_F(DetailPageEventsTest, TheScreenEventDescribesTheListing) {
    std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(std::make_shared<quelmodal::QMDEListingPicture>(
            quelmo::test::url("https://media.example.test/" + std::to_string(i) + ".jpg"), ""));
    }
    listing->setImages(pictures);
    listing->setRemovedAt(foundation::Date::now());
    EXPECT_EQ(detailEventTexts(detail::screen(*listing, true)), (Texts{{"offerType", "rent"},
                                                                       {"listingID", "7001234"},
                                                                       {"listingZIP", "6900"},
                                                                       {"listing_vas", "std"},
                                                                       {"listing_pictureCount", "12"},
                                                                       {"listing_status", "removed"},
                                                                       {"feature_translate", "true"}}));
}

TEST_F(DetailPageEventsTest, ContactAndPartnerEventsCarryTheirInteraction) {
    listing->setObjectURL(quelmo::test::url("https://www.example.test/d/7001234"));
    struct Case {
        const char* what;
        AnalyticsEvent event;
        std::string name;
        Texts expected;
    };
    const std::vector<Case> cases{
        {"message without the seller-lead view",
         detail::tapOnMessage(*listing),
         "interaction",
         {{"interaction_container", "stickyButton"},
          {"interaction_goal", "openMessage"},
          {"interaction_element", "tapCTA"},
          {"interaction_detail", ""},
          {"offerType", "rent"},
          {"listingID", "7001234"}}},
        {"phone call has no offer type",
         detail::phoneNumberCalled(*listing, false),
         "phonecall",
         {{"interaction_element", "number"},
          {"listingID", "7001234"},
          {"phonecall_type", "lister-phone"},
          {"listingZIP", "6900"},
          {"listing_vas", "std"}}},
        {"viewing phone by its button",
         detail::viewingPhoneNumberCalled(*listing, true),
         "phonecall",
         {{"interaction_element", "CTA"},
          {"listingID", "7001234"},
          {"phonecall_type", "viewing-phone"},
          {"listingZIP", "6900"},
          {"listing_vas", "std"}}},
        {"share",
         detail::tapOnShare(*listing),
         "share",
         {{"interaction_container", "navigationBar"},
          {"interaction_goal", "sharePdp"},
          {"interaction_element", "tapIcon"},
          {"offerType", "rent"},
          {"listingID", "7001234"},
          {"content_type", "pdp"},
          {"item_id", "7001234"},
          {"targetURL", "https://www.example.test/d/7001234"}}},
        {"mortgage comparison of the main information",
         detail::tapOnMoneyParkComparison(*listing, detail::MortgageComparisonSection::mainInformation),
         "navigate",
         {{"interaction_container", "mainInfo"},
          {"interaction_goal", "mortgageCalculatorMP"},
          {"interaction_element", "tapButton"},
          {"offerType", "rent"},
          {"listingID", "7001234"}}},
        {"next image of the strip",
         detail::swipeNextImage(*listing, 3, 12),
         "imageGallery",
         {{"interaction_container", "imageGallery_inPage"},
          {"interaction_goal", "openNextImage"},
          {"interaction_element", "swipeImageLeft"},
          {"interaction_detail", "3_12"},
          {"offerType", "rent"},
          {"listingID", "7001234"}}},
        {"push of a listing",
         detail::push("s1", "n1", "7001234"),
         "open_push",
         {{"listingID", "7001234"},
          {"app_source", "push"},
          {"subscription_id", "s1"},
          {"notificationId", "n1"},
          {"inactive_time", quelmoapp::QMAnalytics::inactiveTime()},
          {"mode", "light"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.name(), c.name) << c.what;
        EXPECT_EQ(detailEventTexts(c.event), c.expected) << c.what;
    }
    listing->setAdvID(std::nullopt);
    listing->setZip(std::nullopt);
    EXPECT_EQ(detailEventTexts(detail::showOnMap(*listing)), (Texts{{"interaction_container", "address"},
                                                                    {"interaction_goal", "externalMap"},
                                                                    {"interaction_element", "tapLink"},
                                                                    {"offerType", "rent"}}));
}

}  // namespace
