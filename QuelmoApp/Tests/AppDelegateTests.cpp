#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/MigrationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/PushNotificationsApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAAppStartTrackingApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMADeeplinkingManagerApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMAAssociatedDomains.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAGtmTrackingManagerService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAImageCacheApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMALocationProviderApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMASiriShortcutApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAWebServiceDelegateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/CrashlyticsLogger.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebaseRemoteConfigApplicationService.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmoapp::QMAAppDelegate;
using Log = std::vector<std::string>;

/// Records each step of the launch instead of running it.
class RecordingEnvironment : public quelmoapp::QMAAppDelegateEnvironment {
public:
    explicit RecordingEnvironment(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    bool datadog = false;
    uikit::UIViewControllerPtr top;
    uikit::UIViewControllerPtr root = std::make_shared<uikit::UIViewController>();
    foundation::UniqueFunction<void(bool)> shortcutCompletion;
    std::vector<quelmoapp::QMAApplicationServicePtr> services;

    void setupFirebase() override { record("setupFirebase"); }
    bool datadogTrackingEnabled() override {
        record("datadogTrackingEnabled");
        return datadog;
    }
    void configureDatadog() override { record("configureDatadog"); }
    void installCustomLoggers() override { record("installCustomLoggers"); }
    std::vector<quelmoapp::QMAApplicationServicePtr> makeServices() override {
        record("makeServices");
        return services;
    }
    void createNotificationAndShortcutHelpers() override { record("createHelpers"); }
    void setClientIdentifier(const std::string& identifier) override { record("clientIdentifier " + identifier); }
    void createImageService() override { record("createImageService"); }
    void setupAppearance() override { record("setupAppearance"); }
    void provideMapsAPIKey() override { record("provideMapsAPIKey"); }
    void configureUserPool() override { record("configureUserPool"); }
    void setDeepLinkColdstartFlag(bool coldStart) override {
        record(std::string("deepLinkColdstartFlag ") + (coldStart ? "YES" : "NO"));
    }
    void trackStartupEvent(const std::string& event) override { record("startupEvent " + event); }
    void deleteNonUserRelatedListings() override {
        // The window exists by the time the stored listings are cleaned.
        record(std::string("deleteNonUserRelatedListings") +
               (windowExists && windowExists() ? "" : " before the window"));
    }
    std::function<bool()> windowExists;
    void startAdClient() override { record("startAdClient"); }
    uikit::UIViewControllerPtr makeRootViewController() override {
        record("rootViewController");
        return root;
    }
    void requestProvisionalNotificationAuthorization() override { record("provisionalAuthorization"); }
    uikit::UIViewControllerPtr topViewController() override { return top; }
    void unwindViewControllerHierarchy() override { record("unwind"); }
    void handleShortcutItem(const std::string& type, foundation::UniqueFunction<void(bool)> completion) override {
        record("handleShortcutItem " + type);
        shortcutCompletion = std::move(completion);
    }
    void didEnterBackgroundCleanups() override { record("backgroundCleanups"); }
    void stopLocationMonitoring() override { record("stopLocationMonitoring"); }
    void cleanupImageCache() override {
        const auto names = uikit::UIApplication::sharedApplication()->backgroundTaskNames();
        record("cleanupImageCache in " + (names.empty() ? std::string("no task") : names.back()));
    }

private:
    void record(std::string step) { log_->push_back(std::move(step)); }
    std::shared_ptr<Log> log_;
};

/// A service that notes the calls the delegate forwards.
class ForwardRecordingService final : public quelmoapp::QMAApplicationService {
public:
    explicit ForwardRecordingService(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        log_->push_back("forward willFinish");
        return true;
    }
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        log_->push_back("forward didFinish");
        return true;
    }
    void applicationWillEnterForeground(uikit::UIApplication&) override {
        log_->push_back("forward willEnterForeground");
    }
    void applicationDidBecomeActive(uikit::UIApplication&) override { log_->push_back("forward didBecomeActive"); }
    void applicationDidEnterBackground(uikit::UIApplication&) override {
        log_->push_back("forward didEnterBackground");
    }
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification&) override {
        log_->push_back("forward becameActiveNotification");
    }
    void applicationPerformActionForShortcutItem(uikit::UIApplication&, const uikit::UIApplicationShortcutItem& item,
                                                 quelmoapp::QMAShortcutCompletionHandler&) override {
        log_->push_back("forward shortcut " + item.type);
    }
    bool applicationContinueUserActivity(uikit::UIApplication&, const std::shared_ptr<foundation::NSUserActivity>& activity,
                                         quelmoapp::QMARestorationHandler&) override {
        log_->push_back("forward continue " +
                        (activity->webpageURL() ? activity->webpageURL()->absoluteString() : std::string("-")));
        return false;
    }

