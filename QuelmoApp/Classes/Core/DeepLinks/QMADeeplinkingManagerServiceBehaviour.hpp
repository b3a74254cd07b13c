#pragma once
// What the deep-linking application service does with the two lifecycle calls
// it acts on: a continued web-browsing activity is classified and accepted by
// the deep-link manager, and each activation after the became-active
// notification carries an accepted link on to its page. Main thread.

#include <memory>

#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMADeeplinkingManagerServiceBehaviour {
public:
    /// Keeps the activity; answers whether a web-browsing activity's link is now being handled.
    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         QMARestorationHandler& restorationHandler);
    /// Moves an accepted link on: the delay block for a link still resolving, then the search
    /// screen's deep-link step, except on a phone's cold start, whose own paths open the page.
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification& notification);

    const std::shared_ptr<foundation::NSUserActivity>& userActivity() const { return userActivity_; }

private:
    std::shared_ptr<foundation::NSUserActivity> userActivity_;
};

}  // namespace quelmoapp
