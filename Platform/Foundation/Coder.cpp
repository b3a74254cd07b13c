/*
 * Builds the texts of coding paths and errors, gives the coder interfaces their default behaviour,
 * provides encoders that drop their input, and defines the coded forms of Date, Data, URL and
 * Value. Paths grow by copying, so a parent's path stays intact while its children extend it.
 * Errors come from static factories as shared const objects whose description() renders the path
 * and then any underlying error. Discarding encoders and containers hand a non-owning sink pointer
 * down to the sub-encoders they create, and failures travel back up through it, so a sink must
 * outlive whatever was made from it. Value's coding recurses through the containers it opens.
 */
#include "Platform/Foundation/Coder.hpp"

namespace foundation {

// MARK: Keys and paths

CodingKey CodingKey::index(std::size_t index) {
    // Sets both the text and the integer, since describeCodingPath needs the two to agree before
    // it prints a position: index(3) gives "Index 3" with 3, shown as "[3]".
    return CodingKey("Index " + std::to_string(index), static_cast<int>(index));
}

// Walks the keys from the outermost inwards. An empty path gives "$"; the keys "listings",
// index(0), "id" give "$.listings[0].id".
std::string describeCodingPath(const CodingPath& path) {
    std::string out = "$";
    for (const CodingKey& key : path) {
        // The integer alone is not enough. A key with an integer but other text prints as ".text",
        // and a dictionary key that merely reads "Index 0" has no integer and prints as ".Index
        // 0".
        if (key.intValue && key.stringValue == "Index " + std::to_string(*key.intValue))
            out += "[" + std::to_string(*key.intValue) + "]";
        else
            out += "." + key.stringValue;
    }
    return out;
}

CodingPath appending(const CodingPath& path, CodingKey key) {
    CodingPath out;
    // Reserves the extra slot before the copy, so that the assignment and the push_back can share
    // one allocation.
    out.reserve(path.size() + 1);
    out = path;
    out.push_back(std::move(key));
    return out;
}

const char* integerTypeName(IntegerType type) {
    switch (type) {
        case IntegerType::int8:
            return "Int8";
        case IntegerType::int16:
            return "Int16";
        case IntegerType::int32:
            return "Int32";
        case IntegerType::int64:
            return "Int64";
        case IntegerType::uint8:
            return "UInt8";
        case IntegerType::uint16:
            return "UInt16";
        case IntegerType::uint32:
            return "UInt32";
        case IntegerType::uint64:
            return "UInt64";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new width is added without a name.
    return "Int";
}

// MARK: Errors

DecodingError::DecodingError(Kind kind, std::string expectedType, std::optional<CodingKey> key, Context context)
    : kind_(kind), expectedType_(std::move(expectedType)), key_(std::move(key)), context_(std::move(context)) {}

std::shared_ptr<const DecodingError> DecodingError::typeMismatch(std::string expectedType, Context context) {
    return std::make_shared<const DecodingError>(Kind::typeMismatch, std::move(expectedType), std::nullopt,
                                                 std::move(context));
}
std::shared_ptr<const DecodingError> DecodingError::valueNotFound(std::string expectedType, Context context) {
    return std::make_shared<const DecodingError>(Kind::valueNotFound, std::move(expectedType), std::nullopt,
                                                 std::move(context));
}
// The missing key is stored beside the context and not appended to the path, which therefore names
// the container that was searched. The other factories leave key() empty.
std::shared_ptr<const DecodingError> DecodingError::keyNotFound(CodingKey key, Context context) {
    return std::make_shared<const DecodingError>(Kind::keyNotFound, std::string(), std::move(key), std::move(context));
}
std::shared_ptr<const DecodingError> DecodingError::dataCorrupted(Context context) {
    return std::make_shared<const DecodingError>(Kind::dataCorrupted, std::string(), std::nullopt, std::move(context));
}
std::shared_ptr<const DecodingError> DecodingError::dataCorruptedError(std::string_view key,
                                                                       const CodingPath& containerPath,
                                                                       std::string debugDescription) {
    // Extends the path to the offending entry, unlike keyNotFound, because here the entry exists
    // and its content is at fault. There is no underlying error.
    return dataCorrupted({appending(containerPath, CodingKey(key)), std::move(debugDescription), nullptr});
}

const char* DecodingError::kindName(Kind kind) {
    switch (kind) {
        case Kind::typeMismatch:
            return "typeMismatch";
        case Kind::valueNotFound:
            return "valueNotFound";
        case Kind::keyNotFound:
            return "keyNotFound";
        case Kind::dataCorrupted:
            return "dataCorrupted";
    }
    return "dataCorrupted";
}

// localizedDescription() chooses its text by comparing this result with 4865, so the two must
// change together.
long DecodingError::code() const { return kind_ == Kind::keyNotFound || kind_ == Kind::valueNotFound ? 4865 : 4864; }

std::string DecodingError::localizedDescription() const {
    return code() == 4865 ? "The data couldn\u2019t be read because it is missing."
                          : "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
}

std::string DecodingError::description() const {
    std::string out = kindName(kind_);
    out += " at " + describeCodingPath(context_.codingPath) + ": " + context_.debugDescription;
    // Recurses through describeCodingError, so a chain of causes nests in parentheses, each with
    // its own path: "dataCorrupted at $.a: Bad value (typeMismatch at $: ...)".
    if (context_.underlyingError) out += " (" + describeCodingError(*context_.underlyingError) + ")";
    return out;
}

EncodingError::EncodingError(std::string valueDescription, Context context)
    : value_(std::move(valueDescription)), context_(std::move(context)) {}

std::shared_ptr<const EncodingError> EncodingError::invalidValue(std::string valueDescription, Context context) {
    return std::make_shared<const EncodingError>(std::move(valueDescription), std::move(context));
}

std::string EncodingError::localizedDescription() const {
    return "The data couldn\u2019t be written because it isn\u2019t in the correct format.";
}

std::string EncodingError::description() const {
    std::string out =
        "invalidValue(" + value_ + ") at " + describeCodingPath(context_.codingPath) + ": " + context_.debugDescription;
    if (context_.underlyingError) out += " (" + describeCodingError(*context_.underlyingError) + ")";
    return out;
}

// Tries the two coding errors first because their description() carries the path. Another error
// gives its localized text, followed by a space and the "NSDebugDescription" entry of its user
// info when there is one.
std::string describeCodingError(const Error& error) {
    if (auto* d = dynamic_cast<const DecodingError*>(&error)) return d->description();
    if (auto* e = dynamic_cast<const EncodingError*>(&error)) return e->description();
    auto& info = error.userInfo();
    if (auto it = info.find("NSDebugDescription"); it != info.end())
        return error.localizedDescription() + " " + it->second;
    return error.localizedDescription();
}

namespace coding_detail {

std::string shortTypeName(const std::type_info& type) {
    std::string full = demangledTypeName(type);
    // Drop namespace qualifiers outside template arguments.
    std::string out;
    // Counts the open angle brackets. Only a "::" at depth 0 moves the start of the result, so the
    // qualifiers of template arguments stay: "foundation::Box<foundation::Date>" has its only
    // top-level "::" at offset 10, the start becomes 12, and "Box<foundation::Date>" is returned.
    int depth = 0;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            // The last top-level "::" wins, so enclosing classes are dropped along with
            // namespaces: "a::Outer::Inner" becomes "Inner". A name without qualifiers keeps start
            // 0 and is returned whole.
            segmentStart = i + 2;
            ++i;
        }
    }
    return full.substr(segmentStart);
}

ErrorPtr sinkNotFilled(const CodingPath& path, const std::string& typeName) {
    return DecodingError::dataCorrupted({path, "The decoder produced no " + typeName + " value.", nullptr});
}

// Appends the rejected key to the map's path, so the error points at the entry;
// missingMapValueError has no such entry to name and uses the container's path as given.
ErrorPtr invalidMapKeyError(const CodingPath& path, const std::string& keyTypeName, std::string_view key) {
    return DecodingError::dataCorrupted({appending(path, CodingKey(key)),
                                         "Could not convert key \"" + std::string(key) + "\" to " + keyTypeName + ".",
                                         nullptr});
}

ErrorPtr missingMapValueError(const CodingPath& path) {
    return DecodingError::dataCorrupted(
        {path, "Unkeyed container reached end before value in key/value pairs for Dictionary.", nullptr});
}

}  // namespace coding_detail

