#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIApplication.hpp"

namespace {

using uikit::UIApplication;
using uikit::UIApplicationDriver;
using uikit::UIApplicationState;

std::string stateName(UIApplicationState state) {
    switch (state) {
        case UIApplicationState::active:
            return "active";
        case UIApplicationState::inactive:
            return "inactive";
        case UIApplicationState::background:
            return "background";
    }
    return "?";
}

// Writes every delegate call, with the state the application reports at that
// moment, into one log shared with the notification observer.
class RecordingDelegate : public uikit::UIApplicationDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}

    bool applicationWillFinishLaunchingWithOptions(UIApplication& app, const foundation::Value& options) override {
        record("willFinishLaunching", app);
        options_ = options;
        return true;
    }
    bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const foundation::Value&) override {
        record("didFinishLaunching", app);
        return finishLaunching;
    }
    void applicationWillEnterForeground(UIApplication& app) override { record("willEnterForeground", app); }
    void applicationDidEnterBackground(UIApplication& app) override { record("didEnterBackground", app); }
    void applicationDidBecomeActive(UIApplication& app) override { record("didBecomeActive", app); }
    void applicationWillResignActive(UIApplication& app) override { record("willResignActive", app); }
    void applicationWillTerminate(UIApplication& app) override { record("willTerminate", app); }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                     const foundation::Data& token) override {
        log_.push_back("token " + token.hexString());
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                     const foundation::ErrorPtr& error) override {
        log_.push_back("registration error " + error->localizedDescription());
    }

    bool finishLaunching = true;
    foundation::Value options_;

private:
    void record(const std::string& call, UIApplication& app) {
        log_.push_back(call + " (" + stateName(app.applicationState()) + ")");
    }
    std::vector<std::string>& log_;
};

class UIApplicationLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        app = UIApplication::create();
        delegate = std::make_shared<RecordingDelegate>(log);
        app->setDelegate(delegate);
        for (auto name :
             {uikit::UIApplicationDidFinishLaunchingNotification, uikit::UIApplicationWillEnterForegroundNotification,
              uikit::UIApplicationDidBecomeActiveNotification, uikit::UIApplicationWillResignActiveNotification,
              uikit::UIApplicationDidEnterBackgroundNotification, uikit::UIApplicationWillTerminateNotification}) {
            tokens.push_back(foundation::NotificationCenter::defaultCenter()->addObserver(
                std::string(name), app.get(), nullptr, [this](const foundation::Notification& n) {
                    EXPECT_EQ(n.objectAs<UIApplication>(), app);
                    log.push_back(n.name);
                }));
        }
    }

    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::shared_ptr<UIApplication> app;
    std::shared_ptr<RecordingDelegate> delegate;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> tokens;
};

TEST_F(UIApplicationLifecycle, DriverCallsDelegateAndPostsNotificationsInThePlatformsOrder) {
    UIApplicationDriver driver(app);
    foundation::Value options = foundation::Value::Dictionary{{"source", foundation::Value("test")}};
    EXPECT_TRUE(driver.launch(options));
    EXPECT_EQ(delegate->options_, options);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "willFinishLaunching (inactive)",
                          "didFinishLaunching (inactive)",
                          "UIApplicationDidFinishLaunchingNotification",
                          "didBecomeActive (active)",
                          "UIApplicationDidBecomeActiveNotification",
                      }));

    EXPECT_TRUE(driver.enterBackground());
    EXPECT_EQ(app->applicationState(), UIApplicationState::background);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "willResignActive (active)",
                          "UIApplicationWillResignActiveNotification",
                          "didEnterBackground (background)",
                          "UIApplicationDidEnterBackgroundNotification",
                      }));

    EXPECT_TRUE(driver.enterForeground());
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "willEnterForeground (background)",
                          "UIApplicationWillEnterForegroundNotification",
                          "didBecomeActive (active)",
                          "UIApplicationDidBecomeActiveNotification",
                      }));

    // An interruption: inactive without going to the background.
    EXPECT_TRUE(driver.resignActive());
    EXPECT_TRUE(driver.becomeActive());
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "willResignActive (active)",
                          "UIApplicationWillResignActiveNotification",
                          "didBecomeActive (active)",
                          "UIApplicationDidBecomeActiveNotification",
                      }));

    EXPECT_TRUE(driver.terminate());
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "willResignActive (active)",
                          "UIApplicationWillResignActiveNotification",
                          "didEnterBackground (background)",
                          "UIApplicationDidEnterBackgroundNotification",
                          "willTerminate (background)",
                          "UIApplicationWillTerminateNotification",
                      }));
}

