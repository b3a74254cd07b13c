#pragma once
// A memory cache of shared objects by key, safe to use from several threads.
// It has the default limits (none): an object stays until it is removed.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace foundation {

template <class Key, class Object, class Hash = std::hash<Key>>
class NSCache {
public:
    using ObjectPtr = std::shared_ptr<Object>;

    /// The object under `key`, or null.
    ObjectPtr objectForKey(const Key& key) const {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : found->second;
    }

    /// Storing null removes the object.
    void setObject(ObjectPtr object, const Key& key) {
        std::lock_guard lock(mutex_);
        if (object) {
            entries_.insert_or_assign(key, std::move(object));
        } else {
            entries_.erase(key);
        }
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        entries_.erase(key);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<Key, ObjectPtr, Hash> entries_;
};

}  // namespace foundation
