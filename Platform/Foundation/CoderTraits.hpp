#pragma once
// Template parts of the coder protocol: the container handles' typed
// dispatch, the coding of standard types, field tables and raw-value enums.
// Included by Coder.hpp; include that one.

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/KeyHash.hpp"

namespace foundation {

namespace coding_detail {

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template <class T>
concept StringLike = !Integer<T> && !std::is_same_v<T, bool> && std::is_convertible_v<const T&, std::string_view>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Wrapped = T;
};

template <class T>
concept Primitive = std::is_same_v<T, bool> || Integer<T> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
    std::is_same_v<T, std::string>;

template <class>
inline constexpr bool alwaysFalse = false;

/// The demangled name without namespaces ("quelmodal::QMDTType" gives "QMDTType").
std::string shortTypeName(const std::type_info& type);

/// A missing result after a successful decodeDecodable: the format forgot to store it.
ErrorPtr sinkNotFilled(const CodingPath& path, const std::string& typeName);

template <class T, class R>
Result<T> narrowInteger(Result<R>&& r) {
    if (!r) return r.error();
    return static_cast<T>(r.value());
}

}  // namespace coding_detail

template <class T>
std::string codingTypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "Bool";
    else if constexpr (coding_detail::Integer<T>)
        return integerTypeName(integerTypeOf<T>());
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else if constexpr (std::is_same_v<T, float>)
        return "Float";
    else if constexpr (std::is_same_v<T, std::string>)
        return "String";
    else if constexpr (std::is_same_v<T, Date>)
        return "Date";
    else if constexpr (std::is_same_v<T, Data>)
        return "Data";
    else if constexpr (std::is_same_v<T, URL>)
        return "URL";
    else if constexpr (std::is_same_v<T, Value>)
        return "Any";
    else if constexpr (coding_detail::IsOptional<T>::value)
        return "Optional<" + codingTypeName<typename coding_detail::IsOptional<T>::Wrapped>() + ">";
    else
        return coding_detail::shortTypeName(typeid(T));
}

// MARK: Handle dispatch

namespace coding_detail {

// One place of a container to code a value at: a keyed container's key, or the next (or
// only) value of an unkeyed or single-value container, so the typed dispatch below is
// written once for all of them. Members are instantiated only for the protocol that
// has them (encoding or decoding).
template <class Protocol>
struct KeyedPlace {
    Protocol& container;
    std::string_view key;

    void encodeNil() { container.encodeNil(key); }
    void encodeBool(bool v) { container.encodeBool(v, key); }
    void encodeInt(std::int64_t v, IntegerType type) { container.encodeInt(v, type, key); }
    void encodeUInt(std::uint64_t v, IntegerType type) { container.encodeUInt(v, type, key); }
    void encodeDouble(double v) { container.encodeDouble(v, key); }
    void encodeFloat(float v) { container.encodeFloat(v, key); }
    void encodeString(std::string_view v) { container.encodeString(v, key); }
    void encodeEncodable(const EncodableRef& v) { container.encodeEncodable(v, key); }

    auto decodeBool() { return container.decodeBool(key); }
    auto decodeInt(IntegerType type) { return container.decodeInt(type, key); }
    auto decodeUInt(IntegerType type) { return container.decodeUInt(type, key); }
    auto decodeDouble() { return container.decodeDouble(key); }
    auto decodeFloat() { return container.decodeFloat(key); }
    auto decodeString() { return container.decodeString(key); }
    Result<void> decodeDecodable(const DecodableSink& sink) { return container.decodeDecodable(sink, key); }
    CodingPath path() const { return appending(container.codingPath(), CodingKey(key)); }
};

template <class Protocol, bool Indexed>
struct NextPlace {
    Protocol& container;
    std::size_t index = 0;

    void encodeNil() { container.encodeNil(); }
    void encodeBool(bool v) { container.encodeBool(v); }
    void encodeInt(std::int64_t v, IntegerType type) { container.encodeInt(v, type); }
    void encodeUInt(std::uint64_t v, IntegerType type) { container.encodeUInt(v, type); }
    void encodeDouble(double v) { container.encodeDouble(v); }
    void encodeFloat(float v) { container.encodeFloat(v); }
    void encodeString(std::string_view v) { container.encodeString(v); }
    void encodeEncodable(const EncodableRef& v) { container.encodeEncodable(v); }

