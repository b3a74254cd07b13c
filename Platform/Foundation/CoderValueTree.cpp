#include "Platform/Foundation/CoderValueTree.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"

namespace foundation {

// MARK: Key strategies

std::string KeyEncodingStrategy::toSnakeCase(std::string_view key) {
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::string out;
    out.reserve(key.size() + 4);
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (upper(c)) {
            // A word starts at an upper-case letter after a lower-case one, and at the last
            // upper-case letter of a run that a lower-case letter follows ("URLSession").
            bool boundary = i > 0 && (lower(key[i - 1]) || (key[i - 1] >= '0' && key[i - 1] <= '9') ||
                                      (upper(key[i - 1]) && i + 1 < key.size() && lower(key[i + 1])));
            if (boundary) out.push_back('_');
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string KeyDecodingStrategy::fromSnakeCase(std::string_view key) {
    std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) return std::string(key);
    std::size_t last = key.find_last_not_of('_');
    std::string_view body = key.substr(first, last - first + 1);
    if (body.find('_') == std::string_view::npos) return std::string(key);
    std::string out(key.substr(0, first));
    bool firstWord = true;
    std::size_t i = 0;
    while (i <= body.size()) {
        std::size_t next = body.find('_', i);
        if (next == std::string_view::npos) next = body.size();
        std::string_view word = body.substr(i, next - i);
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = word[k];
            bool makeUpper = !firstWord && k == 0;
            if (makeUpper && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!makeUpper && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            out.push_back(c);
        }
        if (!word.empty()) firstWord = false;
        i = next + 1;
    }
    out += key.substr(last + 1);
    return out;
}

namespace {

const ISO8601DateFormatter& iso8601Formatter() {
    static const auto* formatter = new ISO8601DateFormatter();
    return *formatter;
}

std::string numberText(double d) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

std::string numberText(const Value& v) {
    if (auto i = v.asInt64(); i && v.isInteger()) return std::to_string(*i);
    if (auto u = v.asUInt64(); u && v.isInteger()) return std::to_string(*u);
    return numberText(v.asDouble().value_or(0));
}

// The double whose shortest text is the float's shortest text (0.1f is written 0.1).
double widenFloat(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, f);
    double d = 0;
    std::from_chars(buffer, r.ptr, d);
    return d;
}

// MARK: Encoding

struct Node {
    enum class Kind { empty, scalar, array, dictionary };
    Kind kind = Kind::empty;
    Value scalar;
    std::vector<std::unique_ptr<Node>> elements;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> entries;

    void reset() { *this = Node(); }
    void set(Value v) {
        reset();
        kind = Kind::scalar;
        scalar = std::move(v);
    }
    Node* entry(std::string key) {
        for (auto& [k, n] : entries)
            if (k == key) return n.get();
        entries.emplace_back(std::move(key), std::make_unique<Node>());
        return entries.back().second.get();
    }
    Node* append() {
        elements.push_back(std::make_unique<Node>());
        return elements.back().get();
    }
};

Value toValue(Node& node) {
    switch (node.kind) {
        case Node::Kind::scalar:
            return std::move(node.scalar);
        case Node::Kind::array: {
            Value::Array array;
            array.reserve(node.elements.size());
            for (auto& e : node.elements) array.push_back(toValue(*e));
            return Value(std::move(array));
        }
        case Node::Kind::empty:
        case Node::Kind::dictionary: {
            Value::Dictionary dict;
            dict.reserve(node.entries.size());
            for (auto& [k, n] : node.entries) dict.appendUnchecked(std::move(k), toValue(*n));
            return Value(std::move(dict));
        }
    }
    return Value();
}

struct EncodeState {
    const ValueEncodingOptions& options;
    ErrorPtr error;
    void fail(ErrorPtr e) {
        if (!error) error = std::move(e);
    }
};

void encodeInto(EncodeState& state, const CodingPath& path, Node* node, const EncodableRef& value);

class TreeEncoder final : public Encoder {
public:
    TreeEncoder(EncodeState& state, CodingPath path, Node* node) : state_(state), path_(std::move(path)), node_(node) {}
    const CodingPath& codingPath() const override { return path_; }
    const CodingUserInfo& userInfo() const override { return state_.options.userInfo; }
    KeyedEncodingContainer container() override;
    UnkeyedEncodingContainer unkeyedContainer() override;
    SingleValueEncodingContainer singleValueContainer() override;
    void fail(ErrorPtr error) override { state_.fail(std::move(error)); }
    bool failed() const override { return state_.error != nullptr; }

private:
    EncodeState& state_;
    CodingPath path_;
    Node* node_;
};

Value boxDouble(EncodeState& state, double d, bool isFloat, const CodingPath& path) {
    if (std::isfinite(d)) return Value(d);
    const auto& s = state.options.nonConformingFloats;
    if (s.kind == NonConformingFloatStrategy::Kind::allow) return Value(d);
    if (s.kind == NonConformingFloatStrategy::Kind::convertToString) {
        if (std::isnan(d)) return Value(s.nan);
        return Value(d > 0 ? s.positiveInfinity : s.negativeInfinity);
    }
    const std::string name = std::string(isFloat ? "Float" : "Double") + (std::isnan(d) ? ".nan"
                                                                          : d > 0       ? ".infinity"
                                                                                        : "(-infinity)");
    state.fail(EncodingError::invalidValue(
        std::isnan(d) ? "nan"
        : d > 0       ? "inf"
                      : "-inf",
        {path,
         "Unable to encode " + name + " directly in " + state.options.formatName +
             ". Use a non-conforming float strategy (convertToString) to specify how the value should be encoded.",
         nullptr}));
    return Value();
}

Value nilValue(const EncodeState& state) {
    if (state.options.nilPlaceholder) return Value(*state.options.nilPlaceholder);
    return Value();
}

std::string writtenKey(const EncodeState& state, const CodingPath& containerPath, std::string_view key) {
    switch (state.options.keys.kind) {
        case KeyEncodingStrategy::Kind::useDefaultKeys:
            return std::string(key);
        case KeyEncodingStrategy::Kind::convertToSnakeCase:
            return KeyEncodingStrategy::toSnakeCase(key);
        case KeyEncodingStrategy::Kind::custom:
            return state.options.keys.transform ? state.options.keys.transform(appending(containerPath, CodingKey(key)))
                                                : std::string(key);
    }
    return std::string(key);
}

class KeyedEncoder final : public KeyedEncodingContainerProtocol {
public:
    KeyedEncoder(EncodeState& state, CodingPath path, Node* node)
        : state_(state), path_(std::move(path)), node_(node) {}
    const CodingPath& codingPath() const override { return path_; }
    void encodeNil(std::string_view key) override { slot(key)->set(nilValue(state_)); }
    void encodeBool(bool value, std::string_view key) override { slot(key)->set(Value(value)); }
    void encodeString(std::string_view value, std::string_view key) override { slot(key)->set(Value(value)); }
    void encodeDouble(double value, std::string_view key) override {
        slot(key)->set(boxDouble(state_, value, false, appending(path_, CodingKey(key))));
    }
    void encodeFloat(float value, std::string_view key) override {
        slot(key)->set(boxDouble(state_, widenFloat(value), true, appending(path_, CodingKey(key))));
    }
    void encodeInt(std::int64_t value, IntegerType, std::string_view key) override { slot(key)->set(Value(value)); }
    void encodeUInt(std::uint64_t value, IntegerType, std::string_view key) override { slot(key)->set(Value(value)); }
    void encodeEncodable(const EncodableRef& value, std::string_view key) override {
        Node* n = slot(key);
        n->reset();
        encodeInto(state_, appending(path_, CodingKey(key)), n, value);
    }
    KeyedEncodingContainer nestedContainer(std::string_view key) override {
        Node* n = slot(key);
        if (n->kind != Node::Kind::dictionary) {
            n->reset();
            n->kind = Node::Kind::dictionary;
        }
        return KeyedEncodingContainer(std::make_shared<KeyedEncoder>(state_, appending(path_, CodingKey(key)), n));
    }
    UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key) override;
    std::shared_ptr<Encoder> superEncoder() override { return superEncoder("super"); }
    std::shared_ptr<Encoder> superEncoder(std::string_view key) override {
        Node* n = slot(key);
        n->reset();
        return std::make_shared<TreeEncoder>(state_, appending(path_, CodingKey(key)), n);
    }

private:
    Node* slot(std::string_view key) { return node_->entry(writtenKey(state_, path_, key)); }

    EncodeState& state_;
    CodingPath path_;
    Node* node_;
};

class UnkeyedEncoder final : public UnkeyedEncodingContainerProtocol {
public:
    UnkeyedEncoder(EncodeState& state, CodingPath path, Node* node)
        : state_(state), path_(std::move(path)), node_(node) {}
    const CodingPath& codingPath() const override { return path_; }
    std::size_t count() const override { return node_->elements.size(); }
    void encodeNil() override { node_->append()->set(nilValue(state_)); }
    void encodeBool(bool value) override { node_->append()->set(Value(value)); }
    void encodeString(std::string_view value) override { node_->append()->set(Value(value)); }
    void encodeDouble(double value) override {
        Value v = boxDouble(state_, value, false, appending(path_, CodingKey::index(count())));
        node_->append()->set(std::move(v));
    }
    void encodeFloat(float value) override {
        Value v = boxDouble(state_, widenFloat(value), true, appending(path_, CodingKey::index(count())));
        node_->append()->set(std::move(v));
    }
    void encodeInt(std::int64_t value, IntegerType) override { node_->append()->set(Value(value)); }
    void encodeUInt(std::uint64_t value, IntegerType) override { node_->append()->set(Value(value)); }
    void encodeEncodable(const EncodableRef& value) override {
        CodingPath path = appending(path_, CodingKey::index(count()));
        encodeInto(state_, path, node_->append(), value);
    }
    KeyedEncodingContainer nestedContainer() override {
        CodingPath path = appending(path_, CodingKey::index(count()));
        Node* n = node_->append();
        n->kind = Node::Kind::dictionary;
        return KeyedEncodingContainer(std::make_shared<KeyedEncoder>(state_, std::move(path), n));
    }
    UnkeyedEncodingContainer nestedUnkeyedContainer() override {
        CodingPath path = appending(path_, CodingKey::index(count()));
        Node* n = node_->append();
        n->kind = Node::Kind::array;
        return UnkeyedEncodingContainer(std::make_shared<UnkeyedEncoder>(state_, std::move(path), n));
    }
    std::shared_ptr<Encoder> superEncoder() override {
        CodingPath path = appending(path_, CodingKey::index(count()));
        return std::make_shared<TreeEncoder>(state_, std::move(path), node_->append());
    }

private:
    EncodeState& state_;
    CodingPath path_;
    Node* node_;
};

UnkeyedEncodingContainer KeyedEncoder::nestedUnkeyedContainer(std::string_view key) {
    Node* n = slot(key);
    if (n->kind != Node::Kind::array) {
        n->reset();
        n->kind = Node::Kind::array;
    }
    return UnkeyedEncodingContainer(std::make_shared<UnkeyedEncoder>(state_, appending(path_, CodingKey(key)), n));
}

class SingleEncoder final : public SingleValueEncodingContainerProtocol {
public:
    SingleEncoder(EncodeState& state, const CodingPath& path, Node* node) : state_(state), path_(path), node_(node) {}
    const CodingPath& codingPath() const override { return path_; }
    void encodeNil() override { node_->set(nilValue(state_)); }
    void encodeBool(bool value) override { node_->set(Value(value)); }
    void encodeString(std::string_view value) override { node_->set(Value(value)); }
    void encodeDouble(double value) override { node_->set(boxDouble(state_, value, false, path_)); }
    void encodeFloat(float value) override { node_->set(boxDouble(state_, widenFloat(value), true, path_)); }
    void encodeInt(std::int64_t value, IntegerType) override { node_->set(Value(value)); }
    void encodeUInt(std::uint64_t value, IntegerType) override { node_->set(Value(value)); }
    void encodeEncodable(const EncodableRef& value) override {
        node_->reset();
        encodeInto(state_, path_, node_, value);
    }

private:
    EncodeState& state_;
    CodingPath path_;
    Node* node_;
};

KeyedEncodingContainer TreeEncoder::container() {
    if (node_->kind == Node::Kind::empty) node_->kind = Node::Kind::dictionary;
    if (node_->kind != Node::Kind::dictionary) {
        state_.fail(EncodingError::invalidValue(
            "container", {path_, "Attempt to push a keyed container where a value is already encoded.", nullptr}));
        return KeyedEncodingContainer::discarding(path_);
    }
    return KeyedEncodingContainer(std::make_shared<KeyedEncoder>(state_, path_, node_));
}

UnkeyedEncodingContainer TreeEncoder::unkeyedContainer() {
    if (node_->kind == Node::Kind::empty) node_->kind = Node::Kind::array;
    if (node_->kind != Node::Kind::array) {
        state_.fail(EncodingError::invalidValue(
            "container", {path_, "Attempt to push an unkeyed container where a value is already encoded.", nullptr}));
        return UnkeyedEncodingContainer::discarding(path_);
    }
    return UnkeyedEncodingContainer(std::make_shared<UnkeyedEncoder>(state_, path_, node_));
}

SingleValueEncodingContainer TreeEncoder::singleValueContainer() {
    return SingleValueEncodingContainer(std::make_shared<SingleEncoder>(state_, path_, node_));
}

// Runs an encoding step into `node`; nothing encoded gives an empty dictionary.
template <class F>
void encodeWithChild(EncodeState& state, const CodingPath& path, Node* node, F&& f) {
    TreeEncoder child(state, path, node);
    f(child);
    if (node->kind == Node::Kind::empty) node->kind = Node::Kind::dictionary;
}

void encodeDate(EncodeState& state, const CodingPath& path, Node* node, Date date) {
    const auto& s = state.options.dates;
    switch (s.kind) {
        case DateEncodingStrategy::Kind::deferredToDate:
            encodeWithChild(state, path, node, [&](Encoder& e) { CodingTraits<Date>::encode(date, e); });
            return;
        case DateEncodingStrategy::Kind::secondsSince1970:
            node->set(Value(date.timeIntervalSince1970()));
            return;
        case DateEncodingStrategy::Kind::millisecondsSince1970:
            node->set(Value(1000.0 * date.timeIntervalSince1970()));
            return;
        case DateEncodingStrategy::Kind::iso8601:
            node->set(Value(iso8601Formatter().string(date)));
            return;
        case DateEncodingStrategy::Kind::formatted:
            node->set(Value(s.format ? s.format(date) : std::string()));
            return;
        case DateEncodingStrategy::Kind::custom:
            encodeWithChild(state, path, node, [&](Encoder& e) {
                if (s.encode) s.encode(date, e);
            });
            return;
        case DateEncodingStrategy::Kind::native:
            node->set(Value(date));
            return;
    }
}

void encodeData(EncodeState& state, const CodingPath& path, Node* node, const Data& data) {
    const auto& s = state.options.data;
    switch (s.kind) {
        case DataEncodingStrategy::Kind::deferredToData:
            encodeWithChild(state, path, node, [&](Encoder& e) { CodingTraits<Data>::encode(data, e); });
            return;
        case DataEncodingStrategy::Kind::base64:
            node->set(Value(base64EncodedString(data)));
            return;
        case DataEncodingStrategy::Kind::custom:
            encodeWithChild(state, path, node, [&](Encoder& e) {
                if (s.encode) s.encode(data, e);
            });
            return;
        case DataEncodingStrategy::Kind::native:
            node->set(Value(data));
            return;
    }
}

void encodeInto(EncodeState& state, const CodingPath& path, Node* node, const EncodableRef& value) {
    if (const Date* date = value.as<Date>()) return encodeDate(state, path, node, *date);
    if (const Data* data = value.as<Data>()) return encodeData(state, path, node, *data);
    encodeWithChild(state, path, node, [&](Encoder& e) { value.encode(e); });
}

// MARK: Decoding

struct DecodeState {
    const ValueDecodingOptions& options;
    bool isNil(const Value& v) const {
        return v.isNull() || (options.nilPlaceholder && v.isString() && *v.asString() == *options.nilPlaceholder);
    }
};

// A coding path built only when an error needs it: a container's path plus a key or index.
struct PathRef {
    const CodingPath& base;
    std::string_view key;
    std::optional<std::size_t> index;
    bool hasKey = false;

