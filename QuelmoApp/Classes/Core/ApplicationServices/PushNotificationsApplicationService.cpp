#include "QuelmoApp/Classes/Core/ApplicationServices/PushNotificationsApplicationService.hpp"

#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmoapp {

PushNotificationsApplicationService::PushNotificationsApplicationService()
    : PushNotificationsApplicationService(DeviceTokenStore(foundation::UserDefaults::standardUserDefaults()),
                                          QMAFirebase::sharedInstance(), nullptr,
                                          [] { return std::make_shared<quelmodal::SubscriptionStore>(); }) {}

PushNotificationsApplicationService::PushNotificationsApplicationService(
    DeviceTokenStore tokenStore, std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider,
    AlertsImporterFactory makeImporter, std::function<std::shared_ptr<quelmodal::SubscriptionStore>()> makeStore)
    : tokenStore_(std::move(tokenStore)),
      firebaseProvider_(std::move(firebaseProvider)),
      makeImporter_(std::move(makeImporter)),
      makeStore_(std::move(makeStore)) {}

bool PushNotificationsApplicationService::applicationDidFinishLaunchingWithOptions(
    uikit::UIApplication& /*application*/, const foundation::Value& /*launchOptions*/) {
    syncAlerts();
    return true;
}

void PushNotificationsApplicationService::applicationWillEnterForeground(uikit::UIApplication& /*application*/) {
    syncAlerts();
}

void PushNotificationsApplicationService::syncAlerts() {
    const auto token = tokenStore_.deviceToken();
    if (!token) return;
    if (!firebaseProvider_ || !firebaseProvider_->syncAlertsEnabled()) return;
    if (!makeImporter_ || !makeStore_) return;
    auto store = makeStore_();
    importer_ = makeImporter_(store);
    if (!importer_) return;
    importer_->syncAlerts(*token, [store](foundation::Result<void> result) {
        if (result) store->save();
    });
}

}  // namespace quelmoapp
