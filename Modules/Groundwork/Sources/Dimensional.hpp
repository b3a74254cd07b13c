#pragma once
// A value that remembers one variant for each value of one of its properties
// (its dimension), or of two properties at once. Reading gives the variant of
// the selected dimension value; writing a value of the selected dimension
// updates that variant; writing a value of another dimension switches the
// selection and brings back the variant stored for it, or a fresh one made
// from the initial value with only the dimension filled in: the rest of the
// written value is dropped then.
//
//   Dimensional filter(Filter{Kind::rent, 0}, &Filter::kind);            // one dimension
//   Dimensional both(Filter{Kind::rent, 0}, &Filter::kind, &Filter::area); // outer, inner
//
// How the variants are held is up to a projector (DimensionProjecting): the
// plain projector holds the value itself; the key-path projector holds a map
// of variants by the key a member pointer reads, one key selected, each
// variant held by the projector it wraps.

#include <concepts>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Modules/Groundwork/Sources/Functions.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Exception.hpp"

namespace groundwork {

/// Operations of a projector P with its Value (what code reads and writes) and
/// its Space (the storage of all variants):
///   Space space(const Value& value) const                 a storage holding just `value`
///   Value value(const Space& from) const                  the current value of a storage
///   void set(const Value& value, Space& in, const std::function<Value()>& defaultValue) const
///                                                         stores a written value; defaultValue
///                                                         starts a variant that does not exist yet
///   void reset(const Value& to, Space& in) const          a storage holding just `to`
template <class P>
concept DimensionProjecting = requires(const P& projector, const typename P::Value& value, typename P::Space& space,
                                       const typename P::Space& constSpace,
                                       const std::function<typename P::Value()>& defaultValue) {
    { projector.space(value) } -> std::same_as<typename P::Space>;
    { projector.value(constSpace) } -> std::same_as<typename P::Value>;
    projector.set(value, space, defaultValue);
    projector.reset(value, space);
};

struct Projectors {
    Projectors() = delete;

    /// Exactly one variant: the value itself.
    template <class V>
    struct PlainProjector {
        using Value = V;
        using Space = V;

        Space space(const Value& value) const { return value; }
        Value value(const Space& from) const { return from; }
        /// Replaces the storage; `defaultValue` is not called.
        void set(const Value& value, Space& in, const std::function<Value()>& /*defaultValue*/) const { in = value; }
        void reset(const Value& to, Space& in) const { in = to; }

        friend bool operator==(const PlainProjector&, const PlainProjector&) { return true; }
    };

    /// Variants by the key that `variationKeyPath` reads, each held by `wrapper`.
    template <class Key, DimensionProjecting Wrapped>
    struct KeyPathProjector {
        using Value = typename Wrapped::Value;

        /// The storage: the selected key and one storage per key that has a
        /// variant. Invariant: `values` has an entry for `selected`; every
        /// operation keeps it, and decoding refuses a container without it.
        struct Container {
            Key selected;
            std::unordered_map<Key, typename Wrapped::Space> values;

            friend bool operator==(const Container& a,
                                   const Container& b) requires std::equality_comparable<typename Wrapped::Space> {
                return a.selected == b.selected && a.values == b.values;
            }

            /// An object with exactly "selected", then "values" (the map in the
            /// coder's standard form of maps).
            void encode(foundation::Encoder& encoder) const requires foundation::Encodable<Key> &&
                foundation::Encodable<typename Wrapped::Space> {
                auto container = encoder.container();
                container.encode(selected, "selected");
                container.encode(values, "values");
            }
            static foundation::Result<Container> decode(foundation::Decoder& decoder) requires
                foundation::Decodable<Key> && foundation::Decodable<typename Wrapped::Space> {
                auto container = decoder.container();
                if (!container) return container.error();
                auto selected = container.value().template decode<Key>("selected");
                if (!selected) return selected.error();
                auto values =
                    container.value().template decode<std::unordered_map<Key, typename Wrapped::Space>>("values");
                if (!values) return values.error();
                if (!values.value().contains(selected.value()))
                    return foundation::DecodingError::dataCorruptedError("values", container.value().codingPath(),
                                                                         "No variant is stored for the selected key");
                return Container{std::move(selected).value(), std::move(values).value()};
            }
        };
        using Space = Container;

        Key Value::*variationKeyPath;
        Wrapped wrapper;

        Space space(const Value& value) const {
            Container container{value.*variationKeyPath, {}};
            container.values.emplace(value.*variationKeyPath, wrapper.space(value));
            return container;
        }

        Value value(const Space& from) const { return wrapper.value(selectedValue(from)); }

