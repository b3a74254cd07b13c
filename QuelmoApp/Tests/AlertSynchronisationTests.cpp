// The alert synchronisation at launch and on every return to the foreground:
// the token and remote-switch gate, a new importer each time, and the alerts
// store saved only when the import succeeded.

#include <gtest/gtest.h>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/PushNotificationsApplicationService.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/AlertsService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

/// Imports one saved search named after the token, then answers as told.
class ImporterStub final : public quelmoapp::AlertsImporting {
public:
    ImporterStub(std::shared_ptr<quelmodal::SubscriptionStore> store, bool succeeds)
        : store_(std::move(store)), succeeds_(succeeds) {}
    void syncAlerts(const std::string& deviceToken, foundation::Completion<void> completion) override {
        tokens.push_back(deviceToken);
        store_->newObject()->setSubscriptionID("alert-of-" + deviceToken);
        if (succeeds_) {
            completion(foundation::Result<void>());
        } else {
            completion(foundation::Result<void>(foundation::NSError::make("AlertsService", 401)));
        }
    }
    std::vector<std::string> tokens;

private:
    std::shared_ptr<quelmodal::SubscriptionStore> store_;
    bool succeeds_;
};

class AlertSynchronisation : public ::testing::Test {
protected:
    void SetUp() override {
        handler = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(handler);
    }
    quelmoapp::PushNotificationsApplicationService service() {
        return quelmoapp::PushNotificationsApplicationService(
            quelmoapp::DeviceTokenStore(defaults), configuration,
            [this](const std::shared_ptr<quelmodal::SubscriptionStore>& store) {
                importers.push_back(std::make_shared<ImporterStub>(store, importSucceeds));
                return importers.back();
            },
            [this] { return std::make_shared<quelmodal::SubscriptionStore>(handler->managedObjectContext()); });
    }
    std::size_t savedAlerts() {
        auto reopened = quelmodal::QMDObjectDataContextHandler::create();
        return quelmodal::SubscriptionStore(reopened->managedObjectContext()).allObjects().size();
    }

    std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standardUserDefaults();
    std::shared_ptr<quelmoapptest::RemoteConfigurationStub> configuration = [] {
        auto stub = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
        stub->syncAlerts = true;
        return stub;
    }();
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> handler;
    std::vector<std::shared_ptr<ImporterStub>> importers;
    bool importSucceeds = true;
    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::create();
};

}  // namespace

TEST_F(AlertSynchronisation, NoTokenOrTheSwitchOffMakesNoImporter) {
    auto sync = service();
    EXPECT_TRUE(sync.applicationDidFinishLaunchingWithOptions(*application, {}));
    EXPECT_TRUE(importers.empty());
    defaults->setObject(foundation::Value("a1b2"), "deviceToken");
    configuration->syncAlerts = false;
    sync.applicationWillEnterForeground(*application);
    EXPECT_TRUE(importers.empty());
    EXPECT_EQ(sync.importer(), nullptr);
}

TEST_F(AlertSynchronisation, EachSynchronisationBuildsANewImporterAndSavesOnSuccess) {
    defaults->setObject(foundation::Value("a1b2"), "deviceToken");
    auto sync = service();
    sync.applicationDidFinishLaunchingWithOptions(*application, {});
    ASSERT_EQ(importers.size(), 1u);
    EXPECT_EQ(importers[0]->tokens, std::vector<std::string>{"a1b2"});
    EXPECT_EQ(savedAlerts(), 1u);

    sync.applicationWillEnterForeground(*application);
    ASSERT_EQ(importers.size(), 2u);
    EXPECT_NE(importers[1], importers[0]);
    EXPECT_EQ(sync.importer(), importers[1]);

    // The switch off keeps the last importer.
    configuration->syncAlerts = false;
    sync.applicationWillEnterForeground(*application);
    EXPECT_EQ(sync.importer(), importers[1]);
}

TEST_F(AlertSynchronisation, AFailedImportLeavesTheStoreUnsaved) {
    defaults->setObject(foundation::Value("a1b2"), "deviceToken");
    importSucceeds = false;
    service().applicationDidFinishLaunchingWithOptions(*application, {});
    ASSERT_EQ(importers.size(), 1u);
    EXPECT_TRUE(handler->managedObjectContext()->hasChanges());
    EXPECT_EQ(savedAlerts(), 0u);
}

namespace {

class SilentTracking final : public quelmodal::QMDTrackingServiceInterface {
public:
    void trackToGtmForEvent(const std::string&, const foundation::ValueDictionary&) override {}
    bool silenceTracking() const override { return true; }
    void setSilenceTracking(bool) override {}
    void logToCrashlytics(const std::string&) override {}
    void logNonFatalToCrashlytics(const foundation::ErrorPtr&) override {}
    void logToCrashlyticsQmError(const foundation::ErrorPtr&) override {}
    void logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr&) override {}
};

/// Lists the token's alerts through the real alerts client and keeps one saved search per alert.
class ListingImporter final : public quelmoapp::AlertsImporting {
public:
    ListingImporter(std::shared_ptr<quelmodal::AlertsService> service,
                    std::shared_ptr<quelmodal::SubscriptionStore> store)
        : service_(std::move(service)), store_(std::move(store)) {}
    void syncAlerts(const std::string& deviceToken, foundation::Completion<void> completion) override {
        service_->fetchAlerts(deviceToken, [this, completion = std::move(completion)](auto result) mutable {
            if (!result) {
                completion(foundation::Result<void>(result.error()));
            } else {
                for (const auto& alert : result.value()) {
                    auto saved = store_->subscriptionWithID(alert.identifier);
                    if (!saved) saved = store_->newObject();
                    saved->setSubscriptionID(alert.identifier);
                    saved->setName(alert.name);
                }
                completion(foundation::Result<void>());
            }
            finished = true;
        });
    }
    bool finished = false;

private:
    std::shared_ptr<quelmodal::AlertsService> service_;
    std::shared_ptr<quelmodal::SubscriptionStore> store_;
};