// rawText is inserted as it stands, so a caller that wants quotes around a string value must
// include them.
ErrorPtr invalidRawValueError(const CodingPath& path, const std::string& typeName, const std::string& rawTypeName,
                              const std::string& rawText) {
    return DecodingError::dataCorrupted(
        {path, "Cannot initialize " + typeName + " from invalid " + rawTypeName + " value " + rawText, nullptr});
}

// MARK: Defaults of the interfaces

const CodingUserInfo& Encoder::userInfo() const {
    // Allocated once and never deleted, so the returned reference stays valid even while other
    // static objects are being destroyed at exit. Initialisation of a local static is thread-safe.
    static const auto* empty = new CodingUserInfo();
    return *empty;
}

const CodingUserInfo& Decoder::userInfo() const {
    static const auto* empty = new CodingUserInfo();
    return *empty;
}

Result<void> Decoder::withContainer(Result<void> (*body)(void*, KeyedDecodingContainer&), void* context) {
    // The local handle keeps the container alive while body runs; body must not keep the
    // reference, which dangles once this returns. When the container cannot be opened, body is not
    // called and the error is passed on.
    auto c = container();
    if (!c) return c.error();
    return body(context, c.value());
}

Result<bool> KeyedDecodingContainerProtocol::isAbsentOrNil(std::string_view key) {
    // Must come before decodeNil, which reports keyNotFound for a missing key and would turn a
    // merely absent optional entry into a failure.
    if (!contains(key)) return true;
    return decodeNil(key);
}

