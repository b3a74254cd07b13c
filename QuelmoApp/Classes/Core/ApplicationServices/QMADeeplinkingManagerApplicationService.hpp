#pragma once
// Continues universal links: web-browsing activities, then the became-active notification moves
// an accepted link on.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeeplinkingManagerServiceBehaviour.hpp"

namespace quelmoapp {

class QMADeeplinkingManagerApplicationService : public QMAApplicationService {
public:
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
