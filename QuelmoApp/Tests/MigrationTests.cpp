// The migration service: the migrators' order and version gate, the
// user-defaults rewrites of older versions, and the deletion of saved searches
// that can no longer run, on a real store file.

#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/MigrationService.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migrator_10_14_0.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migrator_13_0_1.hpp"
#include "QuelmoApp/Classes/Core/Migration/UserDefaultsMigrators.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "TestSupport/Harness.hpp"

using quelmodal::QMDESearchParameter;
using quelmodal::QMDESNSSubscription;

namespace {

class Migrations : public ::testing::Test {
protected:
    void SetUp() override {
        handler = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(handler);
        subscriptions = std::make_shared<quelmodal::SubscriptionStore>(handler->managedObjectContext());
    }

    std::shared_ptr<QMDESNSSubscription> savedSearch(const std::optional<std::string>& id,
                                                     std::optional<std::uint16_t> type) {
        auto subscription = subscriptions->newObject();
        subscription->setSubscriptionID(id);
        if (type) {
            auto parameter = quelmodal::insertNewObject<QMDESearchParameter>(*handler->managedObjectContext());
            parameter->setSearchTypeValue(*type);
            subscription->setParameter(parameter);
        }
        return subscription;
    }
    std::vector<std::string> storedIDs() {
        // Through a fresh context from the file: only what was saved counts.
        auto reopened = quelmodal::QMDObjectDataContextHandler::create();
        std::vector<std::string> ids;
        for (const auto& s : quelmodal::SubscriptionStore(reopened->managedObjectContext()).allObjects()) {
            ids.push_back(s->subscriptionID().value_or("<none>"));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    quelmoapp::MigrationService service() {
        return quelmoapp::MigrationService(
            {std::make_shared<quelmoapp::Migrator_10_4_2>(store), std::make_shared<quelmoapp::Migrator_10_5_0>(store),
             std::make_shared<quelmoapp::Migrator_13_0_1>(subscriptions, store)},
            store);
    }

    std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standardUserDefaults();
    std::shared_ptr<quelmoapp::UserAccountStore> store = std::make_shared<quelmoapp::UserAccountStore>(defaults);
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> handler;
    std::shared_ptr<quelmodal::SubscriptionStore> subscriptions;
};

}  // namespace

TEST_F(Migrations, TheGateRunsOnlyMigratorsNewerThanTheStoredVersionAndStoresTheLast) {
    const struct {
        std::optional<std::string> stored;
        bool userDefaultsMigrated;  // 10.4.2 and 10.5.0
        bool rewrittenBy1050;
        bool invalidDeleted;  // 13.0.1
    } cases[] = {
        {std::nullopt, true, true, false}, {"9.9", true, true, true},       {"10.4.2", false, true, true},
        {"10.14.0", false, false, true},   {"13.0.1", false, false, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        const auto label = c.stored.value_or("none");
        for (const auto* key : {"hasEverFavourited", "lastLaunchedVersion", "AppRatingBundleVersion"}) {
            defaults->removeObject(key);
        }
        defaults->setObject(foundation::Value("4711"), "AppStartTypeStoredBundleVersion");
        defaults->setObject(foundation::Value("9.0"), "AppRatingBundleVersion");
        defaults->setObject(foundation::Value("9.0"),
                            "QMASearchSubscriptionAdvertisingHandler_IdentifierSneakySubscription");
        store->setLastMigratedVersion(c.stored);
        const auto invalidID = "invalid-" + std::to_string(++round);
        savedSearch(invalidID, 0);
        subscriptions->save();

        EXPECT_TRUE(service().applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::create(), {}));

        EXPECT_EQ(store->lastMigratedVersion(), "13.0.1") << label;
        EXPECT_EQ(store->hasEverFavourited(), c.userDefaultsMigrated) << label;
        EXPECT_EQ(store->lastLaunchedVersion() == "10.4.6", c.rewrittenBy1050) << label;
        EXPECT_EQ(defaults->stringForKey("QMASearchSubscriptionAdvertisingHandler_IdentifierSneakySubscription"),
                  c.rewrittenBy1050 ? "10.4.6" : "9.0")
            << label;
        EXPECT_EQ(defaults->objectForKey("AppStartTypeStoredBundleVersion").isNull(), c.rewrittenBy1050) << label;
        EXPECT_EQ(defaults->objectForKey("AppRatingBundleVersion").isNull(), c.rewrittenBy1050) << label;
        const auto ids = storedIDs();
        EXPECT_EQ(std::find(ids.begin(), ids.end(), invalidID) == ids.end(), c.invalidDeleted) << label;
    }
}

TEST_F(Migrations, WithoutTheOldStartKeyTheUserDefaultsStayAsTheyAre) {
    defaults->removeObject("QMASearchSubscriptionAdvertisingHandler_IdentifierSneakySubscription");
    defaults->setObject(foundation::Value("9.0"), "AppRatingBundleVersion");
    defaults->setObject(foundation::Value("9.0"),
                        "QMASearchSubscriptionAdvertisingHandler_IdentifierItemToWatchlistAdded");
    store->setLastLaunchedVersion("10.4.0");
    service().applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::create(), {});
    EXPECT_FALSE(store->hasEverFavourited());
    EXPECT_EQ(store->lastLaunchedVersion(), "10.4.0");
    EXPECT_EQ(defaults->stringForKey("AppRatingBundleVersion"), "9.0");
    EXPECT_EQ(defaults->stringForKey("QMASearchSubscriptionAdvertisingHandler_IdentifierItemToWatchlistAdded"), "9.0");
    // A key that was absent is not made by the rewrite.
    defaults->setObject(foundation::Value("1"), "AppStartTypeStoredBundleVersion");
    store->setLastMigratedVersion(std::nullopt);
    service().applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::create(), {});
    EXPECT_TRUE(
        defaults->objectForKey("QMASearchSubscriptionAdvertisingHandler_IdentifierSneakySubscription").isNull());
    EXPECT_EQ(defaults->stringForKey("QMASearchSubscriptionAdvertisingHandler_IdentifierItemToWatchlistAdded"),
              "10.4.6");
}

