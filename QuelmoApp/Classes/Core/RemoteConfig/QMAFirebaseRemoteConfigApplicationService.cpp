#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebaseRemoteConfigApplicationService.hpp"

namespace quelmoapp {

std::string_view loggingMessage(QMAAppDelegateLaunchType type) {
    return type == QMAAppDelegateLaunchType::cold ? "Cold Launch!" : "Warm Launch!";
}

QMAFirebaseRemoteConfigApplicationService::QMAFirebaseRemoteConfigApplicationService()
    : QMAFirebaseRemoteConfigApplicationService(QMAFirebase::sharedInstance()) {}

QMAFirebaseRemoteConfigApplicationService::QMAFirebaseRemoteConfigApplicationService(
    std::shared_ptr<QMAFirebase> firebase)
    : firebase_(std::move(firebase)) {}

bool QMAFirebaseRemoteConfigApplicationService::applicationWillFinishLaunchingWithOptions(uikit::UIApplication&,
                                                                                          const foundation::Value&) {
    fetchWhenExpired(QMAAppDelegateLaunchType::cold);
    return true;
}

void QMAFirebaseRemoteConfigApplicationService::applicationWillEnterForeground(uikit::UIApplication&) {
    firebase_->setupFirebaseRemoteConfigForWarmStart();
    fetchWhenExpired(QMAAppDelegateLaunchType::warm);
}

void QMAFirebaseRemoteConfigApplicationService::applicationDidEnterBackground(uikit::UIApplication&) {}

void QMAFirebaseRemoteConfigApplicationService::fetchWhenExpired(QMAAppDelegateLaunchType type) {
    if (!firebase_->checkExpirationTimeFirebaseRemoteConfig()) return;
    firebase_->fetchFirebaseRemoteConfigWith(QMAFirebase::numberTriesFetchingFirebaseRemoteConfigVariables(),
                                             std::string(loggingMessage(type)));
}

}  // namespace quelmoapp
