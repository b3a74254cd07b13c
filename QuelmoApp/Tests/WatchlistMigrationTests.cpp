// The move of the old alert results and the retired watchlist store into the
// object store, on real store files: records updated in place or made, the
// top-listing and contact states, and the old file kept when the save fails.

#include <gtest/gtest.h>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migrator_10_12_0.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

using foundation::Value;
using quelmodal::QMDEItem;

namespace {

struct OldFavourite {
    std::optional<std::string> advID;
    std::string listingType;
    std::int64_t contactedType = 0;
    double lastModified = 0;
};

class WatchlistMigration : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        model = quelmoapp::Migrator_10_12_0::loadWatchlistObjectModel();
        ASSERT_TRUE(model) << "the retired watchlist model ships with the application: "
                           << foundation::Bundle::mainBundle()->bundlePath();
        handler = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(handler);
        context = handler->managedObjectContext();
        store->setLastMigratedVersion("10.9.0");
    }

    std::string oldStorePath() const { return oldStoreURL.path(); }
    bool oldStoreExists() const { return foundation::FileManager::defaultManager().fileExists(oldStorePath()); }

    /// Writes the old watchlist file with these favourites.
    void writeOldWatchlist(const std::vector<OldFavourite>& favourites) {
        auto coordinator = coredata::NSPersistentStoreCoordinator::create(model);
        auto opened = coordinator->addPersistentStore(coredata::NSSQLiteStoreType, std::nullopt, oldStoreURL, {});
        ASSERT_TRUE(opened);
        auto old = coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
        old->setPersistentStoreCoordinator(coordinator);
        for (const auto& favourite : favourites) {
            auto entry = old->insertNewObjectForEntityForName("WatchlistEntry");
            entry->setValueForKey(Value(foundation::Date(favourite.lastModified)), "lastModified");
            auto item = old->insertNewObjectForEntityForName("WatchlistItem");
            if (favourite.advID) item->setValueForKey(Value(*favourite.advID), "advID");
            item->setValueForKey(Value(favourite.listingType), "listingType");
            item->setValueForKey(Value("Flat in " + favourite.advID.value_or("nowhere")), "title");
            item->setValueForKey(Value(std::int64_t{2100}), "sellingPrice");
            item->setValueForKey(Value(3.5), "numberRooms");
            item->setValueForKey(Value(favourite.contactedType), "contactedTypeRaw");
            entry->setObjectForKey(item, "item");
        }
        ASSERT_TRUE(old->save());
        ASSERT_TRUE(coordinator->removePersistentStore(opened.value()));
    }
    void migrate() { quelmoapp::Migrator_10_12_0(store, context, model, oldStoreURL).migrate(); }
    std::vector<std::shared_ptr<QMDEItem>> storedItems() {
        auto reopened = quelmodal::QMDObjectDataContextHandler::create()->managedObjectContext();
        auto items = quelmodal::fetchObjects<QMDEItem>(*reopened, std::nullopt).value();
        reopenedContext = reopened;
        return items;
    }
    static std::shared_ptr<QMDEItem> withID(const std::vector<std::shared_ptr<QMDEItem>>& items,
                                            const std::string& id) {
        for (const auto& item : items)
            if (item->advID() == id) return item;
        return nullptr;
    }

    std::shared_ptr<quelmoapp::UserAccountStore> store =
        std::make_shared<quelmoapp::UserAccountStore>(foundation::UserDefaults::standardUserDefaults());
    std::shared_ptr<const coredata::NSManagedObjectModel> model;
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> handler;
    std::shared_ptr<coredata::NSManagedObjectContext> context;
    std::shared_ptr<coredata::NSManagedObjectContext> reopenedContext;
    foundation::URL oldStoreURL = foundation::URL::fileURLWithPath(foundation::Sandbox::documentsDirectory(), true)
                                      .appendingPathComponent("WatchlistData.sqlite");
};

}  // namespace

