#pragma once
// Notification centres: posting by name with a sender and user info, observers
// by block and by target.
//
// Delivery: observers are called in registration order. An observer without a
// queue runs synchronously on the posting thread before post returns. An
// observer with an operation queue runs inline when that queue is current (the
// main operation queue on the main thread) and is otherwise queued there
// asynchronously. A registration removed before its turn comes is skipped,
// also within a post already under way. No lock is held while an observer runs.
//
// User info is a map of std::any, so stored records and other live objects pass
// through unchanged; it is never serialised.

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/Function.hpp"

namespace foundation {

class OperationQueue;

using NotificationName = std::string;
using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification {
    NotificationName name;
    /// The sender, or null.
    std::shared_ptr<void> object;
    /// The type the sender was posted as (null without a sender).
    const std::type_info* objectType = nullptr;
    /// Absent when posted without user info.
    std::optional<NotificationUserInfo> userInfo;

    template <class T>
    static Notification make(NotificationName name, std::shared_ptr<T> object,
                             std::optional<NotificationUserInfo> userInfo = std::nullopt) {
        Notification n;
        n.name = std::move(name);
        if (object) n.objectType = &typeid(T);
        n.object = std::const_pointer_cast<void>(std::static_pointer_cast<const void>(std::move(object)));
        n.userInfo = std::move(userInfo);
        return n;
    }
    static Notification make(NotificationName name, std::nullptr_t = nullptr,
                             std::optional<NotificationUserInfo> userInfo = std::nullopt) {
        Notification n;
        n.name = std::move(name);
        n.userInfo = std::move(userInfo);
        return n;
    }

    /// The sender when it was posted as exactly `T`, else null.
    template <class T>
    std::shared_ptr<T> objectAs() const {
        if (!object || !objectType || *objectType != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(object);
    }
    /// The user-info value under `key` when it holds a `T`, else null.
    template <class T>
    const T* userInfoValue(const std::string& key) const {
        if (!userInfo) return nullptr;
        auto it = userInfo->find(key);
        return it == userInfo->end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

/// The observer object of a block registration. Releasing the last reference
/// removes the registration; NotificationCenter::removeObserver(token) does too.
class NotificationObserverToken {
public:
    ~NotificationObserverToken();
    NotificationObserverToken(const NotificationObserverToken&) = delete;
    NotificationObserverToken& operator=(const NotificationObserverToken&) = delete;

private:
    friend class NotificationCenter;
    NotificationObserverToken(std::weak_ptr<NotificationCenter> center, std::uint64_t id)
        : center_(std::move(center)), id_(id) {}
    std::weak_ptr<NotificationCenter> center_;
    std::uint64_t id_;
};

class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Block = UniqueFunction<void(const Notification&)>;

    static const std::shared_ptr<NotificationCenter>& defaultCenter();
    /// A separate centre (for tests and injected dependencies).
    static std::shared_ptr<NotificationCenter> create();

    void post(const Notification& notification);
    template <class T>
    void post(NotificationName name, std::shared_ptr<T> sender,
              std::optional<NotificationUserInfo> userInfo = std::nullopt) {
        post(Notification::make(std::move(name), std::move(sender), std::move(userInfo)));
    }
    void post(NotificationName name, std::nullptr_t = nullptr,
              std::optional<NotificationUserInfo> userInfo = std::nullopt) {
        post(Notification::make(std::move(name), nullptr, std::move(userInfo)));
    }

    /// Calls `block` for notifications named `name` (any name when absent) from
    /// `sender` (any sender when null; compared by identity, not retained), on
    /// `queue` when given. The registration lives as long as the returned token.
    [[nodiscard]] std::shared_ptr<NotificationObserverToken> addObserver(std::optional<NotificationName> name,
                                                                         const void* sender,
                                                                         std::shared_ptr<OperationQueue> queue,
                                                                         Block block);

    /// Calls `target->selector(notification)` while `target` lives; the
    /// registration is dropped once the target is gone. The centre does not keep
    /// the target alive.
    template <class T>
    void addObserver(const std::shared_ptr<T>& target, void (T::*selector)(const Notification&),
                     std::optional<NotificationName> name, const void* sender = nullptr) {
        std::weak_ptr<T> weak = target;
        addTargetObserver(target.get(), std::move(name), sender, [weak, selector](const Notification& n) {
            if (auto strong = weak.lock()) {
                ((*strong).*selector)(n);
                return true;
            }
            return false;
        });
    }
    template <class T>
    void addObserver(const std::shared_ptr<T>& target, void (T::*selector)(), std::optional<NotificationName> name,
                     const void* sender = nullptr) {
        std::weak_ptr<T> weak = target;
        addTargetObserver(target.get(), std::move(name), sender, [weak, selector](const Notification&) {
            if (auto strong = weak.lock()) {
                ((*strong).*selector)();
                return true;
            }
            return false;
        });
    }

    /// Removes every registration of `observer`: a target, or a token's address.
    void removeObserver(const void* observer);
    /// Removes the registrations of `observer` for `name` (all names when absent)
    /// and `sender` (all senders when null).
    void removeObserver(const void* observer, const std::optional<NotificationName>& name, const void* sender);
    template <class T>
    void removeObserver(const std::shared_ptr<T>& observer) {
        removeObserver(static_cast<const void*>(observer.get()));
    }

    /// Live registrations (for tests and diagnostics).
    std::size_t observerCount() const;

private:
    NotificationCenter() = default;
    struct Registration;
    friend class NotificationObserverToken;
    // Returns false once the target is gone, which drops the registration.
    void addTargetObserver(const void* target, std::optional<NotificationName> name, const void* sender,
                           UniqueFunction<bool(const Notification&)> call);
    void removeRegistration(std::uint64_t id);

    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace foundation
