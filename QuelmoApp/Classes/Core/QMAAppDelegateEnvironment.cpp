#include "QuelmoApp/Classes/Core/QMAAppDelegateEnvironment.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/SDKs/Ads/BannerView.hpp"
#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Categories/UIViewController+QMARoot.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/MigrationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/PushNotificationsApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAAppStartTrackingApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMADeeplinkingManagerApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAGtmTrackingManagerService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAImageCacheApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMALocationProviderApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMASiriShortcutApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAWebServiceDelegateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/CrashlyticsLogger.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebaseRemoteConfigApplicationService.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingLaunch.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Generated/MapsAPIKey.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStoreObjc.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

std::vector<QMAApplicationServicePtr> quelmoApplicationServices() {
    return {
        std::make_shared<MigrationService>(),
        std::make_shared<QMAStateApplicationService>(),
        std::make_shared<QMAWebServiceDelegateApplicationService>(),
        std::make_shared<QMAFirebaseRemoteConfigApplicationService>(),
        std::make_shared<QMADeeplinkingManagerApplicationService>(),
        std::make_shared<QMASiriShortcutApplicationService>(),
        std::make_shared<QMAAppStartTrackingApplicationService>(),
        std::make_shared<QMAImageCacheApplicationService>(),
        std::make_shared<QMALocationProviderApplicationService>(),
        std::make_shared<QMAGtmTrackingManagerService>(),
        std::make_shared<LocalisationUpdateService>(),
        std::make_shared<PushNotificationsApplicationService>(),
    };
}

void setupQuelmoAppearance() {
    using qmuiutils::quelmoBlue60;
    auto textAttributes = [](uikit::CGFloat size) {
        foundation::NSAttributedStringAttributes attributes;
        attributes[std::string(uikit::NSFontAttributeName)] = qmuibase::quelmoFontBold(size);
        attributes[std::string(uikit::NSForegroundColorAttributeName)] = qmuiutils::quelmoGrey90();
        return attributes;
    };
    auto& navigationBar = uikit::UINavigationBar::appearance();
    navigationBar.barTintColor = qmuiutils::quelmoWhite();
    navigationBar.titleTextAttributes = textAttributes(16);
    // One appearance for the standard and the scroll-edge state, white behind the bold titles.
    uikit::UINavigationBarAppearance barAppearance;
    barAppearance.backgroundColor = qmuiutils::quelmoWhite();
    barAppearance.titleTextAttributes = textAttributes(16);
    barAppearance.largeTitleTextAttributes = textAttributes(30);
    navigationBar.standardAppearance = barAppearance;
    navigationBar.scrollEdgeAppearance = barAppearance;

    uikit::UISlider::appearance().minimumTrackTintColor = qmuiutils::quelmoGrey90();
    uikit::UIToolbar::appearance().tintColor = quelmoBlue60();
    uikit::UIButton::appearanceWhenContainedInToolbar().tintColor = quelmoBlue60();
    auto& cell = uikit::UITableViewCell::appearance();
    cell.tintColor = quelmoBlue60();
    cell.accessoryCheckmarkImage = uikit::UIImage::systemName("checkmark");
    uikit::UIActivityIndicatorView::appearance().color = qmuiutils::quelmoMagenta50();
    uikit::UISwitch::appearance().onTintColor = quelmoBlue60();
}

std::string quelmoMapsAPIKey() { return std::string(generated::mapsAPIKey); }

void QMAAppDelegateEnvironment::setupFirebase() {
    const auto& firebase = QMAFirebase::sharedInstance();
    firebase->setupFirebase();
    quelmodal::QMDFirebaseService::setShared(firebase);
}

bool QMAAppDelegateEnvironment::datadogTrackingEnabled() {
    return QMAFirebase::sharedInstance()->datadogTrackingEnabled();
}

void QMAAppDelegateEnvironment::configureDatadog() {
    configureRemoteMonitoringIfEnabled(*defaultTrackingRemoteConfig());
}

void QMAAppDelegateEnvironment::installCustomLoggers() {
    qmcore::QMCLog::sharedInstance().setCustomLoggers({std::make_shared<CrashlyticsLogger>(), makeDatadogLogger()});
}

void QMAAppDelegateEnvironment::setDeepLinkColdstartFlag(bool coldStart) {
    QMADeepLinkManager::sharedInstance().setDeepLinkColdstartFlag(coldStart);
}

void QMAAppDelegateEnvironment::didEnterBackgroundCleanups() {
    QMADeepLinkManager::sharedInstance().cleanUpDeepLinkPropertiesWhenAppGoesToBackground();
    QMAAppDelegateOperationQueueManager::shared()->reset();
}

void QMAAppDelegateEnvironment::trackStartupEvent(const std::string& startupEvent) {
    if (startupEvent == "cold") {
        trackColdStartMediaGroupEvent();
    } else if (startupEvent == "warm") {
        trackWarmStartMediaGroupEvent();
    }
}

void QMAAppDelegateEnvironment::setClientIdentifier(const std::string& clientIdentifier) {
    quelmodal::QMDServiceFactory::shared().setClientIdentifier(clientIdentifier);
}

void QMAAppDelegateEnvironment::createImageService() {
    qmuibase::QMUIImageService::CreateImageServiceWithWebService(quelmodal::QMDServiceFactory::imageService());
}

void QMAAppDelegateEnvironment::provideMapsAPIKey() { maps::MapServices::provideAPIKey(quelmoMapsAPIKey()); }

void QMAAppDelegateEnvironment::deleteNonUserRelatedListings() {
    std::make_shared<quelmodal::ListingStoreObjc>()->deleteNonUserRelatedListings();
}

void QMAAppDelegateEnvironment::startAdClient() { ads::MobileAds::sharedInstance().start(); }

uikit::UIViewControllerPtr QMAAppDelegateEnvironment::makeRootViewController() {
    // The tab bar's first selection depends on whether this start restored saved state.
    QMANavigationTabBarController::setStateRestorationStartCheck(&QMAStateApplicationService::isSrStart);
    return quelmoRootViewController();
}

uikit::UIViewControllerPtr QMAAppDelegateEnvironment::topViewController() {
    return qmuiviewcontrollers::QMUIAlerts::topViewController();
}

void QMAAppDelegateEnvironment::unwindViewControllerHierarchy() {
    qmuiviewcontrollers::QMUIAlerts::unwindViewControllerHierarchy();
}

void QMAAppDelegateEnvironment::handleShortcutItem(const std::string&,
                                                   foundation::UniqueFunction<void(bool)> completion) {
    completion(false);
}

void QMAAppDelegateEnvironment::stopLocationMonitoring() {
    qmcore::QMCLocationProvider::sharedInstance()->stopLocationMonitoring();
}

void QMAAppDelegateEnvironment::cleanupImageCache() { qmuibase::QMUIImageService::cleanupCacheDirectory(); }

}  // namespace quelmoapp
