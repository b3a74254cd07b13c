// The launch services: start classification and restoration, the partner SDK
// set-up, the web-service delegate's header, alerts and notifications, the
// image-cache purge, the over-the-air switch and the location-permission
// handlers; and the numeric version order they share with the migrations.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAImageCacheApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMALocationProviderApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAWebServiceDelegateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/QMACrashReporter.hpp"
#include "QuelmoApp/Classes/Core/QMAVersionComparison.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/RemoteConfigService.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Core/Yelvo/YelvoConfig.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

using quelmoapp::QMAStateApplicationService;
using AppStartTypes = QMAStateApplicationService::AppStartTypes;

namespace {

/// A bundle whose Info.plist holds the given versions (none leaves the key out).
std::shared_ptr<foundation::Bundle> bundleWithVersions(const std::optional<std::string>& shortVersion,
                                                       const std::optional<std::string>& build) {
    static int made = 0;
    const auto directory = quelmo::test::testHome() + "/Bundle-" + std::to_string(++made);
    EXPECT_TRUE(foundation::FileManager::defaultManager().createDirectory(directory, true).ok());
    std::string entries;
    if (shortVersion) entries += "<key>CFBundleShortVersionString</key><string>" + *shortVersion + "</string>";
    if (build) entries += "<key>CFBundleVersion</key><string>" + *build + "</string>";
    std::ofstream(directory + "/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries << "</dict></plist>";
    return foundation::Bundle::create(directory);
}

class CrashReporterStub final : public quelmoapp::QMACrashReporter {
public:
    bool crashed = false;
    void log(const std::string&) override {}
    void recordError(const foundation::ErrorPtr&) override {}
    bool didCrashDuringPreviousExecution() const override { return crashed; }
};

class RemoteConfigStub final : public quelmoapp::RemoteConfigProviding {
public:
    foundation::ErrorPtr error;
    std::vector<std::string>* calls = nullptr;
    bool isEnabled(quelmoapp::RemoteConfigKeys) const override { return false; }
    void fetch(foundation::Completion<void> completion) const override {
        if (calls) calls->push_back("fetch");
        if (error) {
            completion(foundation::Result<void>(error));
        } else {
            completion(foundation::Result<void>());
        }
    }
};

/// Keeps the warning and info lines the core logger emits.
class LogRecorder final : public qmcore::CustomLoggable {
public:
    void logInfo(const std::string& line) override { add(line); }
    void logTracking(const std::string&) override {}
    void logWarning(const std::string& line) override { add(line); }
    void logError(const std::string& line) override { add(line); }
    bool saw(const std::string& text) {
        return quelmo::test::waitUntil([&] {
            std::lock_guard lock(mutex_);
            for (const auto& line : lines_)
                if (line.find(text) != std::string::npos) return true;
            return false;
        });
    }

private:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class StartClassification : public ::testing::Test {
protected:
    void SetUp() override {
        qmcore::QMCLog::sharedInstance().setCustomLoggers({logs});
        quelmoapp::AnalyticsEvent::setSink(sink);
        resetStartState(false);
    }
    void TearDown() override {
        qmcore::QMCLog::sharedInstance().setCustomLoggers({});
        quelmoapp::AnalyticsEvent::setSink(nullptr);
    }
    static void resetStartState(bool sr) {
        QMAStateApplicationService::setAppStartTypes(AppStartTypes::undefinedYet);
        QMAStateApplicationService::setIsUpdateStart(false);
        QMAStateApplicationService::setIsSrStart(sr);
    }
    std::shared_ptr<QMAStateApplicationService> service(std::shared_ptr<foundation::Bundle> bundle,
                                                        std::vector<std::string>* calls = nullptr,
                                                        foundation::ErrorPtr fetchError = nullptr) {
        auto remote = std::make_shared<RemoteConfigStub>();
        remote->calls = calls;
        remote->error = std::move(fetchError);
        QMAStateApplicationService::Dependencies dependencies;
        dependencies.bundle = std::move(bundle);
        dependencies.userAccountStore = store;
        dependencies.crashReporter = crashReporter;
        dependencies.makeRemoteConfigService = [remote] {
            return std::make_shared<quelmoapp::RemoteConfigService>(remote);
        };
        dependencies.configurePartnerSDK = [calls] {
            if (calls) calls->push_back("partner");
        };
        return std::make_shared<QMAStateApplicationService>(std::move(dependencies));
    }
    void setBackgroundedHoursAgo(double hours) {
        store->setBackgroundedTime(
            foundation::Date(foundation::Date::now().timeIntervalSinceReferenceDate - hours * 3600));
    }
    std::shared_ptr<foundation::NSKeyedUnarchiver> archiveWithVersion(const std::optional<foundation::Value>& version) {
        foundation::NSKeyedArchiver archiver(false);
        if (version) archiver.encodeObject(*version, QMAStateApplicationService::stateKeyAppVersion);
        return foundation::NSKeyedUnarchiver::create(archiver.encodedData().value()).value();
    }

    std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standardUserDefaults();
    std::shared_ptr<quelmoapp::UserAccountStore> store = std::make_shared<quelmoapp::UserAccountStore>(defaults);
    std::shared_ptr<CrashReporterStub> crashReporter = std::make_shared<CrashReporterStub>();
    std::shared_ptr<LogRecorder> logs = std::make_shared<LogRecorder>();
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::create();
};

}  // namespace

TEST(VersionOrder, DigitRunsCompareAsNumbers) {
    const struct {
        const char* lhs;
        const char* rhs;
        int expected;
    } cases[] = {
        {"10.12.0", "10.9.0", 1}, {"10.9.0", "10.12.0", -1},
        {"10.4.2", "10.4.2", 0},  {"9.9", "10.4.2", -1},
        {"10.5", "10.5.0", -1},   {"13.0.1", "10.14.0", 1},
        {"010.1", "10.1", 0},     {"", "1", -1},
        {"2.0b", "2.0a", 1},      {"99999999999999999999.1", "99999999999999999998.9", 1},
    };
    for (const auto& c : cases) {
        const auto order = quelmoapp::compareVersionsNumerically(c.lhs, c.rhs);
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.expected) << c.lhs << " vs " << c.rhs;
    }
}

TEST_F(StartClassification, DidFinishLaunchingClassifiesByTheStoredVersion) {
    const struct {
        std::optional<std::string> stored;
        std::string current;
        bool sr;
        AppStartTypes type;
        bool update, cold, first;
    } cases[] = {
        {std::nullopt, "10.12.0", false, AppStartTypes::first, false, false, true},
        {"10.12.0", "10.12.0", false, AppStartTypes::coldNoSr, false, true, false},
        {"10.12.0", "10.12.0", true, AppStartTypes::coldWithSr, false, false, false},
        {"10.9.0", "10.12.0", false, AppStartTypes::updateNoSr, true, true, false},
        {"10.9.0", "10.12.0", true, AppStartTypes::updateSkippedSr, true, false, false},
        {"10.12.0", "10.9.0", false, AppStartTypes::couldNotBeEvaluated, false, false, false},
    };
    for (const auto& c : cases) {
        resetStartState(c.sr);
        store->setLastLaunchedVersion(c.stored);
        EXPECT_TRUE(service(bundleWithVersions(c.current, "1"))
                        ->applicationDidFinishLaunchingWithOptions(*application, foundation::Value()));
        const auto label = c.stored.value_or("none") + " -> " + c.current;
        EXPECT_EQ(QMAStateApplicationService::appStartTypes(), c.type) << label;
        EXPECT_EQ(QMAStateApplicationService::isUpdateStart(), c.update) << label;
        EXPECT_EQ(QMAStateApplicationService::isColdStart(), c.cold) << label;
        EXPECT_EQ(QMAStateApplicationService::isFirstStart(), c.first) << label;
        EXPECT_EQ(store->lastLaunchedVersion(), c.current) << label;
    }
    EXPECT_TRUE(logs->saw("Stored version is higher than current version, this should not happen in production"));
}

TEST_F(StartClassification, FetchAndPartnerSetUpComeFirstAndBothFetchOutcomesAreLogged) {
    std::vector<std::string> calls;
    service(bundleWithVersions("1.0", "1"), &calls)->applicationDidFinishLaunchingWithOptions(*application, {});
    EXPECT_EQ(calls, (std::vector<std::string>{"fetch", "partner"}));
    EXPECT_TRUE(logs->saw("Succesfully fetch from RemoteConfigService"));
    service(bundleWithVersions("1.0", "1"), nullptr, foundation::NSError::make("Test", 7))
        ->applicationDidFinishLaunchingWithOptions(*application, {});
    EXPECT_TRUE(logs->saw("RemoteConfigService failed to fetch values: "));
}

TEST_F(StartClassification, AMissingShortVersionCannotBeEvaluatedAndKeepsTheStoredOne) {
    store->setLastLaunchedVersion("10.1.0");
    service(bundleWithVersions(std::nullopt, "1"))->applicationDidFinishLaunchingWithOptions(*application, {});
    EXPECT_EQ(QMAStateApplicationService::appStartTypes(), AppStartTypes::couldNotBeEvaluated);
    EXPECT_EQ(store->lastLaunchedVersion(), "10.1.0");
}

TEST_F(StartClassification, BackgroundResetsAndTracksThenForegroundMakesAWarmStart) {
    resetStartState(true);
    store->setLastLaunchedVersion("1.0");
    auto state = service(bundleWithVersions("2.0", "1"));
    state->applicationDidFinishLaunchingWithOptions(*application, {});
    ASSERT_TRUE(QMAStateApplicationService::isUpdateStart());

    state->applicationDidEnterBackground(*application);
    EXPECT_EQ(QMAStateApplicationService::appStartTypes(), AppStartTypes::undefinedYet);
    EXPECT_FALSE(QMAStateApplicationService::isUpdateStart());
    EXPECT_FALSE(QMAStateApplicationService::isSrStart());
    ASSERT_EQ(sink->events().size(), 1u);
    EXPECT_EQ(sink->events().back().name(), "sendToBackground");

    defaults->removeObject("epochTimeIntervalSinceLaunch");
    state->applicationWillEnterForeground(*application);
    EXPECT_EQ(QMAStateApplicationService::appStartTypes(), AppStartTypes::warm);
    EXPECT_TRUE(QMAStateApplicationService::isWarmStart());
    EXPECT_NE(defaults->doubleForKey("epochTimeIntervalSinceLaunch"), 0.0);

    // A classified start is not turned into a warm one.
    QMAStateApplicationService::setAppStartTypes(AppStartTypes::coldNoSr);
    state->applicationWillEnterForeground(*application);
    EXPECT_EQ(QMAStateApplicationService::appStartTypes(), AppStartTypes::coldNoSr);
}

TEST_F(StartClassification, RestorationNeedsACleanRunARecentSaveAndTheSameBuild) {
    auto state = service(bundleWithVersions("1.0", "123"));
    const struct {
        const char* label;
        bool crashed;
        std::optional<double> hoursAgo;
        std::optional<foundation::Value> archived;
        bool restored;
    } cases[] = {
        {"clean, recent, same build", false, 1.0, foundation::Value("123"), true},
        {"18 whole hours", false, 18.9, foundation::Value("123"), true},
        {"19 hours", false, 19.0, foundation::Value("123"), false},
        {"crashed last run", true, 1.0, foundation::Value("123"), false},
        {"no backgrounded time", false, std::nullopt, foundation::Value("123"), false},
        {"no archived version", false, 1.0, std::nullopt, false},
        {"archived version not text", false, 1.0, foundation::Value(123), false},
        {"another build", false, 1.0, foundation::Value("122"), false},
    };
    for (const auto& c : cases) {
        QMAStateApplicationService::setIsSrStart(false);
        crashReporter->crashed = c.crashed;
        if (c.hoursAgo) {
            setBackgroundedHoursAgo(*c.hoursAgo);
        } else {
            store->setBackgroundedTime(std::nullopt);
        }
        auto coder = archiveWithVersion(c.archived);
        EXPECT_EQ(state->applicationShouldRestoreApplicationState(*application, *coder), c.restored) << c.label;
        EXPECT_EQ(QMAStateApplicationService::isSrStart(), c.restored) << c.label;
    }
}

TEST_F(StartClassification, SavedStateCarriesTheBuildAndTheSaveTime) {
    auto state = service(bundleWithVersions("1.0", "77"));
    foundation::NSKeyedArchiver archiver(false);
    EXPECT_TRUE(state->applicationShouldSaveApplicationState(*application, archiver));
    ASSERT_TRUE(store->backgroundedTime());
    state->applicationWillEncodeRestorableStateWithCoder(*application, archiver);
    auto coder = foundation::NSKeyedUnarchiver::create(archiver.encodedData().value()).value();
    EXPECT_EQ(coder->decodeStringForKey(QMAStateApplicationService::stateKeyAppVersion), "77");
    EXPECT_TRUE(state->applicationShouldRestoreApplicationState(*application, *coder));
}

TEST(StartTypes, RawValuesAreTheCaseNames) {
    const char* names[] = {"undefinedYet",    "first", "coldNoSr",          "coldWithSr",         "updateNoSr",
                           "updateSkippedSr", "warm",  "couldNotBeDefined", "couldNotBeEvaluated"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(quelmoapp::rawValue(static_cast<AppStartTypes>(i)), names[i]);
}

TEST(InfoValueDeathTest, AMissingKeyStopsWithItsName) {
    auto bundle = bundleWithVersions("1.0", std::nullopt);
    EXPECT_DEATH(
        {
            QMAStateApplicationService::Dependencies dependencies;
            dependencies.bundle = bundle;
            QMAStateApplicationService state(dependencies);
            foundation::NSKeyedArchiver archiver(false);
            state.applicationWillEncodeRestorableStateWithCoder(*uikit::UIApplication::create(), archiver);
        },
        "Missing required Info.plist key CFBundleVersion");
}

TEST(PartnerSetUp, StartsWithTheBuildTokenTheAppLanguageAndTheSystemOptOut) {
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {{"es_ES", "en"}, {"it_IT", "it"}, {"de_CH", "de"}, {"fr_FR", "fr"}, {"en_GB", "en"}};
    for (const auto& c : cases) {
        std::vector<std::tuple<std::string, std::string, plxconnect::OptoutMethod>> calls;
        quelmoapp::YelvoConfig::configure(
            [&](const std::string& token, const std::string& code, plxconnect::OptoutMethod optout) {
                calls.emplace_back(token, code, optout);
            },
            foundation::Locale(c.locale));
        ASSERT_EQ(calls.size(), 1u) << c.locale;
        EXPECT_EQ(std::get<0>(calls[0]), "") << c.locale;
        EXPECT_EQ(std::get<1>(calls[0]), c.code) << c.locale;
        EXPECT_EQ(std::get<2>(calls[0]), plxconnect::OptoutMethod::system) << c.locale;
    }
}

namespace {

class WebServiceDelegate : public ::testing::Test {
protected:
    void SetUp() override {
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        window = uikit::UIWindow::create();
        window->makeKeyAndVisible();
        window->setRootViewController(std::make_shared<uikit::UIViewController>());
        ASSERT_TRUE(uikit::settle());
    }
    static std::shared_ptr<uikit::UIAlertController> shownAlert() {
        return std::dynamic_pointer_cast<uikit::UIAlertController>(
            qmuiviewcontrollers::QMUIAlerts::retrieveTopViewController());
    }
    std::shared_ptr<uikit::UIWindow> window;
};

}  // namespace

TEST_F(WebServiceDelegate, TheVersionHeaderNamesVersionDeviceAndBuild) {
    const struct {
        std::optional<std::string> shortVersion;
        std::optional<std::string> build;
        uikit::UIUserInterfaceIdiom idiom;
        const char* header;
    } cases[] = {
        {"10.14.0", "123", uikit::UIUserInterfaceIdiom::phone, "Quelmo/10.14.0/iPhone/iOS/123"},
        {"10.14.0", "123", uikit::UIUserInterfaceIdiom::pad, "Quelmo/10.14.0/iPad/iOS/123"},
        {std::nullopt, "123", uikit::UIUserInterfaceIdiom::phone, "Quelmo/-/iPhone/iOS/123"},
        {"10.14.0", std::nullopt, uikit::UIUserInterfaceIdiom::pad, "Quelmo/10.14.0/iPad/iOS/-"},
    };
    for (const auto& c : cases) {
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto delegate = std::make_shared<quelmoapp::QMAWebServiceDelegateApplicationService>(
            bundleWithVersions(c.shortVersion, c.build));
        const auto fields = delegate->serviceDefaultHeaderFieldsForRequest(
            nullptr, foundation::URLRequest(quelmo::test::url("http://127.0.0.1/")));
        EXPECT_EQ(fields, (foundation::HTTPHeaderFields{{"X-App-Version", c.header}}));
        // Made once: a later change of the device does not reach it.
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom == uikit::UIUserInterfaceIdiom::pad
                                                                   ? uikit::UIUserInterfaceIdiom::phone
                                                                   : uikit::UIUserInterfaceIdiom::pad);
        EXPECT_EQ(delegate->defaultHeaderFields().at("X-App-Version"), c.header);
    }
}

TEST_F(WebServiceDelegate, DidFinishLaunchingMakesItTheFactoryDelegate) {
    auto delegate = std::make_shared<quelmoapp::QMAWebServiceDelegateApplicationService>(bundleWithVersions("1", "2"));
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(*uikit::UIApplication::create(), {}));
    EXPECT_EQ(quelmodal::QMDServiceFactory::shared().delegate().get(),
              static_cast<qmcore::QMCNWebServiceDelegate*>(delegate.get()));
}