    auto decodeBool() { return container.decodeBool(); }
    auto decodeInt(IntegerType type) { return container.decodeInt(type); }
    auto decodeUInt(IntegerType type) { return container.decodeUInt(type); }
    auto decodeDouble() { return container.decodeDouble(); }
    auto decodeFloat() { return container.decodeFloat(); }
    auto decodeString() { return container.decodeString(); }
    Result<void> decodeDecodable(const DecodableSink& sink) {
        if constexpr (Indexed) index = container.currentIndex();
        return container.decodeDecodable(sink);
    }
    CodingPath path() const {
        if constexpr (Indexed)
            return appending(container.codingPath(), CodingKey::index(index));
        else
            return container.codingPath();
    }
};

/// Primitives go to the typed operations, an optional to its value or nil, anything
/// else to encodeEncodable.
template <class Place, class T>
void encodeAt(Place place, const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        place.encodeBool(value);
    else if constexpr (Integer<U>) {
        if constexpr (std::is_signed_v<U>)
            place.encodeInt(value, integerTypeOf<U>());
        else
            place.encodeUInt(value, integerTypeOf<U>());
    } else if constexpr (std::is_same_v<U, double>)
        place.encodeDouble(value);
    else if constexpr (std::is_same_v<U, float>)
        place.encodeFloat(value);
    else if constexpr (StringLike<U>)
        place.encodeString(std::string_view(value));
    else if constexpr (IsOptional<U>::value) {
        if (value)
            encodeAt(place, *value);
        else
            place.encodeNil();
    } else {
        static_assert(Encodable<U>, "the type has no encode(Encoder&), field table or CodingTraits");
        place.encodeEncodable(EncodableRef(value));
    }
}

template <class T, class Place>
Result<T> decodeAt(Place place) {
    if constexpr (std::is_same_v<T, bool>)
        return place.decodeBool();
    else if constexpr (Integer<T>) {
        if constexpr (std::is_signed_v<T>)
            return narrowInteger<T>(place.decodeInt(integerTypeOf<T>()));
        else
            return narrowInteger<T>(place.decodeUInt(integerTypeOf<T>()));
    } else if constexpr (std::is_same_v<T, double>)
        return place.decodeDouble();
    else if constexpr (std::is_same_v<T, float>)
        return place.decodeFloat();
    else if constexpr (std::is_same_v<T, std::string>)
        return place.decodeString();
    else {
        static_assert(Decodable<T>, "the type has no decode(Decoder&), field table or CodingTraits");
        std::optional<T> out;
        auto r = place.decodeDecodable(DecodableSink(out));
        if (!r) return r.error();
        if (!out) return sinkNotFilled(place.path(), codingTypeName<T>());
        return std::move(*out);
    }
}

}  // namespace coding_detail

template <class T>
void KeyedEncodingContainer::encode(const T& value, std::string_view key) {
    coding_detail::encodeAt(coding_detail::KeyedPlace<KeyedEncodingContainerProtocol>{*impl_, key}, value);
}

template <class T>
void UnkeyedEncodingContainer::encode(const T& value) {
    coding_detail::encodeAt(coding_detail::NextPlace<UnkeyedEncodingContainerProtocol, false>{*impl_}, value);
}

template <class T>
void SingleValueEncodingContainer::encode(const T& value) {
    coding_detail::encodeAt(coding_detail::NextPlace<SingleValueEncodingContainerProtocol, false>{*impl_}, value);
}

template <class T>
Result<T> KeyedDecodingContainer::decode(std::string_view key) {
    return coding_detail::decodeAt<T>(coding_detail::KeyedPlace<KeyedDecodingContainerProtocol>{*impl_, key});
}

template <class T>
Result<std::optional<T>> KeyedDecodingContainer::decodeIfPresent(std::string_view key) {
    auto absent = impl_->isAbsentOrNil(key);
    if (!absent) return absent.error();
    if (absent.value()) return std::optional<T>();
    auto r = decode<T>(key);
    if (!r) return r.error();
    return std::optional<T>(std::move(r).value());
}

