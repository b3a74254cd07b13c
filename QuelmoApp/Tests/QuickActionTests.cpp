#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMASiriShortcutApplicationService.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegateEnvironment.hpp"
#include "QuelmoApp/Classes/Core/QMAShortcutItemHandler.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::AnalyticsEvent;
using quelmoapp::QMAShortcutItemHandler;
using quelmoapp::TabBarItemIndex;

class QuickAction : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        AnalyticsEvent::resetClassStateForTesting();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        tabs = quelmoapptest::showApplicationTabBar(window);
        ASSERT_TRUE(tabs);
        quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::more);
        ASSERT_TRUE(uikit::settle());
        // Only what the quick action sends: the menu's own screen event came before.
        AnalyticsEvent::setSink(sink);
    }
    void TearDown() override {
        ASSERT_TRUE(uikit::settle());
        AnalyticsEvent::setSink(nullptr);
    }

    /// A handler whose onboarding check answers `canRun`, recording each question.
    std::shared_ptr<QMAShortcutItemHandler> makeHandler(bool canRun) {
        auto handler = std::make_shared<QMAShortcutItemHandler>([this, canRun](const std::string& scenario) {
            askedScenarios.push_back(scenario);
            return canRun;
        });
        handler->setExecuteCompletionHander([this](bool handled) { answers.push_back(handled); });
        return handler;
    }
    std::vector<std::string> sentShortcuts() const {
        std::vector<std::string> shortcuts;
        // The more tab's menu sends its own screen event each time the test selects it.
        for (const auto& event : sink->events()) {
            if (event.name() == "screen_more") continue;
            EXPECT_EQ(event.name(), "open_shortcut");
            shortcuts.push_back(event.metadata()["shortcut"].stringOr("<none>"));
        }
        return shortcuts;
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<quelmoapp::QMANavigationTabBarController> tabs;
    std::vector<std::string> askedScenarios;
    std::vector<bool> answers;
};

TEST_F(QuickAction, EachTypeSendsItsEventAtOnceAndOpensItsTabHalfASecondLater) {
    const struct {
        const char* type;
        const char* shortcut;
        TabBarItemIndex tab;
    } cases[] = {
        {"ShortcutItemTypeSearchSubscription", "shortcut_alert", TabBarItemIndex::subscriptions},
        {"ShortcutItemTypeWatchlist", "shortcut_favs", TabBarItemIndex::watchlist},
        {"ShortcutItemTypeSearch", "shortcut_search", TabBarItemIndex::search},
    };
    auto handler = makeHandler(true);
    std::vector<std::string> expectedShortcuts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::more);
        answers.clear();
        handler->handleShortcutItem(c.type);
        expectedShortcuts.push_back(c.shortcut);
        EXPECT_EQ(sentShortcuts(), expectedShortcuts);
        clock->advance(quelmoapp::QMAShortcutItemDelay - 0.001);
        EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::more) << "the switch waits half a second";
        EXPECT_TRUE(answers.empty());
        clock->advance(0.001);
        ASSERT_TRUE(uikit::settle());
        EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), c.tab);
        EXPECT_EQ(answers, std::vector<bool>{true});
        EXPECT_FALSE(tabs->presentedViewController()) << "a quick action opens a tab, no page over it";
    }
    EXPECT_EQ(askedScenarios, std::vector<std::string>(3, "OnboardingScenario_SearchMaskOnlyRentBuyTabs"));
}

TEST_F(QuickAction, AnUnknownTypeAnswersFalseAtOnceAndSendsNothing) {
    auto handler = makeHandler(true);
    for (const char* type : {"ShortcutItemTypeAlerts", "shortcutitemtypesearch", "ShortcutItemTypeSearch ", ""}) {
        answers.clear();
        handler->handleShortcutItem(type);
        EXPECT_EQ(answers, std::vector<bool>{false}) << '"' << type << '"';
    }
    clock->advance(1);
    EXPECT_TRUE(sink->events().empty());
    EXPECT_TRUE(askedScenarios.empty());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::more);
}