// MARK: Discarding containers

namespace {

// Ignores each value but still tracks paths, so that sub-encoders report failures at the right
// place. encodeEncodable does not run the value's own encoding, so failures which that encoding
// would have raised are not seen. sink_ is not owned and may be null.
class DiscardingKeyed final : public KeyedEncodingContainerProtocol {
public:
    DiscardingKeyed(CodingPath path, Encoder* sink) : path_(std::move(path)), sink_(sink) {}
    const CodingPath& codingPath() const override { return path_; }
    void encodeNil(std::string_view) override {}
    void encodeBool(bool, std::string_view) override {}
    void encodeString(std::string_view, std::string_view) override {}
    void encodeDouble(double, std::string_view) override {}
    void encodeInt(std::int64_t, IntegerType, std::string_view) override {}
    void encodeUInt(std::uint64_t, IntegerType, std::string_view) override {}
    void encodeEncodable(const EncodableRef&, std::string_view) override {}
    // The nested-container methods are defined further down, because DiscardingUnkeyed has to be
    // complete before one can be created.
    KeyedEncodingContainer nestedContainer(std::string_view key) override;
    UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key) override;
    std::shared_ptr<Encoder> superEncoder() override {
        return makeDiscardingEncoder(appending(path_, CodingKey::superKey()), sink_);
    }
    std::shared_ptr<Encoder> superEncoder(std::string_view key) override {
        return makeDiscardingEncoder(appending(path_, CodingKey(key)), sink_);
    }

private:
    CodingPath path_;
    Encoder* sink_;
};

