#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMAAssociatedDomains.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

/// The controllers that may turn with the device: those that answer canAutoRotate.
bool controllerCanAutoRotate(const uikit::UIViewControllerPtr& controller) {
    if (auto browser = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(controller))
        return browser->canAutoRotate();
    if (auto gallery = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCImageGalleryViewController>(controller))
        return gallery->canAutoRotate();
    return false;
}

}  // namespace

QMAAppDelegate::QMAAppDelegate() : QMAAppDelegate(std::make_shared<QMAAppDelegateEnvironment>()) {}

QMAAppDelegate::QMAAppDelegate(std::shared_ptr<QMAAppDelegateEnvironment> environment)
    : environment_(std::move(environment)) {}

QMAAppDelegate::~QMAAppDelegate() { foundation::NotificationCenter::defaultCenter()->removeObserver(this); }

void QMAAppDelegate::setupServices() {
    pluggableDelegate_ = std::make_shared<QMAPluggableApplicationDelegate>();
    pluggableDelegate_->setServices(environment_->makeServices());
}

void QMAAppDelegate::registerForDidBecomeActiveNotification() {
    auto self = std::static_pointer_cast<QMAAppDelegate>(shared_from_this());
    auto& center = *foundation::NotificationCenter::defaultCenter();
    // Registered once while in the foreground, however often it is renewed.
    center.removeObserver(this, std::string(uikit::UIApplicationDidBecomeActiveNotification), nullptr);
    center.addObserver(self, &QMAAppDelegate::applicationDidBecomeActiveNotificationHandler,
                       std::string(uikit::UIApplicationDidBecomeActiveNotification));
}

void QMAAppDelegate::removeFromAllNotifications() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
}

bool QMAAppDelegate::applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                               const foundation::Value& launchOptions) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegate");
    // The remote configuration exists before any flag is read.
    environment_->setupFirebase();
    if (environment_->datadogTrackingEnabled()) environment_->configureDatadog();
    environment_->installCustomLoggers();
    setupServices();
    environment_->createNotificationAndShortcutHelpers();
    registerForDidBecomeActiveNotification();
    environment_->setClientIdentifier(
        std::string(qmcore::isPad() ? quelmodal::QMDClientIdentifieriPad : quelmodal::QMDClientIdentifieriPhone));
    environment_->createImageService();
    pluggableDelegate_->applicationWillFinishLaunchingWithOptions(application, launchOptions);
    environment_->setupAppearance();
    environment_->provideMapsAPIKey();
    environment_->configureUserPool();
    // Restoration rebuilds detail pages between this call and the next: their class is known by then.
    registerDetailPageNibs();
    return true;
}

bool QMAAppDelegate::applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                              const foundation::Value& launchOptions) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegate");
    environment_->setDeepLinkColdstartFlag(true);
    pluggableDelegate_->applicationDidFinishLaunchingWithOptions(application, launchOptions);
    environment_->trackStartupEvent("cold");
    // Without a main screen the window is empty-sized.
    window_ = uikit::UIWindow::create(uikit::UIScreen::mainScreen().bounds());
    window_->setTintColor(qmuiutils::quelmoBlue60());
    environment_->deleteNonUserRelatedListings();
    environment_->startAdClient();
    window_->setRootViewController(environment_->makeRootViewController());
    window_->makeKeyAndVisible();
    return true;
}

void QMAAppDelegate::applicationWillEnterForeground(uikit::UIApplication& application) {
    pluggableDelegate_->applicationWillEnterForeground(application);
    environment_->setDeepLinkColdstartFlag(false);
    environment_->trackStartupEvent("warm");
    registerForDidBecomeActiveNotification();
}

void QMAAppDelegate::applicationDidBecomeActive(uikit::UIApplication& application) {
    environment_->requestProvisionalNotificationAuthorization();
    pluggableDelegate_->applicationDidBecomeActive(application);
}

void QMAAppDelegate::applicationWillResignActive(uikit::UIApplication& application) {
    pluggableDelegate_->applicationWillResignActive(application);
    // An in-app browser does not outlive leaving the application.
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(environment_->topViewController());
    if (!navigation || navigation->viewControllers().empty()) return;
    if (!std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(
            navigation->viewControllers().front()))
        return;
    if (auto presenting = navigation->presentingViewController()) presenting->dismiss(false);
}

