#pragma once
// Values attached to an object by key, as the platform's associated objects.
// A key is the address of a static object of the code that attaches, so two
// pieces of code never share a key by accident. The object owns what is
// attached and releases it when it goes; a copy of an object starts with
// nothing attached. Reading gives a copy of the value as the type asked for:
// a value of another type reads as none. Setting and reading are atomic with
// each other, from any thread; a replaced value is released outside the lock.
// Values are copyable (shared pointers for objects).

#include <any>
#include <atomic>
#include <optional>
#include <utility>

namespace foundation {

using AssociationKey = const void*;

class AssociatedValues {
public:
    AssociatedValues() noexcept = default;
    /// The values belong to one object: a copy starts empty, an assignment keeps its own.
    AssociatedValues(const AssociatedValues&) noexcept {}
    AssociatedValues& operator=(const AssociatedValues&) noexcept { return *this; }
    ~AssociatedValues();

    /// Attaches `value` under `key`, replacing what was there.
    template <class T>
    void set(AssociationKey key, T value) {
        store(key, std::any(std::move(value)));
    }
    /// The value under `key` when it is a `T`.
    template <class T>
    std::optional<T> get(AssociationKey key) const {
        std::any value = load(key);
        if (auto* typed = std::any_cast<T>(&value)) return std::optional<T>(std::move(*typed));
        return std::nullopt;
    }
    void remove(AssociationKey key) { store(key, std::any()); }
    bool contains(AssociationKey key) const { return load(key).has_value(); }

private:
    struct Table;
    /// An empty value removes the entry.
    void store(AssociationKey key, std::any value);
    std::any load(AssociationKey key) const;
    Table* table() const;

    // Made on the first attachment: most objects never carry any.
    mutable std::atomic<Table*> table_{nullptr};
};

}  // namespace foundation