// Drops values like DiscardingKeyed but counts them, so coding code that reads count() sees it
// advance and later elements get the right index in their paths.
class DiscardingUnkeyed final : public UnkeyedEncodingContainerProtocol {
public:
    DiscardingUnkeyed(CodingPath path, Encoder* sink) : path_(std::move(path)), sink_(sink) {}
    const CodingPath& codingPath() const override { return path_; }
    std::size_t count() const override { return count_; }
    void encodeNil() override { ++count_; }
    void encodeBool(bool) override { ++count_; }
    void encodeString(std::string_view) override { ++count_; }
    void encodeDouble(double) override { ++count_; }
    void encodeInt(std::int64_t, IntegerType) override { ++count_; }
    void encodeUInt(std::uint64_t, IntegerType) override { ++count_; }
    void encodeEncodable(const EncodableRef&) override { ++count_; }
    KeyedEncodingContainer nestedContainer() override {
        // The post-increment uses the current count as the element's index and then claims the
        // slot: with two elements already counted, the nested path ends in "[2]" and count()
        // becomes 3. The unkeyed and super-encoder requests below do the same, so a super-encoder
        // takes a list position here and not the key "super".
        return KeyedEncodingContainer(
            std::make_shared<DiscardingKeyed>(appending(path_, CodingKey::index(count_++)), sink_));
    }
    UnkeyedEncodingContainer nestedUnkeyedContainer() override {
        return UnkeyedEncodingContainer(
            std::make_shared<DiscardingUnkeyed>(appending(path_, CodingKey::index(count_++)), sink_));
    }
    std::shared_ptr<Encoder> superEncoder() override {
        return makeDiscardingEncoder(appending(path_, CodingKey::index(count_++)), sink_);
    }

private:
    CodingPath path_;
    Encoder* sink_;
    std::size_t count_ = 0;
};

// Needs no sink, because a single-value container creates no sub-encoders that could fail.
class DiscardingSingle final : public SingleValueEncodingContainerProtocol {
public:
    explicit DiscardingSingle(CodingPath path) : path_(std::move(path)) {}
    const CodingPath& codingPath() const override { return path_; }
    void encodeNil() override {}
    void encodeBool(bool) override {}
    void encodeString(std::string_view) override {}
    void encodeDouble(double) override {}
    void encodeInt(std::int64_t, IntegerType) override {}
    void encodeUInt(std::uint64_t, IntegerType) override {}
    void encodeEncodable(const EncodableRef&) override {}

private:
    CodingPath path_;
};

KeyedEncodingContainer DiscardingKeyed::nestedContainer(std::string_view key) {
    return KeyedEncodingContainer(std::make_shared<DiscardingKeyed>(appending(path_, CodingKey(key)), sink_));
}
UnkeyedEncodingContainer DiscardingKeyed::nestedUnkeyedContainer(std::string_view key) {
    return UnkeyedEncodingContainer(std::make_shared<DiscardingUnkeyed>(appending(path_, CodingKey(key)), sink_));
}

// Keeps the first failure for itself and forwards each one to the sink, so an error raised deep
// inside discarded output still reaches the encoder that refused the container.
class DiscardingEncoder final : public Encoder {
public:
    DiscardingEncoder(CodingPath path, Encoder* sink) : path_(std::move(path)), sink_(sink) {}
    const CodingPath& codingPath() const override { return path_; }
    // Borrows the sink's user info, so coding code that consults it takes the same path as in a
    // real encoding.
    const CodingUserInfo& userInfo() const override { return sink_ ? sink_->userInfo() : Encoder::userInfo(); }
    KeyedEncodingContainer container() override {
        // Passes this encoder, not sink_, as the container's sink. A failure in a sub-encoder is
        // then recorded here before going further up, and this encoder must outlive its
        // containers.
        return KeyedEncodingContainer(std::make_shared<DiscardingKeyed>(path_, this));
    }
    UnkeyedEncodingContainer unkeyedContainer() override {
        return UnkeyedEncodingContainer(std::make_shared<DiscardingUnkeyed>(path_, this));
    }
    SingleValueEncodingContainer singleValueContainer() override {
        return SingleValueEncodingContainer(std::make_shared<DiscardingSingle>(path_));
    }
    void fail(ErrorPtr error) override {
        // Forwards a copy before the move below; in the other order the sink could be handed an
        // emptied pointer.
        if (sink_) sink_->fail(error);
        if (!error_) error_ = std::move(error);
    }
    // Also true when the sink failed earlier for an unrelated reason, which lets coding code stop
    // early.
    bool failed() const override { return error_ != nullptr || (sink_ && sink_->failed()); }

private:
    CodingPath path_;
    Encoder* sink_;
    ErrorPtr error_;
};

}  // namespace