TEST_F(WebServiceDelegate, OnlyAForbiddenFailureShowsTheAlertAndEveryFailureIsPosted) {
    auto delegate = std::make_shared<quelmoapp::QMAWebServiceDelegateApplicationService>(bundleWithVersions("1", "2"));
    std::vector<foundation::Notification> posted;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(quelmoapp::QMANotificationDataReceptionFailed), nullptr, nullptr,
        [&](const foundation::Notification& n) { posted.push_back(n); });
    const auto url = quelmo::test::url("http://127.0.0.1/listings");
    for (long status : {401L, 500L}) {
        delegate->serviceDataReceptionFailedFromURL(nullptr, url, status, "QMDItemService");
        ASSERT_TRUE(uikit::settle());
        EXPECT_EQ(shownAlert(), nullptr) << status;
    }
    delegate->serviceDataReceptionFailedFromURL(nullptr, url, 403, "QMDItemService");
    ASSERT_TRUE(uikit::settle());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), foundation::NSLocalizedString("alertAccessForbiddenTitle"));
    ASSERT_EQ(posted.size(), 3u);
    for (const auto& n : posted) {
        EXPECT_EQ(n.object.get(), static_cast<void*>(delegate.get()));
        ASSERT_TRUE(n.userInfo);
        EXPECT_EQ(std::any_cast<foundation::URL>(n.userInfo->at(std::string(quelmoapp::QMANotificationUserInfoKeyURL))),
                  url);
        EXPECT_TRUE(n.userInfo->count(std::string(quelmoapp::QMANotificationUserInfoKeyWebService)));
    }
}