TEST_F(UIApplicationLifecycle, StepsThatDoNotFitTheStateDoNothing) {
    UIApplicationDriver driver(app);
    EXPECT_EQ(app->applicationState(), UIApplicationState::inactive);
    EXPECT_FALSE(driver.enterBackground());
    EXPECT_FALSE(driver.becomeActive());
    EXPECT_FALSE(driver.terminate());
    EXPECT_TRUE(take().empty());

    delegate->finishLaunching = false;
    EXPECT_FALSE(driver.launch());  // the delegate declined, the application still runs
    EXPECT_EQ(app->applicationState(), UIApplicationState::active);
    take();
    EXPECT_FALSE(driver.launch());
    EXPECT_FALSE(driver.enterForeground());
    EXPECT_FALSE(driver.becomeActive());
    EXPECT_TRUE(driver.enterBackground());
    EXPECT_FALSE(driver.enterBackground());
    EXPECT_FALSE(driver.resignActive());
    EXPECT_TRUE(driver.terminate());
    take();
    EXPECT_FALSE(driver.terminate());
    EXPECT_FALSE(driver.enterForeground());
    EXPECT_TRUE(take().empty());
}

TEST_F(UIApplicationLifecycle, ReleasedDelegateIsNotCalledButNotificationsStillGo) {
    UIApplicationDriver driver(app);
    delegate.reset();
    EXPECT_EQ(app->delegate(), nullptr);
    EXPECT_TRUE(driver.launch());
    EXPECT_EQ(take(), (std::vector<std::string>{"UIApplicationDidFinishLaunchingNotification",
                                                "UIApplicationDidBecomeActiveNotification"}));
}

TEST(UIApplicationBackgroundTasks, ExpiryRunsEachRunningTasksHandlerOnce) {
    auto app = UIApplication::create();
    UIApplicationDriver driver(app);
    std::vector<std::string> expired;
    auto first = app->beginBackgroundTask("CleanupImageCacheBackgroundTask", [&] { expired.push_back("first"); });
    uikit::UIBackgroundTaskIdentifier second = uikit::UIBackgroundTaskInvalid;
    second = app->beginBackgroundTaskWithExpirationHandler([&] {
        expired.push_back("second");
        app->endBackgroundTask(second);
    });
    auto third = app->beginBackgroundTask("third", [&] { expired.push_back("third"); });
    EXPECT_NE(first, uikit::UIBackgroundTaskInvalid);
    EXPECT_NE(first, second);
    app->endBackgroundTask(third);
    app->endBackgroundTask(third);
    app->endBackgroundTask(uikit::UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskNames(), (std::vector<std::string>{"CleanupImageCacheBackgroundTask", ""}));

    driver.expireBackgroundTasks();
    EXPECT_EQ(expired, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(app->backgroundTaskNames(), (std::vector<std::string>{"CleanupImageCacheBackgroundTask"}));
    driver.expireBackgroundTasks();
    EXPECT_EQ(expired.size(), 2u);
    app->endBackgroundTask(first);
    EXPECT_TRUE(app->backgroundTaskNames().empty());
}

TEST(UIApplicationURLs, OpeningIsRecordedAndDecidedByTheHost) {
    auto app = UIApplication::create();
    auto web = *foundation::URL::create("https://www.quelmo.ch/blog/de");
    auto maps = *foundation::URL::create("comgooglemaps://?q=Bern");
    auto settings = *foundation::URL::create(uikit::UIApplicationOpenSettingsURLString);

    EXPECT_TRUE(app->canOpenURL(web));
    EXPECT_FALSE(app->canOpenURL(maps));
    std::vector<bool> answers;
    app->open(web, {}, [&](bool opened) { answers.push_back(opened); });
    app->open(maps, {}, [&](bool opened) { answers.push_back(opened); });
    EXPECT_TRUE(answers.empty()) << "completions run later, on the main queue";
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    std::vector<std::string> asked;
    app->setURLPolicy([&](const foundation::URL& url) {
        asked.push_back(url.absoluteString());
        return url.scheme() == "comgooglemaps" || url.scheme() == "app-settings";
    });
    EXPECT_TRUE(app->canOpenURL(maps));
    app->open(settings, foundation::Value::Dictionary{{"universalLinksOnly", foundation::Value(false)}});
    EXPECT_EQ(asked, (std::vector<std::string>{maps.absoluteString(), settings.absoluteString()}));

    auto requests = app->openRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].url, web);
    EXPECT_TRUE(requests[0].opened);
    EXPECT_FALSE(requests[1].opened);
    EXPECT_EQ(requests[2].url, settings);
    EXPECT_TRUE(requests[2].opened);
    EXPECT_EQ(requests[2].options["universalLinksOnly"], foundation::Value(false));
    EXPECT_EQ(app->canOpenURLQueries().size(), 3u);
}

TEST(UIApplicationRemoteNotifications, RegistrationAnswersComeThroughTheDriver) {
    auto app = UIApplication::create();
    std::vector<std::string> log;
    auto delegate = std::make_shared<RecordingDelegate>(log);
    app->setDelegate(delegate);
    UIApplicationDriver driver(app);

    app->registerForRemoteNotifications();
    EXPECT_EQ(app->remoteNotificationRegistrationRequests(), 1);
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    driver.deliverRemoteNotificationsRegistrationError(
        foundation::NSError::withDescription("NSCocoaErrorDomain", 3010, "no push on this device"));
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    driver.deliverRemoteNotificationsDeviceToken(foundation::Data{0xCA, 0xFE, 0x01});
    EXPECT_TRUE(app->isRegisteredForRemoteNotifications());
    EXPECT_EQ(log, (std::vector<std::string>{"registration error no push on this device", "token cafe01"}));

    app->setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 3);
    EXPECT_EQ(UIApplication::sharedApplication(), UIApplication::sharedApplication());
}

}  // namespace

