/*
 * Tests the main menu at two levels: the view model on its own, asked for sections, rows and the
 * environment switch, and the menu page shown in a window and driven by direct calls to its table
 * delegate methods. Both take their dependencies from the fixture, which answers from its own
 * fields and writes a save or a process exit into an event list instead of doing it. The page
 * tests share one order: set the flags, show the menu, act, let the UI settle, then read labels,
 * frames or the presented page. Where time matters, a test moves a manual clock between those
 * steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ModalContainer/QMAModalContainerViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAMainMenuRowIndex;
using quelmoapp::QMAMainMenuViewController;
using quelmoapp::QMAMainMenuViewModel;
using Row = QMAMainMenuRowIndex;

// Keeps the warnings and drops the other three levels, so a test can compare the exact number of
// warnings without other log lines getting in the way.
class WarningRecorder final : public qmcore::CustomLoggable {
public:
    void logInfo(const std::string&) override {}
    void logTracking(const std::string&) override {}
    void logWarning(const std::string& line) override {
        // The test reads the list under this same mutex, so a warning arriving from another thread
        // cannot change the vector during the read.
        std::lock_guard lock(mutex);
        warnings.push_back(line);
    }
    void logError(const std::string&) override {}
    std::mutex mutex;
    std::vector<std::string> warnings;
};

// gtest makes a new fixture object for each test, so the flags, the stub and the event list start
// from the defaults below. The clock, main bundle, locale and storyboard registration live outside
// the object, which is why SetUp establishes them before a menu is made.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any view exists and kept in a member, because the banner and tracking tests
        // move time on by hand.
        clock = &quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        // The company header picks its text by language, and its test expects the value under
        // "en", so both the locale and the language list are pinned.
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        // Has to come before showMenu(), which asks for the storyboard by name.
        quelmoapp::registerMainStoryboard();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
    }

    // Builds the dependencies from the fixture's current state. The stub is shared and the mail
    // flag is read through a callback, so a later change to either reaches a model already built.
    // The developer flag is copied here, so it must be set before this call. The callbacks capture
    // the fixture, so nothing may call them once the fixture is gone.
    QMAMainMenuViewModel::Services services() {
        QMAMainMenuViewModel::Services made;
        made.remoteConfig = remote;
        made.canSendMail = [this] { return canSendMail; };
        made.showsDeveloperSections = developerSections;
        made.userDefaults = foundation::UserDefaults::standardUserDefaults();
        made.saveContexts = [this] { events.push_back("save"); };
        // Goes into the same list as the save, which makes the order of the two comparable, for
        // example "save" and then "exit 0".
        made.exitProcess = [this](int status) { events.push_back("exit " + std::to_string(status)); };
        return made;
    }

    /// The menu of the storyboard's scene over the test's services, shown in a navigation controller.
    std::shared_ptr<QMAMainMenuViewController> showMenu() {
        auto storyboard =
            uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMAMainStoryboardName), nullptr);
        uikit::UICoder coder(storyboard, std::string("QMAMainMenuViewController"));
        // The page is constructed from a coder for its scene instead of being instantiated by the
        // storyboard, which leaves room to hand in the test's services as the second argument.
        auto menu = std::make_shared<QMAMainMenuViewController>(coder, services());
        window->setRootViewController(uikit::UINavigationController::create(menu));
        // An ASSERT macro returns without a value and so does not compile in a method that returns
        // a pointer; EXPECT records the failure and goes on.
        EXPECT_TRUE(uikit::settle());
        return menu;
    }

    // Tells a missing label from an empty one: no view, no such tag or a view that is no label
    // gives "<no label>", while a label without text gives "". A comparison with "" therefore also
    // proves that the label is there.
    static std::string labelText(const uikit::UIViewPtr& view, long tag) {
        auto label = view ? std::dynamic_pointer_cast<uikit::UILabel>(view->viewWithTag(tag)) : nullptr;
        return label ? label->text().value_or("") : "<no label>";
    }

    std::shared_ptr<quelmoapptest::RemoteConfigurationStub> remote =
        std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    bool canSendMail = true;
    bool developerSections = false;
    // Saves and exits in the order they were called.
    std::vector<std::string> events;
    std::shared_ptr<uikit::UIWindow> window;
    // Not owned; it points at the clock that useManualClock() returned by reference.
    foundation::ManualClock* clock = nullptr;
};

// Builds a new model for each combination of flags. The account switch adds the custom row to
// section 0, a mail account adds feedback to section 1, and the developer flag adds four sections,
// 4 + 4 = 8. Sections 2 and 3 are the same in all cases.
TEST_F(MainMenu, SectionsAndRowsFollowTheAccountSwitchTheMailSetUpAndTheBuild) {
    struct Case {
        const char* label;
        bool accounts, mail, developer;
        std::vector<Row> main, app;
        long sections;
    };
    const Case cases[] = {
        {"accounts and mail", true, true, false, {Row::custom, Row::insertion}, {Row::share, Row::feedback}, 4},
        {"no accounts", false, true, false, {Row::insertion}, {Row::share, Row::feedback}, 4},
        {"no mail account", true, false, false, {Row::custom, Row::insertion}, {Row::share}, 4},
        {"a development build", false, false, true, {Row::insertion}, {Row::share}, 8},
    };
    for (const auto& c : cases) {
        remote->remoteBool = c.accounts;
        canSendMail = c.mail;
        developerSections = c.developer;
        QMAMainMenuViewModel model(services());
        EXPECT_EQ(model.sectionCount(), c.sections) << c.label;
        EXPECT_EQ(model.rows(0), c.main) << c.label;
        EXPECT_EQ(model.rows(1), c.app) << c.label;
        EXPECT_EQ(model.rows(2), (std::vector<Row>{Row::blog, Row::affordabilityCalculator})) << c.label;
        EXPECT_EQ(model.rows(3).size(), 5u) << c.label;
        // Even the developer build ends at section 7, so index 8 checks that a section out of
        // range gives an empty list and not an error.
        EXPECT_TRUE(model.rows(8).empty()) << c.label;
    }
    // The developer sections, where they show.
    QMAMainMenuViewModel development(services());
    // The loop's last case left the developer flag set, and services() copied it into this model.
    // A case without it added at the end of the table would make these sections empty.
    EXPECT_EQ(development.rows(4), (std::vector<Row>{Row::test, Row::prod}));
    EXPECT_EQ(development.rows(5), std::vector<Row>{Row::remoteOverride});
    EXPECT_EQ(development.rows(6), std::vector<Row>{Row::localOverride});
    EXPECT_EQ(development.rows(7), (std::vector<Row>{Row::hats, Row::firebaseToken}));
    EXPECT_EQ(QMAMainMenuViewModel::rowText(Row::hats), "Reset Happiness Tracking Survey");
    EXPECT_EQ(development.sectionTitle(5), "Remote Config Override");
    EXPECT_EQ(QMAMainMenuViewModel::browserPageIdentifier(Row::termsConditions), "mob_ios_agb");
    // The blog has no page identifier, so a caller has to be ready for an empty result.
    EXPECT_EQ(QMAMainMenuViewModel::browserPageIdentifier(Row::blog), std::nullopt);
    // A raw value that belongs to no row is refused instead of becoming an invalid enumerator.
    EXPECT_EQ(quelmoapp::mainMenuRowIndexFromRawValue(17), std::nullopt);
}

// Compares the table with the flags twice on the same page: after the first showing, and after the
// flags have changed and the page is told that it appears again.
TEST_F(MainMenu, TheTableShowsTheRowsAndReloadsAChangedSwitchAtTheNextAppearance) {
    remote->remoteBool = true;
    auto menu = showMenu();
    auto table = menu->tableView();
    EXPECT_EQ(table->numberOfSections(), 4);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::AccountSignInCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(0, 0))))
        << "the signed-out account row";
    // Insertion stands at row 1 because the account row takes row 0; with the account switch off
    // it would be row 0.
    auto insertion = table->cellForRowAtIndexPath(uikit::IndexPath::forRow(1, 0));
    EXPECT_EQ(labelText(insertion, 2), foundation::NSLocalizedString("menu.main.insertion.label"));
    EXPECT_TRUE(insertion->viewWithTag(3)->isHidden()) << "the badge never shows";
    EXPECT_TRUE(menu->navigationController()->isNavigationBarHidden());
    // Looks for the letter alone, so the test does not depend on the version number in the bundle.
    EXPECT_NE(menu->versionLabel.lock()->text().value_or("").find('v'), std::string::npos);

    // Both flags change under the page already shown, with no new services. Section 0 goes from
    // two rows to one, and so does section 1.
    remote->remoteBool = false;
    canSendMail = false;
    // The flags are read anew: the model asks its services on every call.
    menu->viewWillAppear(false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1) << "share alone without a mail account";
}

// Runs through the application's own tab bar instead of showMenu(), because the page opens in the
// modal container of the shared navigation manager. Each pass selects a row, checks the address
// and title of the browser page, and closes the card again.
TEST_F(MainMenu, EachCompanyRowOpensItsOwnPageInTheBrowserCard) {
    auto tabs = quelmoapptest::showApplicationTabBar(window);
    ASSERT_TRUE(tabs);
    quelmoapp::setSelectedTabBarIndex(*tabs, quelmoapp::TabBarItemIndex::more);
    ASSERT_TRUE(uikit::settle());
    auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->selectedViewController());
    ASSERT_TRUE(stack && !stack->viewControllers().empty());
    auto menu = std::dynamic_pointer_cast<QMAMainMenuViewController>(stack->viewControllers().front());
    ASSERT_TRUE(menu);
    menu->loadViewIfNeeded();

    // The rows of the company section, top to bottom, and the string keys of the page each opens.
    const std::pair<Row, const char*> rows[] = {{Row::about, "about"},
                                                {Row::legalDetails, "legalDetails"},
                                                {Row::disclaimer, "disclaimer"},
                                                {Row::privacyPolicy, "privacyPolicy"},
                                                {Row::termsConditions, "generalTermsAndConditions"}};
    // A second model, used just for the order of the rows; the menu on screen was made by the tab
    // bar. The size check keeps the loop below within both lists.
    const auto companyRows = QMAMainMenuViewModel(services()).rows(3);
    ASSERT_EQ(companyRows.size(), 5u);
    for (long index = 0; index < 5; ++index) {
        const auto& [row, key] = rows[index];
        SCOPED_TRACE(key);
        // One index addresses the table, the model and the expected keys, so all three must agree.
        // Index 4, for example, is the termsConditions row, whose strings are filed under
        // "generalTermsAndConditions".
        ASSERT_EQ(companyRows[std::size_t(index)], row);
        menu->tableViewDidSelectRowAtIndexPath(*menu->tableView(), uikit::IndexPath::forRow(index, 3));
        ASSERT_TRUE(uikit::settle());
        auto container = quelmoapp::QMANavigationManager::shared()->modalContainer();
        ASSERT_TRUE(container);
        auto browser = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(
            container->embeddedViewController());
        ASSERT_TRUE(browser && browser->urlRequest());
        // The address is the localized text of the key with a query added: for "about" it is the
        // text of "url.about" followed by "?in-app-qm=ios".
        EXPECT_EQ(browser->urlRequest()->url()->absoluteString(),
                  foundation::NSLocalizedString(std::string("url.") + key) + "?in-app-qm=ios");
        EXPECT_EQ(browser->title(), foundation::NSLocalizedString(std::string("label.") + key));
        // The card has to be gone before the next pass, or the next row could be checked against
        // the page left over from this one.
        container->closeButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
        ASSERT_TRUE(uikit::settle());
        ASSERT_FALSE(tabs->presentedViewController());
    }
}

// The remote title is a JSON object with one text per language. No value, or text that is no JSON,
// gives the localized fallback. A readable object that lacks the app's language gives an empty
// title and not the fallback.
TEST_F(MainMenu, TheCompanyHeaderShowsTheRemoteTitleInTheAppLanguageOrTheFallback) {
    struct Case {
        const char* label;
        std::optional<std::string> remoteValue;
        std::string expected;
    };
    const Case cases[] = {
        {"a title", R"({"en": "Quelmo Homes", "de": "Quelmo Wohnen"})", "Quelmo Homes"},
        {"no English text", R"({"de": "Quelmo Wohnen"})", ""},
        {"no value", std::nullopt, foundation::NSLocalizedString("menu.section.quelmo.label")},
        {"no JSON", std::string("Quelmo"), foundation::NSLocalizedString("menu.section.quelmo.label")},
    };
    auto menu = showMenu();
    auto table = menu->tableView();
    // Read after the menu has settled, so subscriptions made while showing it are part of the
    // starting number.
    std::size_t subscriptions = menu->cancellables().size();
    for (const auto& c : cases) {
        remote->company = c.remoteValue;
        auto header = std::dynamic_pointer_cast<quelmoapp::QMASubmenuSectionHeaderView>(
            menu->tableViewViewForHeaderInSection(*table, 3));
        ASSERT_TRUE(header) << c.label;
        // The title reaches the label through a subscription, so the UI settles before the text is
        // read.
        ASSERT_TRUE(uikit::settle());
        EXPECT_EQ(header->headerLabel.lock()->text().value_or("<none>"), c.expected) << c.label;
        // The expected number grows with the loop: from a start of n, the four cases expect n + 1
        // to n + 4.
        EXPECT_EQ(menu->cancellables().size(), ++subscriptions) << c.label << ": each header keeps its subscription";
    }
    auto app = std::dynamic_pointer_cast<quelmoapp::QMASubmenuSectionHeaderView>(
        menu->tableViewViewForHeaderInSection(*table, 1));
    EXPECT_EQ(app->headerLabel.lock()->text(), foundation::NSLocalizedString("menu.section.app.label"));
    EXPECT_FALSE(app->infoLabel.lock()->isHidden()) << "the app section shows the version";
    EXPECT_EQ(menu->tableViewViewForHeaderInSection(*table, 8), nullptr);
}

// Checks the header as a stack from top to bottom: the title has at least its font's line height,
// the information starts at or below the title's lower edge, and it ends within the height the
// delegate reports for the section.
TEST_F(MainMenu, SectionHeadersHoldTheirTitleAndInformationAtTheirFullLineHeights) {
    auto menu = showMenu();
    auto table = menu->tableView();
    auto header = std::dynamic_pointer_cast<quelmoapp::QMASubmenuSectionHeaderView>(
        menu->tableViewViewForHeaderInSection(*table, 1));
    ASSERT_TRUE(header);
    auto title = header->headerLabel.lock();
    auto info = header->infoLabel.lock();
    ASSERT_TRUE(title && info && title->font() && info->font());
    EXPECT_GE(title->frame().height(), title->font()->lineHeight()) << "the title's descenders stay inside its label";
    EXPECT_GE(info->frame().height(), info->font()->lineHeight());
    EXPECT_GE(info->frame().minY(), title->frame().maxY()) << "the version stands under the title";
    EXPECT_LE(info->frame().maxY(), menu->tableViewHeightForHeaderInSection(*table, 1)) << "inside the header";
}

// Neither path has a row: section 9 does not exist, and section 1 holds share and feedback, so row
// 5 lies outside it. The warning names the section in both cases, which is why the second one is
// looked up by '1'.
TEST_F(MainMenu, AnUnknownSectionOrRowLogsItsWarningAndGivesTheEmptyPrototype) {
    auto recorder = std::make_shared<WarningRecorder>();
    // Installed before the menu is shown, so the exact count at the end also covers the showing
    // itself, which must log no warning.
    qmcore::QMCLog::sharedInstance().setCustomLoggers({recorder});
    auto menu = showMenu();
    auto table = menu->tableView();
    for (const auto& path : {uikit::IndexPath::forRow(0, 9), uikit::IndexPath::forRow(5, 1)}) {
        auto cell = menu->tableViewCellForRowAtIndexPath(*table, path);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), "MenuCell");
        EXPECT_EQ(labelText(cell, 2), "");
    }
    qmcore::QMCLog::sharedInstance().setCustomLoggers({});
    std::lock_guard lock(recorder->mutex);
    // Stops the test on a wrong count, since the lines below index the first two entries.
    ASSERT_EQ(recorder->warnings.size(), 2u);
    EXPECT_NE(recorder->warnings[0].find("Unknown Section Index '9' supplied!"), std::string::npos)
        << recorder->warnings[0];
    EXPECT_NE(recorder->warnings[1].find("Unknown Section Index '1' supplied!"), std::string::npos);
}

// A switch needs a stored text that differs from the choice. The same text, a number or nothing
// stored returns false and leaves the token, the date and the event list as they were.
TEST_F(MainMenu, TheEnvironmentSwitchClearsTheTokenStoresTheChoiceSavesAndExitsOnlyForAnotherEnvironment) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    auto keychain = quelmodal::QMCCKeychainAccess::sharedInstance();
    // Puts back all that a switch changes, so each case shows by itself whether the model touched
    // it.
    auto prepare = [&](foundation::Value stored) {
        defaults->set(std::move(stored), qmcore::kQMCServiceEnvironmentSelector);
        defaults->set(foundation::Value(1700000000.0), quelmoapp::kCognitoLastAuthenticationDateKey);
        keychain->setAuthID("access-token", quelmoapp::kCognitoAuthenticationAccount);
        events.clear();
    };
    // One model serves all cases although the stored value changes after it is made, so it has to
    // read the store at each call.
    QMAMainMenuViewModel model(services());

    for (const auto& [label, stored] : {std::pair{"the same environment", foundation::Value(std::string("TEST"))},
                                        std::pair{"no text stored", foundation::Value(std::int64_t{1})},
                                        std::pair{"nothing stored", foundation::Value()}}) {
        prepare(stored);
        EXPECT_FALSE(model.environmetSelector(qmcore::kQMCServiceEnvironmentTEST)) << label;
        EXPECT_TRUE(events.empty()) << label;
        EXPECT_EQ(keychain->authIDForAccount(quelmoapp::kCognitoAuthenticationAccount), "access-token") << label;
        EXPECT_FALSE(defaults->objectForKey(quelmoapp::kCognitoLastAuthenticationDateKey).isNull()) << label;
    }

    prepare(foundation::Value(std::string("TEST")));
    // The result can be seen here because the exit callback just records and returns; a real exit
    // would not come back.
    EXPECT_TRUE(model.environmetSelector(qmcore::kQMCServiceEnvironmentPROD));
    EXPECT_EQ(defaults->stringForKey(qmcore::kQMCServiceEnvironmentSelector), "PROD");
    EXPECT_TRUE(defaults->objectForKey(quelmoapp::kCognitoLastAuthenticationDateKey).isNull());
    EXPECT_EQ(keychain->authIDForAccount(quelmoapp::kCognitoAuthenticationAccount), std::nullopt);
    // The order matters because whatever is still unsaved when the process ends would be lost.
    EXPECT_EQ(events, (std::vector<std::string>{"save", "exit 0"})) << "the contexts are saved before the exit";
}

// Follows the banner along the manual clock: 0.29 s after the menu disappears it is still there,
// at 0.30 s its content goes, and at 0.70 s the table has no header view.
TEST_F(MainMenu, TheSuccessBannerFadesInAndLeavesAfterTheMenuDisappears) {
    auto menu = showMenu();
    auto table = menu->tableView();
    menu->accountMessagePresentingShouldShowSuccessMessage(nullptr, "Saved.");
    auto banner = std::dynamic_pointer_cast<quelmoapp::AccountSuccessView>(table->tableHeaderView());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->bodyLabel.lock()->text(), "Saved.");
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(banner->alpha(), 1);

    // Pushing another page is what makes the menu disappear; without animation, no transition time
    // adds to the steps below.
    menu->navigationController()->pushViewController(std::make_shared<uikit::UIViewController>(), false);
    ASSERT_TRUE(uikit::settle());
    clock->advance(0.29);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(table->tableHeaderView(), banner) << "the banner stays for 0.3 s after the menu disappears";
    clock->advance(0.01);
    ASSERT_TRUE(uikit::settle());
    // UIKit gives a view its final alpha as soon as an animation starts, so 0 is read here
    // although the fade still has its 0.4 s to run.
    EXPECT_EQ(banner->subviews().front()->alpha(), 0) << "then its content fades out";
    clock->advance(0.4);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(table->tableHeaderView(), nullptr) << "and 0.4 s later it is removed";
    EXPECT_FALSE(menu->navigationController()->isNavigationBarHidden()) << "other pages get the bar back";
}

// The idiom and the sink must be in place before the menu is shown, since appearing sends the
// event and the device decides how the share sheet is presented.
TEST_F(MainMenu, AppearingTracksTheMoreScreenAndOnATabletShareIsAnArrowlessPopoverOnTheMenusCentre) {
    auto sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    quelmoapp::AnalyticsEvent::resetClassStateForTesting();
    quelmoapp::AnalyticsEvent::setSink(sink);
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    auto menu = showMenu();
    // Leaves half a second for events sent with a delay, so the comparison below also catches a
    // second event that comes late.
    clock->advance(0.5);
    ASSERT_TRUE(uikit::settle());
    std::vector<std::string> names;
    for (const auto& event : sink->events()) names.push_back(event.name());
    EXPECT_EQ(names, std::vector<std::string>{"screen_more"});

    auto table = menu->tableView();
    menu->tableViewDidSelectRowAtIndexPath(*table, uikit::IndexPath::forRow(0, 1));
    ASSERT_TRUE(uikit::settle());
    auto sheet = std::dynamic_pointer_cast<uikit::UIActivityViewController>(
        menu->navigationController()->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->activityItems()[0], foundation::Value(foundation::NSLocalizedString("share.app.message")));
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    // No permitted direction means no arrow. UIKit still needs an anchor to show an activity sheet
    // on a tablet, hence the source view and rectangle checked next.
    EXPECT_EQ(popover->permittedArrowDirections(), 0u);
    EXPECT_EQ(popover->sourceView(), menu->view());
    const auto bounds = menu->view()->bounds();
    // An empty rectangle at the middle of the view: bounds of 390 × 844 from the origin would give
    // (195, 422, 0, 0).
    EXPECT_EQ(popover->sourceRect(), (uikit::CGRect{bounds.midX(), bounds.midY(), 0, 0}));
    EXPECT_FALSE(menu->activityIndicator()->isAnimating());
    quelmoapp::AnalyticsEvent::setSink(nullptr);
}

}  // namespace