// Records, lists and other types that decode through a sink go straight into the sink
// of the field they fill: no Result of their own to move through.
template <class T>
Result<void> KeyedDecodingContainer::decode(T& out, std::string_view key) {
    if constexpr (coding_detail::Primitive<T>) {
        auto r = decode<T>(key);
        if (!r) return r.error();
        out = std::move(r).value();
    } else {
        std::optional<T> decoded;
        auto r = impl_->decodeDecodable(DecodableSink(decoded), key);
        if (!r) return r.error();
        if (!decoded) return coding_detail::sinkNotFilled(appending(codingPath(), CodingKey(key)), codingTypeName<T>());
        out = std::move(*decoded);
    }
    return {};
}

template <class T>
Result<void> KeyedDecodingContainer::decodeIfPresent(std::optional<T>& out, std::string_view key) {
    auto absent = impl_->isAbsentOrNil(key);
    if (!absent) return absent.error();
    if (absent.value()) {
        out.reset();
        return {};
    }
    if constexpr (!coding_detail::Primitive<T>) {
        // A sink stores only a decoded value, so an empty `out` stays empty on failure.
        if (!out) {
            auto r = impl_->decodeDecodable(DecodableSink(out), key);
            if (!r) return r.error();
            if (!out) return coding_detail::sinkNotFilled(appending(codingPath(), CodingKey(key)), codingTypeName<T>());
            return {};
        }
    }
    auto r = decode<T>(key);
    if (!r) return r.error();
    out = std::move(r).value();
    return {};
}

template <class T>
Result<T> UnkeyedDecodingContainer::decode() {
    return coding_detail::decodeAt<T>(coding_detail::NextPlace<UnkeyedDecodingContainerProtocol, true>{*impl_});
}

template <class T>
Result<std::optional<T>> UnkeyedDecodingContainer::decodeIfPresent() {
    if (isAtEnd()) return std::optional<T>();
    auto nil = impl_->decodeNil();
    if (!nil) return nil.error();
    if (nil.value()) return std::optional<T>();
    auto r = decode<T>();
    if (!r) return r.error();
    return std::optional<T>(std::move(r).value());
}

template <class T>
Result<T> SingleValueDecodingContainer::decode() {
    return coding_detail::decodeAt<T>(coding_detail::NextPlace<SingleValueDecodingContainerProtocol, false>{*impl_});
}

template <class T>
void EncodableRef::encodeThunk(const void* pointer, Encoder& encoder) {
    CodingTraits<T>::encode(*static_cast<const T*>(pointer), encoder);
}

template <class T>
Result<void> DecodableSink::decodeThunk(void* out, Decoder& decoder) {
    auto& slot = *static_cast<std::optional<T>*>(out);
    // Records decode in place, not through a Result and two moves; a sink that holds a
    // value already keeps it when the decoding fails.
    if constexpr (requires { CodingTraits<T>::decodeInto(decoder, slot); }) {
        if (!slot) return CodingTraits<T>::decodeInto(decoder, slot);
    }
    auto r = CodingTraits<T>::decode(decoder);
    if (!r) return r.error();
    slot = std::move(r).value();
    return {};
}

template <class T>
void encodeValue(const T& value, Encoder& encoder) {
    encoder.singleValueContainer().encode(value);
}

template <class T>
Result<T> decodeValue(Decoder& decoder) {
    auto c = decoder.singleValueContainer();
    if (!c) return c.error();
    return c.value().template decode<T>();
}

// MARK: Field tables

/// One member of a field table: its key text and member; an optional member is
/// omitted when absent, or written as null when `writesNull`.
template <class T, class M>
struct CodingField {
    std::string_view key;
    M T::*member;
    bool writesNull = false;
};

/// A field read and written under `key`. A std::optional member is optional (absent or null
/// reads as none, none is omitted); any other member is required.
template <class T, class M>
constexpr CodingField<T, M> field(std::string_view key, M T::*member) {
    return {key, member, false};
}
/// As field(), but none is written as null instead of being omitted.
template <class T, class M>
constexpr CodingField<T, M> fieldWritingNull(std::string_view key, M T::*member) {
    return {key, member, true};
}

