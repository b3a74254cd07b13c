#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/RemoteConfigOverride/QMARemoteConfigOverrideViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::LocalConfigOverrideViewController;
using quelmoapp::QMARemoteConfigOverrideViewController;
using quelmodal::QMDRemoteConfigOverrideEntry;
using quelmodal::QMDRemoteConfigOverrideSource;

class ConfigOverrideScreens : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        quelmodal::QMDFirebaseService::setShared(remote);
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        root = std::make_shared<uikit::UIViewController>();
        navigation = uikit::UINavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { quelmodal::QMDFirebaseService::setShared(nullptr); }

    static std::shared_ptr<QMDRemoteConfigOverrideEntry> addEntry(const std::string& name, bool value) {
        auto entry = QMDRemoteConfigOverrideEntry::initWithName(name);
        entry->setBoolValue(value);
        QMDRemoteConfigOverrideSource::sharedInstance().addOverrideEntry(entry);
        return entry;
    }
    static std::string storeFile() {
        return foundation::Sandbox::documentsDirectory() + "/" +
               std::string(QMDRemoteConfigOverrideSource::overrideFileName);
    }
    /// The value of the entry as the store's file holds it; none when the file lacks it.
    static std::optional<bool> storedValue(const std::string& name) {
        auto& source = QMDRemoteConfigOverrideSource::sharedInstance();
        source.reloadEntries();
        auto entry = source.overrideEntryForParameterName(name);
        if (!entry) return std::nullopt;
        return entry->boolValue();
    }

    std::shared_ptr<QMARemoteConfigOverrideViewController> pushRemoteScreen() {
        auto screen = std::dynamic_pointer_cast<QMARemoteConfigOverrideViewController>(
            QMARemoteConfigOverrideViewController::instance());
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        navigation->pushViewController(screen, false);
        EXPECT_TRUE(uikit::settle());
        return screen;
    }
    std::shared_ptr<quelmoapp::QMARemoteConfigOverrideBooleanEntryCell> cellAt(
        QMARemoteConfigOverrideViewController& screen, long row) {
        return std::dynamic_pointer_cast<quelmoapp::QMARemoteConfigOverrideBooleanEntryCell>(
            screen.tableView()->cellForRowAtIndexPath(uikit::IndexPath::forRow(row, 0)));
    }

    std::shared_ptr<quelmoapptest::RemoteConfigurationStub> remote =
        std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
    std::shared_ptr<uikit::UINavigationController> navigation;
};

TEST_F(ConfigOverrideScreens, TheRemoteListShowsTheStoresEntriesByNameInRowsOf79Points) {
    addEntry("sneakyAlertsEnabled", true);
    auto seller = addEntry("sellerLeadEnabled", false);
    auto screen = pushRemoteScreen();
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    const auto ordered = QMDRemoteConfigOverrideSource::sharedInstance().allEntries();
    for (long row = 0; row < 2; ++row) {
        auto cell = cellAt(*screen, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->representedObject, ordered[static_cast<std::size_t>(row)])
            << "rows follow the store's order and edit its own entries";
        EXPECT_EQ(cell->parameterNameLabel.lock()->text(), ordered[static_cast<std::size_t>(row)]->name());
    }
    EXPECT_TRUE(seller == ordered[0] || seller == ordered[1]);
    EXPECT_EQ(table->rectForRowAtIndexPath(uikit::IndexPath::forRow(1, 0)).size.height, 79);

    // An entry added later is not listed: the list is taken once, when the screen is made.
    addEntry("syncAlertsEnabled", true);
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(ConfigOverrideScreens, DoneWritesTheSwitchedValuesToTheStoreFileAndCloses) {
    addEntry("sellerLeadEnabled", false);
    auto screen = std::dynamic_pointer_cast<QMARemoteConfigOverrideViewController>(
        QMARemoteConfigOverrideViewController::instance());
    ASSERT_TRUE(screen);
    root->present(screen, false);
    ASSERT_TRUE(uikit::settle());
    auto cell = cellAt(*screen, 0);
    ASSERT_TRUE(cell);
    uikit::UIEventDriver driver(window);
    driver.tap(cell->valueSwitchControl.lock());
    driver.tap(cell->activeSwitchControl.lock());
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(cell->representedObject->boolValue());
    EXPECT_TRUE(cell->representedObject->isActive());

    auto done = std::dynamic_pointer_cast<uikit::UIButton>(screen->tableView()->tableHeaderView()->subviews().front());
    ASSERT_TRUE(done);
    driver.tap(done);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root->presentedViewController()) << "done closes the screen";
    EXPECT_EQ(storedValue("sellerLeadEnabled"), true);
    EXPECT_TRUE(
        QMDRemoteConfigOverrideSource::sharedInstance().overrideEntryForParameterName("sellerLeadEnabled")->isActive());
}

TEST_F(ConfigOverrideScreens, LeavingTheScreenAnyOtherWayWritesTheStoreToo) {
    addEntry("sellerLeadEnabled", false);
    QMDRemoteConfigOverrideSource::sharedInstance().writeEntries();
    auto screen = pushRemoteScreen();
    ASSERT_TRUE(screen);
    screen->overrideEntries().front()->setBoolValue(true);
    navigation->popViewController(true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(storedValue("sellerLeadEnabled"), true);
}

TEST_F(ConfigOverrideScreens, AnEmptyStoreShowsAnEmptyListAndDoneStillWritesTheFile) {
    std::filesystem::remove(storeFile());
    auto screen = std::dynamic_pointer_cast<QMARemoteConfigOverrideViewController>(
        QMARemoteConfigOverrideViewController::instance());
    ASSERT_TRUE(screen);
    root->present(screen, false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    screen->doneAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(std::filesystem::exists(storeFile()));
}

TEST_F(ConfigOverrideScreens, TheLocalSwitchesShowAndWriteTheirUserDefaultsAtOnce) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    quelmoapp::LocalisationUpdateService::setPhraseOTAEnabled(true);
    auto screen =
        std::dynamic_pointer_cast<LocalConfigOverrideViewController>(LocalConfigOverrideViewController::instance());
    ASSERT_TRUE(screen);
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(uikit::settle());
    auto phrase = screen->phraseOTASwitch.lock();
    auto debug = screen->firebaseDebugSwitch.lock();
    ASSERT_TRUE(phrase && debug);
    EXPECT_TRUE(phrase->isOn());
    EXPECT_FALSE(debug->isOn());
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);

    uikit::UIEventDriver driver(window);
    driver.tap(phrase);
    EXPECT_FALSE(phrase->isOn());
    EXPECT_FALSE(defaults->objectForKey(quelmoapp::LocalisationUpdateService::phraseOTAEnabledKey).isNull());
    EXPECT_FALSE(quelmoapp::LocalisationUpdateService::phraseOTAEnabled()) << "false is stored at once";
    EXPECT_EQ(navigation->topViewController(), screen) << "nothing else happens on screen";
    EXPECT_FALSE(screen->presentedViewController());

    driver.tap(debug);
    EXPECT_TRUE(defaults->boolForKey(quelmoapp::kFirebaseDebugEnabledKey));
}

}  // namespace
