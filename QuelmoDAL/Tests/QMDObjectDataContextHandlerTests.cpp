#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSPredicate.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"

namespace {

using namespace objectstoretest;
using coredata::Key;
using coredata::NSManagedObject;
using foundation::Date;
using foundation::Value;
using quelmodal::QMDObjectDataContextHandler;

std::shared_ptr<QMDObjectDataContextHandler> openStore() {
    auto store = QMDObjectDataContextHandler::create();
    EXPECT_TRUE(store);
    return store;
}

TEST(QMDObjectDataContextHandler, FirstOpenCreatesTheFileAndExactlyOneHistoryRecord) {
    EXPECT_FALSE(foundation::FileManager::defaultManager().fileExists(storeFile()));
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(storeFile()));
    EXPECT_TRUE(store->rentalsPages().empty());
    EXPECT_TRUE(store->salesPages().empty());

    auto first = store->searchHistory();
    auto second = store->searchHistory();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(store->hasChanges());
    store.reset();

    auto reopened = openStore();
    auto context = reopened->managedObjectContext();
    EXPECT_EQ(fetchAll(*context, "SearchHistory").size(), 1u);
    for (const char* entity : {"Item", "SNSSubscription", "SearchParameter", "SearchLocation"}) {
        EXPECT_TRUE(fetchAll(*context, entity).empty()) << entity;
    }
    EXPECT_EQ(reopened->searchHistory()->objectID(), first->objectID());
}

/// The names in the documents folder of the store files moved aside.
std::vector<std::string> asideFiles() {
    auto names = foundation::FileManager::defaultManager().contentsOfDirectory(foundation::Sandbox::documentsDirectory());
    EXPECT_TRUE(names.ok());
    std::vector<std::string> aside;
    for (const auto& name : names.ok() ? names.value() : std::vector<std::string>{}) {
        if (name.find(".unreadable-") != std::string::npos) aside.push_back(name);
    }
    std::sort(aside.begin(), aside.end());
    return aside;
}

TEST(QMDObjectDataContextHandler, UnreadableFileIsKeptAsideAndAnEmptyStoreTakesItsPlace) {
    auto log = CapturedLog::install();
    const std::string documents = foundation::Sandbox::documentsDirectory();
    std::ofstream(storeFile()) << "garbage, not a database at all, but long enough to be read as a header";
    std::ofstream(storeFile() + "-wal") << "old log";
    std::ofstream(storeFile() + "-shm") << "old index";

    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(fetchAll(*store->managedObjectContext(), "Item").empty());
    EXPECT_TRUE(log->contains("ObjectData.sqlite cannot be opened"));

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 3u);
    std::string kept;
    for (const auto& name : aside) {
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".sqlite") == 0) kept = name;
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.rfind("ObjectData.unreadable-", 0), 0u);
    auto garbage = foundation::FileManager::defaultManager().stringContentsOfFile(documents + "/" + kept);
    ASSERT_TRUE(garbage.ok());
    EXPECT_EQ(garbage.value().rfind("garbage", 0), 0u);
    auto oldLog = foundation::FileManager::defaultManager().stringContentsOfFile(documents + "/" + kept + "-wal");
    ASSERT_TRUE(oldLog.ok());
    EXPECT_EQ(oldLog.value(), "old log");

    // The new store works and keeps what it is given.
    store->managedObjectContext()->insertNewObjectForEntityForName("Item")->setValueForKey("1", "advID");
    store->saveData();
    store.reset();
    EXPECT_EQ(fetchAll(*openStore()->managedObjectContext(), "Item").size(), 1u);
}

// SQLite drops the log of an empty database file, and with it every transaction not yet
// checkpointed: such a store is moved aside whole rather than opened.
TEST(QMDObjectDataContextHandler, AnEmptyStoreBesideItsLogIsKeptAsideWithTheLogAndTheLogSaysSo) {
    auto& files = foundation::FileManager::defaultManager();
    std::string wal;
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        store->managedObjectContext()->insertNewObjectForEntityForName("Item")->setValueForKey("3000000001", "advID");
        store->saveData();
        // While the store is open the saved item is in the log, not yet in the file.
        auto logged = files.contentsOfFile(storeFile() + "-wal");
        ASSERT_TRUE(logged.ok());
        wal = logged.value().toString();
    }
    ASSERT_NE(wal.find("3000000001"), std::string::npos);
    std::ofstream(storeFile(), std::ios::binary | std::ios::trunc).flush();
    std::ofstream(storeFile() + "-wal", std::ios::binary | std::ios::trunc) << wal;

    auto log = CapturedLog::install();
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(fetchAll(*store->managedObjectContext(), "Item").empty());
    EXPECT_TRUE(log->waitFor("ObjectData.sqlite is empty while its write-ahead log is there"));
    EXPECT_TRUE(log->waitFor("ObjectData.sqlite is a new, empty one; the unreadable one is kept as"));

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside[0].rfind("ObjectData.unreadable-", 0), 0u);
    EXPECT_EQ(aside[1], aside[0] + "-wal");
    const std::string documents = foundation::Sandbox::documentsDirectory();
    auto keptLog = files.contentsOfFile(documents + "/" + aside[1]);
    ASSERT_TRUE(keptLog.ok());
    EXPECT_EQ(keptLog.value().toString(), wal) << "the log with the item is kept as it was";
}