    static PathRef at(const CodingPath& path) { return {path, {}, std::nullopt, false}; }
    static PathRef at(const CodingPath& path, std::string_view key) { return {path, key, std::nullopt, true}; }
    static PathRef at(const CodingPath& path, std::size_t index) { return {path, {}, index, false}; }
    CodingPath materialize() const {
        if (index) return appending(base, CodingKey::index(*index));
        if (hasKey) return appending(base, CodingKey(key));
        return base;
    }
};

std::string found(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::null:
            return "null";
        case Value::Kind::boolean:
            return "a boolean";
        case Value::Kind::integer:
        case Value::Kind::unsignedInteger:
        case Value::Kind::real:
            return "a number";
        case Value::Kind::string:
            return "a string";
        case Value::Kind::data:
            return "data";
        case Value::Kind::date:
            return "a date";
        case Value::Kind::array:
            return "an array";
        case Value::Kind::dictionary:
            return "a dictionary";
        case Value::Kind::object:
            return "an object";
    }
    return "a value";
}

ErrorPtr valueNotFound(const std::string& type, const PathRef& path) {
    return DecodingError::valueNotFound(
        type, {path.materialize(), "Expected " + type + " value but found null instead.", nullptr});
}

ErrorPtr typeMismatch(const std::string& type, const Value& v, const PathRef& path) {
    return DecodingError::typeMismatch(
        type, {path.materialize(), "Expected to decode " + type + " but found " + found(v) + " instead.", nullptr});
}

