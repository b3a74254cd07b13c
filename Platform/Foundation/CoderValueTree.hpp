#pragma once
// Encoding into and decoding from a Value tree: the engine under the JSON and
// property-list coders, with the platform's strategies for dates, data,
// non-finite numbers and keys.

#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Coder.hpp"

namespace foundation {

struct DateEncodingStrategy {
    enum class Kind { deferredToDate, secondsSince1970, millisecondsSince1970, iso8601, formatted, custom, native };
    Kind kind = Kind::deferredToDate;
    std::function<std::string(Date)> format;     // formatted
    std::function<void(Date, Encoder&)> encode;  // custom

    /// The date's own form: seconds since 2001-01-01 as a number.
    static DateEncodingStrategy deferredToDate() { return {}; }
    static DateEncodingStrategy secondsSince1970() { return {Kind::secondsSince1970, {}, {}}; }
    static DateEncodingStrategy millisecondsSince1970() { return {Kind::millisecondsSince1970, {}, {}}; }
    /// Internet date-time text in UTC without fraction ("2024-12-30T08:00:00Z").
    static DateEncodingStrategy iso8601() { return {Kind::iso8601, {}, {}}; }
    /// The text a formatter gives (e.g. a DateFormatter's string(from:)).
    static DateEncodingStrategy formatted(std::function<std::string(Date)> format) {
        return {Kind::formatted, std::move(format), {}};
    }
    static DateEncodingStrategy custom(std::function<void(Date, Encoder&)> encode) {
        return {Kind::custom, {}, std::move(encode)};
    }
    /// The Date itself stays in the tree (property lists).
    static DateEncodingStrategy native() { return {Kind::native, {}, {}}; }
};

struct DateDecodingStrategy {
    enum class Kind { deferredToDate, secondsSince1970, millisecondsSince1970, iso8601, formatted, custom, native };
    Kind kind = Kind::deferredToDate;
    std::function<std::optional<Date>(const std::string&)> parse;  // formatted
    std::function<Result<Date>(Decoder&)> decode;                  // custom

    static DateDecodingStrategy deferredToDate() { return {}; }
    static DateDecodingStrategy secondsSince1970() { return {Kind::secondsSince1970, {}, {}}; }
    static DateDecodingStrategy millisecondsSince1970() { return {Kind::millisecondsSince1970, {}, {}}; }
    /// Internet date-time text ("Z" or an offset, no fraction).
    static DateDecodingStrategy iso8601() { return {Kind::iso8601, {}, {}}; }
    /// A text read by a formatter; none from it is dataCorrupted.
    static DateDecodingStrategy formatted(std::function<std::optional<Date>(const std::string&)> parse) {
        return {Kind::formatted, std::move(parse), {}};
    }
    static DateDecodingStrategy custom(std::function<Result<Date>(Decoder&)> decode) {
        return {Kind::custom, {}, std::move(decode)};
    }
    static DateDecodingStrategy native() { return {Kind::native, {}, {}}; }
};

struct DataEncodingStrategy {
    enum class Kind { deferredToData, base64, custom, native };
    Kind kind = Kind::base64;
    std::function<void(const Data&, Encoder&)> encode;

    /// Data's own form: a list of byte numbers.
    static DataEncodingStrategy deferredToData() { return {Kind::deferredToData, {}}; }
    static DataEncodingStrategy base64() { return {}; }
    static DataEncodingStrategy custom(std::function<void(const Data&, Encoder&)> encode) {
        return {Kind::custom, std::move(encode)};
    }
    static DataEncodingStrategy native() { return {Kind::native, {}}; }
};

struct DataDecodingStrategy {
    enum class Kind { deferredToData, base64, custom, native };
    Kind kind = Kind::base64;
    std::function<Result<Data>(Decoder&)> decode;

