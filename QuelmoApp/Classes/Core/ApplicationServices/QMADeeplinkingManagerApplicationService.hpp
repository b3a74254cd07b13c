#pragma once
// Continues universal links: web-browsing activities, then the became-active notification moves
// an accepted link on.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeeplinkingManagerServiceBehaviour.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMADeepLinkPageNavigation.hpp"

namespace quelmoapp {

class QMADeeplinkingManagerApplicationService : public QMAApplicationService {
public:
    /// Handled links lead to the application's pages from the launch on.
    QMADeeplinkingManagerApplicationService() {
        QMADeepLinkManager::sharedInstance().setNavigation(std::make_shared<QMADeepLinkPageNavigation>());
    }
    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         QMARestorationHandler& restorationHandler) override {
        return behaviour_.applicationContinueUserActivity(application, userActivity, restorationHandler);
    }
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification& notification) override {
        behaviour_.applicationDidBecomeActiveNotificationHandler(notification);
    }

private:
    QMADeeplinkingManagerServiceBehaviour behaviour_;
};

}  // namespace quelmoapp