ErrorPtr doesNotFit(const DecodeState& state, const Value& v, const std::string& type, const PathRef& path) {
    return DecodingError::dataCorrupted(
        {path.materialize(),
         "Parsed " + state.options.formatName + " number <" + numberText(v) + "> does not fit in " + type + ".",
         nullptr});
}

Result<bool> unboxBool(const DecodeState& state, const Value& v, const PathRef& path) {
    if (auto b = v.asBool()) return *b;
    if (state.isNil(v)) return valueNotFound("Bool", path);
    return typeMismatch("Bool", v, path);
}

Result<std::string> unboxString(const DecodeState& state, const Value& v, const PathRef& path) {
    if (state.isNil(v)) return valueNotFound("String", path);
    if (const std::string* s = v.asString()) return *s;
    return typeMismatch("String", v, path);
}

Result<double> unboxDouble(const DecodeState& state, const Value& v, const PathRef& path, const char* type = "Double") {
    if (v.isNumber()) return *v.asDouble();
    if (state.isNil(v)) return valueNotFound(type, path);
    const auto& s = state.options.nonConformingFloats;
    if (const std::string* text = v.asString(); text && s.kind == NonConformingFloatStrategy::Kind::convertToString) {
        if (*text == s.positiveInfinity) return std::numeric_limits<double>::infinity();
        if (*text == s.negativeInfinity) return -std::numeric_limits<double>::infinity();
        if (*text == s.nan) return std::numeric_limits<double>::quiet_NaN();
    }
    return typeMismatch(type, v, path);
}