void QMAAppDelegate::applicationDidEnterBackground(uikit::UIApplication& application) {
    pluggableDelegate_->applicationDidEnterBackground(application);
    // A push or link opening marks only the activity it started.
    AnalyticsEvent::setIsExternalLaunch(false);
    environment_->didEnterBackgroundCleanups();
    environment_->stopLocationMonitoring();
    removeFromAllNotifications();
    cleanupImageCacheInBackgroundTask(application);
}

void QMAAppDelegate::cleanupImageCacheInBackgroundTask(uikit::UIApplication& application) {
    auto task = std::make_shared<uikit::UIBackgroundTaskIdentifier>(uikit::UIBackgroundTaskInvalid);
    std::weak_ptr<uikit::UIApplication> weakApplication = application.weak_from_this();
    *task =
        application.beginBackgroundTask(std::string(QMACleanupImageCacheBackgroundTaskName), [task, weakApplication] {
            auto strong = weakApplication.lock();
            if (strong && *task != uikit::UIBackgroundTaskInvalid) strong->endBackgroundTask(*task);
            *task = uikit::UIBackgroundTaskInvalid;
        });
    environment_->cleanupImageCache();
    if (*task != uikit::UIBackgroundTaskInvalid) application.endBackgroundTask(*task);
    *task = uikit::UIBackgroundTaskInvalid;
}

void QMAAppDelegate::applicationWillTerminate(uikit::UIApplication& application) {
    pluggableDelegate_->applicationWillTerminate(application);
    environment_->stopLocationMonitoring();
    removeFromAllNotifications();
    foundation::UserDefaults::standardUserDefaults()->setBool(true, QMAIsReturningUserKey);
}

unsigned long QMAAppDelegate::applicationSupportedInterfaceOrientationsForWindow(
    uikit::UIApplication&, const std::shared_ptr<uikit::UIWindow>&) {
    if (qmcore::isPad()) return QMAInterfaceOrientationMaskAll;
    auto asked = environment_->topViewController();
    if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(asked)) {
        if (navigation->viewControllers().empty()) return QMAInterfaceOrientationMaskPortrait;
        asked = navigation->viewControllers().front();
    }
    return controllerCanAutoRotate(asked) ? QMAInterfaceOrientationMaskAll : QMAInterfaceOrientationMaskPortrait;
}

void QMAAppDelegate::applicationPerformActionForShortcutItem(uikit::UIApplication& application,
                                                             const uikit::UIApplicationShortcutItem& shortcutItem,
                                                             foundation::UniqueFunction<void(bool)> completionHandler) {
    pluggableDelegate_->applicationPerformActionForShortcutItem(application, shortcutItem, completionHandler);
    // An item without a type is no action; the platform's completion runs only through the handler.
    if (shortcutItem.type.empty()) return;
    environment_->unwindViewControllerHierarchy();
    auto completion = std::make_shared<foundation::UniqueFunction<void(bool)>>(std::move(completionHandler));
    environment_->handleShortcutItem(shortcutItem.type, [completion](bool handled) {
        if (*completion) {
            auto call = std::move(*completion);
            *completion = nullptr;
            call(handled);
        }
    });
}

bool QMAAppDelegate::applicationOpenURL(uikit::UIApplication&, const foundation::URL&,
                                        const foundation::Value::Dictionary&) {
    return false;
}

bool QMAAppDelegate::applicationContinueUserActivity(uikit::UIApplication& application,
                                                     const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                                     uikit::UIUserActivityRestorationHandler restorationHandler) {
    // A web link reaches an application from the platform only over https from one of its associated
    // domains; any other has an unchecked sender, and no service hears of it.
    if (userActivity && userActivity->activityType() == foundation::NSUserActivityTypeBrowsingWeb &&
        userActivity->webpageURL() && !isAssociatedDomainLink(*userActivity->webpageURL(), associatedDomainHosts())) {
        qmcore::QMCLog::logInfo("The link %s is no https link of an associated domain and is refused",
                                userActivity->webpageURL()->absoluteString().c_str());
        return false;
    }
    return pluggableDelegate_->applicationContinueUserActivity(application, userActivity, restorationHandler);
}

void QMAAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication&,
                                                                                 const foundation::Data& deviceToken) {
    environment_->handleDidRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void QMAAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication&,
                                                                                 const foundation::ErrorPtr& error) {
    environment_->handleDidFailToRegisterForRemoteNotificationsWithError(error);
}

