#include "QuelmoApp/Classes/Core/ApplicationServices/QMALocationProviderApplicationService.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

QMALocationProviderApplicationService::QMALocationProviderApplicationService()
    : QMALocationProviderApplicationService(qmcore::QMCLocationProvider::sharedInstance(),
                                            [] { return qmuiviewcontrollers::QMUIAlerts::topViewController(); }) {}

QMALocationProviderApplicationService::QMALocationProviderApplicationService(
    std::shared_ptr<qmcore::QMCLocationProvider> provider, TopViewController topViewController)
    : provider_(std::move(provider)), topViewController_(std::move(topViewController)) {}

bool QMALocationProviderApplicationService::isLocationAllowed(const std::string& category) {
    return category != qmcore::kTrackingEventCategoryDeclineInitial &&
           category != qmcore::kTrackingEventCategoryDeclineSettingChange;
}

bool QMALocationProviderApplicationService::applicationWillFinishLaunchingWithOptions(
    uikit::UIApplication& /*application*/, const foundation::Value& /*launchOptions*/) {
    if (!provider_) return true;
    provider_->setLocationAuthorizationStatusTracking([](const std::string& category) {
        // The permission prompt's answer brings the application back to the front: that is no app open.
        QMAnalytics::AppLifeCycle::suppressTracking();
        QMAnalytics::SearchMask::locationPermissionFeedback(isLocationAllowed(category)).track();
    });
    // The shared provider outlives this service: the blocks hold their own copy of the lookup.
    provider_->setNoLocationAuthorizationHandler([top = topViewController_] {
        presentAlert(top, "locationAuthorization.activate.title", "locationAuthorization.activate.message", true);
    });
    provider_->setNoLocationServiceHandler([top = topViewController_] {
        presentAlert(top, "locationServices.activate.title", "locationServices.activate.message", false);
    });
    return true;
}

void QMALocationProviderApplicationService::presentAlert(const TopViewController& topViewController,
                                                         const std::string& titleKey, const std::string& messageKey,
                                                         bool offersSettings) {
    auto top = topViewController ? topViewController() : nullptr;
    if (!top) return;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(foundation::NSLocalizedString(titleKey),
                                                                    foundation::NSLocalizedString(messageKey),
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle));
    if (offersSettings) {
        alert->addAction(uikit::UIAlertAction::actionWithTitle(
            foundation::NSLocalizedString("button.openSettings"), uikit::UIAlertActionStyle::defaultStyle,
            [](uikit::UIAlertAction&) {
                if (auto url = foundation::URL::create(uikit::UIApplicationOpenSettingsURLString)) {
                    uikit::UIApplication::sharedApplication()->open(*url);
                }
            }));
    }
    top->present(alert, true);
}

}  // namespace quelmoapp