    static DataDecodingStrategy deferredToData() { return {Kind::deferredToData, {}}; }
    static DataDecodingStrategy base64() { return {}; }
    static DataDecodingStrategy custom(std::function<Result<Data>(Decoder&)> decode) {
        return {Kind::custom, std::move(decode)};
    }
    static DataDecodingStrategy native() { return {Kind::native, {}}; }
};

/// What to do with NaN and the infinities.
struct NonConformingFloatStrategy {
    enum class Kind { fail, convertToString, allow };
    Kind kind = Kind::fail;
    std::string positiveInfinity, negativeInfinity, nan;

    static NonConformingFloatStrategy fail() { return {}; }
    /// Written as (and read from) these texts.
    static NonConformingFloatStrategy convertToString(std::string positiveInfinity, std::string negativeInfinity,
                                                      std::string nan) {
        return {Kind::convertToString, std::move(positiveInfinity), std::move(negativeInfinity), std::move(nan)};
    }
    /// Kept as numbers (property lists hold them).
    static NonConformingFloatStrategy allow() { return {Kind::allow, {}, {}, {}}; }
};

struct KeyEncodingStrategy {
    enum class Kind { useDefaultKeys, convertToSnakeCase, custom };
    Kind kind = Kind::useDefaultKeys;
    /// The written key from the coding path ending in the type's key.
    std::function<std::string(const CodingPath&)> transform;

    static KeyEncodingStrategy useDefaultKeys() { return {}; }
    /// "myURLProperty" is written "my_url_property".
    static KeyEncodingStrategy convertToSnakeCase() { return {Kind::convertToSnakeCase, {}}; }
    static KeyEncodingStrategy custom(std::function<std::string(const CodingPath&)> transform) {
        return {Kind::custom, std::move(transform)};
    }
    static std::string toSnakeCase(std::string_view key);
};

struct KeyDecodingStrategy {
    enum class Kind { useDefaultKeys, convertFromSnakeCase, custom };
    Kind kind = Kind::useDefaultKeys;
    /// The type's key from the coding path ending in the document's key.
    std::function<std::string(const CodingPath&)> transform;

    static KeyDecodingStrategy useDefaultKeys() { return {}; }
    /// "first_name" is read as "firstName".
    static KeyDecodingStrategy convertFromSnakeCase() { return {Kind::convertFromSnakeCase, {}}; }
    static KeyDecodingStrategy custom(std::function<std::string(const CodingPath&)> transform) {
        return {Kind::custom, std::move(transform)};
    }
    static std::string fromSnakeCase(std::string_view key);
};

struct ValueEncodingOptions {
    DateEncodingStrategy dates;
    DataEncodingStrategy data;
    NonConformingFloatStrategy nonConformingFloats;
    KeyEncodingStrategy keys;
    CodingUserInfo userInfo;
    /// Written for encodeNil when set (property lists, which have no null, use "$null").
    std::optional<std::string> nilPlaceholder;
    /// The format's name in messages ("JSON", "property list").
    std::string formatName = "JSON";
};

struct ValueDecodingOptions {
    DateDecodingStrategy dates;
    DataDecodingStrategy data;
    NonConformingFloatStrategy nonConformingFloats;
    KeyDecodingStrategy keys;
    CodingUserInfo userInfo;
    /// A string read as null when set ("$null" in property lists).
    std::optional<std::string> nilPlaceholder;
    std::string formatName = "JSON";
};

/// The tree a value encodes into; EncodingError (or the value's own failure) when it cannot.
Result<Value> encodeToValue(const EncodableRef& value, const ValueEncodingOptions& options);
template <class T>
Result<Value> encodeToValue(const T& value, const ValueEncodingOptions& options = {}) {
    return encodeToValue(EncodableRef(value), options);
}

/// Decodes into the sink from a tree; DecodingError with the coding path when it cannot.
Result<void> decodeFromValue(const Value& tree, const DecodableSink& sink, const ValueDecodingOptions& options);
template <class T>
Result<T> decodeFromValue(const Value& tree, const ValueDecodingOptions& options = {}) {
    std::optional<T> out;
    auto r = decodeFromValue(tree, DecodableSink(out), options);
    if (!r) return r.error();
    if (!out) return coding_detail::sinkNotFilled({}, codingTypeName<T>());
    return std::move(*out);
}

}  // namespace foundation