private:
    std::shared_ptr<Log> log_;
};

class AppDelegateLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
        environment->services = {std::make_shared<ForwardRecordingService>(log)};
        application->setDelegate(delegate);
        environment->windowExists = [weak = std::weak_ptr<QMAAppDelegate>(delegate)] {
            auto strong = weak.lock();
            return strong && strong->window();
        };
    }

    std::size_t count(const std::string& step) const { return std::count(log->begin(), log->end(), step); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<RecordingEnvironment> environment = std::make_shared<RecordingEnvironment>(log);
    std::shared_ptr<QMAAppDelegate> delegate = std::make_shared<QMAAppDelegate>(environment);
    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::sharedApplication();
    uikit::UIApplicationDriver driver{application};
};

TEST_F(AppDelegateLaunchTest, TheLaunchRunsItsStepsInOrderAndShowsTheRootScreen) {
    EXPECT_TRUE(delegate->applicationWillFinishLaunchingWithOptions(*application, {}));
    EXPECT_EQ(*log, (Log{"setupFirebase", "datadogTrackingEnabled", "installCustomLoggers", "makeServices",
                         "createHelpers", "clientIdentifier iPhone", "createImageService", "forward willFinish",
                         "setupAppearance", "provideMapsAPIKey", "configureUserPool"}));
    log->clear();
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(*application, {}));
    EXPECT_EQ(*log, (Log{"deepLinkColdstartFlag YES", "forward didFinish", "startupEvent cold",
                         "deleteNonUserRelatedListings", "startAdClient", "rootViewController"}));
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(delegate->window()->rootViewController(), environment->root);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_EQ(quelmoapp::rootViewController(*application), environment->root);
}

TEST_F(AppDelegateLaunchTest, MonitoringIsConfiguredOnlyWhenTheFlagIsOnAndATabletSaysSo) {
    environment->datadog = true;
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    delegate->applicationWillFinishLaunchingWithOptions(*application, {});
    EXPECT_EQ(std::vector<std::string>(log->begin(), log->begin() + 4),
              (Log{"setupFirebase", "datadogTrackingEnabled", "configureDatadog", "installCustomLoggers"}));
    EXPECT_EQ(count("clientIdentifier iPad"), 1u);
}

TEST_F(AppDelegateLaunchTest, TheFirstActivationOfANormalLaunchIsSwallowedAndLaterOnesArrive) {
    ASSERT_TRUE(driver.launch());
    EXPECT_EQ(count("forward becameActiveNotification"), 0u);
    EXPECT_EQ(count("forward didBecomeActive"), 1u);
    EXPECT_EQ(count("provisionalAuthorization"), 1u);
    EXPECT_TRUE(delegate->processApplicationDidBecomeActiveNotification());
    ASSERT_TRUE(driver.enterBackground());
    ASSERT_TRUE(driver.enterForeground());
    EXPECT_EQ(count("forward becameActiveNotification"), 1u) << "registered once while in the foreground";
    EXPECT_EQ(count("deepLinkColdstartFlag NO"), 1u);
    EXPECT_EQ(count("startupEvent warm"), 1u);
    ASSERT_TRUE(driver.enterBackground());
    ASSERT_TRUE(driver.enterForeground());
    EXPECT_EQ(count("forward becameActiveNotification"), 2u);
}

TEST_F(AppDelegateLaunchTest, ALaunchThatRestoresStatePassesTheFirstActivationOn) {
    quelmoapp::QMAStateApplicationService::setIsSrStart(true);
    ASSERT_TRUE(driver.launch());
    EXPECT_EQ(count("forward becameActiveNotification"), 1u);
}

TEST_F(AppDelegateLaunchTest, EnteringTheBackgroundEndsTheExternalLaunchAndCleansTheImageCacheInItsTask) {
    ASSERT_TRUE(driver.launch());
    log->clear();
    quelmoapp::AnalyticsEvent::setIsExternalLaunch(true);  // opened from a push
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_FALSE(quelmoapp::AnalyticsEvent::isExternalLaunch()) << "later events carry the tab's context again";
    EXPECT_EQ(*log, (Log{"forward didEnterBackground", "backgroundCleanups", "stopLocationMonitoring",
                         "cleanupImageCache in CleanupImageCacheBackgroundTask"}));
    EXPECT_TRUE(application->backgroundTaskNames().empty()) << "the task ends after the cleanup";
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter()->observerCount(), 0u);
}