Result<float> unboxFloat(const DecodeState& state, const Value& v, const PathRef& path) {
    auto d = unboxDouble(state, v, path, "Float");
    if (!d) return d.error();
    double x = d.value();
    if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
        return doesNotFit(state, v, "Float", path);
    return static_cast<float>(x);
}

Result<std::int64_t> unboxInt(const DecodeState& state, const Value& v, IntegerType type, const PathRef& path) {
    if (!v.isNumber()) {
        if (state.isNil(v)) return valueNotFound(integerTypeName(type), path);
        return typeMismatch(integerTypeName(type), v, path);
    }
    auto i = v.asInt64();
    if (!i || *i < integerTypeMin(type) || (*i > 0 && static_cast<std::uint64_t>(*i) > integerTypeMax(type)))
        return doesNotFit(state, v, integerTypeName(type), path);
    return *i;
}

Result<std::uint64_t> unboxUInt(const DecodeState& state, const Value& v, IntegerType type, const PathRef& path) {
    if (!v.isNumber()) {
        if (state.isNil(v)) return valueNotFound(integerTypeName(type), path);
        return typeMismatch(integerTypeName(type), v, path);
    }
    auto u = v.asUInt64();
    if (!u || *u > integerTypeMax(type)) return doesNotFit(state, v, integerTypeName(type), path);
    return *u;
}

