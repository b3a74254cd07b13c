#pragma once
// A map that keeps at most a fixed number of keys: adding one more drops the key
// touched longest ago. What routine requests leave behind (counters per creative,
// failures per user name) stays bounded however many distinct keys clients send.

#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>

namespace listingservice {

template <typename Value>
class RecentKeys {
public:
    explicit RecentKeys(std::size_t limit) : limit_(limit) {}

    /// The value of `key`, made (and the oldest key dropped when full) when absent.
    Value& operator[](const std::string& key) {
        if (auto found = entries_.find(key); found != entries_.end()) {
            order_.splice(order_.end(), order_, found->second.position);
            return found->second.value;
        }
        if (entries_.size() >= limit_ && !order_.empty()) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
        auto& entry = entries_[key];
        entry.position = std::prev(order_.end());
        return entry.value;
    }

    /// The value of `key`, or null; leaves the order as it is.
    Value* find(const std::string& key) {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }

    void erase(const std::string& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) return;
        order_.erase(found->second.position);
        entries_.erase(found);
    }

    void clear() {
        entries_.clear();
        order_.clear();
    }

    std::size_t size() const { return entries_.size(); }

    /// Calls `visit(key, value)` for each key, oldest first.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const auto& key : order_) visit(key, entries_.at(key).value);
    }

private:
    struct Entry {
        Value value{};
        std::list<std::string>::iterator position;
    };
    std::size_t limit_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> order_;
};

}  // namespace listingservice
