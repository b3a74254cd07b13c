#pragma once
// Tracking at launch and through the lifecycle: fills the data layer's
// tracking and remote-configuration slots, installs the REST layer's error
// reporter, asks for tracking authorisation and hands the answer to the
// consent-dependent trackers, sends the app-open event (except right after a
// link or a quick action) and the audience-measurement view events. Each
// method answers the application-service requirement of the same name. Main
// thread.

#include <memory>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIApplicationDelegate.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/Tracking/MediaPulseHandler.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace foundation {
class NSObject;
class NSUserActivity;
}  // namespace foundation

namespace quelmoapp {

class QMAAppStartTrackingService : public QMAApplicationService {
public:
    using RestorationHandler = QMARestorationHandler;
    using ShortcutCompletionHandler = QMAShortcutCompletionHandler;

    QMAAppStartTrackingService();

    /// Error reporter, remote-configuration slot, tracking slot. Answers true.
    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions) override;
    /// The view event when tracking is authorised. Answers true.
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;
    /// Tracking on again, then the view event.
    void applicationWillEnterForeground(uikit::UIApplication& application) override;
    /// Both trackers set up; consent updated, or asked for while undetermined (never in a
    /// UI-test run); the app-open event; tracking on again.
    void applicationDidBecomeActive(uikit::UIApplication& application) override;
    /// Stores the local time the app-open event measures the inactive time from.
    void applicationWillResignActive(uikit::UIApplication& application) override;
    /// The activation a link brings sends no app-open event. Answers false.
    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         RestorationHandler& restorationHandler) override;
    /// The activation a quick action brings sends no app-open event; the handler is left alone.
    void applicationPerformActionForShortcutItem(uikit::UIApplication& application,
                                                 const uikit::UIApplicationShortcutItem& shortcutItem,
                                                 ShortcutCompletionHandler& completionHandler) override;

    const std::shared_ptr<MediaPulseHandler>& mediaPulseHandler() const { return mediaPulseHandler_; }

private:
    std::shared_ptr<MediaPulseHandler> mediaPulseHandler_;
};

/// The remote configuration as the data layer's slot sees it: always the shared QMAFirebase.
std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> qmaFirebaseShared();
/// Replacing it is a programming error: stops with "Shouldn't set newValue: …".
[[noreturn]] void setQMAFirebaseShared(const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& newValue);

}  // namespace quelmoapp