template <class T>
void encodeCodingFields(const T& value, Encoder& encoder) {
    auto c = encoder.container();
    std::apply(
        [&](const auto&... f) {
            (
                [&](const auto& one) {
                    const auto& m = value.*(one.member);
                    using M = std::remove_cvref_t<decltype(m)>;
                    if constexpr (coding_detail::IsOptional<M>::value) {
                        if (m)
                            c.encode(*m, one.key);
                        else if (one.writesNull)
                            c.encodeNil(one.key);
                    } else {
                        c.encode(m, one.key);
                    }
                }(f),
                ...);
        },
        T::codingFields());
}

namespace coding_detail {

template <class T>
inline constexpr auto fieldTableOf = T::codingFields();
template <class T>
inline constexpr std::size_t fieldCountOf = std::tuple_size_v<std::remove_const_t<decltype(fieldTableOf<T>)>>;

// The field table's keys by hash, so a container can be read in its own order: each
// key it holds is decoded once, and the many keys a document leaves out are never
// looked up.
template <class T>
class FieldKeyIndex {
public:
    static constexpr std::size_t count = fieldCountOf<T>;
    static_assert(count < 0xFFFF, "a field table has fewer than 65535 fields");

    FieldKeyIndex() {
        std::apply([&](const auto&... f) { (add(f.key), ...); }, fieldTableOf<T>);
    }
    std::string_view key(std::size_t field) const { return keys_[field]; }
    /// False when two fields share a key: then only reading in table order is right.
    bool usable() const { return usable_; }
    /// The field number of `key`, or `count`.
    std::size_t find(std::string_view key) const {
        const detail::KeyWords words(key);
        for (std::size_t h = words.hash() & mask; slots_[h] != 0; h = (h + 1) & mask) {
            const std::size_t i = slots_[h] - 1u;
            if (sameKey(words, key, words_[i], keys_[i])) return i;
        }
        return count;
    }

private:
    static constexpr std::size_t slotCount = std::bit_ceil(count * 2 + 1);
    static constexpr std::size_t mask = slotCount - 1;

    void add(std::string_view key) {
        const detail::KeyWords words(key);
        std::size_t h = words.hash() & mask;
        for (; slots_[h] != 0; h = (h + 1) & mask)
            if (keys_[slots_[h] - 1] == key) usable_ = false;
        keys_[added_] = key;
        words_[added_] = words;
        slots_[h] = static_cast<std::uint16_t>(++added_);
    }

    std::array<std::string_view, count> keys_{};
    std::array<detail::KeyWords, count> words_{};
    std::array<std::uint16_t, slotCount> slots_{};  // field number + 1; 0 is free
    std::size_t added_ = 0;
    bool usable_ = true;
};

template <class T>
const FieldKeyIndex<T>& fieldKeyIndex() {
    static const FieldKeyIndex<T> index;
    return index;
}

// Decodes field I of the table under `key` (its key, or the container's own view of
// it); `absent` when the container is known not to hold it, which leaves an optional
// member none without asking the container.
template <class T, std::size_t I>
Result<void> decodeFieldNumber(T& value, KeyedDecodingContainer& c, bool absent, std::string_view key) {
    auto& m = value.*(std::get<I>(fieldTableOf<T>).member);
    using M = std::remove_cvref_t<decltype(m)>;
    if constexpr (IsOptional<M>::value) {
        if (absent) {
            m.reset();
            return {};
        }
        return c.decodeIfPresent(m, key);
    } else {
        return c.decode(m, key);
    }
}

// Fills `value` from the container; the error is the one reading the fields in table
// order reports first, whichever order they are read in.
template <class T, std::size_t... I>
ErrorPtr decodeFieldsInto(T& value, KeyedDecodingContainer& c, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    if constexpr (n == 0) {
        (void)value;
        (void)c;
        return nullptr;
    } else {
        using Decode = Result<void> (*)(T&, KeyedDecodingContainer&, bool, std::string_view);
        static constexpr Decode decoders[] = {&decodeFieldNumber<T, I>...};
        const FieldKeyIndex<T>& index = fieldKeyIndex<T>();
        struct Visit {
            T& value;
            KeyedDecodingContainer& c;
            const FieldKeyIndex<T>& index;
            std::array<bool, n> seen{};
            std::size_t failed = n;
            ErrorPtr error;
        } visit{value, c, index, {}, n, nullptr};
        constexpr auto readField = [](void* context, std::string_view key) {
            auto& v = *static_cast<Visit*>(context);
            const std::size_t i = v.index.find(key);
            if (i == n) return true;
            v.seen[i] = true;
            auto r = decoders[i](v.value, v.c, false, key);
            if (r) return true;
            v.error = r.error();
            v.failed = i;
            return false;
        };
        const bool listed = index.usable() && c.protocol().visitKeysInOrder(readField, &visit);
        // Read in table order what the visit did not: all fields when the container could
        // not list its keys; else those before a failed one, which may fail first in table
        // order. Once every key was visited, the fields left are absent.
        const bool complete = listed && visit.failed == n;
        for (std::size_t i = 0; i < visit.failed; ++i)
            if (!visit.seen[i])
                if (auto r = decoders[i](value, c, complete, index.key(i)); !r) return r.error();
        return visit.error;
    }
}

}  // namespace coding_detail

