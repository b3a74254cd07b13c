#include "Platform/UIKit/UIApplication.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIStateRestorationInternal.hpp"

namespace uikit {

namespace {
void requireMainThread(const char* operation) {
    foundation::dispatchPreconditionOnMain(std::string("UIApplication: ") + operation);
}
}  // namespace

const std::shared_ptr<UIApplication>& UIApplication::sharedApplication() {
    static auto* instance = new std::shared_ptr<UIApplication>(create());
    return *instance;
}

std::shared_ptr<UIApplication> UIApplication::create() { return std::shared_ptr<UIApplication>(new UIApplication()); }

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void UIApplication::setDelegate(std::weak_ptr<UIApplicationDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

UIApplicationState UIApplication::applicationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void UIApplication::setState(UIApplicationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

bool UIApplication::allows(const foundation::URL& url) const {
    URLPolicy policy;
    {
        std::lock_guard lock(mutex_);
        policy = policy_;
    }
    if (policy) return policy(url);
    auto scheme = url.scheme().value_or("");
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return scheme == "http" || scheme == "https";
}

bool UIApplication::canOpenURL(const foundation::URL& url) const {
    {
        std::lock_guard lock(mutex_);
        canOpenQueries_.push_back(url);
    }
    return allows(url);
}

void UIApplication::open(const foundation::URL& url, foundation::Value::Dictionary options,
                         foundation::UniqueFunction<void(bool)> completionHandler) {
    bool opened = allows(url);
    {
        std::lock_guard lock(mutex_);
        openRequests_.push_back({url, std::move(options), opened});
    }
    if (completionHandler) {
        foundation::DispatchQueue::main()->async(
            [completion = std::move(completionHandler), opened]() mutable { completion(opened); });
    }
}

void UIApplication::setURLPolicy(URLPolicy policy) {
    std::lock_guard lock(mutex_);
    policy_ = std::move(policy);
}

std::vector<UIApplicationOpenRequest> UIApplication::openRequests() const {
    std::lock_guard lock(mutex_);
    return openRequests_;
}

std::vector<foundation::URL> UIApplication::canOpenURLQueries() const {
    std::lock_guard lock(mutex_);
    return canOpenQueries_;
}

long UIApplication::applicationIconBadgeNumber() const {
    std::lock_guard lock(mutex_);
    return badgeNumber_;
}

void UIApplication::setApplicationIconBadgeNumber(long number) {
    std::lock_guard lock(mutex_);
    badgeNumber_ = number;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTask(std::string name,
                                                              foundation::UniqueFunction<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    auto identifier = nextTask_++;
    tasks_.push_back({identifier, std::move(name),
                      std::make_shared<foundation::UniqueFunction<void()>>(std::move(expirationHandler))});
    return identifier;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(
    foundation::UniqueFunction<void()> expirationHandler) {
    return beginBackgroundTask(std::string(), std::move(expirationHandler));
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
    std::lock_guard lock(mutex_);
    std::erase_if(tasks_, [identifier](const BackgroundTask& t) { return t.identifier == identifier; });
}

std::vector<std::string> UIApplication::backgroundTaskNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& task : tasks_) names.push_back(task.name);
    return names;
}

void UIApplication::registerForRemoteNotifications() {
    std::lock_guard lock(mutex_);
    ++remoteRequests_;
}

bool UIApplication::isRegisteredForRemoteNotifications() const {
    std::lock_guard lock(mutex_);
    return registeredForRemote_;
}

int UIApplication::remoteNotificationRegistrationRequests() const {
    std::lock_guard lock(mutex_);
    return remoteRequests_;
}

void UIApplication::post(std::string_view name) {
    foundation::NotificationCenter::defaultCenter()->post(std::string(name), shared_from_this());
}

// ---- driver ----

UIApplicationDriver::UIApplicationDriver(std::shared_ptr<UIApplication> application)
    : application_(std::move(application)) {}

bool UIApplicationDriver::launch(const foundation::Value& launchOptions) {
    requireMainThread("launch");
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
    requireMainThread("becomeActive");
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
    requireMainThread("resignActive");
    if (application_->applicationState() != UIApplicationState::active) return false;
    if (auto d = delegate()) d->applicationWillResignActive(*application_);
    application_->post(UIApplicationWillResignActiveNotification);
    application_->setState(UIApplicationState::inactive);
    return true;
}

bool UIApplicationDriver::enterBackground() {
    requireMainThread("enterBackground");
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
    requireMainThread("enterForeground");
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
    requireMainThread("terminate");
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
    requireMainThread("expireBackgroundTasks");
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
    requireMainThread("deliverRemoteNotificationsDeviceToken");
    {
        std::lock_guard lock(application_->mutex_);
        application_->registeredForRemote_ = true;
    }
    if (auto d = delegate()) d->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*application_, deviceToken);
}

void UIApplicationDriver::deliverRemoteNotificationsRegistrationError(const foundation::ErrorPtr& error) {
    requireMainThread("deliverRemoteNotificationsRegistrationError");
    if (auto d = delegate()) d->applicationDidFailToRegisterForRemoteNotificationsWithError(*application_, error);
}

// ---- actions ----

bool UIApplication::sendAction(const Selector& action, const std::shared_ptr<foundation::NSObject>& target,
                               const std::shared_ptr<foundation::NSObject>& sender, UIEvent* event) {
    foundation::dispatchPreconditionOnMain("UIApplication.sendAction");
    if (target) return action.invoke(*target, sender, event);
    // No target: the first responder (else the sender) and up its chain, to the first that takes it.
    std::shared_ptr<UIResponder> responder = UIResponder::currentFirstResponder();
    if (!responder) responder = std::dynamic_pointer_cast<UIResponder>(sender);
    for (; responder; responder = responder->nextResponder()) {
        if (action.invoke(*responder, sender, event)) return true;
    }
    return false;
}

}  // namespace uikit
