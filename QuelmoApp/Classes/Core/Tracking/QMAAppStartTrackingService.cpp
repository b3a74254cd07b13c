#include "QuelmoApp/Classes/Core/Tracking/QMAAppStartTrackingService.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/Tracking/DatadogConfig.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmoapp {

using apptrackingtransparency::ATTrackingManager;

namespace {

using ConsentTrackers = std::vector<std::shared_ptr<AuthorizableTracking>>;

void updateConsent(const ConsentTrackers& trackers, ATTrackingManager::AuthorizationStatus status) {
    for (const auto& tracker : trackers) tracker->updateUserConsent(status);
}

}  // namespace

QMAAppStartTrackingService::QMAAppStartTrackingService() : mediaPulseHandler_(std::make_shared<MediaPulseHandler>()) {}

bool QMAAppStartTrackingService::applicationWillFinishLaunchingWithOptions(uikit::UIApplication&,
                                                                           const foundation::Value&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationWillFinishLaunchingWithOptions");
    qmnetwork::setErrorLogger(
        [trackingService = QMATrackingService::sharedInstance()](const foundation::ErrorPtr& error) {
            trackingService->logNonFatalToCrashlyticsQmError(error);
        });
    quelmodal::QMDFirebaseService::setShared(qmaFirebaseShared());
    quelmodal::QMDTracking::setShared(QMATrackingService::shared());
    return true;
}

bool QMAAppStartTrackingService::applicationDidFinishLaunchingWithOptions(uikit::UIApplication&,
                                                                          const foundation::Value&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationDidFinishLaunchingWithOptions");
    if (ATTrackingManager::trackingAuthorizationStatus() == ATTrackingManager::AuthorizationStatus::authorized)
        mediaPulseHandler_->notifyViewEvent();
    return true;
}

void QMAAppStartTrackingService::applicationWillEnterForeground(uikit::UIApplication&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationWillEnterForeground");
    QMAnalytics::AppLifeCycle::enableTracking();
    mediaPulseHandler_->notifyViewEvent();
}

void QMAAppStartTrackingService::applicationDidBecomeActive(uikit::UIApplication&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationDidBecomeActive");
    const ConsentTrackers trackers{mediaPulseHandler_, std::make_shared<DatadogConfig>()};
    for (const auto& tracker : trackers) tracker->setup();

    const auto status = ATTrackingManager::trackingAuthorizationStatus();
    if (status != ATTrackingManager::AuthorizationStatus::notDetermined ||
        isRunningUITests(foundation::ProcessInfo::processInfo())) {
        updateConsent(trackers, status);
    } else {
        ATTrackingManager::requestTrackingAuthorization([trackers](ATTrackingManager::AuthorizationStatus answer) {
            // The event model and the trackers are main-thread state, wherever the answer arrives.
            foundation::DispatchQueue::main()->async([trackers, answer] {
                QMAnalytics::AppLifeCycle::userConsent(answer).track();
                updateConsent(trackers, answer);
            });
        });
    }

    if (auto appOpen = QMAnalytics::AppLifeCycle::appOpen()) appOpen->track();
    QMAnalytics::AppLifeCycle::enableTracking();
}

void QMAAppStartTrackingService::applicationWillResignActive(uikit::UIApplication&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationWillResignActive");
    UserAccountStore().setEpochTimeIntervalAtLastLaunch(UserAccountStore::currentLocalEpochTime());
}

bool QMAAppStartTrackingService::applicationContinueUserActivity(uikit::UIApplication&,
                                                                 const std::shared_ptr<foundation::NSUserActivity>&,
                                                                 RestorationHandler&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationContinueUserActivity");
    QMAnalytics::AppLifeCycle::suppressTracking();
    return false;
}

void QMAAppStartTrackingService::applicationPerformActionForShortcutItem(uikit::UIApplication&,
                                                                         const uikit::UIApplicationShortcutItem&,
                                                                         ShortcutCompletionHandler&) {
    foundation::dispatchPreconditionOnMain("QMAAppStartTrackingService::applicationPerformActionForShortcutItem");
    QMAnalytics::AppLifeCycle::suppressTracking();
}

std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> qmaFirebaseShared() { return QMAFirebase::sharedInstance(); }

void setQMAFirebaseShared(const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& newValue) {
    foundation::fatalError(std::string("Shouldn't set newValue: ") + (newValue ? "a remote configuration" : "nil"));
}

}  // namespace quelmoapp