Result<void> unboxDecodable(const DecodeState& state, const Value& v, const PathRef& path, const DecodableSink& sink);

class TreeDecoder final : public Decoder {
public:
    TreeDecoder(const DecodeState& state, const Value* value, CodingPath path)
        : state_(state), value_(value), path_(std::move(path)) {}
    const CodingPath& codingPath() const override { return path_; }
    const CodingUserInfo& userInfo() const override { return state_.options.userInfo; }
    Result<KeyedDecodingContainer> container() override;
    Result<UnkeyedDecodingContainer> unkeyedContainer() override;
    Result<SingleValueDecodingContainer> singleValueContainer() override;

private:
    const DecodeState& state_;
    const Value* value_;
    CodingPath path_;
};

ErrorPtr keyNotFound(const CodingPath& path, std::string_view key) {
    return DecodingError::keyNotFound(CodingKey(key),
                                      {path, "No value associated with key \"" + std::string(key) + "\".", nullptr});
}

class KeyedDecoder final : public KeyedDecodingContainerProtocol {
public:
    KeyedDecoder(const DecodeState& state, CodingPath path, const ValueDictionary* dict)
        : state_(state), path_(std::move(path)), dict_(dict) {
        const auto& keys = state_.options.keys;
        if (keys.kind == KeyDecodingStrategy::Kind::useDefaultKeys) {
            // Records read many keys a document leaves out; a hash index keeps those misses
            // from scanning every entry.
            if (dict_->size() > 8) buildIndex();
            return;
        }
        converted_.emplace();
        converted_->reserve(dict_->size());
        for (const auto& entry : *dict_) {
            std::string key = keys.kind == KeyDecodingStrategy::Kind::convertFromSnakeCase
                                  ? KeyDecodingStrategy::fromSnakeCase(entry.key)
                              : keys.transform ? keys.transform(appending(path_, CodingKey(entry.key)))
                                               : entry.key;
            converted_->emplace_back(std::move(key), &entry.value);
        }
    }