TEST_F(Migrations, OnlySavedSearchesThatCanStillRunRemain) {
    using quelmodal::QMDEGeoArea;
    struct Case {
        const char* id;
        std::optional<std::uint16_t> type;
        std::function<void(QMDESearchParameter&)> set;
        bool remains;
    };
    const std::vector<Case> cases{
        {"radius-zero-centre", 2, [](auto& p) { p.setNearBy("0.00000000000000,0.00000000000000"); }, false},
        {"radius-zero-centre-with-range", 2,
         [](auto& p) {
             p.setNearBy("0.00000000000000,0.00000000000000");
             p.setWithinRange("5");
         },
         true},
        {"radius-centre", 2, [](auto& p) { p.setNearBy("47.37,8.54"); }, true},
        {"polygon", 3, [](auto& p) { p.setPolygonPath("_p~iF~ps|U_ulLnnqC"); }, true},
        {"polygon-empty", 3, [](auto& p) { p.setPolygonPath(""); }, false},
        {"zip", 1, [](auto& p) { p.setZip("8001"); }, true},
        {"city", 1, [](auto& p) { p.setCity("Bern"); }, true},
        {"areas", 1,
         [](auto& p) {
             p.setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{
                 std::make_shared<QMDEGeoArea>("Bern", "Bern", std::nullopt, quelmodal::GeoAreaType::place)});
         },
         true},
        {"locations-none", 1, [](auto&) {}, false},
        {"type-0", 0, [](auto& p) { p.setZip("8001"); }, false},
        {"type-4", 4, [](auto& p) { p.setZip("8001"); }, false},
        {"no-parameter", std::nullopt, nullptr, false},
    };
    std::vector<std::string> remaining;
    for (const auto& c : cases) {
        auto subscription = savedSearch(c.id, c.type);
        if (c.set) c.set(*subscription->parameter());
        if (c.remains) remaining.push_back(c.id);
    }
    savedSearch(std::nullopt, 1)->parameter()->setZip("8001");
    savedSearch("", 1)->parameter()->setZip("8001");
    subscriptions->save();
    store->setLastMigratedVersion("12.0");

    quelmoapp::Migrator_13_0_1(subscriptions, store).migrate();

    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(storedIDs(), remaining);
    EXPECT_EQ(store->lastMigratedVersion(), "13.0.1");
}