TEST(ImageCachePurge, RunsOncePerVersionOffTheMainThreadAndStoresTheVersionAtOnce) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    std::atomic<int> purges{0};
    std::atomic<bool> purgedOnMain{false};
    const auto mainThread = std::this_thread::get_id();
    auto make = [&](const char* version) {
        return quelmoapp::QMAImageCacheApplicationService(bundleWithVersions(version, "1"), defaults, [&] {
            if (std::this_thread::get_id() == mainThread) purgedOnMain = true;
            ++purges;
        });
    };
    auto application = uikit::UIApplication::create();
    // Fresh installation: nothing stored yet.
    EXPECT_TRUE(make("10.1.0").applicationDidFinishLaunchingWithOptions(*application, {}));
    EXPECT_EQ(defaults->stringForKey("CFOldBundleVersion"), "10.1.0");
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return purges == 1; }));
    EXPECT_FALSE(purgedOnMain);

    make("10.1.0").applicationDidFinishLaunchingWithOptions(*application, {});
    make("10.2.0").applicationDidFinishLaunchingWithOptions(*application, {});
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return purges == 2; }));
    EXPECT_EQ(defaults->stringForKey("CFOldBundleVersion"), "10.2.0");
    make("10.2.0").applicationDidFinishLaunchingWithOptions(*application, {});
    // A purge queued by a wrong third call would have run by the time this one has.
    std::atomic<bool> marker{false};
    foundation::DispatchQueue::global()->async([&] { marker = true; });
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return marker.load(); }));
    EXPECT_EQ(purges, 2);
}