/// As decodeCodingFields(), into `out` (which holds the value only when it decoded).
template <class T>
Result<void> decodeCodingFieldsInto(Decoder& decoder, std::optional<T>& out) {
    return decoder.withContainer(
        [](void* context, KeyedDecodingContainer& c) -> Result<void> {
            auto& slot = *static_cast<std::optional<T>*>(context);
            T& value = slot.emplace();
            if (ErrorPtr error = coding_detail::decodeFieldsInto(
                    value, c, std::make_index_sequence<coding_detail::fieldCountOf<T>>())) {
                slot.reset();
                return error;
            }
            return {};
        },
        &out);
}

template <class T>
Result<T> decodeCodingFields(Decoder& decoder) {
    std::optional<T> out;
    if (auto r = decodeCodingFieldsInto(decoder, out); !r) return r.error();
    return std::move(*out);
}

template <class T, class Enable>
struct CodingTraits {
    static void encode(const T& value, Encoder& encoder) requires HasMemberEncode<T> { value.encode(encoder); }
    static void encode(const T& value, Encoder& encoder) requires(!HasMemberEncode<T> && HasCodingFields<T>) {
        encodeCodingFields(value, encoder);
    }
    static Result<T> decode(Decoder& decoder) requires HasMemberDecode<T> { return T::decode(decoder); }
    static Result<T> decode(Decoder& decoder) requires(!HasMemberDecode<T> && HasCodingFields<T>) {
        return decodeCodingFields<T>(decoder);
    }
    static Result<void> decodeInto(Decoder& decoder,
                                   std::optional<T>& out) requires(!HasMemberDecode<T> && HasCodingFields<T>) {
        return decodeCodingFieldsInto<T>(decoder, out);
    }
};

// MARK: Raw-value enumerations

/// Decodes a Raw single value and turns it into E with `from` (returning std::optional<E>);
/// a raw value without a case is dataCorrupted ("Cannot initialize E from invalid String value X").
ErrorPtr invalidRawValueError(const CodingPath& path, const std::string& typeName, const std::string& rawTypeName,
                              const std::string& rawText);

template <class E, class Raw, class From>
Result<E> decodeRawValue(Decoder& decoder, From&& from) {
    auto c = decoder.singleValueContainer();
    if (!c) return c.error();
    auto raw = c.value().template decode<Raw>();
    if (!raw) return raw.error();
    std::optional<E> e = from(raw.value());
    if (!e) {
        std::string text;
        if constexpr (std::is_same_v<Raw, std::string>)
            text = raw.value();
        else
            text = std::to_string(raw.value());
        return invalidRawValueError(c.value().codingPath(), codingTypeName<E>(), codingTypeName<Raw>(), text);
    }
    return *e;
}

