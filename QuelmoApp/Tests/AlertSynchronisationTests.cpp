// The alert synchronisation at launch and on every return to the foreground:
// the token and remote-switch gate, a new importer each time, and the alerts
// store saved only when the import succeeded.

#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/PushNotificationsApplicationService.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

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