TEST(OverTheAirTexts, TheSwitchIsReadAtLaunchAndIsOffWhenAbsent) {
    auto application = uikit::UIApplication::create();
    quelmoapp::LocalisationUpdateService service;
    EXPECT_FALSE(quelmoapp::LocalisationUpdateService::phraseOTAEnabled());
    service.applicationDidFinishLaunchingWithOptions(*application, {});
    EXPECT_FALSE(service.phraseOTAEnabledAtLaunch());
    quelmoapp::LocalisationUpdateService::setPhraseOTAEnabled(true);
    EXPECT_TRUE(foundation::UserDefaults::standardUserDefaults()->boolForKey("phraseOTAEnabled"));
    service.applicationDidFinishLaunchingWithOptions(*application, {});
    EXPECT_TRUE(service.phraseOTAEnabledAtLaunch());
}

namespace {

class LocationPermission : public WebServiceDelegate {
protected:
    void SetUp() override {
        WebServiceDelegate::SetUp();
        quelmoapp::AnalyticsEvent::setSink(sink);
    }
    void TearDown() override { quelmoapp::AnalyticsEvent::setSink(nullptr); }
    void install(quelmoapp::QMALocationProviderApplicationService::TopViewController top) {
        quelmoapp::QMALocationProviderApplicationService service(provider, std::move(top));
        EXPECT_TRUE(service.applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::create(), {}));
    }
    std::shared_ptr<qmcore::QMCLocationProvider> provider = qmcore::QMCLocationProvider::sharedInstance();
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
};

}  // namespace

