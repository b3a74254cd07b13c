#include "Platform/Foundation/AssociatedValues.hpp"

#include <mutex>
#include <unordered_map>

namespace foundation {

struct AssociatedValues::Table {
    std::mutex mutex;
    std::unordered_map<AssociationKey, std::any> values;
};

AssociatedValues::~AssociatedValues() { delete table_.load(std::memory_order_acquire); }

AssociatedValues::Table* AssociatedValues::table() const {
    Table* table = table_.load(std::memory_order_acquire);
    if (table) return table;
    auto* made = new Table();
    if (table_.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return made;
    // Another thread attached first: its table stays.
    delete made;
    return table;
}

void AssociatedValues::store(AssociationKey key, std::any value) {
    if (!value.has_value() && !table_.load(std::memory_order_acquire)) return;
    Table* table = this->table();
    std::any replaced;
    {
        std::lock_guard lock(table->mutex);
        auto it = table->values.find(key);
        if (it != table->values.end()) {
            replaced = std::move(it->second);
            if (value.has_value()) {
                it->second = std::move(value);
            } else {
                table->values.erase(it);
            }
        } else if (value.has_value()) {
            table->values.emplace(key, std::move(value));
        }
    }
    // `replaced` goes here, outside the lock: its destructor may attach values itself.
}

std::any AssociatedValues::load(AssociationKey key) const {
    Table* table = table_.load(std::memory_order_acquire);
    if (!table) return {};
    std::lock_guard lock(table->mutex);
    auto it = table->values.find(key);
    return it == table->values.end() ? std::any() : it->second;
}

}  // namespace foundation
