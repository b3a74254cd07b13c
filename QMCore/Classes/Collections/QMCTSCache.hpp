#pragma once
// An in-memory object cache keyed by text, safe from any thread: reads run
// concurrently, writes one at a time, and a read after a write on the same
// thread sees it.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "QMCore/Classes/Collections/QMCPSynchronizable.hpp"

namespace qmcore {

template <class Object>
class QMCTSCache final : public QMCPSynchronizable {
public:
    QMCTSCache() = default;
    QMCTSCache(const QMCTSCache&) = delete;
    QMCTSCache& operator=(const QMCTSCache&) = delete;

    std::shared_mutex& queue() const override { return queue_; }

    /// The label of this cache's guard, drawn the first time it is asked for.
    const std::string& queueLabel() const {
        std::call_once(labelOnce_, [this] { label_ = queueName(); });
        return label_;
    }

    /// The object stored under `key`, or null.
    std::shared_ptr<Object> operator[](const std::string& key) const {
        return read([&]() -> std::shared_ptr<Object> { return container_.object(key); });
    }

    /// Stores `object` under `key`; a null object removes the key.
    void set(const std::string& key, std::shared_ptr<Object> object) {
        write([&] {
            if (object) {
                container_.setObject(key, std::move(object));
            } else {
                container_.removeObject(key);
            }
        });
    }

    /// Most objects kept at once; 0 means no limit. Beyond it the oldest entries go first.
    std::int64_t countLimit() const {
        return read([&] { return container_.countLimit; });
    }
    void setCountLimit(std::int64_t limit) {
        write([&] { container_.setCountLimit(limit); });
    }

private:
    // The store behind the guard: objects by key plus their insertion order,
    // so a count limit evicts the oldest first.
    struct Container {
        std::unordered_map<std::string, std::pair<std::shared_ptr<Object>, typename std::list<std::string>::iterator>>
            objects;
        std::list<std::string> order;
        std::int64_t countLimit = 0;

        std::shared_ptr<Object> object(const std::string& key) const {
            auto it = objects.find(key);
            return it == objects.end() ? nullptr : it->second.first;
        }
        void setObject(const std::string& key, std::shared_ptr<Object> object) {
            removeObject(key);
            order.push_back(key);
            objects.emplace(key, std::make_pair(std::move(object), std::prev(order.end())));
            evict();
        }
        void removeObject(const std::string& key) {
            auto it = objects.find(key);
            if (it == objects.end()) return;
            order.erase(it->second.second);
            objects.erase(it);
        }
        void setCountLimit(std::int64_t limit) {
            countLimit = limit;
            evict();
        }
        void evict() {
            while (countLimit > 0 && static_cast<std::int64_t>(objects.size()) > countLimit) {
                objects.erase(order.front());
                order.pop_front();
            }
        }
    };

    mutable std::shared_mutex queue_;
    mutable std::once_flag labelOnce_;
    mutable std::string label_;
    Container container_;
};

}  // namespace qmcore