/// CodingTraits for an enumeration coded as its raw value: `ToRaw(e)` gives the text or
/// number, `FromRaw(raw)` the std::optional case. Specialise as
/// `template <> struct foundation::CodingTraits<E> : foundation::RawValueCodingTraits<E, toRaw, fromRaw> {};`
template <class E, auto ToRaw, auto FromRaw>
struct RawValueCodingTraits {
    using RawResult = std::remove_cvref_t<decltype(ToRaw(std::declval<E>()))>;
    using Raw = std::conditional_t<coding_detail::Integer<RawResult>, RawResult, std::string>;

    static void encode(const E& value, Encoder& encoder) { encodeValue(ToRaw(value), encoder); }
    static Result<E> decode(Decoder& decoder) {
        return decodeRawValue<E, Raw>(decoder, [](const Raw& raw) -> std::optional<E> { return FromRaw(raw); });
    }
};

// MARK: Standard types

template <class T>
requires coding_detail::Primitive<T>
struct CodingTraits<T> {
    static void encode(const T& value, Encoder& encoder) { encoder.singleValueContainer().encode(value); }
    static Result<T> decode(Decoder& decoder) { return decodeValue<T>(decoder); }
};

template <class T>
struct CodingTraits<std::optional<T>> {
    static void encode(const std::optional<T>& value, Encoder& encoder) requires Encodable<T> {
        auto c = encoder.singleValueContainer();
        if (value)
            c.encode(*value);
        else
            c.encodeNil();
    }
    static Result<std::optional<T>> decode(Decoder& decoder) requires Decodable<T> {
        auto c = decoder.singleValueContainer();
        if (!c) return c.error();
        if (c.value().decodeNil()) return std::optional<T>();
        auto r = c.value().template decode<T>();
        if (!r) return r.error();
        return std::optional<T>(std::move(r).value());
    }
};

template <class T, class A>
struct CodingTraits<std::vector<T, A>> {
    static void encode(const std::vector<T, A>& values, Encoder& encoder) requires Encodable<T> {
        auto c = encoder.unkeyedContainer();
        for (const T& v : values) c.encode(v);
    }
    static Result<std::vector<T, A>> decode(Decoder& decoder) requires Decodable<T> {
        auto c = decoder.unkeyedContainer();
        if (!c) return c.error();
        std::vector<T, A> values;
        if (auto n = c.value().count()) values.reserve(*n);
        while (!c.value().isAtEnd()) {
            if constexpr (coding_detail::Primitive<T>) {
                auto r = c.value().template decode<T>();
                if (!r) return r.error();
                values.push_back(std::move(r).value());
            } else {
                std::optional<T> decoded;
                const std::size_t index = c.value().currentIndex();
                auto r = c.value().protocol().decodeDecodable(DecodableSink(decoded));
                if (!r) return r.error();
                if (!decoded)
                    return coding_detail::sinkNotFilled(appending(c.value().codingPath(), CodingKey::index(index)),
                                                        codingTypeName<T>());
                values.push_back(std::move(*decoded));
            }
        }
        return values;
    }
};

/// Keys that code as a text of their own (the platform's coding-key form of a key type).
/// Specialise with `static std::string codingKey(const K&)` and
/// `static std::optional<K> fromCodingKey(std::string_view)`.
template <class K>
struct CodingKeyRepresentable;

namespace coding_detail {

template <class K>
concept HasCodingKeyForm = requires(const K& k, std::string_view s) {
    { CodingKeyRepresentable<K>::codingKey(k) } -> std::convertible_to<std::string>;
    { CodingKeyRepresentable<K>::fromCodingKey(s) } -> std::same_as<std::optional<K>>;
};

ErrorPtr invalidMapKeyError(const CodingPath& path, const std::string& keyTypeName, std::string_view key);
ErrorPtr missingMapValueError(const CodingPath& path);

template <class K>
std::optional<K> integerFromKey(std::string_view text) {
    K k{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), k);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return k;
}

// The platform's three map forms: text keys as an object, integer keys as their decimal
// texts, a key type with its own coding-key form by that form; any other key type as a
// list alternating key and value.
template <class M>
struct MapCoding {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static constexpr bool textKeys = std::is_same_v<K, std::string>;
    static constexpr bool integerKeys = Integer<K>;
    static constexpr bool keyForm = HasCodingKeyForm<K>;