class AlertSynchronisationOverLoopback : public AlertSynchronisation {
protected:
    void SetUp() override {
        AlertSynchronisation::SetUp();
        quelmodal::QMDTracking::setShared(std::make_shared<SilentTracking>());
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        alerts = std::make_shared<quelmodal::AlertsService>(
            quelmodal::ListingsService::create(
                std::make_shared<quelmodal::QMDListingDataMapper>(handler->managedObjectContext()),
                qmnetwork::URLSessionQMSession::shared()),
            qmnetwork::URLSessionQMSession::shared(), quelmodal::AlertsDataMapper(),
            quelmodal::QMDServiceFactory::cognitoAuthenticationService());
        defaults->setObject(foundation::Value("aa01"), "deviceToken");
    }
    void TearDown() override {
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }
    quelmoapp::PushNotificationsApplicationService loopbackService() {
        return quelmoapp::PushNotificationsApplicationService(
            quelmoapp::DeviceTokenStore(defaults), configuration,
            [this](const std::shared_ptr<quelmodal::SubscriptionStore>& store) {
                last = std::make_shared<ListingImporter>(alerts, store);
                return last;
            },
            [this] { return std::make_shared<quelmodal::SubscriptionStore>(handler->managedObjectContext()); });
    }
    /// An alert of the token on the server, not kept locally.
    std::string serverAlert() {
        auto context = handler->managedObjectContext();
        auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*context);
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            std::make_shared<quelmodal::QMDEGeoArea>("geo-a", "geo-a", "geo-a", quelmodal::GeoAreaType::place)});
        parameter->setOffertype("rent");
        auto subscription = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
        subscription->setName("Flats");
        subscription->setParameter(parameter);
        bool done = false;
        alerts->createAlert(subscription, "aa01", [&](auto result) {
            EXPECT_TRUE(result);
            done = true;
        });
        EXPECT_TRUE(quelmo::test::runMainUntil([&] { return done; }));
        const auto id = subscription->subscriptionID().value_or("");
        context->deleteObject(subscription);
        context->deleteObject(parameter);
        EXPECT_TRUE(context->save());
        return id;
    }
    /// The alert-list requests the service has seen.
    std::size_t alertListRequests() {
        auto log = listing->controlAnswer("GET", "requests");
        EXPECT_TRUE(log);
        std::size_t count = 0;
        for (std::size_t at = 0; log && (at = log.value().find("sns/inquiries?recipient=", at)) != std::string::npos;
             ++at)
            ++count;
        return count;
    }
    void syncAndWait(quelmoapp::PushNotificationsApplicationService& sync) {
        sync.applicationWillEnterForeground(*application);
        ASSERT_TRUE(last);
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return last->finished; }));
    }

    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<quelmodal::AlertsService> alerts;
    std::shared_ptr<ListingImporter> last;
};

}  // namespace

TEST_F(AlertSynchronisationOverLoopback, NoRequestWithoutATokenOrWithTheSwitchOff) {
    auto sync = loopbackService();
    configuration->syncAlerts = false;
    sync.applicationDidFinishLaunchingWithOptions(*application, {});
    configuration->syncAlerts = true;
    defaults->removeObject("deviceToken");
    sync.applicationWillEnterForeground(*application);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(alertListRequests(), 0u);
}

TEST_F(AlertSynchronisationOverLoopback, TheServersAlertsAreImportedAndSaved) {
    const auto id = serverAlert();
    ASSERT_FALSE(id.empty());
    auto sync = loopbackService();
    syncAndWait(sync);
    EXPECT_EQ(alertListRequests(), 1u);
    EXPECT_FALSE(handler->managedObjectContext()->hasChanges());
    auto reopened = quelmodal::QMDObjectDataContextHandler::create();
    auto stored = quelmodal::SubscriptionStore(reopened->managedObjectContext()).subscriptionWithID(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), "Flats");
}

TEST_F(AlertSynchronisationOverLoopback, AFailedListingLeavesTheStoreUnsaved) {
    const auto id = serverAlert();
    // A change waiting in the store: only a successful import saves it.
    quelmodal::SubscriptionStore(handler->managedObjectContext()).newObject()->setSubscriptionID("pending");
    const struct {
        const char* label;
        std::function<void()> fault;
    } cases[] = {
        {"401", [&] { ASSERT_TRUE(listing->setFault({.route = "sns/inquiries", .status = 401, .times = 1})); }},
        {"500", [&] { ASSERT_TRUE(listing->setFault({.route = "sns/inquiries", .status = 500, .times = 1})); }},
        {"an alert of an unknown status",
         [&] { ASSERT_TRUE(listing->controlAnswer("POST", "alerts/" + id + "/status", R"({"status":"PAUSED"})")); }},
    };
    for (const auto& c : cases) {
        c.fault();
        auto sync = loopbackService();
        syncAndWait(sync);
        EXPECT_TRUE(handler->managedObjectContext()->hasChanges()) << c.label << ": nothing is saved";
    }
    EXPECT_EQ(alertListRequests(), 3u);
}
