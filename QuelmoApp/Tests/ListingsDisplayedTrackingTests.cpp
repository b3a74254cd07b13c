// The listings a result list reports as seen: batches of eight by row, each
// listing once, and the list's screen event once until re-armed.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/Text.hpp"
#include "QuelmoApp/Classes/Analytics/ListingsDisplayedTracking.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::AnalyticsEvent;

namespace {

// Lets a test read back the events that a tracking handler sends for listings inserted in an
// object context. Row and ID correspond: row r holds ID 1000 + r, so row 12 is 1012, and the
// expected texts can be worked out from the rows alone.
class ListingsDisplayedTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        AnalyticsEvent::setSink(sink);
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
        parameter->setOffertype("rent");
        for (int i = 0; i < 20; ++i) {
            auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
            listing->setAdvID(std::to_string(1000 + i));
            listings.push_back(listing);
        }
    }
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    // Reports the rows in the order given, unsorted, so a test controls the order of sight. Each
    // row must be below 20, as it also indexes listings.
    void see(quelmoapp::ListingsDisplayedRecorder& handler, std::initializer_list<int> rows) {
        for (int row : rows) handler.recordDisplayedListing(listings[row], foundation::IndexPath{0, row});
    }
    // Gives one entry per recorded event, in sending order. An event without a text under the key
    // yields a placeholder instead of being skipped, so positions still match events and a missing
    // value shows in the comparison.
    std::vector<std::string> sent(const char* key) const {
        std::vector<std::string> values;
        for (const auto& event : sink->events()) values.push_back(event.metadata()[key].stringOr("<none>"));
        return values;
    }

    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> listings;
};

TEST_F(ListingsDisplayedTrackingTest, TwentySeenListingsGoOutInBatchesOfEightAndOnlyOnce) {
    auto sorter = std::make_shared<quelmoapp::QMAResultSorter>();
    quelmoapp::SRPTrackingHandler handler(parameter, sorter, false);
    // Rows arrive from last to first, so the batches expected below come out right only if the
    // handler orders by row and not by time of sight.
    for (int row = 19; row >= 0; --row) see(handler, {row});
    handler.trackRecordedVisibleListings(120, 3);
    // The ranges are one-based: rows 0 to 7 read 1-8, and the 4 listings left after two full
    // batches go out as 17-20.
    EXPECT_EQ(sent("listings_displayed_index"), (std::vector<std::string>{"1-8", "9-16", "17-20"}));
    EXPECT_EQ(sent("listings_displayed").front(), "1000,1001,1002,1003,1004,1005,1006,1007");
    EXPECT_EQ(sent("listings_displayed").back(), "1016,1017,1018,1019");
    EXPECT_EQ(sent("number_results_on_list"), (std::vector<std::string>(3, "120")));
    EXPECT_EQ(handler.trackedListings().size(), 20u);

    // The same 20 rows are seen again; the count staying at 3 shows that sent listings are
    // remembered, not just removed from the pending ones.
    for (int row = 0; row < 20; ++row) see(handler, {row});
    handler.trackRecordedVisibleListings(120, 3);
    EXPECT_EQ(sink->events().size(), 3u) << "listings already reported are not sent again";
}

TEST_F(ListingsDisplayedTrackingTest, ListingsSeenOutOfOrderAreSentInRowOrderAndAnEmptyResultDropsThem) {
    quelmoapp::AlertResultTrackingHandler handler(parameter);
    see(handler, {12, 3, 7});
    handler.trackRecordedVisibleListings(30, 0);
    EXPECT_EQ(sent("listings_displayed"), (std::vector<std::string>{"1003,1007,1012"}));
    // The range runs from the lowest seen row to the highest, each plus one, gaps included: rows
    // 3, 7 and 12 give 4-13 though three listings are sent.
    EXPECT_EQ(sent("listings_displayed_index"), (std::vector<std::string>{"4-13"}));

    see(handler, {0, 1});
    // A total of 0 results discards the two pending listings. The next call has a total of 30 yet
    // finds nothing left to send, so the count stays at the 1 event from before.
    handler.trackRecordedVisibleListings(0, 0);
    handler.trackRecordedVisibleListings(30, 0);
    EXPECT_EQ(sink->events().size(), 1u) << "listings seen while the result was empty are never reported";
    EXPECT_TRUE(handler.createEventsForTracking(30, 0).empty());
}

TEST_F(ListingsDisplayedTrackingTest, TheScreenEventGoesOnceUntilTheOwnerReArmsIt) {
    auto sorter = std::make_shared<quelmoapp::QMAResultSorter>();
    sorter->setResultSorting(quelmoapp::QMAResultSorting::priceDescending);
    sorter->setMostRecentSortOption(quelmoapp::QMAResultSorting::priceDescending);
    quelmoapp::SRPTrackingHandler handler(parameter, sorter, true);
    handler.trackScreenEventIfNeeded(42);
    handler.trackScreenEventIfNeeded(42);
    ASSERT_EQ(sink->events().size(), 1u);
    const auto& screen = sink->events()[0].metadata();
    EXPECT_EQ(sink->events()[0].name(), "screen_srp");
    EXPECT_EQ(screen["search_sorted"].stringOr(""), "monthlyRent_desc");
    EXPECT_EQ(screen["ads"].stringOr(""), "true");
    EXPECT_EQ(screen["list_type"].stringOr(""), "list");
    EXPECT_TRUE(screen.contains("search_filter"));

    // A query text over 99 characters is left out.
    parameter->setGeoLocationAreas(
        std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{std::make_shared<quelmodal::QMDEGeoArea>(
            "Belasco", "Belasco", std::string(120, 'g'), quelmodal::GeoAreaType::place)});
    // Without re-arming, the next call would send nothing, like the second of the two calls above,
    // and the count would stay at 1.
    handler.setShouldTrackScreenEvent(true);
    handler.trackScreenEventIfNeeded(42);
    ASSERT_EQ(sink->events().size(), 2u);
    EXPECT_FALSE(sink->events()[1].metadata().contains("search_filter"));
    EXPECT_EQ(sink->events()[1].metadata()["search_term_numberOfTerms"].stringOr(""), "1");

    // One of 99 characters is kept, umlauts counting once each.
    std::string tag, query;
    // Each pass lengthens the area's tag by one umlaut and rebuilds the query text, starting from
    // an empty one so that the body runs at least once. The assertion after the loop demands
    // exactly 99: if an umlaut counted as two bytes, or as a longer escape, the length could jump
    // past that limit.
    while (foundation::characterCount(query) < 99) {
        tag += "\u00fc";
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            std::make_shared<quelmodal::QMDEGeoArea>("Belasco", "Belasco", tag, quelmodal::GeoAreaType::place)});
        query =
            quelmodal::SearchRequestParameters(
                parameter, std::string(quelmoapp::sortParameter(quelmoapp::QMAResultSorting::priceDescending)), false)
                .asString();
    }
    ASSERT_EQ(foundation::characterCount(query), 99u) << query;
    handler.setShouldTrackScreenEvent(true);
    handler.trackScreenEventIfNeeded(42);
    ASSERT_EQ(sink->events().size(), 3u);
    EXPECT_EQ(sink->events()[2].metadata()["search_filter"].stringOr(""), query);
}

}  // namespace
