#pragma once
// Synchronises the saved-search alerts with the server on did-finish-launching
// and on every return to the foreground: only with a stored device token and
// the remote switch `syncAlertsEnabled` on, each time with a new importer over
// a new alerts store, which is saved when the import succeeds.

#include <memory>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/Push/AlertsImporting.hpp"
#include "QuelmoApp/Classes/Core/Push/DeviceTokenStore.hpp"

namespace quelmodal {
class QMDFirebaseServiceInterface;
}

namespace quelmoapp {

class PushNotificationsApplicationService : public QMAApplicationService {
public:
    /// Over the standard user defaults and the shared remote configuration; without an
    /// importer factory no synchronisation runs.
    PushNotificationsApplicationService();
    PushNotificationsApplicationService(DeviceTokenStore tokenStore,
                                        std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider,
                                        AlertsImporterFactory makeImporter,
                                        std::function<std::shared_ptr<quelmodal::SubscriptionStore>()> makeStore);

    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;
    void applicationWillEnterForeground(uikit::UIApplication& application) override;

    /// The importer of the last synchronisation that started; null before the first.
    const std::shared_ptr<AlertsImporting>& importer() const { return importer_; }

    void syncAlerts();

private:
    DeviceTokenStore tokenStore_;
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider_;
    AlertsImporterFactory makeImporter_;
    std::function<std::shared_ptr<quelmodal::SubscriptionStore>()> makeStore_;
    std::shared_ptr<AlertsImporting> importer_;
};

}  // namespace quelmoapp
