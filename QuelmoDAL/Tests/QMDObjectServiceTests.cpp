// The legacy object service: the favourites sync against the local listing
// service on the manual clock, the search history, the alert lookups and the
// small helpers.

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using foundation::Date;
using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;
using quelmodal::ListingStore;
using quelmodal::QMDEItem;
using quelmodal::QMDObjectService;
using quelmodal::QMDServiceFactory;

// The day count is negated, so a negative one moves forward: daysBefore(start, -7) is a week after
// start, which the daysBetween checks at the end of the file use.
Date daysBefore(Date now, long days) {
    return *foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::day, -days, now);
}

// The manual clock is installed before the listing service and the object service are set up, so
// the sync stamps and compares removal dates on time that the tests control. A failed assertion in
// SetUp makes gtest skip the test body, so the tests can use the members without checking them
// again.
class FavouritesSync : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        objects = QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
        store = std::make_unique<ListingStore>(objects->managedObjectContext());
    }

    // Reuses a listing that the store already has under the id. The change stays in the context
    // until saveData is called, so tests that care about saved state call it before the sync.
    std::shared_ptr<QMDEItem> favourite(const std::string& id, std::optional<Date> removedAt = std::nullopt) {
        auto item = store->createOrReturnExistingListingWithID(id);
        item->setIsFavourited(true);
        item->setRemovedAt(removedAt);
        return item;
    }

    // What one completion delivered. It is held by shared pointer, captured by value in the
    // callback, so an answer that comes after sync() has returned still writes into live memory.
    struct Synced {
        bool called = false;
        std::vector<std::shared_ptr<QMDEItem>> items;
        foundation::ErrorPtr error;
    };
    // With wait set to false the result is handed back straight after the call, which lets a test
    // see whether the completion ran before the call returned.
    std::shared_ptr<Synced> sync(bool wait = true) {
        auto synced = std::make_shared<Synced>();
        objects->syncronizeFavouritesWithCompletion(
            [synced](std::vector<std::shared_ptr<QMDEItem>> items, foundation::ErrorPtr error) {
                synced->called = true;
                synced->items = std::move(items);
                synced->error = std::move(error);
            });
        if (wait) {
            // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value
            // and do not compile in a function that returns one. A sync that is never answered is
            // reported here and called stays false.
            EXPECT_TRUE(clock->runUntil([&] { return synced->called; }, 60));
        }
        return synced;
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<ListingService> service;
    std::shared_ptr<QMDObjectService> objects;
    std::unique_ptr<ListingStore> store;
};

TEST_F(FavouritesSync, MissingFavouritesAreMarkedThenUnfavouritedAfterSevenDays) {
    // Read once and compared exactly below. That works because the clock is manual: the removal
    // date the sync sets has to be this same instant.
    const Date now = Date::now();
    // One favourite for each outcome. The local service knows 3000000001, so its date from three
    // days ago is cleared. The ids starting with 3999 are missing from the answer: without a date
    // one gets now, at seven days it stops being a favourite but keeps its date, and at six days
    // it stays.
    auto answered = favourite("3000000001", daysBefore(now, 3));
    auto missing = favourite("3999999990");
    auto sevenDays = favourite("3999999991", daysBefore(now, 7));
    auto sixDays = favourite("3999999992", daysBefore(now, 6));
    objects->saveData();

    auto synced = sync();
    EXPECT_FALSE(synced->error);
    ASSERT_EQ(synced->items.size(), 1u);
    EXPECT_EQ(synced->items[0], answered);
    EXPECT_TRUE(answered->isFavourited());
    EXPECT_FALSE(answered->removedAt()) << "a listing that came back is no longer offline";
    EXPECT_FALSE(answered->isOffline());
    EXPECT_TRUE(missing->isFavourited());
    EXPECT_EQ(missing->removedAt(), now);
    EXPECT_FALSE(sevenDays->isFavourited());
    EXPECT_EQ(sevenDays->removedAt(), daysBefore(now, 7));
    EXPECT_TRUE(sixDays->isFavourited());
    EXPECT_FALSE(objects->managedObjectContext()->hasChanges()) << "the sync saves";
}

