#pragma once
// The coder protocol: abstract encoders and decoders with keyed, unkeyed and
// single-value containers, so a type's coding code is compiled once and runs
// against any format (JSON, property lists, query items, key-value lists...).
//
// A type adopts coding by either
//   - members `void encode(foundation::Encoder&) const` and
//     `static foundation::Result<T> decode(foundation::Decoder&)`, or
//   - a field table (`static constexpr auto codingFields()` returning a tuple of
//     `field(key, &T::member)`, see CoderTraits.hpp), or
//   - a specialisation of `foundation::CodingTraits<T>` (for types it does not own).
// Encoding or decoding only may be provided.
//
// Failures: decoding returns errors as values (DecodingError). Encoding records
// the first failure in the encoder (`Encoder::fail`) and carries on harmlessly,
// the top-level call (e.g. JSONEncoder::encode) returns it. A container an
// encoder refuses (a nested container of a flat format) is recorded the same way
// and handed back as a discarding container.
//
// Special types: `EncodableRef` and `DecodableSink` carry a value's type, so a
// format may give dates, data and URLs its own forms (date and data
// strategies). To encode a value straight into a given encoder with those forms
// applied, use `encodeValue(value, encoder)` (through the encoder's single-value
// container); `CodingTraits<T>::encode` always gives the type's own form.
//
// Containers and sub-coders live as long as the call that made them: keep them
// only while encoding or decoding.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

class Encoder;
class Decoder;
class KeyedEncodingContainer;
class UnkeyedEncodingContainer;
class SingleValueEncodingContainer;
class KeyedDecodingContainer;
class UnkeyedDecodingContainer;
class SingleValueDecodingContainer;

// MARK: Keys, paths, user info

/// A key in a coding path: a text and, for positions in a list, an index.
struct CodingKey {
    std::string stringValue;
    std::optional<int> intValue;

    CodingKey(std::string string) : stringValue(std::move(string)) {}  // NOLINT(implicit)
    CodingKey(std::string_view string) : stringValue(string) {}        // NOLINT(implicit)
    CodingKey(const char* string) : stringValue(string) {}             // NOLINT(implicit)
    CodingKey(std::string string, std::optional<int> index) : stringValue(std::move(string)), intValue(index) {}
    /// The key of a list position: "Index <i>" with the index as its integer.
    static CodingKey index(std::size_t index);
    /// The key of a super-coder: "super".
    static CodingKey superKey() { return CodingKey("super"); }

    friend bool operator==(const CodingKey&, const CodingKey&) = default;
};

using CodingPath = std::vector<CodingKey>;

/// "$" for the top level, then ".key" per key and "[i]" per list position:
/// "$.listings[0].listing.id".
std::string describeCodingPath(const CodingPath& path);
/// `path` with `key` appended.
CodingPath appending(const CodingPath& path, CodingKey key);

/// Values the caller hands to every type's coding code (objects ride in Value's object case).
using CodingUserInfo = std::map<std::string, Value>;

/// The integer widths a container encodes and decodes, for range checks and messages.
enum class IntegerType { int8, int16, int32, int64, uint8, uint16, uint32, uint64 };

/// "Int8" … "UInt64".
const char* integerTypeName(IntegerType type);
constexpr bool isSignedIntegerType(IntegerType type) { return type <= IntegerType::int64; }
constexpr std::int64_t integerTypeMin(IntegerType type) {
    switch (type) {
        case IntegerType::int8:
            return std::numeric_limits<std::int8_t>::min();
        case IntegerType::int16:
            return std::numeric_limits<std::int16_t>::min();
        case IntegerType::int32:
            return std::numeric_limits<std::int32_t>::min();
        case IntegerType::int64:
            return std::numeric_limits<std::int64_t>::min();
        default:
            return 0;
    }
}
constexpr std::uint64_t integerTypeMax(IntegerType type) {
    switch (type) {
        case IntegerType::int8:
            return std::numeric_limits<std::int8_t>::max();
        case IntegerType::int16:
            return std::numeric_limits<std::int16_t>::max();
        case IntegerType::int32:
            return std::numeric_limits<std::int32_t>::max();
        case IntegerType::int64:
            return std::numeric_limits<std::int64_t>::max();
        case IntegerType::uint8:
            return std::numeric_limits<std::uint8_t>::max();
        case IntegerType::uint16:
            return std::numeric_limits<std::uint16_t>::max();
        case IntegerType::uint32:
            return std::numeric_limits<std::uint32_t>::max();
        case IntegerType::uint64:
            return std::numeric_limits<std::uint64_t>::max();
    }
    return 0;
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) constexpr IntegerType integerTypeOf() {
    constexpr bool s = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1)
        return s ? IntegerType::int8 : IntegerType::uint8;
    else if constexpr (sizeof(T) == 2)
        return s ? IntegerType::int16 : IntegerType::uint16;
    else if constexpr (sizeof(T) == 4)
        return s ? IntegerType::int32 : IntegerType::uint32;
    else
        return s ? IntegerType::int64 : IntegerType::uint64;
}

