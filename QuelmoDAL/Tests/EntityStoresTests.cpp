/*
 * Exercises the listing and subscription stores, and the observers that report changed records,
 * against a real store file. Each test opens a handler and builds its stores on the handler's
 * managed object context, so the stores share unsaved objects and one save covers them. Where the
 * result in the file matters, the test saves, reopens and counts the records again. The observer
 * test depends on order: records are inserted and saved before the observers exist, and each later
 * change is followed by processPendingChanges() before the recorded calls are counted.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/ListingDatabaseChangeObserver.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"

namespace {

using namespace entitytest;
using foundation::Date;
using quelmodal::ListingStore;
using quelmodal::QMDEItem;
using quelmodal::QMDESearchHistory;
using quelmodal::QMDESearchLocation;
using quelmodal::QMDESearchParameter;
using quelmodal::QMDESNSSubscription;
using quelmodal::SubscriptionStore;

// Steps back by calendar days rather than by multiples of 24 hours, so the time of day is kept
// across a clock change.
Date daysAgo(long days) {
    return *foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::day, -days, Date::now());
}

// Finds or creates the record and leaves it unsaved; the caller saves. Without a timestamp the
// setter is not called at all, so the record keeps whatever creation gave it, which is the case
// the "no-timestamp" listing of the clean-up test needs.
std::shared_ptr<QMDEItem> storedListing(ListingStore& store, const std::string& id, std::optional<Date> timestamp) {
    auto item = store.createOrReturnExistingListingWithID(id);
    if (timestamp) item->setTimestamp(*timestamp);
    return item;
}

TEST(ListingStore, LookupsByIdFindTheStoredRecordAndSortByTimestamp) {
    auto handler = openStore();
    ListingStore store(handler->managedObjectContext());
    EXPECT_TRUE(store.allObjects().empty());
    EXPECT_EQ(store.lastStoredListing(), nullptr);

    auto older = storedListing(store, "1", daysAgo(2));
    auto newer = storedListing(store, "3", daysAgo(1));
    store.save();
    EXPECT_FALSE(handler->hasChanges());

    EXPECT_EQ(store.createOrReturnExistingListingWithID("1"), older) << "a stored id gives the stored object";
    auto fresh = store.createOrReturnExistingListingWithID("9");
    EXPECT_NE(fresh, older);
    EXPECT_EQ(fresh->advID(), "9");
    EXPECT_EQ(store.listingWithID("3"), newer);
    EXPECT_EQ(store.listingWithID("4711"), nullptr);
    // No timestamp was set on `fresh` here and it is still unsaved, yet it counts as the last
    // stored listing, ahead of "3" from a day ago.
    EXPECT_EQ(store.lastStoredListing(), fresh);

    // "2" was never stored. An unknown id is skipped and leaves no null in the result, so three
    // ids give two records.
    const auto found = store.listingWithIDs({"1", "2", "3"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], newer) << "newest timestamp first, whatever the order of the ids";
    EXPECT_EQ(found[1], older);

    older->setIsFavourited(true);
    EXPECT_EQ(store.allFavouritedListings(), std::vector<std::shared_ptr<QMDEItem>>{older});
}

TEST(ListingStore, CleanUpDeletesOnlyOldListingsThatMeanNothingToTheUser) {
    auto handler = openStore();
    auto context = handler->managedObjectContext();
    ListingStore store(context);
    SubscriptionStore subscriptions(context);

    // Each record below differs from this one in a single respect: its age, a user flag, the lack
    // of a timestamp or the link to an alert. This one alone is old and has nothing to keep it,
    // and the records of 8 and 6 days put the age limit between those two values.
    auto plainOld = storedListing(store, "plain-8-days", daysAgo(8));
    storedListing(store, "plain-6-days", daysAgo(6));
    storedListing(store, "favourite", daysAgo(8))->setIsFavourited(true);
    storedListing(store, "contacted", daysAgo(8))->setIsContacted(true);
    storedListing(store, "no-timestamp", std::nullopt);
    auto inAlert = storedListing(store, "in-alert", daysAgo(8));
    auto alert = subscriptions.newObject();
    alert->mutableSetValueForKey("items")->addObject(inAlert);
    // The deletion runs in the file, so the flags and the alert link have to be saved first to
    // protect their listings.
    store.save();
    // Lets go of the test's own reference to the record that is about to disappear from the file.
    plainOld.reset();

    store.deleteNonUserRelatedListings();
    EXPECT_FALSE(context->hasChanges()) << "the deletion happens in the file, nothing is left to save";
    std::set<std::string> left;
    for (const auto& item : store.allObjects()) left.insert(item->advID().value_or(""));
    EXPECT_EQ(left, (std::set<std::string>{"plain-6-days", "favourite", "contacted", "no-timestamp", "in-alert"}));
    EXPECT_EQ(store.listingWithID("plain-8-days"), nullptr);

    // saveAndReopen() resets the pointer it is given, so `handler` is null from here on and only
    // `reopened` may be used.
    auto reopened = saveAndReopen(handler);
    EXPECT_EQ(ListingStore(reopened->managedObjectContext()).allObjects().size(), 5u);
}

TEST(SubscriptionStore, CreatedAlertCopiesTheCriteriaWithoutTheirHistory) {
    auto handler = openStore();
    auto context = handler->managedObjectContext();
    auto history = handler->searchHistory();
    auto earlier = handler->insertEmptySearchParameterObject();
    earlier->setCity("Bern");
    handler->addHistorySearchParameter(earlier);
    auto parameter = handler->insertEmptySearchParameterObject();
    parameter->setCity("Zürich");
    auto location = insert<QMDESearchLocation>(*handler);
    location->setLocRepresentation("zurich_city");
    parameter->mutableSetValueForKey("locations")->addObject(location);
    handler->addHistorySearchParameter(parameter);
    // Counted before the alert exists, so that the later count can be exactly one higher: the
    // copied criteria and nothing else.
    const std::size_t parametersBefore = fetchAllOf<QMDESearchParameter>(*handler).size();

    SubscriptionStore store(context);
    auto alert = store.createSubscription("My alert", parameter);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->name(), "My alert");
    EXPECT_TRUE(alert->isLocalSubscription());
    EXPECT_FALSE(alert->recipient());
    auto copy = alert->parameter();
    ASSERT_TRUE(copy);
    // The copy goes down to the locations: both the criteria and its location are new objects with
    // equal values. The link to the search history is the part left behind, since following it
    // would pull the history and its other searches into the copy.
    EXPECT_NE(copy, parameter);
    EXPECT_EQ(copy->city(), "Zürich");
    EXPECT_EQ(copy->snsSubscription(), alert);
    EXPECT_EQ(copy->history(), nullptr);
    ASSERT_EQ(copy->locations().size(), 1u);
    EXPECT_NE(copy->locations().front(), location);
    EXPECT_EQ(copy->locations().front()->locRepresentation(), "zurich_city");
    EXPECT_EQ(parameter->snsSubscription(), nullptr);

    store.save();
    auto reopened = saveAndReopen(handler);
    auto histories = fetchAllOf<QMDESearchHistory>(*reopened);
    ASSERT_EQ(histories.size(), 1u) << "the history record is not duplicated";
    std::vector<std::string> cities;
    for (const auto& entry : histories.front()->sortedParameters()) cities.push_back(entry->city().value_or(""));
    // Zürich was added last and comes first. The alert's copy also has the city Zürich, so a copy
    // that had entered the history would show up here as a third entry.
    EXPECT_EQ(cities, (std::vector<std::string>{"Zürich", "Bern"}));
    EXPECT_EQ(fetchAllOf<QMDESearchParameter>(*reopened).size(), parametersBefore + 1);
    // One location belongs to the original search and one to the alert's copy.
    EXPECT_EQ(fetchAllOf<QMDESearchLocation>(*reopened).size(), 2u);
    EXPECT_EQ(SubscriptionStore(reopened->managedObjectContext()).subscriptionWithID("x"), nullptr);
}

TEST(SubscriptionStore, LookupByIdAndACriteriaWithoutContextIsUsedItself) {
    auto handler = openStore();
    SubscriptionStore store(handler->managedObjectContext());
    auto alert = store.newObject();
    alert->setSubscriptionID("sub-1");
    // Nothing has been saved at this point, so the lookup finds a record that exists only in the
    // context.
    EXPECT_EQ(store.subscriptionWithID("sub-1"), alert);
    EXPECT_EQ(store.subscriptionWithID("sub-2"), nullptr);
    // Null criteria are allowed: the alert is still created and simply has no parameter.
    auto noCriteria = store.createSubscription("none", nullptr);
    ASSERT_TRUE(noCriteria);
    EXPECT_EQ(noCriteria->parameter(), nullptr);
}

// Keeps one entry per notification, so the size of `calls` counts how often the delegate was told
// and each entry holds the listings of that one call.
class RecordingListingDelegate : public quelmodal::ListingDatabaseChangeObserverDelegate {
public:
    void listingObserver(quelmodal::ListingDatabaseChangeObserver&,
                         const std::vector<std::shared_ptr<QMDEItem>>& listings) override {
        calls.push_back(listings);
    }
    std::vector<std::vector<std::shared_ptr<QMDEItem>>> calls;
};

// The counterpart for alerts, with one entry per notification.
class RecordingSubscriptionDelegate : public quelmodal::SubscriptionChangeObserverDelegate {
public:
    void subscriptionObserver(quelmodal::SubscriptionChangeObserver&,
                              const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions) override {
        calls.push_back(subscriptions);
    }
    std::vector<std::vector<std::shared_ptr<QMDESNSSubscription>>> calls;
};

TEST(ChangeObservers, OnlyUpdatedObjectsOfTheirClassReachTheDelegateFromAnyContext) {
    auto handler = openStore();
    auto context = handler->managedObjectContext();
    auto store = std::make_shared<ListingStore>(context);
    auto listing = storedListing(*store, "1", daysAgo(10));
    auto alert = SubscriptionStore(context).newObject();
    storedListing(*store, "old", daysAgo(10));
    // Saved before the observers are created, so these inserts cannot appear in the recorded
    // calls.
    store->save();

    auto listingObserver = quelmodal::ListingDatabaseChangeObserver::create(store);
    auto otherObserver = quelmodal::ListingDatabaseChangeObserver::create(std::make_shared<ListingStore>(context));
    auto subscriptionObserver =
        quelmodal::SubscriptionChangeObserver::create(std::make_shared<SubscriptionStore>(context));
    auto listings = std::make_shared<RecordingListingDelegate>();
    auto others = std::make_shared<RecordingListingDelegate>();
    auto alerts = std::make_shared<RecordingSubscriptionDelegate>();
    listingObserver->setDelegate(listings);
    otherObserver->setDelegate(others);
    subscriptionObserver->setDelegate(alerts);

    listing->setIsFavourited(true);
    // Has the context announce the change now, so the delegate has been called by the time the
    // next line counts.
    context->processPendingChanges();
    ASSERT_EQ(listings->calls.size(), 1u);
    EXPECT_EQ(listings->calls[0], std::vector<std::shared_ptr<QMDEItem>>{listing});
    // `others` listens through a separate ListingStore on the same context and is told as well, so
    // the store given to an observer does not narrow what it hears.
    EXPECT_EQ(others->calls.size(), 1u) << "every observer hears every context";
    EXPECT_TRUE(alerts->calls.empty()) << "updated listings only";

    alert->setName("renamed");
    context->processPendingChanges();
    EXPECT_EQ(listings->calls.size(), 1u);
    ASSERT_EQ(alerts->calls.size(), 1u);
    EXPECT_EQ(alerts->calls[0], std::vector<std::shared_ptr<QMDESNSSubscription>>{alert});

    // An insert and a delete are no updates.
    store->newObject()->setAdvID("2");
    context->processPendingChanges();
    store->deleteObject(store->listingWithID("2"));
    context->processPendingChanges();
    // Also writes the favourite flag of listing "1" to the file. That listing is ten days old like
    // "old", and the clean-up below spares it only because of the flag.
    store->save();
    EXPECT_EQ(listings->calls.size(), 1u);

    // The merged batch delete arrives as deletions.
    store->deleteNonUserRelatedListings();
    context->processPendingChanges();
    EXPECT_EQ(store->listingWithID("old"), nullptr);
    EXPECT_EQ(listings->calls.size(), 1u);

    // A change made in another context, on that context's queue.
    auto background =
        coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::privateQueue);
    background->setPersistentStoreCoordinator(context->persistentStoreCoordinator());
    // Blocks until the block has run on the background context's queue, so the count after it
    // cannot come too early.
    background->performAndWait([&] {
        auto elsewhere = ListingStore(background).createOrReturnExistingListingWithID("3");
        elsewhere->setTimestamp(Date::now());
        // The save puts the insert behind the object, which makes the title change that follows an
        // update. A failed assertion here leaves only the lambda, not the test.
        ASSERT_TRUE(background->save().ok());
        elsewhere->setTitle("changed elsewhere");
        background->processPendingChanges();
    });
    // One call from the favourite change and one from the title changed in the background context;
    // the insert of "3" added none.
    EXPECT_EQ(listings->calls.size(), 2u);

    listingObserver->setDelegate({});
    otherObserver.reset();
    // The subscription observer keeps its delegate, so this rename brings `alerts` to two calls
    // while `listings` stays where it was.
    alert->setName("again");
    store->listingWithID("3");
    listing->setTitle("no one listens");
    context->processPendingChanges();
    EXPECT_EQ(listings->calls.size(), 2u) << "a cleared delegate hears nothing";
    EXPECT_EQ(alerts->calls.size(), 2u);
}

}  // namespace