    const CodingPath& codingPath() const override { return path_; }
    std::vector<std::string> allKeys() const override {
        if (!converted_) return dict_->keys();
        std::vector<std::string> keys;
        for (const auto& [k, v] : *converted_) keys.push_back(k);
        return keys;
    }
    bool contains(std::string_view key) const override { return lookup(key) != nullptr; }
    Result<bool> decodeNil(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return state_.isNil(*v);
    }
    Result<bool> isAbsentOrNil(std::string_view key) override {
        const Value* v = lookup(key);
        return !v || state_.isNil(*v);
    }
    Result<bool> decodeBool(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxBool(state_, *v, PathRef::at(path_, key));
    }
    Result<std::string> decodeString(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxString(state_, *v, PathRef::at(path_, key));
    }
    Result<double> decodeDouble(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxDouble(state_, *v, PathRef::at(path_, key));
    }
    Result<float> decodeFloat(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxFloat(state_, *v, PathRef::at(path_, key));
    }
    Result<std::int64_t> decodeInt(IntegerType type, std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxInt(state_, *v, type, PathRef::at(path_, key));
    }
    Result<std::uint64_t> decodeUInt(IntegerType type, std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxUInt(state_, *v, type, PathRef::at(path_, key));
    }
    Result<void> decodeDecodable(const DecodableSink& sink, std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return unboxDecodable(state_, *v, PathRef::at(path_, key), sink);
    }
    Result<KeyedDecodingContainer> nestedContainer(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return TreeDecoder(state_, v, appending(path_, CodingKey(key))).container();
    }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer(std::string_view key) override {
        const Value* v = lookup(key);
        if (!v) return keyNotFound(path_, key);
        return TreeDecoder(state_, v, appending(path_, CodingKey(key))).unkeyedContainer();
    }
    Result<std::shared_ptr<Decoder>> superDecoder() override { return superDecoder("super"); }
    Result<std::shared_ptr<Decoder>> superDecoder(std::string_view key) override {
        const Value* v = lookup(key);
        return std::shared_ptr<Decoder>(
            std::make_shared<TreeDecoder>(state_, v ? v : &Value::null(), appending(path_, CodingKey(key))));
    }

private:
    void buildIndex() {
        index_.assign(std::bit_ceil(dict_->size() * 2), 0);
        const std::size_t mask = index_.size() - 1;
        std::uint32_t i = 0;
        for (const auto& entry : *dict_) {
            std::size_t h = std::hash<std::string_view>()(entry.key) & mask;
            while (index_[h] != 0) h = (h + 1) & mask;
            index_[h] = ++i;
        }
    }

    const Value* lookup(std::string_view key) const {
        if (!index_.empty()) {
            const std::size_t mask = index_.size() - 1;
            for (std::size_t h = std::hash<std::string_view>()(key) & mask; index_[h] != 0; h = (h + 1) & mask) {
                const auto& entry = dict_->entryAt(index_[h] - 1);
                if (entry.key == key) return &entry.value;
            }
            return nullptr;
        }
        if (!converted_) return dict_->find(key, hint_);
        for (const auto& [k, v] : *converted_)
            if (k == key) return v;
        return nullptr;
    }

    const DecodeState& state_;
    CodingPath path_;
    const ValueDictionary* dict_;
    mutable std::size_t hint_ = 0;
    std::vector<std::uint32_t> index_;  // entry index + 1 by key hash; 0 is free
    std::optional<std::vector<std::pair<std::string, const Value*>>> converted_;
};

class UnkeyedDecoder final : public UnkeyedDecodingContainerProtocol {
public:
    UnkeyedDecoder(const DecodeState& state, CodingPath path, const Value::Array* array)
        : state_(state), path_(std::move(path)), array_(array) {}

    const CodingPath& codingPath() const override { return path_; }
    std::optional<std::size_t> count() const override { return array_->size(); }
    bool isAtEnd() const override { return index_ >= array_->size(); }
    std::size_t currentIndex() const override { return index_; }