TEST_F(WatchlistMigration, FavouritesBecomeFavouriteRecordsAndTheOldFileGoes) {
    auto existing = quelmodal::insertNewObject<QMDEItem>(*context);
    existing->setAdvID("100");
    existing->setValueForKey(Value("Old title"), "title");
    ASSERT_TRUE(context->save());
    writeOldWatchlist({{"100", "TOP", 2, 30},
                       {std::nullopt, "TOP", 0, 10},
                       {"200", "PREMIUM", 1, 20},
                       {"300", "premium", 5, 40},
                       {"400", "", 0, 50}});

    migrate();

    EXPECT_FALSE(oldStoreExists());
    const auto items = storedItems();
    ASSERT_EQ(items.size(), 4u) << "the entry without an id is skipped, the existing record is not duplicated";
    const struct {
        const char* id;
        quelmodal::QMDETopListingType top;
        quelmodal::ListingContactedType contacted;
    } cases[] = {
        {"100", quelmodal::QMDETopListingType::top, quelmodal::ListingContactedType::mail},
        {"200", quelmodal::QMDETopListingType::premium, quelmodal::ListingContactedType::call},
        {"300", quelmodal::QMDETopListingType::standard, quelmodal::ListingContactedType::none},
        {"400", quelmodal::QMDETopListingType::standard, quelmodal::ListingContactedType::none},
    };
    for (const auto& c : cases) {
        auto item = withID(items, c.id);
        ASSERT_TRUE(item) << c.id;
        EXPECT_TRUE(item->isFavourited()) << c.id;
        EXPECT_EQ(item->topListingType(), c.top) << c.id;
        EXPECT_EQ(item->contactedType(), c.contacted) << c.id;
        EXPECT_EQ(item->valueForKey("title").stringOr(""), std::string("Flat in ") + c.id) << c.id;
        EXPECT_EQ(item->valueForKey("sellingPrice").asInt64(), 2100) << c.id;
    }
    EXPECT_EQ(withID(items, "100")->objectID(), existing->objectID()) << "updated in place";
    EXPECT_EQ(store->lastMigratedVersion(), "10.9.0") << "the migrator stores no version itself";
}

TEST_F(WatchlistMigration, WithoutAnOldFileNothingMovesAndNoFileStays) {
    migrate();
    EXPECT_TRUE(storedItems().empty());
    EXPECT_FALSE(oldStoreExists());
}

TEST_F(WatchlistMigration, AFailedSaveKeepsTheOldFile) {
    writeOldWatchlist({{"100", "TOP", 0, 1}});
    // A record missing a mandatory value fails every save of the context.
    auto broken = quelmodal::insertNewObject<QMDEItem>(*context);
    broken->setValueForKey(Value(), "paused");
    migrate();
    EXPECT_TRUE(oldStoreExists());
    EXPECT_TRUE(storedItems().empty());
}

TEST_F(WatchlistMigration, AlertResultsBecomeRecordsOfTheirSavedSearch) {
    quelmodal::SubscriptionStore subscriptions(context);
    auto alert = subscriptions.newObject();
    alert->setSubscriptionID("alert-1");
    auto notification = context->insertNewObjectForEntityForName("SNSNotification");
    notification->setObjectForKey(alert, "subscription");
    auto proxy = [&](std::optional<std::string> advID, std::optional<bool> itemNew) {
        auto made = context->insertNewObjectForEntityForName("SNSItemProxy");
        if (advID) made->setValueForKey(Value(*advID), "advID");
        if (itemNew) made->setValueForKey(Value(*itemNew), "itemNew");
        made->setObjectForKey(notification, "notification");
    };
    auto existing = quelmodal::insertNewObject<QMDEItem>(*context);
    existing->setAdvID("seen");
    proxy("seen", false);
    proxy("twice", true);
    proxy("twice", true);
    proxy("unflagged", std::nullopt);
    proxy(std::nullopt, false);
    ASSERT_TRUE(context->save());

    migrate();  // no old watchlist: the save of the favourites step writes the results

    auto items = storedItems();
    std::map<std::string, int> counts;
    for (const auto& item : items) ++counts[item->advID().value_or("<none>")];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"seen", 1}, {"twice", 2}, {"unflagged", 1}}));
    EXPECT_TRUE(withID(items, "seen")->hasSeen());
    EXPECT_FALSE(withID(items, "twice")->hasSeen());
    EXPECT_FALSE(withID(items, "unflagged")->hasSeen()) << "a missing flag counts as new";
    for (const auto& item : items) {
        const auto linked = item->objectsForKey("subscription");
        ASSERT_EQ(linked.size(), 1u) << item->advID().value_or("");
        EXPECT_EQ(linked[0]->valueForKey("subscriptionID").stringOr(""), "alert-1");
    }
    EXPECT_TRUE(reopenedContext->executeFetchRequest(coredata::NSFetchRequest("SNSItemProxy")).value().empty());
}

TEST_F(WatchlistMigration, NothingRunsFromTheVersionOnOrWithoutBookkeeping) {
    writeOldWatchlist({{"100", "TOP", 0, 1}});
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>("10.12.0"), std::optional<std::string>()}) {
        store->setLastMigratedVersion(stored);
        migrate();
        EXPECT_TRUE(oldStoreExists());
    }
    EXPECT_TRUE(storedItems().empty());
}