TEST_F(AppDelegateLaunchTest, TerminatingRemembersAReturningUser) {
    ASSERT_TRUE(driver.launch());
    ASSERT_TRUE(driver.terminate());
    EXPECT_TRUE(foundation::UserDefaults::standardUserDefaults()->boolForKey("isReturningUser"));
    EXPECT_GE(count("stopLocationMonitoring"), 1u);
}

TEST_F(AppDelegateLaunchTest, AQuickActionUnwindsThenRunsAndCompletesOnlyThroughTheHandler) {
    ASSERT_TRUE(driver.launch());
    log->clear();
    std::vector<bool> completed;
    delegate->applicationPerformActionForShortcutItem(*application, {"search.rent", "Rent", {}},
                                                      [&completed](bool handled) { completed.push_back(handled); });
    EXPECT_EQ(*log, (Log{"forward shortcut search.rent", "unwind", "handleShortcutItem search.rent"}));
    EXPECT_TRUE(completed.empty());
    environment->shortcutCompletion(true);
    EXPECT_EQ(completed, std::vector<bool>{true});
}

TEST_F(AppDelegateLaunchTest, URLsAreDeclinedAndBackgroundFetchesAnswerNoDataAtOnce) {
    ASSERT_TRUE(driver.launch());
    for (const char* address : {"quelmo://listing/1", "https://www.quelmo.test/en/rent/3000000001", "mailto:a@b.c"}) {
        auto url = foundation::URL::create(address);
        ASSERT_TRUE(url);
        EXPECT_FALSE(delegate->applicationOpenURL(*application, *url, {})) << address;
    }
    std::vector<uikit::UIBackgroundFetchResult> results;
    delegate->applicationPerformFetchWithCompletionHandler(
        *application, [&results](uikit::UIBackgroundFetchResult result) { results.push_back(result); });
    delegate->applicationDidReceiveRemoteNotification(
        *application, foundation::Value(),
        [&results](uikit::UIBackgroundFetchResult result) { results.push_back(result); });
    EXPECT_EQ(results, (std::vector<uikit::UIBackgroundFetchResult>{uikit::UIBackgroundFetchResult::noData,
                                                                    uikit::UIBackgroundFetchResult::noData}));
}

TEST_F(AppDelegateLaunchTest, AContinuedActivityReachesTheServicesAndIsAccepted) {
    ASSERT_TRUE(driver.launch());
    auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
    EXPECT_TRUE(driver.continueUserActivity(activity));
}

// Universal links come from the platform only over https from the associated domains of the entitlements;
// a link from any other sender is refused whatever its path and reaches no service, so nothing opens.
TEST_F(AppDelegateLaunchTest, OnlyHttpsLinksOfTheAssociatedDomainsReachTheServices) {
    quelmoapptest::useApplicationMainBundle();
    EXPECT_EQ(quelmoapp::associatedDomainHosts(),
              (Log{"www.quelmo.test", "test.quelmo.test", "links.quelmo.example"}));
    ASSERT_TRUE(driver.launch());
    struct SenderCase {
        std::string link;
        bool taken;
    };
    const std::vector<SenderCase> cases = {
        {"https://www.quelmo.test/web/en/rent/3000000001", true},
        {"https://WWW.Quelmo.Test/web/en/rent/3000000001", true},
        {"https://links.quelmo.example/ct/abc", true},
        {"http://www.quelmo.test/web/en/rent/3000000001", false},
        {"https://evil.example/web/en/rent/3000000001", false},
        {"https://www.quelmo.test.evil.example/web/en/rent/3000000001", false},
        {"https://quelmo.test/web/en/rent/3000000001", false},
        {"http://127.0.0.1:8080/web/en/rent/3000000001", false},
        {"ftp://www.quelmo.test/web/en/rent/3000000001", false},
        {"mailto:3000000001@www.quelmo.test", false},
        {"javascript:alert('/3000000001')", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        log->clear();
        auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
        activity->setWebpageURL(foundation::URL::create(c.link));
        ASSERT_TRUE(activity->webpageURL());
        EXPECT_EQ(driver.continueUserActivity(activity), c.taken) << "the answer to the platform";
        EXPECT_EQ(*log, c.taken ? Log{"forward continue " + activity->webpageURL()->absoluteString()} : Log{});
    }
}

TEST_F(AppDelegateLaunchTest, ResigningActiveClosesAnInAppBrowserButNoOtherPresentedStack) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
    ASSERT_TRUE(driver.launch());
    auto url = foundation::URL::create(service->baseURL() + "/web/en/listing/3000000001");
    ASSERT_TRUE(url);
    auto browserStack =
        qmuiviewcontrollers::QMUIVCBrowserViewController::initWithRequest(foundation::URLRequest(*url), "Page");
    ASSERT_NE(browserStack, nullptr);
    auto plainStack = uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>());

    for (const auto& stack : {plainStack, browserStack}) {
        environment->root->present(stack, false);
        ASSERT_TRUE(uikit::settle());
        environment->top = stack;
        ASSERT_TRUE(driver.resignActive());
        ASSERT_TRUE(uikit::settle());
        const bool closed = environment->root->presentedViewController() == nullptr;
        EXPECT_EQ(closed, stack == browserStack);
        if (!closed) environment->root->dismiss(false);
        ASSERT_TRUE(uikit::settle());
        ASSERT_TRUE(driver.becomeActive());
    }
    auto browser =
        std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(browserStack->topViewController());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !browser->webView() || !browser->webView()->isLoading(); }));
}