TEST_F(Migrations, OldGeoAreaObjectsBecomeSearchLocationsAndAreDeleted) {
    auto context = handler->managedObjectContext();
    auto oldArea = [&](const std::shared_ptr<QMDESearchParameter>& parameter, std::optional<std::string> name,
                       std::int64_t type, std::optional<std::string> tag) {
        auto area = context->insertNewObjectForEntityForName("GeoArea");
        if (name) area->setValueForKey(foundation::Value(*name), "name");
        area->setValueForKey(foundation::Value("legacy-" + name.value_or("none")), "legacyName");
        area->setValueForKey(foundation::Value(type), "typeValue");
        if (tag) area->setValueForKey(foundation::Value(*tag), "tag");
        parameter->mutableOrderedSetValueForKey("geoAreas")->addObject(area);
    };
    auto mixed = quelmodal::insertNewObject<QMDESearchParameter>(*context);
    oldArea(mixed, "Bern", 0, "geo-ch-be");
    oldArea(mixed, "Mars", 7, std::nullopt);
    oldArea(mixed, std::nullopt, 1, std::nullopt);
    oldArea(mixed, "8001", 1, std::nullopt);
    auto unusable = quelmodal::insertNewObject<QMDESearchParameter>(*context);
    oldArea(unusable, "Mars", 7, std::nullopt);
    auto untouched = quelmodal::insertNewObject<QMDESearchParameter>(*context);
    untouched->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
        std::make_shared<quelmodal::QMDEGeoArea>("Thun", "Thun", std::nullopt, quelmodal::GeoAreaType::place)});
    ASSERT_TRUE(context->save());
    store->setLastMigratedVersion("10.12.0");

    quelmoapp::Migrator_10_14_0(store, context).migrate();

    EXPECT_EQ(store->lastMigratedVersion(), "10.14.0");
    auto reopened = quelmodal::QMDObjectDataContextHandler::create()->managedObjectContext();
    EXPECT_TRUE(reopened->executeFetchRequest(coredata::NSFetchRequest("GeoArea")).value().empty());
    auto moved =
        std::dynamic_pointer_cast<QMDESearchParameter>(reopened->existingObjectWithID(mixed->objectID()).value());
    ASSERT_TRUE(moved);
    const auto areas = moved->geoLocationAreas().value_or(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{});
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->name(), "Bern");
    EXPECT_EQ(areas[0]->tag(), "geo-ch-be");
    EXPECT_EQ(areas[1]->name(), "8001");
    EXPECT_EQ(areas[1]->geoAreaType(), quelmodal::GeoAreaType::zip);
    auto emptied =
        std::dynamic_pointer_cast<QMDESearchParameter>(reopened->existingObjectWithID(unusable->objectID()).value());
    ASSERT_TRUE(emptied->geoLocationAreas());
    EXPECT_TRUE(emptied->geoLocationAreas()->empty());
    auto kept =
        std::dynamic_pointer_cast<QMDESearchParameter>(reopened->existingObjectWithID(untouched->objectID()).value());
    EXPECT_EQ(kept->geoLocationAreas()->size(), 1u);

    // Already at 10.14.0: nothing runs again.
    oldArea(untouched, "Biel", 0, std::nullopt);
    ASSERT_TRUE(context->save());
    quelmoapp::Migrator_10_14_0(store, context).migrate();
    EXPECT_EQ(untouched->countForKey("geoAreas"), 1u);
}

TEST(MigrationList, TheApplicationsMigratorsRunInVersionOrder) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::MigrationService service;
    std::vector<std::string> versions;
    for (const auto& migrator : service.migrators()) versions.push_back(migrator->version());
    EXPECT_EQ(versions, (std::vector<std::string>{"10.4.2", "10.5.0", "10.12.0", "10.14.0", "13.0.1"}));
    // A fresh installation: nothing to migrate, the last version is stored.
    EXPECT_TRUE(service.applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::create(), {}));
    EXPECT_EQ(quelmoapp::UserAccountStore().lastMigratedVersion(), "13.0.1");
}