TEST_F(LocationPermission, OnlyTheTwoDeclineCategoriesTrackNotAllowedAndEachSuppressesTheNextAppOpen) {
    install([] { return qmuiviewcontrollers::QMUIAlerts::topViewController(); });
    const auto tracking = provider->locationAuthorizationStatusTracking();
    ASSERT_TRUE(tracking);
    const struct {
        const char* category;
        bool allowed;
    } cases[] = {{"DeclineInitial", false},     {"DeclineSettingChange", false}, {"AcceptInitial", true},
                 {"AcceptSettingChange", true}, {"declineinitial", true},        {"", true}};
    for (const auto& c : cases) {
        quelmoapp::QMAnalytics::AppLifeCycle::enableTracking();
        const auto before = sink->events().size();
        tracking(c.category);
        ASSERT_EQ(sink->events().size(), before + 1) << c.category;
        const auto expected = quelmoapp::QMAnalytics::SearchMask::locationPermissionFeedback(c.allowed);
        for (const auto& entry : expected.metadata()) {
            EXPECT_EQ(sink->events().back().metadata()[entry.key], entry.value) << c.category << " " << entry.key;
        }
        EXPECT_FALSE(quelmoapp::QMAnalytics::AppLifeCycle::appOpen()) << c.category;
    }
}