TEST_F(FavouritesSync, AListingDeletedOnTheServerIsWithdrawnThenUnfavouritedAfterSevenDays) {
    auto kept = favourite("3000000001");
    auto deleted = favourite("3000000011");
    objects->saveData();
    // This first sync proves that the service still answers both ids, so the date found later can
    // only come from the deletion.
    ASSERT_EQ(sync()->items.size(), 2u);
    EXPECT_FALSE(deleted->removedAt());

    ASSERT_TRUE(service->controlAnswer("PATCH", "listings", R"({"id":"3000000011","deleted":true})"));
    const Date deletedAt = Date::now();
    auto synced = sync();
    EXPECT_FALSE(synced->error);
    EXPECT_EQ(synced->items, std::vector<std::shared_ptr<QMDEItem>>{kept});
    EXPECT_EQ(deleted->removedAt(), deletedAt);
    EXPECT_TRUE(deleted->isOffline());
    EXPECT_TRUE(deleted->isFavourited()) << "a withdrawn favourite stays for a week";

    // Six days after the deletion is still inside the limit. The further 24 hours bring the age to
    // exactly seven days, which already counts as expired.
    clock->advance(6 * 24 * 3600.0);
    sync();
    EXPECT_TRUE(deleted->isFavourited());
    EXPECT_EQ(deleted->removedAt(), deletedAt) << "a later sync keeps the first withdrawal date";
    clock->advance(24 * 3600.0);
    sync();
    EXPECT_FALSE(deleted->isFavourited());
    EXPECT_TRUE(kept->isFavourited());
    EXPECT_FALSE(kept->removedAt());
}

TEST_F(FavouritesSync, AFailedRequestLeavesItsFavouritesAsTheyAre) {
    // 99 ids in the first request, one in the second; one of the two fails.
    std::vector<std::shared_ptr<QMDEItem>> known;
    // The known ids run from 3000000001 to 3000000971 in steps of ten. The two unknown ones are
    // both the last created and the highest, so they take places 99 and 100, on either side of the
    // split between the requests.
    for (int i = 0; i < 98; ++i) known.push_back(favourite(std::to_string(3000000001LL + 10LL * i)));
    auto inFirst = favourite("3999999990");
    auto inSecond = favourite("3999999991");
    objects->saveData();
    ListingServiceFault failOnce;
    failOnce.route = "listings/listings";
    failOnce.status = 500;
    // The fault is used up by one request. Which of the two meets it is not fixed, so the checks
    // below accept both outcomes.
    failOnce.times = 1;
    ASSERT_TRUE(service->setFault(failOnce).ok());

    auto synced = sync();
    EXPECT_FALSE(synced->error);
    // The second request holds only an unknown id and can never yield an item. No items therefore
    // means that the first request failed, and 98 items mean that the second did. In both cases
    // the completion gets no error, because one answer arrived.
    const bool firstFailed = synced->items.empty();
    EXPECT_EQ(synced->items.size(), firstFailed ? 0u : 98u);
    EXPECT_EQ(inFirst->removedAt().has_value(), !firstFailed);
    EXPECT_EQ(inSecond->removedAt().has_value(), firstFailed) << "only ids missing from arrived answers count";
    for (const auto& item : known) EXPECT_FALSE(item->removedAt());
}

TEST_F(FavouritesSync, ALoadErrorChangesNothingAndNoIdsCompleteAtOnce) {
    // A favourite without a listing id leaves nothing to ask the service for, yet it still belongs
    // to the delivered items.
    auto noId = store->newObject();
    noId->setIsFavourited(true);
    auto immediate = sync(false);
    EXPECT_TRUE(immediate->called) << "no favourite ids: before the call returns";
    EXPECT_EQ(immediate->items, std::vector<std::shared_ptr<QMDEItem>>{noId});
    EXPECT_FALSE(immediate->error);

    // Nine days is past the limit, so this favourite would be dropped if a failed load were
    // treated as an answer in which it is missing.
    auto missing = favourite("3999999990", daysBefore(Date::now(), 9));
    ListingServiceFault failAll;
    failAll.route = "listings/listings";
    failAll.status = 503;
    ASSERT_TRUE(service->setFault(failAll).ok());
    auto synced = sync();
    EXPECT_TRUE(synced->error);
    EXPECT_TRUE(synced->items.empty());
    EXPECT_TRUE(missing->isFavourited());
    EXPECT_EQ(missing->removedAt(), daysBefore(Date::now(), 9));
}