    Result<bool> decodeNil() override {
        if (isAtEnd()) return atEnd("Optional<Any>");
        if (!state_.isNil((*array_)[index_])) return false;
        ++index_;
        return true;
    }
    Result<bool> decodeBool() override {
        return next<bool>("Bool", [&](const Value& v, const PathRef& p) { return unboxBool(state_, v, p); });
    }
    Result<std::string> decodeString() override {
        return next<std::string>("String", [&](const Value& v, const PathRef& p) { return unboxString(state_, v, p); });
    }
    Result<double> decodeDouble() override {
        return next<double>("Double", [&](const Value& v, const PathRef& p) { return unboxDouble(state_, v, p); });
    }
    Result<float> decodeFloat() override {
        return next<float>("Float", [&](const Value& v, const PathRef& p) { return unboxFloat(state_, v, p); });
    }
    Result<std::int64_t> decodeInt(IntegerType type) override {
        return next<std::int64_t>(integerTypeName(type),
                                  [&](const Value& v, const PathRef& p) { return unboxInt(state_, v, type, p); });
    }
    Result<std::uint64_t> decodeUInt(IntegerType type) override {
        return next<std::uint64_t>(integerTypeName(type),
                                   [&](const Value& v, const PathRef& p) { return unboxUInt(state_, v, type, p); });
    }
    Result<void> decodeDecodable(const DecodableSink& sink) override {
        if (isAtEnd()) return atEnd(sink.typeName());
        auto r = unboxDecodable(state_, (*array_)[index_], PathRef::at(path_, index_), sink);
        if (r) ++index_;
        return r;
    }
    Result<KeyedDecodingContainer> nestedContainer() override {
        if (isAtEnd()) return atEnd("KeyedDecodingContainer");
        auto r = TreeDecoder(state_, &(*array_)[index_], appending(path_, CodingKey::index(index_))).container();
        if (r) ++index_;
        return r;
    }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer() override {
        if (isAtEnd()) return atEnd("UnkeyedDecodingContainer");
        auto r = TreeDecoder(state_, &(*array_)[index_], appending(path_, CodingKey::index(index_))).unkeyedContainer();
        if (r) ++index_;
        return r;
    }
    Result<std::shared_ptr<Decoder>> superDecoder() override {
        if (isAtEnd()) return atEnd("Decoder");
        auto decoder =
            std::make_shared<TreeDecoder>(state_, &(*array_)[index_], appending(path_, CodingKey::index(index_)));
        ++index_;
        return std::shared_ptr<Decoder>(decoder);
    }

private:
    ErrorPtr atEnd(const std::string& type) const {
        return DecodingError::valueNotFound(
            type, {appending(path_, CodingKey::index(index_)), "Unkeyed container is at end.", nullptr});
    }
    template <class T, class F>
    Result<T> next(const std::string& type, F&& unbox) {
        if (isAtEnd()) return atEnd(type);
        Result<T> r = unbox((*array_)[index_], PathRef::at(path_, index_));
        if (r) ++index_;
        return r;
    }

    const DecodeState& state_;
    CodingPath path_;
    const Value::Array* array_;
    std::size_t index_ = 0;
};

class SingleDecoder final : public SingleValueDecodingContainerProtocol {
public:
    SingleDecoder(const DecodeState& state, const CodingPath& path, const Value* value)
        : state_(state), path_(path), value_(value) {}
    const CodingPath& codingPath() const override { return path_; }
    bool decodeNil() override { return state_.isNil(*value_); }
    Result<bool> decodeBool() override { return unboxBool(state_, *value_, PathRef::at(path_)); }
    Result<std::string> decodeString() override { return unboxString(state_, *value_, PathRef::at(path_)); }
    Result<double> decodeDouble() override { return unboxDouble(state_, *value_, PathRef::at(path_)); }
    Result<float> decodeFloat() override { return unboxFloat(state_, *value_, PathRef::at(path_)); }
    Result<std::int64_t> decodeInt(IntegerType type) override {
        return unboxInt(state_, *value_, type, PathRef::at(path_));
    }
    Result<std::uint64_t> decodeUInt(IntegerType type) override {
        return unboxUInt(state_, *value_, type, PathRef::at(path_));
    }
    Result<void> decodeDecodable(const DecodableSink& sink) override {
        return unboxDecodable(state_, *value_, PathRef::at(path_), sink);
    }

private:
    const DecodeState& state_;
    CodingPath path_;
    const Value* value_;
};

Result<KeyedDecodingContainer> TreeDecoder::container() {
    const std::string type = "Dictionary<String, Any>";
    if (state_.isNil(*value_))
        return DecodingError::valueNotFound(
            type, {path_, "Cannot get keyed decoding container -- found null value instead.", nullptr});
    const ValueDictionary* dict = value_->asDictionary();
    if (!dict) return typeMismatch(type, *value_, PathRef::at(path_));
    return KeyedDecodingContainer(std::make_shared<KeyedDecoder>(state_, path_, dict));
}

Result<UnkeyedDecodingContainer> TreeDecoder::unkeyedContainer() {
    const std::string type = "Array<Any>";
    if (state_.isNil(*value_))
        return DecodingError::valueNotFound(
            type, {path_, "Cannot get unkeyed decoding container -- found null value instead.", nullptr});
    const Value::Array* array = value_->asArray();
    if (!array) return typeMismatch(type, *value_, PathRef::at(path_));
    return UnkeyedDecodingContainer(std::make_shared<UnkeyedDecoder>(state_, path_, array));
}

Result<SingleValueDecodingContainer> TreeDecoder::singleValueContainer() {
    return SingleValueDecodingContainer(std::make_shared<SingleDecoder>(state_, path_, value_));
}