TEST(QMDObjectDataContextHandler, StaleCleanupRemovesOnlyOrphanedParametersAndSaves) {
    auto store = openStore();
    auto context = store->managedObjectContext();
    auto inHistory = store->insertEmptySearchParameterObject();
    inHistory->setValueForKey("history", "searchNameId");
    store->addHistorySearchParameter(inHistory);
    auto saved = store->insertEmptySearchParameterObject();
    saved->setValueForKey("saved search", "searchNameId");
    auto subscription = context->insertNewObjectForEntityForName("SNSSubscription");
    ASSERT_TRUE(subscription->setObjectForKey(saved, "parameter"));
    auto orphan = store->insertEmptySearchParameterObject();
    orphan->setValueForKey("orphan", "searchNameId");
    store->saveData();

    store->deleteStaleSearchParameterObjects();
    EXPECT_FALSE(store->hasChanges());
    store.reset();
    auto reopened = openStore();
    std::vector<std::string> kept;
    for (const auto& parameter : fetchAll(*reopened->managedObjectContext(), "SearchParameter")) {
        kept.push_back(parameter->valueForKey("searchNameId").stringOr(""));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"history", "saved search"}));

    // With nothing to delete it still saves what is pending.
    reopened->managedObjectContext()->insertNewObjectForEntityForName("Item");
    reopened->deleteStaleSearchParameterObjects();
    EXPECT_FALSE(reopened->hasChanges());
}

TEST(QMDObjectDataContextHandler, FailedCleanupSaveGoesToTheConsoleAndKeepsTheDeletions) {
    auto store = openStore();
    auto context = store->managedObjectContext();
    store->insertEmptySearchParameterObject();
    store->saveData();
    // A listing without its mandatory contact type makes every save of the context fail.
    context->insertNewObjectForEntityForName("Item")->setValueForKey(nullptr, "contactedTypeRaw");
    oslog::LogCapture console;
    store->deleteStaleSearchParameterObjects();
    bool reported = false;
    for (const auto& message : console.messages())
        reported = reported || message.rfind("Error deleting search params: ", 0) == 0;
    EXPECT_TRUE(reported);
    EXPECT_EQ(context->deletedObjects().size(), 1u);
}

TEST(QMDObjectDataContextHandler, SaveDataWithoutChangesWritesNothing) {
    auto store = openStore();
    store->searchHistory();
    const std::string before = storeBytes();
    std::size_t saves = 0;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(coredata::NSManagedObjectContextDidSaveNotification), nullptr, nullptr,
        [&](const foundation::Notification&) { ++saves; });
    EXPECT_FALSE(store->hasChanges());
    store->saveData();
    EXPECT_EQ(saves, 0u);
    EXPECT_EQ(storeBytes(), before);
}

TEST(QMDObjectDataContextHandler, EnteringTheBackgroundAndTerminatingSave) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.launch());
    auto store = openStore();
    auto context = store->managedObjectContext();
    context->insertNewObjectForEntityForName("Item")->setValueForKey("background", "advID");
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_FALSE(store->hasChanges());
    ASSERT_TRUE(driver.enterForeground());
    context->insertNewObjectForEntityForName("Item")->setValueForKey("terminate", "advID");
    ASSERT_TRUE(driver.terminate());
    EXPECT_FALSE(store->hasChanges());

    // A store that is gone no longer listens.
    std::weak_ptr<QMDObjectDataContextHandler> weak = store;
    store.reset();
    context.reset();
    EXPECT_TRUE(weak.expired());
    uikit::UIApplicationDriver other(uikit::UIApplication::create());
    ASSERT_TRUE(other.launch());
    EXPECT_TRUE(other.enterBackground());

    auto reopened = openStore();
    EXPECT_EQ(fetchAll(*reopened->managedObjectContext(), "Item").size(), 2u);
}