TEST_F(AppDelegateLaunchTest, APhoneTurnsOnlyForControllersThatMayAutoRotate) {
    auto gallery = std::make_shared<qmuiviewcontrollers::QMUIVCImageGalleryViewController>(std::nullopt, nullptr);
    const struct {
        const char* name;
        uikit::UIViewControllerPtr top;
        unsigned long mask;
    } cases[] = {
        {"no controller", nullptr, 2},
        {"a plain screen", std::make_shared<uikit::UIViewController>(), 2},
        {"a gallery", gallery, 30},
        {"a navigation controller over a gallery", uikit::UINavigationController::create(gallery), 30},
        {"a navigation controller over a plain screen",
         uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>()), 2},
        {"an empty navigation controller", uikit::UINavigationController::create(), 2},
    };
    for (const auto& c : cases) {
        environment->top = c.top;
        EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(*application, nullptr), c.mask)
            << c.name;
    }
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    environment->top = std::make_shared<uikit::UIViewController>();
    EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(*application, nullptr), 30u);
}

TEST_F(AppDelegateLaunchTest, OnlyANavigationControllerPathIsRestored) {
    foundation::NSKeyedArchiver archiver(false);
    auto coder = foundation::NSKeyedUnarchiver::create(archiver.encodedData().value()).value();
    const struct {
        std::vector<std::string> path;
        bool restored;
    } cases[] = {
        {{"QMANavigationController"}, true},
        {{"Root", "QMANavigationController"}, true},
        {{"QMANavigationController", "Child"}, false},
        {{"QMANavigationControllers"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        auto restored = delegate->applicationViewControllerWithRestorationIdentifierPath(*application, c.path, *coder);
        EXPECT_EQ(restored != nullptr, c.restored) << c.path.size();
        if (!restored) continue;
        auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(restored);
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(navigation->restorationIdentifier(), std::optional<std::string>("QMANavigationController"));
        EXPECT_EQ(navigation->modalTransitionStyle(), uikit::UIModalTransitionStyle::coverVertical);
        EXPECT_EQ(navigation->modalPresentationStyle(), uikit::UIModalPresentationStyle::fullScreen);
        EXPECT_EQ(navigation->navigationBar()->tintColor(), qmuiutils::quelmoBlue60());
    }
}

TEST_F(AppDelegateLaunchTest, QuickActionsWaitOnAFirstStartWhileTheScenarioIsStillToShow) {
    const struct {
        const char* scenario;
        bool firstStart;
        bool canRun;
    } cases[] = {
        {"OnboardingScenario_MapSearch", true, false},
        {"OnboardingScenario_MapSearch", false, true},
        {"OnboardingScenario_SearchMaskOnlyRentBuyTabs", true, true},
        {"OnboardingScenario_NoSuchScenario", true, true},
    };
    for (const auto& c : cases) {
        quelmoapp::QMAStateApplicationService::setIsFirstStart(c.firstStart);
        EXPECT_EQ(delegate->canRunShortcutItemsfor(c.scenario), c.canRun) << c.scenario << " " << c.firstStart;
    }
}

TEST(AppDelegateServices, TheTwelveServicesComeInTheirFixedOrder) {
    quelmo::test::useManualClock();
    const auto services = quelmoapp::quelmoApplicationServices();
    const std::vector<const std::type_info*> expected = {
        &typeid(quelmoapp::MigrationService),
        &typeid(quelmoapp::QMAStateApplicationService),
        &typeid(quelmoapp::QMAWebServiceDelegateApplicationService),
        &typeid(quelmoapp::QMAFirebaseRemoteConfigApplicationService),
        &typeid(quelmoapp::QMADeeplinkingManagerApplicationService),
        &typeid(quelmoapp::QMASiriShortcutApplicationService),
        &typeid(quelmoapp::QMAAppStartTrackingApplicationService),
        &typeid(quelmoapp::QMAImageCacheApplicationService),
        &typeid(quelmoapp::QMALocationProviderApplicationService),
        &typeid(quelmoapp::QMAGtmTrackingManagerService),
        &typeid(quelmoapp::LocalisationUpdateService),
        &typeid(quelmoapp::PushNotificationsApplicationService),
    };
    ASSERT_EQ(services.size(), expected.size());
    for (std::size_t i = 0; i < services.size(); ++i) EXPECT_EQ(typeid(*services[i]), *expected[i]) << i;
}

TEST(AppDelegateServices, TheLoggersAreInstalledWhateverTheMonitoringFlag) {
    quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::QMAAppDelegateEnvironment environment;
    environment.setupFirebase();
    EXPECT_FALSE(environment.datadogTrackingEnabled());
    EXPECT_EQ(quelmodal::QMDFirebaseService::shared(), quelmoapp::QMAFirebase::sharedInstance());
    environment.installCustomLoggers();
    const auto loggers = qmcore::QMCLog::sharedInstance().customLoggers();
    ASSERT_EQ(loggers.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<quelmoapp::CrashlyticsLogger>(loggers.front()), nullptr);
    EXPECT_NE(loggers.back(), nullptr);
}

/// Keeps the lines the crash reporter would log.
class RecordingCrashReporter final : public quelmoapp::QMACrashReporter {
public:
    std::vector<std::string> lines;
    void log(const std::string& line) override { lines.push_back(line); }
    void recordError(const foundation::ErrorPtr&) override {}
    bool didCrashDuringPreviousExecution() const override { return false; }
};

TEST(CrashlyticsLoggerTest, EveryKindOfLineReachesTheReporterUnchanged) {
    auto reporter = std::make_shared<RecordingCrashReporter>();
    quelmoapp::CrashlyticsLogger logger(reporter);
    logger.logInfo("info line");
    logger.logTracking("tracking: a=1");
    logger.logWarning("  warning with spaces ");
    logger.logError("");
    EXPECT_EQ(reporter->lines, (std::vector<std::string>{"info line", "tracking: a=1", "  warning with spaces ", ""}));
}

TEST(ProgramEntry, TheTestDelegateIsChosenWhileUnitTestsRun) {
    quelmo::test::useManualClock();
    quelmoapp::registerApplicationDelegateClasses();
    EXPECT_FALSE(quelmoapp::TestingAppDelegate::isRunningUnitTests());
    EXPECT_EQ(quelmoapp::applicationDelegateClassName(), "QMAAppDelegate");
    EXPECT_NE(foundation::ClassRegistry::shared().create<uikit::UIApplicationDelegate>("QMAAppDelegate"), nullptr);

    class XCTestCase : public foundation::NSObject {};
    ASSERT_TRUE(foundation::ClassRegistry::shared().registerClass<XCTestCase>("XCTestCase"));
    EXPECT_TRUE(quelmoapp::TestingAppDelegate::isRunningUnitTests());
    EXPECT_EQ(quelmoapp::applicationDelegateClassName(), "TestingAppDelegate");
    auto testing = foundation::ClassRegistry::shared().create<uikit::UIApplicationDelegate>("TestingAppDelegate");
    ASSERT_NE(testing, nullptr);
    auto application = uikit::UIApplication::create();
    application->setDelegate(testing);
    EXPECT_TRUE(uikit::UIApplicationDriver(application).launch());
    EXPECT_TRUE(application->windows().empty()) << "the test delegate launches nothing";
}

TEST(AppDelegateLookup, FindsTheDelegateAndTheRootOfItsWindow) {
    quelmo::test::useManualClock();
    auto application = uikit::UIApplication::create();
    auto delegate = std::make_shared<quelmoapp::QMAAppDelegate>();
    application->setDelegate(delegate);
    EXPECT_EQ(quelmoapp::appDelegate(*application), delegate);
    EXPECT_EQ(quelmoapp::rootViewController(*application), nullptr);

    auto window = uikit::UIWindow::create();
    auto root = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(root);
    delegate->setWindow(window);
    EXPECT_EQ(quelmoapp::rootViewController(*application), root);
}

TEST(AppDelegateLookupDeathTest, AnApplicationWithoutTheDelegateStops) {
    EXPECT_DEATH(
        {
            auto application = uikit::UIApplication::create();
            quelmoapp::appDelegate(*application);
        },
        "appDelegate: the application's delegate is not a QMAAppDelegate");
}

}  // namespace