void QMAAppDelegate::applicationDidReceiveRemoteNotification(
    uikit::UIApplication&, const foundation::Value&,
    foundation::UniqueFunction<void(uikit::UIBackgroundFetchResult)> completionHandler) {
    if (completionHandler) completionHandler(uikit::UIBackgroundFetchResult::noData);
}

void QMAAppDelegate::applicationPerformFetchWithCompletionHandler(
    uikit::UIApplication&, foundation::UniqueFunction<void(uikit::UIBackgroundFetchResult)> completionHandler) {
    if (completionHandler) completionHandler(uikit::UIBackgroundFetchResult::noData);
}

bool QMAAppDelegate::applicationShouldSaveApplicationState(uikit::UIApplication& application,
                                                           foundation::NSKeyedArchiver& coder) {
    return pluggableDelegate_->applicationShouldSaveApplicationState(application, coder);
}

bool QMAAppDelegate::applicationShouldRestoreApplicationState(uikit::UIApplication& application,
                                                              foundation::NSKeyedUnarchiver& coder) {
    return pluggableDelegate_->applicationShouldRestoreApplicationState(application, coder);
}

void QMAAppDelegate::applicationWillEncodeRestorableState(uikit::UIApplication& application,
                                                          foundation::NSKeyedArchiver& coder) {
    pluggableDelegate_->applicationWillEncodeRestorableStateWithCoder(application, coder);
}

void QMAAppDelegate::applicationDidDecodeRestorableState(uikit::UIApplication& application,
                                                         foundation::NSKeyedUnarchiver& coder) {
    pluggableDelegate_->applicationDidDecodeRestorableStateWithCoder(application, coder);
}

std::shared_ptr<uikit::UIViewController> QMAAppDelegate::applicationViewControllerWithRestorationIdentifierPath(
    uikit::UIApplication&, const std::vector<std::string>& identifierComponents, foundation::NSKeyedUnarchiver&) {
    if (identifierComponents.empty() || identifierComponents.back() != QMANavigationControllerRestorationIdentifier)
        return nullptr;
    auto navigation = std::make_shared<uikit::UINavigationController>();
    navigation->setRestorationIdentifier(identifierComponents.back());
    navigation->setModalTransitionStyle(uikit::UIModalTransitionStyle::coverVertical);
    navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    navigation->navigationBar()->setTintColor(qmuiutils::quelmoBlue60());
    return navigation;
}

void QMAAppDelegate::applicationDidBecomeActiveNotificationHandler(const foundation::Notification& notification) {
    if (!processApplicationDidBecomeActiveNotification_ && !QMAStateApplicationService::isSrStart()) {
        processApplicationDidBecomeActiveNotification_ = true;
        return;
    }
    processApplicationDidBecomeActiveNotification_ = true;
    if (pluggableDelegate_) pluggableDelegate_->applicationDidBecomeActiveNotificationHandler(notification);
}

bool QMAAppDelegate::canRunShortcutItemsfor(const std::string& scenarioName) const {
    auto scenario = qmuiviewcontrollers::QMUIVCOnboardingScenario::create(scenarioName);
    if (!scenario) return true;
    if (QMAStateApplicationService::isFirstStart()) return scenario->scenarioDisabled();
    return true;
}

bool TestingAppDelegate::isRunningUnitTests() { return foundation::ClassRegistry::shared().isRegistered("XCTestCase"); }

std::shared_ptr<QMAAppDelegate> appDelegate(const uikit::UIApplication& application) {
    foundation::dispatchPreconditionOnMain("appDelegate");
    auto delegate = std::dynamic_pointer_cast<QMAAppDelegate>(application.delegate());
    if (!delegate) foundation::fatalError("appDelegate: the application's delegate is not a QMAAppDelegate");
    return delegate;
}

std::shared_ptr<uikit::UIViewController> rootViewController(const uikit::UIApplication& application) {
    const auto& window = appDelegate(application)->window();
    return window ? window->rootViewController() : nullptr;
}

void registerApplicationDelegateClasses() {
    auto& registry = foundation::ClassRegistry::shared();
    if (!registry.isRegistered("QMAAppDelegate")) registry.registerClass<QMAAppDelegate>("QMAAppDelegate");
    if (!registry.isRegistered("TestingAppDelegate")) registry.registerClass<TestingAppDelegate>("TestingAppDelegate");
}

std::string applicationDelegateClassName() {
    return TestingAppDelegate::isRunningUnitTests() ? "TestingAppDelegate" : "QMAAppDelegate";
}

}  // namespace quelmoapp