TEST_F(LocationPermission, TheSettingsAlertsShowOnTheTopControllerAndNotWithoutOne) {
    install([] { return qmuiviewcontrollers::QMUIAlerts::topViewController(); });
    provider->noLocationAuthorizationHandler()();
    ASSERT_TRUE(uikit::settle());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), foundation::NSLocalizedString("locationAuthorization.activate.title"));
    EXPECT_EQ(alert->message(), foundation::NSLocalizedString("locationAuthorization.activate.message"));
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), foundation::NSLocalizedString("button.ok"));
    EXPECT_EQ(alert->actions()[1]->title(), foundation::NSLocalizedString("button.openSettings"));
    ASSERT_TRUE(alert->tapActionWithTitle(foundation::NSLocalizedString("button.openSettings")));
    ASSERT_TRUE(uikit::settle());
    const auto requests = uikit::UIApplication::sharedApplication()->openRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().url.absoluteString(), "app-settings:");

    provider->noLocationServiceHandler()();
    ASSERT_TRUE(uikit::settle());
    alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), foundation::NSLocalizedString("locationServices.activate.title"));
    ASSERT_EQ(alert->actions().size(), 1u);
    ASSERT_TRUE(alert->tapActionWithTitle(foundation::NSLocalizedString("button.ok")));
    ASSERT_TRUE(uikit::settle());

    install([] { return uikit::UIViewControllerPtr(); });
    provider->noLocationServiceHandler()();
    provider->noLocationAuthorizationHandler()();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(WebServiceDelegate, RequestStagesArePostedFromTheApplicationDelegateAndAnUntrustedHostIsShown) {
    auto logs = std::make_shared<LogRecorder>();
    qmcore::QMCLog::sharedInstance().setCustomLoggers({logs});
    auto delegate = std::make_shared<quelmoapp::QMAWebServiceDelegateApplicationService>(bundleWithVersions("1", "2"));
    std::vector<std::string> names;
    std::vector<foundation::Notification> posted;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> tokens;
    for (auto name : {quelmoapp::QMANotificationDataLoading, quelmoapp::QMANotificationDataReceived,
                      quelmoapp::QMANotificationDataReceptionCanceled}) {
        tokens.push_back(foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(name), nullptr, nullptr, [&](const foundation::Notification& n) {
                names.push_back(n.name);
                posted.push_back(n);
            }));
    }
    const auto url = quelmo::test::url("http://127.0.0.1/images/1.jpg");
    delegate->serviceLoadingDataFromURL(nullptr, url);
    delegate->serviceDataReceivedFromURL(nullptr, url, true, "QMUIImageService");
    delegate->serviceDataReceptionCanceledFromURL(nullptr, url);
    EXPECT_EQ(names, (std::vector<std::string>{"QMANotificationDataLoading", "QMANotificationDataReceived",
                                               "QMANotificationDataReceptionCanceled"}));
    const auto applicationDelegate = uikit::UIApplication::sharedApplication()->delegate();
    for (const auto& n : posted) {
        EXPECT_EQ(n.object.get(), static_cast<void*>(applicationDelegate.get()));
        EXPECT_EQ(std::any_cast<foundation::URL>(n.userInfo->at("QMANotificationUserInfoKeyURL")), url);
    }

    delegate->serviceUntrustedCertificateEncounteredAtHost(nullptr, "listings.example");
    ASSERT_TRUE(uikit::settle());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), foundation::NSLocalizedString("alertUntrustedCertificateTitle"));
    EXPECT_TRUE(logs->saw("An untrusted certificate was encountered at Host: listings.example"));
    qmcore::QMCLog::sharedInstance().setCustomLoggers({});
}