/// The demangled C++ name of a type (defined with the class registry).
std::string demangledTypeName(const std::type_info& type);
/// The name of a type in coding messages: "Bool", "Int64", "String", "Optional<Int32>",
/// else the type's name without namespaces ("QMDTType").
template <class T>
std::string codingTypeName();

// MARK: Errors

/// Why a value could not be decoded, with the coding path where it happened.
/// Domain "NSCocoaErrorDomain"; code 4865 for keyNotFound and valueNotFound, 4864 otherwise.
class DecodingError : public Error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    struct Context {
        CodingPath codingPath;
        std::string debugDescription;
        ErrorPtr underlyingError;
    };

    /// A value of another kind than `expectedType` (e.g. "Bool", "String", "Dictionary<String, Any>").
    static std::shared_ptr<const DecodingError> typeMismatch(std::string expectedType, Context context);
    /// Null (or the end of a list) where a value of `expectedType` is required.
    static std::shared_ptr<const DecodingError> valueNotFound(std::string expectedType, Context context);
    /// No entry for `key` in a keyed container; the path is the container's.
    static std::shared_ptr<const DecodingError> keyNotFound(CodingKey key, Context context);
    static std::shared_ptr<const DecodingError> dataCorrupted(Context context);
    /// A data-corrupted error at `key` of a container (path = container's path + key).
    static std::shared_ptr<const DecodingError> dataCorruptedError(std::string_view key,
                                                                   const CodingPath& containerPath,
                                                                   std::string debugDescription);

    DecodingError(Kind kind, std::string expectedType, std::optional<CodingKey> key, Context context);

    Kind kind() const { return kind_; }
    const Context& context() const { return context_; }
    const CodingPath& codingPath() const { return context_.codingPath; }
    const std::string& debugDescription() const { return context_.debugDescription; }
    /// The expected type of typeMismatch and valueNotFound, else "".
    const std::string& expectedType() const { return expectedType_; }
    /// The missing key of keyNotFound.
    const std::optional<CodingKey>& key() const { return key_; }
    static const char* kindName(Kind kind);

    std::string domain() const override { return "NSCocoaErrorDomain"; }
    long code() const override;
    /// The platform's texts: "The data couldn’t be read because it is missing." (4865) or
    /// "The data couldn’t be read because it isn’t in the correct format." (4864).
    std::string localizedDescription() const override;
    ErrorPtr underlyingError() const override { return context_.underlyingError; }
    /// Stable text: "<kind> at <path>: <debug description>", e.g.
    /// `keyNotFound at $.listings[0]: No value associated with key "id".`
    std::string description() const;

private:
    Kind kind_;
    std::string expectedType_;
    std::optional<CodingKey> key_;
    Context context_;
};

/// Why a value could not be encoded. Domain "NSCocoaErrorDomain", code 4866.
class EncodingError : public Error {
public:
    struct Context {
        CodingPath codingPath;
        std::string debugDescription;
        ErrorPtr underlyingError;
    };
    /// A value the format cannot hold (NaN in JSON, a null in a property list...).
    static std::shared_ptr<const EncodingError> invalidValue(std::string valueDescription, Context context);

    EncodingError(std::string valueDescription, Context context);

    const std::string& valueDescription() const { return value_; }
    const Context& context() const { return context_; }
    const CodingPath& codingPath() const { return context_.codingPath; }
    const std::string& debugDescription() const { return context_.debugDescription; }

    std::string domain() const override { return "NSCocoaErrorDomain"; }
    long code() const override { return 4866; }
    /// "The data couldn’t be written because it isn’t in the correct format."
    std::string localizedDescription() const override;
    ErrorPtr underlyingError() const override { return context_.underlyingError; }
    /// Stable text: "invalidValue(<value>) at <path>: <debug description>".
    std::string description() const;

private:
    std::string value_;
    Context context_;
};

/// The description() of a DecodingError or EncodingError, else the localized description.
std::string describeCodingError(const Error& error);

