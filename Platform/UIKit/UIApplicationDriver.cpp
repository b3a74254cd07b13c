// The application's driver: launch, the moves between states, background
// tasks and remote notifications, with state restoration at launch and when
// the application enters the background.

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIStateRestorationInternal.hpp"

namespace uikit {

UIApplicationDriver::UIApplicationDriver(std::shared_ptr<UIApplication> application)
    : application_(std::move(application)) {}

bool UIApplicationDriver::launch(const foundation::Value& launchOptions) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.launch");
    {
        std::lock_guard lock(application_->mutex_);
        if (application_->launched_) return false;
        application_->launched_ = true;
        application_->state_ = UIApplicationState::inactive;
    }
    auto& app = *application_;
    bool proceed = true;
    if (auto d = delegate()) proceed = d->applicationWillFinishLaunchingWithOptions(app, launchOptions);
    // State restoration comes between will- and did-finish-launching.
    if (proceed) UIApplicationRestoreState(app);
    if (auto d = delegate()) proceed = d->applicationDidFinishLaunchingWithOptions(app, launchOptions) && proceed;
    app.post(UIApplicationDidFinishLaunchingNotification);
    becomeActive();
    return proceed;
}

bool UIApplicationDriver::becomeActive() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.becomeActive");
    {
        std::lock_guard lock(application_->mutex_);
        if (!application_->launched_ || application_->terminated_ ||
            application_->state_ != UIApplicationState::inactive) {
            return false;
        }
        application_->state_ = UIApplicationState::active;
    }
    if (auto d = delegate()) d->applicationDidBecomeActive(*application_);
    application_->post(UIApplicationDidBecomeActiveNotification);
    return true;
}

bool UIApplicationDriver::resignActive() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.resignActive");
    if (application_->applicationState() != UIApplicationState::active) return false;
    if (auto d = delegate()) d->applicationWillResignActive(*application_);
    application_->post(UIApplicationWillResignActiveNotification);
    application_->setState(UIApplicationState::inactive);
    return true;
}

bool UIApplicationDriver::enterBackground() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.enterBackground");
    {
        std::lock_guard lock(application_->mutex_);
        if (!application_->launched_ || application_->terminated_ ||
            application_->state_ == UIApplicationState::background) {
            return false;
        }
    }
    resignActive();
    application_->setState(UIApplicationState::background);
    if (auto d = delegate()) d->applicationDidEnterBackground(*application_);
    {
        bool saved = UIApplicationSaveState(*application_);
        std::lock_guard lock(application_->mutex_);
        application_->savedState_ = saved;
    }
    application_->post(UIApplicationDidEnterBackgroundNotification);
    return true;
}

bool UIApplicationDriver::enterForeground() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.enterForeground");
    {
        std::lock_guard lock(application_->mutex_);
        if (application_->terminated_ || application_->state_ != UIApplicationState::background) return false;
    }
    if (auto d = delegate()) d->applicationWillEnterForeground(*application_);
    application_->post(UIApplicationWillEnterForegroundNotification);
    application_->setState(UIApplicationState::inactive);
    becomeActive();
    return true;
}

bool UIApplicationDriver::terminate() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.terminate");
    {
        std::lock_guard lock(application_->mutex_);
        if (!application_->launched_ || application_->terminated_) return false;
    }
    enterBackground();
    {
        std::lock_guard lock(application_->mutex_);
        application_->terminated_ = true;
    }
    if (auto d = delegate()) d->applicationWillTerminate(*application_);
    application_->post(UIApplicationWillTerminateNotification);
    return true;
}

void UIApplicationDriver::expireBackgroundTasks() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.expireBackgroundTasks");
    std::vector<UIBackgroundTaskIdentifier> identifiers;
    {
        std::lock_guard lock(application_->mutex_);
        for (const auto& task : application_->tasks_) identifiers.push_back(task.identifier);
    }
    for (auto identifier : identifiers) {
        std::shared_ptr<foundation::UniqueFunction<void()>> handler;
        {
            // An earlier handler may have ended this task already; each handler runs once.
            std::lock_guard lock(application_->mutex_);
            auto& tasks = application_->tasks_;
            auto it =
                std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.identifier == identifier; });
            if (it == tasks.end() || it->expired) continue;
            it->expired = true;
            handler = it->expirationHandler;
        }
        if (handler && *handler) (*handler)();
    }
}

void UIApplicationDriver::deliverRemoteNotificationsDeviceToken(const foundation::Data& deviceToken) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.deliverRemoteNotificationsDeviceToken");
    {
        std::lock_guard lock(application_->mutex_);
        application_->registeredForRemote_ = true;
    }
    if (auto d = delegate()) d->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*application_, deviceToken);
}

bool UIApplicationDriver::continueUserActivity(const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                               UIUserActivityRestorationHandler restorationHandler) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.continueUserActivity");
    auto d = delegate();
    if (!d || !userActivity) return false;
    if (!restorationHandler) restorationHandler = [](const std::vector<std::shared_ptr<foundation::NSObject>>&) {};
    return d->applicationContinueUserActivity(*application_, userActivity, std::move(restorationHandler));
}

void UIApplicationDriver::deliverRemoteNotificationsRegistrationError(const foundation::ErrorPtr& error) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.deliverRemoteNotificationsRegistrationError");
    if (auto d = delegate()) d->applicationDidFailToRegisterForRemoteNotificationsWithError(*application_, error);
}

bool UIApplicationDriver::performActionForShortcutItem(const UIApplicationShortcutItem& shortcutItem,
                                                       foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.performActionForShortcutItem");
    auto d = delegate();
    bool fromBackground = false;
    {
        std::lock_guard lock(application_->mutex_);
        if (application_->launched_ && !application_->terminated_)
            fromBackground = application_->state_ == UIApplicationState::background;
        else
            d = nullptr;
    }
    if (!d) {
        if (completion) completion(false);
        return false;
    }
    if (fromBackground) {
        d->applicationWillEnterForeground(*application_);
        application_->post(UIApplicationWillEnterForegroundNotification);
        application_->setState(UIApplicationState::inactive);
    }
    // The delegate may answer later; the caller's completion is optional, the delegate's is not.
    if (!completion) completion = [](bool) {};
    d->applicationPerformActionForShortcutItem(*application_, shortcutItem, std::move(completion));
    if (fromBackground) becomeActive();
    return true;
}

}  // namespace uikit
