#pragma once
// A scheme member named by its member pointer, type-erased. Two key paths
// are equal when they name the same member of the same type: they compare by
// value, so every request for a member finds the same registry entry and the
// same identity, whoever wrote the pointer.

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <typeindex>
#include <typeinfo>

namespace construct {

class AnyKeyPath {
public:
    template <class Root, class Value>
    AnyKeyPath(Value Root::*member)  // NOLINT: implicit, as members are named inline
        : type_(typeid(Value Root::*)) {
        static_assert(sizeof(member) <= sizeof(Bytes), "a data member pointer fits the key");
        std::memcpy(bytes_.data(), &member, sizeof(member));
    }

    bool operator==(const AnyKeyPath& other) const { return type_ == other.type_ && bytes_ == other.bytes_; }
    std::size_t hash() const;
    /// The member pointer's type (root and value).
    std::type_index type() const { return type_; }

private:
    using Bytes = std::array<unsigned char, 2 * sizeof(void*)>;
    std::type_index type_;
    Bytes bytes_{};
};

}  // namespace construct

template <>
struct std::hash<construct::AnyKeyPath> {
    std::size_t operator()(const construct::AnyKeyPath& keyPath) const { return keyPath.hash(); }
};
