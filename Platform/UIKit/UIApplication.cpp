#include "Platform/UIKit/UIApplication.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIResponder.hpp"

namespace uikit {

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