KeyedEncodingContainer KeyedEncodingContainer::discarding(CodingPath path) {
    // With a null sink, a failure in a sub-encoder made from this container goes no further than
    // that sub-encoder, and user info is empty. The caller has to record the refusal itself.
    return KeyedEncodingContainer(std::make_shared<DiscardingKeyed>(std::move(path), nullptr));
}
UnkeyedEncodingContainer UnkeyedEncodingContainer::discarding(CodingPath path) {
    return UnkeyedEncodingContainer(std::make_shared<DiscardingUnkeyed>(std::move(path), nullptr));
}
SingleValueEncodingContainer SingleValueEncodingContainer::discarding(CodingPath path) {
    return SingleValueEncodingContainer(std::make_shared<DiscardingSingle>(std::move(path)));
}
// Stores sink as a raw pointer without taking ownership.
std::shared_ptr<Encoder> makeDiscardingEncoder(CodingPath path, Encoder* sink) {
    return std::make_shared<DiscardingEncoder>(std::move(path), sink);
}

// MARK: Standard types

void CodingTraits<Date>::encode(const Date& value, Encoder& encoder) {
    // Writes a plain double, seconds since 2001-01-01. EncodableRef::encode leads here for a Date,
    // so passing the Date itself back to the container could recurse without end.
    encoder.singleValueContainer().encode(value.timeIntervalSinceReferenceDate);
}

Result<Date> CodingTraits<Date>::decode(Decoder& decoder) {
    auto seconds = decodeValue<double>(decoder);
    if (!seconds) return seconds.error();
    return Date(seconds.value());
}

void CodingTraits<Data>::encode(const Data& value, Encoder& encoder) {
    // Opens the list before looking at the bytes, so empty Data still asks for a list. Each byte
    // is one number: the bytes 1 and 255 become [1, 255].
    auto c = encoder.unkeyedContainer();
    for (std::uint8_t byte : value) c.encode(byte);
}

Result<Data> CodingTraits<Data>::decode(Decoder& decoder) {
    auto c = decoder.unkeyedContainer();
    if (!c) return c.error();
    Data data;
    // Terminates because a successful decode moves to the next element and a failed one returns at
    // once, discarding the bytes gathered so far.
    while (!c.value().isAtEnd()) {
        auto byte = c.value().decode<std::uint8_t>();
        if (!byte) return byte.error();
        data.append(byte.value());
    }
    return data;
}

void CodingTraits<URL>::encode(const URL& value, Encoder& encoder) {
    encoder.singleValueContainer().encode(value.absoluteString());
}

Result<URL> CodingTraits<URL>::decode(Decoder& decoder) {
    // Opens the container directly instead of calling decodeValue, because its path is needed
    // below if the text decodes but does not form a URL.
    auto c = decoder.singleValueContainer();
    if (!c) return c.error();
    auto text = c.value().decode<std::string>();
    if (!text) return text.error();
    auto url = URL::create(text.value());
    if (!url) return DecodingError::dataCorrupted({c.value().codingPath(), "Invalid URL string.", nullptr});
    return *url;
}