// MARK: Coding traits

/// How T encodes and decodes. The primary template uses T's members or field table.
template <class T, class Enable = void>
struct CodingTraits;

template <class T>
concept HasMemberEncode = requires(const T& value, Encoder& encoder) {
    { value.encode(encoder) } -> std::same_as<void>;
};
template <class T>
concept HasMemberDecode = requires(Decoder& decoder) {
    { T::decode(decoder) } -> std::same_as<Result<T>>;
};
template <class T>
concept HasCodingFields = requires {
    T::codingFields();
};

template <class T>
concept Encodable = requires(const T& value, Encoder& encoder) {
    CodingTraits<T>::encode(value, encoder);
};
template <class T>
concept Decodable = requires(Decoder& decoder) {
    { CodingTraits<T>::decode(decoder) } -> std::same_as<Result<T>>;
};

/// A non-owning view of any encodable value with its type.
class EncodableRef {
public:
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, EncodableRef>) explicit EncodableRef(const T& value)
        : pointer_(&value), type_(&typeid(T)), encode_(&encodeThunk<T>) {}

    /// Runs the value's own encoding (CodingTraits<T>::encode) into `encoder`.
    void encode(Encoder& encoder) const { encode_(pointer_, encoder); }
    const std::type_info& type() const { return *type_; }
    template <class T>
    bool is() const {
        return *type_ == typeid(T);
    }
    template <class T>
    const T* as() const {
        return is<T>() ? static_cast<const T*>(pointer_) : nullptr;
    }

private:
    template <class T>
    static void encodeThunk(const void* pointer, Encoder& encoder);

    const void* pointer_;
    const std::type_info* type_;
    void (*encode_)(const void*, Encoder&);
};

/// Where a container puts a decoded value of some type: formats check the type for
/// their special forms (`is<Date>()`, then `set(date)`), else call decode().
class DecodableSink {
public:
    template <class T>
    explicit DecodableSink(std::optional<T>& out)
        : out_(&out), type_(&typeid(T)), decode_(&decodeThunk<T>), name_(&nameThunk<T>), special_(specialOf<T>()) {}

    const std::type_info& type() const { return *type_; }
    template <class T>
    bool is() const {
        // Formats ask for the special forms on every value: a tag, not a type_info comparison.
        if constexpr (specialOf<T>() != Special::none)
            return special_ == specialOf<T>();
        else
            return *type_ == typeid(T);
    }
    /// Stores the value; only when is<T>().
    template <class T>
    void set(T value) const {
        *static_cast<std::optional<T>*>(out_) = std::move(value);
    }
    /// Runs the type's own decoding (CodingTraits<T>::decode) from `decoder` and stores the result.
    Result<void> decode(Decoder& decoder) const { return decode_(out_, decoder); }
    std::string typeName() const { return name_(); }

private:
    template <class T>
    static Result<void> decodeThunk(void* out, Decoder& decoder);
    template <class T>
    static std::string nameThunk() {
        return codingTypeName<T>();
    }

    enum class Special : unsigned char { none, date, data, value };
    template <class T>
    static constexpr Special specialOf() {
        if constexpr (std::is_same_v<T, Date>)
            return Special::date;
        else if constexpr (std::is_same_v<T, Data>)
            return Special::data;
        else if constexpr (std::is_same_v<T, Value>)
            return Special::value;
        else
            return Special::none;
    }

    void* out_;
    const std::type_info* type_;
    Result<void> (*decode_)(void*, Decoder&);
    std::string (*name_)();
    Special special_;
};

// MARK: Encoding containers (the interfaces formats implement)

class KeyedEncodingContainerProtocol {
public:
    virtual ~KeyedEncodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual void encodeNil(std::string_view key) = 0;
    virtual void encodeBool(bool value, std::string_view key) = 0;
    virtual void encodeString(std::string_view value, std::string_view key) = 0;
    virtual void encodeDouble(double value, std::string_view key) = 0;
    /// Defaults to encodeDouble of the value.
    virtual void encodeFloat(float value, std::string_view key) { encodeDouble(value, key); }
    virtual void encodeInt(std::int64_t value, IntegerType type, std::string_view key) = 0;
    virtual void encodeUInt(std::uint64_t value, IntegerType type, std::string_view key) = 0;
    virtual void encodeEncodable(const EncodableRef& value, std::string_view key) = 0;
    virtual KeyedEncodingContainer nestedContainer(std::string_view key) = 0;
    virtual UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key) = 0;
    /// An encoder for the value under "super".
    virtual std::shared_ptr<Encoder> superEncoder() = 0;
    virtual std::shared_ptr<Encoder> superEncoder(std::string_view key) = 0;
};