TEST_F(QuickAction, TheEventIsSentEvenWhenTheFirstStartCoachMarksThenBlockTheSwitch) {
    auto handler = makeHandler(false);
    handler->handleShortcutItem("ShortcutItemTypeWatchlist");
    clock->advance(1);
    EXPECT_EQ(sentShortcuts(), std::vector<std::string>{"shortcut_favs"});
    EXPECT_EQ(askedScenarios.size(), 1u);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::more);
    EXPECT_TRUE(answers.empty()) << "a blocked quick action is dropped silently";
}

TEST_F(QuickAction, TheAnswerIsFalseWhenTheTabBarIsNotTheRoot) {
    window->setRootViewController(std::make_shared<uikit::UIViewController>());
    ASSERT_TRUE(uikit::settle());
    auto handler = makeHandler(true);
    handler->handleShortcutItem("ShortcutItemTypeSearchSubscription");
    clock->advance(quelmoapp::QMAShortcutItemDelay);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(QuickAction, TheDelegateHookMarksTheActivationAndTheBackgroundClearsIt) {
    quelmoapp::QMAAppDelegateEnvironment environment;
    environment.createNotificationAndShortcutHelpers();
    const auto& handler = QMAShortcutItemHandler::sharedInstance();
    EXPECT_FALSE(handler->appStartedBy3dForceTouch());
    std::optional<bool> answer;
    environment.handleShortcutItem("ShortcutItemTypeSearchSubscription", [&](bool handled) { answer = handled; });
    EXPECT_TRUE(handler->appStartedBy3dForceTouch());
    clock->advance(quelmoapp::QMAShortcutItemDelay);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(answer, true);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::subscriptions);
    environment.didEnterBackgroundCleanups();
    EXPECT_FALSE(handler->appStartedBy3dForceTouch());
}

class RepeatLastSearch : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects);
    }
    /// A search of `city` as the newest history entry.
    std::shared_ptr<quelmodal::QMDESearchParameter> addToHistory(const std::string& city) {
        clock->advance(1);
        auto search = objects->insertEmptySearchParameterObject();
        search->setSearchType(1);
        search->setCity(city);
        return objects->addSearchHistoryParameter(search);
    }
    bool continueActivity(const std::string& type) {
        quelmoapp::QMASiriShortcutApplicationService service(
            [this](const quelmoapp::QMAViewControlerInstantiableParametersPtr& parameters) {
                opened.push_back(parameters);
            },
            objects);
        quelmoapp::QMARestorationHandler restoration;
        return service.applicationContinueUserActivity(*uikit::UIApplication::sharedApplication(),
                                                       foundation::NSUserActivity::create(type), restoration);
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
    std::vector<quelmoapp::QMAViewControlerInstantiableParametersPtr> opened;
};

TEST_F(RepeatLastSearch, OpensACloneOfTheNewestSearchAndLeavesTheHistoryAlone) {
    addToHistory("Bern");
    const auto newest = addToHistory("Basel");
    ASSERT_EQ(objects->loadSearchHistory().front(), newest);

    EXPECT_TRUE(continueActivity("QMARepeatLastSearchIntent"));
    ASSERT_EQ(opened.size(), 1u);
    auto clone = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(opened[0]->data());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, newest);
    EXPECT_EQ(clone->city(), std::optional<std::string>("Basel"));
    clone->setCity("Zug");
    EXPECT_EQ(newest->city(), std::optional<std::string>("Basel"));
    const auto history = objects->loadSearchHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.front(), newest);
}

TEST_F(RepeatLastSearch, AnswersFalseForAnotherActivityOrAnEmptyHistory) {
    EXPECT_FALSE(continueActivity("QMARepeatLastSearchIntent")) << "empty history";
    addToHistory("Bern");
    EXPECT_FALSE(continueActivity("NSUserActivityTypeBrowsingWeb"));
    EXPECT_FALSE(continueActivity("qmarepeatlastsearchintent"));
    EXPECT_TRUE(opened.empty());
}

}  // namespace