Result<void> decodeDate(const DecodeState& state, const Value& v, const PathRef& path, const DecodableSink& sink) {
    const auto& s = state.options.dates;
    auto store = [&](Result<Date> r) -> Result<void> {
        if (!r) return r.error();
        sink.set<Date>(r.value());
        return {};
    };
    auto seconds = [&](double scale) -> Result<void> {
        auto d = unboxDouble(state, v, path, "Date");
        if (!d) return d.error();
        sink.set<Date>(Date::withTimeIntervalSince1970(d.value() / scale));
        return {};
    };
    switch (s.kind) {
        case DateDecodingStrategy::Kind::deferredToDate: {
            TreeDecoder child(state, &v, path.materialize());
            return store(CodingTraits<Date>::decode(child));
        }
        case DateDecodingStrategy::Kind::secondsSince1970:
            return seconds(1);
        case DateDecodingStrategy::Kind::millisecondsSince1970:
            return seconds(1000);
        case DateDecodingStrategy::Kind::iso8601:
        case DateDecodingStrategy::Kind::formatted: {
            auto text = unboxString(state, v, path);
            if (!text) return text.error();
            const bool iso = s.kind == DateDecodingStrategy::Kind::iso8601;
            std::optional<Date> date = iso       ? iso8601Formatter().date(text.value())
                                       : s.parse ? s.parse(text.value())
                                                 : std::nullopt;
            if (!date)
                return DecodingError::dataCorrupted({path.materialize(),
                                                     iso ? "Expected date string to be ISO8601-formatted."
                                                         : "Date string does not match format expected by formatter.",
                                                     nullptr});
            sink.set<Date>(*date);
            return {};
        }
        case DateDecodingStrategy::Kind::custom: {
            TreeDecoder child(state, &v, path.materialize());
            if (!s.decode)
                return DecodingError::dataCorrupted({path.materialize(), "No custom date decoder.", nullptr});
            return store(s.decode(child));
        }
        case DateDecodingStrategy::Kind::native:
            if (auto d = v.asDate()) {
                sink.set<Date>(*d);
                return {};
            }
            if (state.isNil(v)) return valueNotFound("Date", path);
            return typeMismatch("Date", v, path);
    }
    return {};
}

Result<void> decodeData(const DecodeState& state, const Value& v, const PathRef& path, const DecodableSink& sink) {
    const auto& s = state.options.data;
    auto store = [&](Result<Data> r) -> Result<void> {
        if (!r) return r.error();
        sink.set<Data>(std::move(r).value());
        return {};
    };
    switch (s.kind) {
        case DataDecodingStrategy::Kind::deferredToData: {
            TreeDecoder child(state, &v, path.materialize());
            return store(CodingTraits<Data>::decode(child));
        }
        case DataDecodingStrategy::Kind::base64: {
            auto text = unboxString(state, v, path);
            if (!text) return text.error();
            auto data = dataFromBase64(text.value());
            if (!data)
                return DecodingError::dataCorrupted(
                    {path.materialize(), "Encountered Data is not valid Base64.", nullptr});
            sink.set<Data>(std::move(*data));
            return {};
        }
        case DataDecodingStrategy::Kind::custom: {
            TreeDecoder child(state, &v, path.materialize());
            if (!s.decode)
                return DecodingError::dataCorrupted({path.materialize(), "No custom data decoder.", nullptr});
            return store(s.decode(child));
        }
        case DataDecodingStrategy::Kind::native:
            if (const Data* d = v.asData()) {
                sink.set<Data>(*d);
                return {};
            }
            if (state.isNil(v)) return valueNotFound("Data", path);
            return typeMismatch("Data", v, path);
    }
    return {};
}

Result<void> unboxDecodable(const DecodeState& state, const Value& v, const PathRef& path, const DecodableSink& sink) {
    if (sink.is<Date>()) return decodeDate(state, v, path, sink);
    if (sink.is<Data>()) return decodeData(state, v, path, sink);
    if (sink.is<Value>()) {
        sink.set<Value>(v);
        return {};
    }
    TreeDecoder child(state, &v, path.materialize());
    return sink.decode(child);
}

}  // namespace

Result<Value> encodeToValue(const EncodableRef& value, const ValueEncodingOptions& options) {
    EncodeState state{options, nullptr};
    Node root;
    if (value.is<Date>() || value.is<Data>()) {
        encodeInto(state, {}, &root, value);
    } else {
        TreeEncoder encoder(state, {}, &root);
        value.encode(encoder);
    }
    if (state.error) return state.error;
    if (root.kind == Node::Kind::empty) {
        const std::string type = coding_detail::shortTypeName(value.type());
        return EncodingError::invalidValue(type, {{}, "Top-level " + type + " did not encode any values.", nullptr});
    }
    return toValue(root);
}

Result<void> decodeFromValue(const Value& tree, const DecodableSink& sink, const ValueDecodingOptions& options) {
    DecodeState state{options};
    const CodingPath root;
    return unboxDecodable(state, tree, PathRef::at(root), sink);
}

}  // namespace foundation