class UnkeyedEncodingContainerProtocol {
public:
    virtual ~UnkeyedEncodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual std::size_t count() const = 0;
    virtual void encodeNil() = 0;
    virtual void encodeBool(bool value) = 0;
    virtual void encodeString(std::string_view value) = 0;
    virtual void encodeDouble(double value) = 0;
    virtual void encodeFloat(float value) { encodeDouble(value); }
    virtual void encodeInt(std::int64_t value, IntegerType type) = 0;
    virtual void encodeUInt(std::uint64_t value, IntegerType type) = 0;
    virtual void encodeEncodable(const EncodableRef& value) = 0;
    virtual KeyedEncodingContainer nestedContainer() = 0;
    virtual UnkeyedEncodingContainer nestedUnkeyedContainer() = 0;
    virtual std::shared_ptr<Encoder> superEncoder() = 0;
};

class SingleValueEncodingContainerProtocol {
public:
    virtual ~SingleValueEncodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual void encodeNil() = 0;
    virtual void encodeBool(bool value) = 0;
    virtual void encodeString(std::string_view value) = 0;
    virtual void encodeDouble(double value) = 0;
    virtual void encodeFloat(float value) { encodeDouble(value); }
    virtual void encodeInt(std::int64_t value, IntegerType type) = 0;
    virtual void encodeUInt(std::uint64_t value, IntegerType type) = 0;
    virtual void encodeEncodable(const EncodableRef& value) = 0;
};

// MARK: Encoding container handles (what types' coding code uses)

class KeyedEncodingContainer {
public:
    explicit KeyedEncodingContainer(std::shared_ptr<KeyedEncodingContainerProtocol> impl) : impl_(std::move(impl)) {}
    /// A container that accepts everything and keeps nothing (for refused requests).
    static KeyedEncodingContainer discarding(CodingPath path);

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    void encodeNil(std::string_view key) { impl_->encodeNil(key); }
    /// Primitives go to the typed operations, an optional to its value or encodeNil,
    /// anything else to encodeEncodable.
    template <class T>
    void encode(const T& value, std::string_view key);
    /// Nothing for an absent value.
    template <class T>
    void encodeIfPresent(const std::optional<T>& value, std::string_view key) {
        if (value) encode(*value, key);
    }
    /// Encoded as encode() (this system has no conditional references).
    template <class T>
    void encodeConditional(const T& value, std::string_view key) {
        encode(value, key);
    }
    KeyedEncodingContainer nestedContainer(std::string_view key) { return impl_->nestedContainer(key); }
    UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key);
    std::shared_ptr<Encoder> superEncoder() { return impl_->superEncoder(); }
    std::shared_ptr<Encoder> superEncoder(std::string_view key) { return impl_->superEncoder(key); }

    KeyedEncodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<KeyedEncodingContainerProtocol> impl_;
};

class UnkeyedEncodingContainer {
public:
    explicit UnkeyedEncodingContainer(std::shared_ptr<UnkeyedEncodingContainerProtocol> impl)
        : impl_(std::move(impl)) {}
    static UnkeyedEncodingContainer discarding(CodingPath path);

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    std::size_t count() const { return impl_->count(); }
    void encodeNil() { impl_->encodeNil(); }
    template <class T>
    void encode(const T& value);
    template <class Range>
    void encodeContentsOf(const Range& values) {
        for (const auto& v : values) encode(v);
    }
    KeyedEncodingContainer nestedContainer() { return impl_->nestedContainer(); }
    UnkeyedEncodingContainer nestedUnkeyedContainer() { return impl_->nestedUnkeyedContainer(); }
    std::shared_ptr<Encoder> superEncoder() { return impl_->superEncoder(); }

    UnkeyedEncodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<UnkeyedEncodingContainerProtocol> impl_;
};

inline UnkeyedEncodingContainer KeyedEncodingContainer::nestedUnkeyedContainer(std::string_view key) {
    return impl_->nestedUnkeyedContainer(key);
}

class SingleValueEncodingContainer {
public:
    explicit SingleValueEncodingContainer(std::shared_ptr<SingleValueEncodingContainerProtocol> impl)
        : impl_(std::move(impl)) {}
    static SingleValueEncodingContainer discarding(CodingPath path);

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    void encodeNil() { impl_->encodeNil(); }
    template <class T>
    void encode(const T& value);

    SingleValueEncodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<SingleValueEncodingContainerProtocol> impl_;
};

class Encoder {
public:
    virtual ~Encoder() = default;
    virtual const CodingPath& codingPath() const = 0;
    /// Empty unless the format was given user info.
    virtual const CodingUserInfo& userInfo() const;
    virtual KeyedEncodingContainer container() = 0;
    virtual UnkeyedEncodingContainer unkeyedContainer() = 0;
    virtual SingleValueEncodingContainer singleValueContainer() = 0;
    /// Records a failure of the encoding; the first one recorded is what the encoding reports.
    virtual void fail(ErrorPtr error) = 0;
    /// Whether a failure has been recorded.
    virtual bool failed() const = 0;
};

/// An encoder that accepts everything, keeps nothing and forwards failures to `sink` (may be null).
std::shared_ptr<Encoder> makeDiscardingEncoder(CodingPath path, Encoder* sink);

// MARK: Decoding containers (the interfaces formats implement)

class KeyedDecodingContainerProtocol {
public:
    virtual ~KeyedDecodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual std::vector<std::string> allKeys() const = 0;
    virtual bool contains(std::string_view key) const = 0;
    /// Whether the entry is null; keyNotFound when there is none.
    virtual Result<bool> decodeNil(std::string_view key) = 0;
    /// True when the key is absent or null (what decodeIfPresent tests first).
    virtual Result<bool> isAbsentOrNil(std::string_view key);
    virtual Result<bool> decodeBool(std::string_view key) = 0;
    virtual Result<std::string> decodeString(std::string_view key) = 0;
    virtual Result<double> decodeDouble(std::string_view key) = 0;
    virtual Result<float> decodeFloat(std::string_view key) = 0;
    virtual Result<std::int64_t> decodeInt(IntegerType type, std::string_view key) = 0;
    virtual Result<std::uint64_t> decodeUInt(IntegerType type, std::string_view key) = 0;
    virtual Result<void> decodeDecodable(const DecodableSink& sink, std::string_view key) = 0;
    virtual Result<KeyedDecodingContainer> nestedContainer(std::string_view key) = 0;
    virtual Result<UnkeyedDecodingContainer> nestedUnkeyedContainer(std::string_view key) = 0;
    virtual Result<std::shared_ptr<Decoder>> superDecoder() = 0;
    virtual Result<std::shared_ptr<Decoder>> superDecoder(std::string_view key) = 0;
    /// Calls `visit(context, key)` for each key once, in the container's own order, until
    /// it returns false; a key visited is what the next look-up asks for, so it is found
    /// first. False when the container cannot list its keys so (then nothing is called).
    virtual bool visitKeysInOrder(bool (*visit)(void* context, std::string_view key), void* context) {
        (void)visit;
        (void)context;
        return false;
    }
};

class UnkeyedDecodingContainerProtocol {
public:
    virtual ~UnkeyedDecodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual std::optional<std::size_t> count() const = 0;
    virtual bool isAtEnd() const = 0;
    virtual std::size_t currentIndex() const = 0;
    /// True (and moves on) when the next element is null; valueNotFound at the end.
    virtual Result<bool> decodeNil() = 0;
    // Each decode moves on only when it succeeds; valueNotFound at the end.
    virtual Result<bool> decodeBool() = 0;
    virtual Result<std::string> decodeString() = 0;
    virtual Result<double> decodeDouble() = 0;
    virtual Result<float> decodeFloat() = 0;
    virtual Result<std::int64_t> decodeInt(IntegerType type) = 0;
    virtual Result<std::uint64_t> decodeUInt(IntegerType type) = 0;
    virtual Result<void> decodeDecodable(const DecodableSink& sink) = 0;
    virtual Result<KeyedDecodingContainer> nestedContainer() = 0;
    virtual Result<UnkeyedDecodingContainer> nestedUnkeyedContainer() = 0;
    virtual Result<std::shared_ptr<Decoder>> superDecoder() = 0;
};

class SingleValueDecodingContainerProtocol {
public:
    virtual ~SingleValueDecodingContainerProtocol() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual bool decodeNil() = 0;
    virtual Result<bool> decodeBool() = 0;
    virtual Result<std::string> decodeString() = 0;
    virtual Result<double> decodeDouble() = 0;
    virtual Result<float> decodeFloat() = 0;
    virtual Result<std::int64_t> decodeInt(IntegerType type) = 0;
    virtual Result<std::uint64_t> decodeUInt(IntegerType type) = 0;
    virtual Result<void> decodeDecodable(const DecodableSink& sink) = 0;
};

