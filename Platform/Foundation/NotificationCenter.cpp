#include "Platform/Foundation/NotificationCenter.hpp"

#include <algorithm>

#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    std::optional<NotificationName> name;
    const void* sender = nullptr;
    const void* observer = nullptr;
    std::shared_ptr<OperationQueue> queue;
    // Returns false once a target observer's target is gone.
    std::shared_ptr<UniqueFunction<bool(const Notification&)>> call;
    std::atomic<bool> removed{false};

    bool matches(const Notification& notification) const {
        return (!name || *name == notification.name) && (!sender || sender == notification.object.get());
    }
};

NotificationObserverToken::~NotificationObserverToken() {
    if (auto center = center_.lock()) center->removeRegistration(id_);
}

const std::shared_ptr<NotificationCenter>& NotificationCenter::defaultCenter() {
    static auto* center = new std::shared_ptr<NotificationCenter>(new NotificationCenter());
    return *center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::create() {
    return std::shared_ptr<NotificationCenter>(new NotificationCenter());
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(mutex_);
        for (auto& registration : registrations_)
            if (registration->matches(notification)) matching.push_back(registration);
    }
    for (auto& registration : matching) {
        if (registration->removed.load()) continue;
        auto& queue = registration->queue;
        bool inline_ = !queue || (queue->isMainQueue() && Thread::isMainThread());
        if (!inline_) {
            queue->addOperation([registration, notification] {
                if (!registration->removed.load()) (*registration->call)(notification);
            });
            continue;
        }
        if (!(*registration->call)(notification)) removeRegistration(registration->id);
    }
}

std::shared_ptr<NotificationObserverToken> NotificationCenter::addObserver(std::optional<NotificationName> name,
                                                                           const void* sender,
                                                                           std::shared_ptr<OperationQueue> queue,
                                                                           Block block) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->sender = sender;
    registration->queue = std::move(queue);
    auto shared = std::make_shared<Block>(std::move(block));
    registration->call =
        std::make_shared<UniqueFunction<bool(const Notification&)>>([shared](const Notification& notification) {
            (*shared)(notification);
            return true;
        });
    std::lock_guard lock(mutex_);
    registration->id = nextId_++;
    auto token =
        std::shared_ptr<NotificationObserverToken>(new NotificationObserverToken(weak_from_this(), registration->id));
    registration->observer = token.get();
    registrations_.push_back(std::move(registration));
    return token;
}

void NotificationCenter::addTargetObserver(const void* target, std::optional<NotificationName> name, const void* sender,
                                           UniqueFunction<bool(const Notification&)> call) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->sender = sender;
    registration->observer = target;
    registration->call = std::make_shared<UniqueFunction<bool(const Notification&)>>(std::move(call));
    std::lock_guard lock(mutex_);
    registration->id = nextId_++;
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer) { removeObserver(observer, std::nullopt, nullptr); }

void NotificationCenter::removeObserver(const void* observer, const std::optional<NotificationName>& name,
                                        const void* sender) {
    if (!observer) return;
    std::vector<std::shared_ptr<Registration>> removed;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = std::remove_if(registrations_.begin(), registrations_.end(), [&](const std::shared_ptr<Registration>& r) {
        bool match = r->observer == observer && (!name || r->name == name) && (!sender || r->sender == sender);
        if (match) {
            r->removed.store(true);
            removed.push_back(r);
        }
        return match;
    });
    registrations_.erase(it, registrations_.end());
}

void NotificationCenter::removeRegistration(std::uint64_t id) {
    std::shared_ptr<Registration> removed;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [id](const std::shared_ptr<Registration>& r) { return r->id == id; });
    if (it == registrations_.end()) return;
    (*it)->removed.store(true);
    removed = std::move(*it);
    registrations_.erase(it);
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return registrations_.size();
}

}  // namespace foundation