TEST(QMDObjectDataContextHandler, UriLookupsFindLiveObjectsAndNothingOnceDeleted) {
    auto store = openStore();
    auto context = store->managedObjectContext();
    auto parameter = store->insertEmptySearchParameterObject();
    auto subscription = context->insertNewObjectForEntityForName("SNSSubscription");
    store->saveData();
    const auto parameterURI = parameter->objectID().URIRepresentation();
    const auto subscriptionURI = subscription->objectID().URIRepresentation();

    EXPECT_EQ(store->searchParameterForURIRepresentation(parameterURI), parameter);
    EXPECT_EQ(store->subscriptionForURIRepresentation(subscriptionURI), subscription);
    // The lookup does not test the entity.
    EXPECT_EQ(store->searchParameterForURIRepresentation(subscriptionURI), subscription);

    context->deleteObject(parameter);
    EXPECT_FALSE(store->searchParameterForURIRepresentation(parameterURI));
    store->saveData();
    EXPECT_FALSE(store->searchParameterForURIRepresentation(parameterURI));
    EXPECT_FALSE(
        store->subscriptionForURIRepresentation(*foundation::URL::create("x-coredata://elsewhere/SNSSubscription/p1")));
    EXPECT_FALSE(store->subscriptionForURIRepresentation(*foundation::URL::create("https://example.test/")));
}

TEST(QMDObjectDataContextHandler, HistoryOperationsAddAndDeleteParametersAndSave) {
    auto store = openStore();
    std::vector<std::shared_ptr<quelmodal::QMDESearchParameter>> parameters;
    for (const char* name : {"first", "second", "third"}) {
        auto parameter = store->insertEmptySearchParameterObject();
        parameter->setValueForKey(name, "searchNameId");
        store->addHistorySearchParameter(parameter);
        EXPECT_FALSE(store->hasChanges());
        parameters.push_back(parameter);
    }
    store->removeHistorySearchParameter(parameters[1]);
    EXPECT_FALSE(store->hasChanges());
    store.reset();
    parameters.clear();

    auto reopened = openStore();
    auto history = reopened->searchHistory();
    std::vector<std::string> names;
    for (const auto& parameter : history->objectsForKey("parameters")) {
        names.push_back(parameter->valueForKey("searchNameId").stringOr(""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "third"}));
    // The removed parameter is gone, not only out of the history.
    EXPECT_EQ(fetchAll(*reopened->managedObjectContext(), "SearchParameter").size(), 2u);
}

TEST(QMDObjectDataContextHandler, SavedSearchesAreListedNewestFirst) {
    auto store = openStore();
    auto context = store->managedObjectContext();
    for (auto [name, seconds] : {std::pair{"old", 100.0}, std::pair{"newest", 300.0}, std::pair{"middle", 200.0}}) {
        auto subscription = context->insertNewObjectForEntityForName("SNSSubscription");
        subscription->setValueForKey(name, "name");
        subscription->setValueForKey(Date(seconds), "creationDate");
    }
    store->saveData();
    auto listed = store->snsSubscriptions();
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const auto& subscription : *listed) names.push_back(subscription->valueForKey("name").stringOr(""));
    EXPECT_EQ(names, (std::vector<std::string>{"newest", "middle", "old"}));
    EXPECT_FALSE(store->allParameters());
}

TEST(QMDObjectDataContextHandler, PrivateContextIsASiblingOnTheSameCoordinator) {
    auto store = openStore();
    auto background = store->privateManagedObjectContext();
    ASSERT_TRUE(background);
    EXPECT_EQ(store->privateManagedObjectContext(), background);
    EXPECT_EQ(background->concurrencyType(), coredata::NSManagedObjectContextConcurrencyType::privateQueue);
    EXPECT_EQ(background->persistentStoreCoordinator(), store->persistentStoreCoordinator());

    store->managedObjectContext()->insertNewObjectForEntityForName("Item")->setValueForKey("main", "advID");
    std::size_t seen = 99;
    background->performAndWait([&] { seen = fetchAll(*background, "Item").size(); });
    EXPECT_EQ(seen, 0u);
    store->saveData();
    background->performAndWait([&] { seen = fetchAll(*background, "Item").size(); });
    EXPECT_EQ(seen, 1u);
}