TEST(QMDObjectService, SearchHistoryAddsOnlyNewAreaSearches) {
    auto objects = QMDServiceFactory::objectService();
    ASSERT_TRUE(objects);
    // The returned object tells what happened: the same pointer means that nothing was added, a
    // different one is the stored clone. Neither a search of type 2 nor a recommendation search of
    // type 1 enters the history.
    auto other = objects->insertEmptySearchParameterObject();
    other->setSearchType(2);
    EXPECT_EQ(objects->addSearchHistoryParameter(other), other);
    auto recommendation = objects->insertEmptySearchParameterObject();
    recommendation->setSearchType(1);
    recommendation->setRecommendationSearch(true);
    EXPECT_EQ(objects->addSearchHistoryParameter(recommendation), recommendation);
    EXPECT_TRUE(objects->loadSearchHistory().empty());

    auto search = objects->insertEmptySearchParameterObject();
    search->setSearchType(1);
    search->setCity("Bern");
    auto added = objects->addSearchHistoryParameter(search);
    EXPECT_NE(added, search) << "the history keeps a clone";
    // The stored entry is a clone, so the repeat has to be recognised by its content and not by
    // its pointer.
    EXPECT_EQ(objects->addSearchHistoryParameter(search), search) << "a repeat of the newest entry is not added";
    ASSERT_EQ(objects->loadSearchHistory().size(), 1u);
    EXPECT_EQ(objects->lastSearchParameter(), added);
    objects->deleteSearchHistoryItem(added);
    EXPECT_TRUE(objects->loadSearchHistory().empty());
    EXPECT_TRUE(objects->mostRecentSubscriptions().empty());
    EXPECT_FALSE(objects->existsAlertWithParameter(search));
}

TEST(QMDObjectService, CoordinateDateAndRangeHelpers) {
    // The starting values 1 and 2 show whether the outputs were touched. The text gives the
    // longitude first, and a text with one number returns false and leaves both as they were.
    double latitude = 1, longitude = 2;
    EXPECT_TRUE(QMDObjectService::extractLatitude(latitude, longitude, "8.54,47.37"));
    EXPECT_DOUBLE_EQ(longitude, 8.54);
    EXPECT_DOUBLE_EQ(latitude, 47.37);
    latitude = 1;
    longitude = 2;
    EXPECT_FALSE(QMDObjectService::extractLatitude(latitude, longitude, "8.54"));
    EXPECT_EQ(latitude, 1);
    EXPECT_EQ(longitude, 2);

    // Each id gives its own small offset. Both coordinates start at zero, so the result is the
    // offset alone, and the tolerance of 1e-12 is far below the smallest one, 0.000012.
    struct Case {
        std::string id;
        double latitude, longitude;
    };
    for (const Case& c :
         {Case{"300000012", -0.000012, 0}, Case{"3000000567", 0.0002835, -0.0002835}, Case{"30000000", 0, 0}}) {
        double lat = 0, lon = 0;
        QMDObjectService::uniqueLatitude(lat, lon, c.id);
        EXPECT_NEAR(lat, c.latitude, 1e-12) << c.id;
        EXPECT_NEAR(lon, c.longitude, 1e-12) << c.id;
    }

    foundation::DateComponents parts;
    parts.setValue(2021, foundation::CalendarComponent::year);
    parts.setValue(3, foundation::CalendarComponent::month);
    parts.setValue(5, foundation::CalendarComponent::day);
    parts.setValue(14, foundation::CalendarComponent::hour);
    parts.setValue(7, foundation::CalendarComponent::minute);
    parts.setValue(9, foundation::CalendarComponent::second);
    auto date = foundation::Calendar(foundation::Calendar::Identifier::gregorian).date(parts);
    ASSERT_TRUE(date);
    EXPECT_EQ(QMDObjectService::dateStringFromDate(*date), "05.03.2021:14:07:09");

    // One bound other than zero is enough for a range to count as set, here the upper one: 0 to
    // 0.5 rooms is a range, 0 to 0 is none.
    EXPECT_FALSE(QMDObjectService::isRoomRangeZero(0.0, 0.5));
    EXPECT_TRUE(QMDObjectService::isPriceRangeZero(0, 0));
    EXPECT_FALSE(QMDObjectService::isYearBuiltRangeZero(0, 1990));
    // The count pins the whole set, so adding or removing a request field has to be matched here.
    EXPECT_EQ(QMDObjectService::requestFieldsList().size(), 27u);
    EXPECT_EQ(QMDObjectService::requestFieldsList().count("priceUnit"), 1u);

    auto objects = QMDServiceFactory::objectService();
    const Date start = Date::now();
    // The result is signed: positive when the second date is later, negative when it is earlier.
    EXPECT_EQ(objects->daysBetween(start, daysBefore(start, -7)), 7);
    EXPECT_EQ(objects->daysBetween(start, daysBefore(start, 3)), -3);
}

}  // namespace
