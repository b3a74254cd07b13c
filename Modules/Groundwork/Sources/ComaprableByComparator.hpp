#pragma once
// Equality and order of a value from a chain of its properties, compared one
// after another. A key path is a pointer to a data member; two comparators
// over the same member compare the same property.
//
//   struct Version : ComparableByComparator<Version> {
//       long major, minor;
//       static const auto& comparator() {
//           static constexpr ChainedKeyPathComparator c{&Version::minor, SingleKeyPathComparator{&Version::major}};
//           return c;
//       }
//   };

#include <concepts>
#include <type_traits>

namespace groundwork {

template <class C>
concept ComparatorProtocol = requires(const C& comparator, const typename C::Value& a, const typename C::Value& b) {
    { comparator.areEqual(a, b) } -> std::convertible_to<bool>;
    { comparator.areInAscendingOrder(a, b) } -> std::convertible_to<bool>;
};

/// Compares one property.
template <class V, std::totally_ordered Property>
struct SingleKeyPathComparator {
    using Value = V;

    Property Value::*keyPath;

    constexpr bool areEqual(const Value& a, const Value& b) const { return a.*keyPath == b.*keyPath; }
    constexpr bool areInAscendingOrder(const Value& a, const Value& b) const { return a.*keyPath < b.*keyPath; }
};

template <class V, class Property>
SingleKeyPathComparator(Property V::*) -> SingleKeyPathComparator<V, Property>;

/// Breaks the ties of `parentComparator` (the more significant part) with one more property.
template <class V, std::totally_ordered Property, ComparatorProtocol Parent>
requires std::same_as<typename Parent::Value, V>
struct ChainedKeyPathComparator {
    using Value = V;

    Property Value::*keyPath;
    Parent parentComparator;

    /// The own property is read only when the parent finds the values equal.
    constexpr bool areEqual(const Value& a, const Value& b) const {
        if (!parentComparator.areEqual(a, b)) return false;
        return a.*keyPath == b.*keyPath;
    }
    constexpr bool areInAscendingOrder(const Value& a, const Value& b) const {
        if (parentComparator.areInAscendingOrder(a, b)) return true;
        if (parentComparator.areEqual(a, b)) return a.*keyPath < b.*keyPath;
        return false;
    }
};

template <class V, class Property, class Parent>
ChainedKeyPathComparator(Property V::*, Parent) -> ChainedKeyPathComparator<V, Property, Parent>;

/// Gives the adopting type (Self) == and the order from `Self::comparator()`, a
/// ComparatorProtocol whose Value is Self; the other comparisons follow from them.
template <class Self>
class ComparableByComparator {
public:
    friend constexpr bool operator==(const Self& a, const Self& b) { return Self::comparator().areEqual(a, b); }
    friend constexpr bool operator<(const Self& a, const Self& b) {
        return Self::comparator().areInAscendingOrder(a, b);
    }
    friend constexpr bool operator>(const Self& a, const Self& b) { return b < a; }
    friend constexpr bool operator<=(const Self& a, const Self& b) { return !(b < a); }
    friend constexpr bool operator>=(const Self& a, const Self& b) { return !(a < b); }

protected:
    ComparableByComparator() = default;
};

}  // namespace groundwork