        void set(const Value& value, Space& in, const std::function<Value()>& defaultValue) const {
            const Key& key = value.*variationKeyPath;
            if (key == in.selected) {
                auto entry = in.values.find(in.selected);
                if (entry == in.values.end()) brokenInvariant();
                Key selected = in.selected;
                wrapper.set(value, entry->second,
                            [&] { return mutated(defaultValue(), [&](Value& v) { v.*variationKeyPath = selected; }); });
                return;
            }
            in.selected = key;
            if (in.values.contains(key)) return;
            Value fresh = mutated(defaultValue(), [&](Value& v) { v.*variationKeyPath = key; });
            in.values.emplace(key, wrapper.space(fresh));
        }

        /// Drops every other variant.
        void reset(const Value& to, Space& in) const { in = space(to); }

        friend bool operator==(const KeyPathProjector& a,
                               const KeyPathProjector& b) requires std::equality_comparable<Wrapped> {
            return a.variationKeyPath == b.variationKeyPath && a.wrapper == b.wrapper;
        }

    private:
        static const typename Wrapped::Space& selectedValue(const Space& container) {
            auto entry = container.values.find(container.selected);
            if (entry == container.values.end()) brokenInvariant();
            return entry->second;
        }
        [[noreturn]] static void brokenInvariant() {
            foundation::fatalError("A dimensional container has no variant for its selected key");
        }
    };

    /// A key-path projector around the plain projector.
    template <class V, class Key>
    static KeyPathProjector<Key, PlainProjector<V>> variated(Key V::*by) {
        return {by, PlainProjector<V>{}};
    }
    /// A key-path projector (outer) around a key-path projector (inner) around the plain projector.
    template <class V, class Outer, class Inner>
    static KeyPathProjector<Outer, KeyPathProjector<Inner, PlainProjector<V>>> variated(Outer V::*by, Inner V::*then) {
        return {by, variated(then)};
    }
};

template <DimensionProjecting Projector>
class Dimensional {
public:
    using Value = typename Projector::Value;
    using Space = typename Projector::Space;

    /// One dimension: the variants by the key `by` reads.
    template <class Key>
    requires std::same_as<Projector, Projectors::KeyPathProjector<Key, Projectors::PlainProjector<Value>>> Dimensional(
        Value wrappedValue, Key Value::*by)
        : Dimensional(std::move(wrappedValue), Projectors::variated(by)) {}

    /// Two dimensions: `by` the outer one, `then` the inner one.
    template <class Outer, class Inner>
    requires std::same_as<Projector, Projectors::KeyPathProjector<
                                         Outer, Projectors::KeyPathProjector<Inner, Projectors::PlainProjector<Value>>>>
    Dimensional(Value wrappedValue, Outer Value::*by, Inner Value::*then)
        : Dimensional(std::move(wrappedValue), Projectors::variated(by, then)) {}

    /// Any projector; the storage starts with the initial value alone.
    Dimensional(Value wrappedValue, Projector wrapper)
        : initialValue_(std::move(wrappedValue)), wrapper_(std::move(wrapper)), space_(wrapper_.space(initialValue_)) {}

    /// The variant of the selected dimension value.
    Value wrappedValue() const { return wrapper_.value(space_); }
    void setWrappedValue(const Value& value) {
        wrapper_.set(value, space_, [this] { return initialValue_; });
    }
    /// Reads, lets `change` change the copy, and writes it back as one write.
    template <class F>
    requires std::is_invocable_v<F&, Value&>
    void modifyWrappedValue(F&& change) {
        Value value = wrappedValue();
        change(value);
        setWrappedValue(value);
    }
    /// Keeps only `value`, as the one variant.
    void reset(const Value& to) { wrapper_.reset(to, space_); }

    const Value& initialValue() const { return initialValue_; }
    const Projector& wrapper() const { return wrapper_; }
    /// The storage of all variants.
    const Space& space() const { return space_; }
    /// Replaces the storage (a restored one); the initial value and the projector stay.
    void setSpace(Space space) { space_ = std::move(space); }

    friend bool operator==(const Dimensional& a, const Dimensional& b) requires std::equality_comparable<Value> &&
        std::equality_comparable<Projector> && std::equality_comparable<Space> {
        return a.initialValue_ == b.initialValue_ && a.wrapper_ == b.wrapper_ && a.space_ == b.space_;
    }

private:
    Value initialValue_;
    Projector wrapper_;
    Space space_;
};

template <class V, class Key>
Dimensional(V, Key V::*) -> Dimensional<Projectors::KeyPathProjector<Key, Projectors::PlainProjector<V>>>;
template <class V, class Outer, class Inner>
Dimensional(V, Outer V::*, Inner V::*) -> Dimensional<
    Projectors::KeyPathProjector<Outer, Projectors::KeyPathProjector<Inner, Projectors::PlainProjector<V>>>>;

}  // namespace groundwork