// MARK: Decoding container handles

class KeyedDecodingContainer {
public:
    explicit KeyedDecodingContainer(std::shared_ptr<KeyedDecodingContainerProtocol> impl) : impl_(std::move(impl)) {}

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    std::vector<std::string> allKeys() const { return impl_->allKeys(); }
    bool contains(std::string_view key) const { return impl_->contains(key); }
    Result<bool> decodeNil(std::string_view key) { return impl_->decodeNil(key); }

    /// The value under `key`; keyNotFound when absent, valueNotFound when null (except
    /// for a std::optional T, which decodes null as none).
    template <class T>
    Result<T> decode(std::string_view key);
    /// None when the key is absent or null; otherwise as decode().
    template <class T>
    Result<std::optional<T>> decodeIfPresent(std::string_view key);
    /// decode() into `out`; `out` is untouched on failure.
    template <class T>
    Result<void> decode(T& out, std::string_view key);
    template <class T>
    Result<void> decodeIfPresent(std::optional<T>& out, std::string_view key);

    Result<KeyedDecodingContainer> nestedContainer(std::string_view key) { return impl_->nestedContainer(key); }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer(std::string_view key);
    Result<std::shared_ptr<Decoder>> superDecoder() { return impl_->superDecoder(); }
    Result<std::shared_ptr<Decoder>> superDecoder(std::string_view key) { return impl_->superDecoder(key); }

    KeyedDecodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<KeyedDecodingContainerProtocol> impl_;
};

class UnkeyedDecodingContainer {
public:
    explicit UnkeyedDecodingContainer(std::shared_ptr<UnkeyedDecodingContainerProtocol> impl)
        : impl_(std::move(impl)) {}

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    std::optional<std::size_t> count() const { return impl_->count(); }
    bool isAtEnd() const { return impl_->isAtEnd(); }
    std::size_t currentIndex() const { return impl_->currentIndex(); }
    Result<bool> decodeNil() { return impl_->decodeNil(); }
    template <class T>
    Result<T> decode();
    /// None at the end or for a null element (which is consumed).
    template <class T>
    Result<std::optional<T>> decodeIfPresent();
    Result<KeyedDecodingContainer> nestedContainer() { return impl_->nestedContainer(); }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer();
    Result<std::shared_ptr<Decoder>> superDecoder() { return impl_->superDecoder(); }

    UnkeyedDecodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<UnkeyedDecodingContainerProtocol> impl_;
};

inline Result<UnkeyedDecodingContainer> KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) {
    return impl_->nestedUnkeyedContainer(key);
}
inline Result<UnkeyedDecodingContainer> UnkeyedDecodingContainer::nestedUnkeyedContainer() {
    return impl_->nestedUnkeyedContainer();
}

class SingleValueDecodingContainer {
public:
    explicit SingleValueDecodingContainer(std::shared_ptr<SingleValueDecodingContainerProtocol> impl)
        : impl_(std::move(impl)) {}

    const CodingPath& codingPath() const { return impl_->codingPath(); }
    bool decodeNil() { return impl_->decodeNil(); }
    template <class T>
    Result<T> decode();

    SingleValueDecodingContainerProtocol& protocol() { return *impl_; }

private:
    std::shared_ptr<SingleValueDecodingContainerProtocol> impl_;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual const CodingUserInfo& userInfo() const;
    virtual Result<KeyedDecodingContainer> container() = 0;
    virtual Result<UnkeyedDecodingContainer> unkeyedContainer() = 0;
    virtual Result<SingleValueDecodingContainer> singleValueContainer() = 0;
    /// Runs `body` with the keyed container, which is valid only during the call, so a
    /// format can keep it off the heap; the default opens container().
    virtual Result<void> withContainer(Result<void> (*body)(void* context, KeyedDecodingContainer& container),
                                       void* context);
};

// MARK: Free entry points

/// Encodes `value` straight into `encoder` (through its single-value container, so the
/// format's forms of dates, data and URLs apply; no extra level or key).
template <class T>
void encodeValue(const T& value, Encoder& encoder);
/// Decodes a T from `decoder` through its single-value container.
template <class T>
Result<T> decodeValue(Decoder& decoder);

}  // namespace foundation

#include "Platform/Foundation/CoderTraits.hpp"