void CodingTraits<Value>::encode(const Value& value, Encoder& encoder) {
    // Each accessor is dereferenced without a test, relying on kind() having selected the matching
    // case.
    switch (value.kind()) {
        case Value::Kind::null:
            encoder.singleValueContainer().encodeNil();
            break;
        case Value::Kind::boolean:
            encoder.singleValueContainer().encode(*value.asBool());
            break;
        case Value::Kind::integer:
            encoder.singleValueContainer().encode(*value.asInt64());
            break;
        case Value::Kind::unsignedInteger:
            encoder.singleValueContainer().encode(*value.asUInt64());
            break;
        case Value::Kind::real:
            encoder.singleValueContainer().encode(*value.asDouble());
            break;
        case Value::Kind::string:
            encoder.singleValueContainer().encode(*value.asString());
            break;
        case Value::Kind::data:
            // Data and dates go through encodeValue, so a format's own forms for them apply;
            // calling their CodingTraits directly would force the list of bytes or the plain
            // seconds.
            encodeValue(*value.asData(), encoder);
            break;
        case Value::Kind::date:
            encodeValue(*value.asDate(), encoder);
            break;
        case Value::Kind::array: {
            auto c = encoder.unkeyedContainer();
            for (const Value& element : *value.asArray()) c.encode(element);
            break;
        }
        case Value::Kind::dictionary: {
            auto c = encoder.container();
            // Recurses per entry through the container, which extends the path with the entry's
            // key.
            for (const auto& entry : *value.asDictionary()) c.encode(entry.value, entry.key);
            break;
        }
        case Value::Kind::object:
            // Records the failure and writes nothing; the encoder reports it at the end, while
            // encoding of the surrounding values goes on.
            encoder.fail(EncodingError::invalidValue(
                "object", {encoder.codingPath(), "An object value has no coded form.", nullptr}));
            break;
    }
}

Result<Value> CodingTraits<Value>::decode(Decoder& decoder) {
    // A format that is not a Value tree: try each kind in turn.
    if (auto single = decoder.singleValueContainer()) {
        auto& c = single.value();
        // The order decides the resulting kind, and a failed attempt is simply dropped. Null comes
        // first. Signed integers precede unsigned ones, so with a range-checking format 5 becomes
        // an integer and only values above 9223372036854775807 become unsigned. Double comes after
        // both and catches fractions such as 1.5.
        if (c.decodeNil()) return Value();
        if (auto b = c.decode<bool>()) return Value(b.value());
        if (auto i = c.decode<std::int64_t>()) return Value(i.value());
        if (auto u = c.decode<std::uint64_t>()) return Value(u.value());
        if (auto d = c.decode<double>()) return Value(d.value());
        // Dates and data are not attempted, so they come back as whatever plain kind their coded
        // form has, such as a number, a string or an array.
        if (auto s = c.decode<std::string>()) return Value(std::move(s).value());
    }
    // Reached when the input is no single value of a kind tried above. A refusal here is not an
    // error yet, as the input may still be a list.
    if (auto keyed = decoder.container()) {
        Value::Dictionary dict;
        for (const std::string& key : keyed.value().allKeys()) {
            auto v = keyed.value().decode<Value>(key);
            // Once the container is open its shape is settled, so a failing entry ends the whole
            // decoding instead of leading to the next attempt.
            if (!v) return v.error();
            dict.set(key, std::move(v).value());
        }
        return Value(std::move(dict));
    }
    // The last shape to try, so its error is the one reported when nothing matched.
    auto unkeyed = decoder.unkeyedContainer();
    if (!unkeyed) return unkeyed.error();
    Value::Array array;
    while (!unkeyed.value().isAtEnd()) {
        // Decodes recursively, one level of calls per level of nesting. A null element yields a
        // null Value and still takes its place in the array.
        auto v = unkeyed.value().decode<Value>();
        if (!v) return v.error();
        array.push_back(std::move(v).value());
    }
    return Value(std::move(array));
}

}  // namespace foundation