namespace {

/// Accepts a continued activity and hands one restoring object back.
class ContinuingDelegate : public uikit::UIApplicationDelegate {
public:
    std::vector<std::string> continued;
    bool applicationContinueUserActivity(UIApplication&, const std::shared_ptr<foundation::NSUserActivity>& activity,
                                         uikit::UIUserActivityRestorationHandler restorationHandler) override {
        continued.push_back(activity->webpageURL() ? activity->webpageURL()->absoluteString()
                                                   : activity->activityType());
        restorationHandler({std::make_shared<foundation::NSObject>()});
        return true;
    }
};

TEST(UIApplicationContinueUserActivity, TheDriverHandsTheActivityToTheDelegateAndReturnsItsAnswer) {
    auto application = UIApplication::create();
    UIApplicationDriver driver(application);
    auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
    activity->setWebpageURL(foundation::URL::create("https://www.quelmo.test/en/rent/3000000001"));
    EXPECT_FALSE(driver.continueUserActivity(activity)) << "no delegate declines";

    auto plain = std::make_shared<uikit::UIApplicationDelegate>();
    application->setDelegate(plain);
    EXPECT_FALSE(driver.continueUserActivity(activity)) << "the default declines";

    auto delegate = std::make_shared<ContinuingDelegate>();
    application->setDelegate(delegate);
    std::size_t restored = 0;
    EXPECT_TRUE(driver.continueUserActivity(
        activity,
        [&restored](const std::vector<std::shared_ptr<foundation::NSObject>>& objects) { restored = objects.size(); }));
    EXPECT_TRUE(driver.continueUserActivity(foundation::NSUserActivity::create("QMARepeatLastSearchIntent")))
        << "without a handler of the caller's";
    EXPECT_EQ(delegate->continued,
              (std::vector<std::string>{"https://www.quelmo.test/en/rent/3000000001", "QMARepeatLastSearchIntent"}));
    EXPECT_EQ(restored, 1u);
    EXPECT_FALSE(driver.continueUserActivity(nullptr));
}

}  // namespace

namespace {

uikit::UIApplicationShortcutItem item(const std::string& type) {
    uikit::UIApplicationShortcutItem made;
    made.type = type;
    return made;
}

/// Records the lifecycle and answers each quick action with whether its type is known.
class QuickActionDelegate : public RecordingDelegate {
public:
    using RecordingDelegate::RecordingDelegate;
    void applicationPerformActionForShortcutItem(UIApplication& app, const uikit::UIApplicationShortcutItem& item,
                                                 foundation::UniqueFunction<void(bool)> completion) override {
        log.push_back("shortcut " + item.type + " (" + stateName(app.applicationState()) + ")");
        completion(item.type == "known");
    }
    std::vector<std::string> log;
};

TEST(UIApplicationQuickAction, TheDelegateHearsTheActionInTheForegroundAndAnswersThroughTheCompletion) {
    std::vector<std::string> log;
    auto application = UIApplication::create();
    auto delegate = std::make_shared<QuickActionDelegate>(log);
    UIApplicationDriver driver(application);
    std::vector<bool> answers;
    auto answer = [&answers](bool handled) { answers.push_back(handled); };

    EXPECT_FALSE(driver.performActionForShortcutItem(item("known"), answer)) << "no delegate";
    application->setDelegate(delegate);
    EXPECT_FALSE(driver.performActionForShortcutItem(item("known"), answer)) << "not launched";
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(delegate->log.empty());

    ASSERT_TRUE(driver.launch());
    log.clear();
    answers.clear();
    EXPECT_TRUE(driver.performActionForShortcutItem(item("known"), answer));
    EXPECT_TRUE(driver.performActionForShortcutItem(item("unknown")));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"shortcut known (active)", "shortcut unknown (active)"}));
    EXPECT_TRUE(log.empty()) << "an active application only hears the action";

    ASSERT_TRUE(driver.enterBackground());
    log.clear();
    delegate->log.clear();
    EXPECT_TRUE(driver.performActionForShortcutItem(item("known"), answer));
    EXPECT_EQ(log, (std::vector<std::string>{"willEnterForeground (background)", "didBecomeActive (active)"}));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"shortcut known (inactive)"});
    EXPECT_EQ(application->applicationState(), UIApplicationState::active);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));

    ASSERT_TRUE(driver.terminate());
    EXPECT_FALSE(driver.performActionForShortcutItem(item("known"), answer));
    EXPECT_EQ(answers.back(), false);
}

}  // namespace