    static void encode(const M& map, Encoder& encoder) {
        if constexpr (textKeys || integerKeys || keyForm) {
            auto c = encoder.container();
            for (const auto& [k, v] : map) {
                if constexpr (textKeys)
                    c.encode(v, k);
                else if constexpr (integerKeys)
                    c.encode(v, std::to_string(k));
                else
                    c.encode(v, CodingKeyRepresentable<K>::codingKey(k));
            }
        } else {
            auto c = encoder.unkeyedContainer();
            for (const auto& [k, v] : map) {
                c.encode(k);
                c.encode(v);
            }
        }
    }

    static Result<M> decode(Decoder& decoder) {
        M map;
        if constexpr (textKeys || integerKeys || keyForm) {
            auto c = decoder.container();
            if (!c) return c.error();
            for (std::string& text : c.value().allKeys()) {
                if constexpr (textKeys) {
                    // The listed key itself becomes the map's key, once its value is read.
                    auto v = c.value().template decode<V>(text);
                    if (!v) return v.error();
                    map.insert_or_assign(K(std::move(text)), std::move(v).value());
                } else {
                    std::optional<K> k;
                    if constexpr (integerKeys)
                        k = integerFromKey<K>(text);
                    else
                        k = CodingKeyRepresentable<K>::fromCodingKey(text);
                    if (!k) return invalidMapKeyError(c.value().codingPath(), codingTypeName<K>(), text);
                    auto v = c.value().template decode<V>(text);
                    if (!v) return v.error();
                    map.insert_or_assign(std::move(*k), std::move(v).value());
                }
            }
        } else {
            auto c = decoder.unkeyedContainer();
            if (!c) return c.error();
            while (!c.value().isAtEnd()) {
                auto k = c.value().template decode<K>();
                if (!k) return k.error();
                if (c.value().isAtEnd()) return missingMapValueError(c.value().codingPath());
                auto v = c.value().template decode<V>();
                if (!v) return v.error();
                map.insert_or_assign(std::move(k).value(), std::move(v).value());
            }
        }
        return map;
    }
};

}  // namespace coding_detail

template <class K, class V, class C, class A>
struct CodingTraits<std::map<K, V, C, A>> {
    using M = std::map<K, V, C, A>;
    static void encode(const M& map, Encoder& encoder) requires(Encodable<K>&& Encodable<V>) {
        coding_detail::MapCoding<M>::encode(map, encoder);
    }
    static Result<M> decode(Decoder& decoder) requires(Decodable<K>&& Decodable<V>) {
        return coding_detail::MapCoding<M>::decode(decoder);
    }
};

template <class K, class V, class H, class E, class A>
struct CodingTraits<std::unordered_map<K, V, H, E, A>> {
    using M = std::unordered_map<K, V, H, E, A>;
    static void encode(const M& map, Encoder& encoder) requires(Encodable<K>&& Encodable<V>) {
        coding_detail::MapCoding<M>::encode(map, encoder);
    }
    static Result<M> decode(Decoder& decoder) requires(Decodable<K>&& Decodable<V>) {
        return coding_detail::MapCoding<M>::decode(decoder);
    }
};

/// A date's own form: seconds since 2001-01-01 as a double (formats apply their date strategy).
template <>
struct CodingTraits<Date> {
    static void encode(const Date& value, Encoder& encoder);
    static Result<Date> decode(Decoder& decoder);
};

/// Data's own form: a list of byte numbers (formats apply their data strategy).
template <>
struct CodingTraits<Data> {
    static void encode(const Data& value, Encoder& encoder);
    static Result<Data> decode(Decoder& decoder);
};

/// A URL codes as its absolute string; a text that is no URL decodes as dataCorrupted.
template <>
struct CodingTraits<URL> {
    static void encode(const URL& value, Encoder& encoder);
    static Result<URL> decode(Decoder& decoder);
};

/// A Value codes as its structure (dictionary as keyed, array as unkeyed, scalars as single
/// values); an object case fails the encoding. Decoding from a format that is not a Value
/// tree tries null, bool, integers, double, string, then keyed and unkeyed.
template <>
struct CodingTraits<Value> {
    static void encode(const Value& value, Encoder& encoder);
    static Result<Value> decode(Decoder& decoder);
};

}  // namespace foundation