TEST(QMDObjectDataContextHandler, ShippedModelHoldsTheStoresPredicatesAndTheirBatchDelete) {
    auto store = openStore();
    auto context = store->managedObjectContext();
    const Date now = Date::now();
    struct Listing {
        const char* id;
        double ageInDays;
        bool favourite;
        bool contacted;
        bool inAlert;
    };
    const std::vector<Listing> listings = {
        {"old", 8, false, false, false},      {"recent", 6, false, false, false}, {"favourite", 8, true, false, false},
        {"contacted", 8, false, true, false}, {"alert", 8, false, false, true},
    };
    auto alert = context->insertNewObjectForEntityForName("SNSSubscription");
    alert->setValueForKey("O'Brien\"; DROP TABLE \"Item\"; --", "subscriptionID");
    for (const auto& listing : listings) {
        auto item = context->insertNewObjectForEntityForName("Item");
        item->setValueForKey(listing.id, "advID");
        item->setValueForKey(now.addingTimeInterval(-listing.ageInDays * 86400), "timestamp");
        item->setValueForKey(listing.favourite, "isFavourited");
        item->setValueForKey(listing.contacted, "isContacted");
        if (listing.inAlert) alert->mutableSetValueForKey("items")->addObject(item);
    }
    context->insertNewObjectForEntityForName("Item")->setValueForKey("no time stamp", "advID");
    store->saveData();

    coredata::NSFetchRequest byIds("Item");
    byIds.setPredicate(Key("advID").in({"recent", "missing", "alert"}));
    byIds.setSortDescriptors({{"timestamp", false}});
    byIds.setFetchBatchSize(20);
    auto found = context->executeFetchRequest(byIds);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().size(), 2u);
    EXPECT_EQ(found.value()[0]->valueForKey("advID"), Value("recent"));

    coredata::NSFetchRequest bySubscription("SNSSubscription");
    bySubscription.setPredicate(Key("subscriptionID") == "O'Brien\"; DROP TABLE \"Item\"; --");
    ASSERT_EQ(context->executeFetchRequest(bySubscription).value().size(), 1u);

    coredata::NSFetchRequest cleanup("Item");
    cleanup.setPredicate(Key("subscription").count() == 0 && Key("isFavourited") == false &&
                         Key("isContacted") == false && Key("timestamp") < now.addingTimeInterval(-7 * 86400));
    coredata::NSBatchDeleteRequest remove(cleanup);
    remove.setResultType(coredata::NSBatchDeleteRequestResultType::resultTypeObjectIDs);
    auto removed = context->executeRequest(remove);
    ASSERT_TRUE(removed.ok());
    ASSERT_TRUE(removed.value().objectIDs);
    coredata::NSManagedObjectContext::mergeChangesFromRemoteContextSave(
        {{coredata::NSDeletedObjectsKey, *removed.value().objectIDs}}, {context});
    std::vector<std::string> left;
    for (const auto& item : fetchAll(*context, "Item")) left.push_back(item->valueForKey("advID").stringOr(""));
    EXPECT_EQ(left, (std::vector<std::string>{"recent", "favourite", "contacted", "alert", "no time stamp"}));
}

}  // namespace

namespace {

// The newest record is deleted by a save or by a batch delete, the store closed and opened
// again: a record inserted then gets an identity of its own, so an address kept of the
// deleted one (a history entry, an alert's parameter) never finds the newcomer.
TEST(QMDObjectDataContextHandler, AfterTheNewestIsDeletedAndTheStoreReopenedANewObjectGetsAnIdentityOfItsOwn) {
    struct Case {
        const char* entity;
        const char* key;
        bool batch;
    };
    for (const Case c : {Case{"SearchParameter", "searchNameId", false}, Case{"SearchParameter", "searchNameId", true},
                         Case{"Item", "advID", false}, Case{"Item", "advID", true}}) {
        const std::string label = std::string(c.entity) + (c.batch ? " by a batch delete" : " by a save");
        auto store = openStore();
        auto context = store->managedObjectContext();
        std::vector<std::shared_ptr<NSManagedObject>> inserted;
        for (const char* name : {"first", "second", "newest"}) {
            inserted.push_back(context->insertNewObjectForEntityForName(c.entity));
            inserted.back()->setValueForKey(Value(std::string(name)), c.key);
        }
        store->saveData();
        const auto deletedID = inserted.back()->objectID();
        const auto deletedURI = deletedID.URIRepresentation();
        ASSERT_FALSE(deletedID.isTemporaryID()) << label;
        for (const auto& object : inserted)
            EXPECT_LE(object->objectID().primaryKey(), deletedID.primaryKey()) << label << ": the newest is the last";
        if (c.batch) {
            coredata::NSFetchRequest newest(c.entity);
            newest.setPredicate(Key(c.key) == "newest");
            ASSERT_TRUE(context->executeRequest(coredata::NSBatchDeleteRequest(newest)).ok()) << label;
        } else {
            context->deleteObject(inserted.back());
            store->saveData();
        }
        ASSERT_FALSE(store->hasChanges()) << label;
        inserted.clear();
        context.reset();
        store.reset();

        store = openStore();
        context = store->managedObjectContext();
        EXPECT_FALSE(store->searchParameterForURIRepresentation(deletedURI)) << label << ": the deleted one is gone";
        auto newcomer = context->insertNewObjectForEntityForName(c.entity);
        newcomer->setValueForKey(Value(std::string("newcomer")), c.key);
        store->saveData();
        EXPECT_NE(newcomer->objectID().URIRepresentation().absoluteString(), deletedURI.absoluteString()) << label;
        EXPECT_GT(newcomer->objectID().primaryKey(), deletedID.primaryKey()) << label;
        EXPECT_FALSE(store->searchParameterForURIRepresentation(deletedURI)) << label << ": the address stays dead";
    }
}

}  // namespace
