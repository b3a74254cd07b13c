#include "Platform/Foundation/CoderValueTree.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/CoderTreeDecodingInternal.hpp"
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

std::string codedNumberText(double d) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

std::string codedNumberText(const Value& v) {
    if (auto i = v.asInt64(); i && v.isInteger()) return std::to_string(*i);
    if (auto u = v.asUInt64(); u && v.isInteger()) return std::to_string(*u);
    return codedNumberText(v.asDouble().value_or(0));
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

// The Value tree as the decoding engine reads it.
struct ValueTreeNode {
    using Ref = const Value*;
    using Array = const Value::Array*;
    using Cursor = const Value*;
    static constexpr bool uniqueKeys = true;

    static Ref nullRef() { return &Value::null(); }
    static Value::Kind kind(Ref v) { return v->kind(); }
    static bool isNull(Ref v) { return v->isNull(); }
    static std::optional<bool> asBool(Ref v) { return v->asBool(); }
    static std::optional<std::string_view> asString(Ref v) {
        if (const std::string* s = v->asString()) return std::string_view(*s);
        return std::nullopt;
    }
    static const Value& scalar(Ref v) { return *v; }
    static const Value& toValue(Ref v) { return *v; }
    static std::optional<Date> asDate(Ref v) { return v->asDate(); }
    static const Data* asData(Ref v) { return v->asData(); }

    static bool asArray(Ref v, Array& out) {
        out = v->asArray();
        return out != nullptr;
    }
    static std::size_t size(Array a) { return a->size(); }
    static Cursor begin(Array a) { return a->data(); }
    static Ref at(Cursor c) { return c; }
    static void advance(Cursor& c) { ++c; }

    static bool isObject(Ref v) { return v->isDictionary(); }
    static std::size_t objectSize(Ref v) { return v->asDictionary()->size(); }
    template <class F>
    static void forEachField(Ref v, F&& f) {
        for (const auto& entry : *v->asDictionary()) f(std::string_view(entry.key), &entry.value);
    }
};

std::string foundText(Value::Kind kind) {
    switch (kind) {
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

}  // namespace

namespace tree_decoding {

CodingPath materializePath(const PathLink* link) {
    std::size_t depth = 0;
    for (const PathLink* l = link; l; l = l->parent) ++depth;
    CodingPath path;
    path.reserve(depth + 1);
    for (std::size_t i = 0; i < depth; ++i) path.emplace_back(std::string());
    std::size_t i = depth;
    for (const PathLink* l = link; l; l = l->parent) {
        --i;
        path[i] = l->isIndex ? CodingKey::index(l->index) : CodingKey(l->key);
    }
    return path;
}

CodingPath PathRef::materialize() const {
    CodingPath path = materializePath(base);
    if (step == Step::index) path.push_back(CodingKey::index(index));
    if (step == Step::key) path.push_back(CodingKey(key));
    return path;
}

ErrorPtr valueNotFoundError(std::string_view type, const PathRef& path) {
    return DecodingError::valueNotFound(
        std::string(type),
        {path.materialize(), "Expected " + std::string(type) + " value but found null instead.", nullptr});
}

ErrorPtr typeMismatchError(std::string_view type, Value::Kind found, const PathRef& path) {
    return DecodingError::typeMismatch(
        std::string(type),
        {path.materialize(), "Expected to decode " + std::string(type) + " but found " + foundText(found) + " instead.",
         nullptr});
}

ErrorPtr doesNotFitError(const DecodeState& state, const Value& number, std::string_view type, const PathRef& path) {
    return DecodingError::dataCorrupted({path.materialize(),
                                         "Parsed " + state.options.formatName + " number <" + codedNumberText(number) +
                                             "> does not fit in " + std::string(type) + ".",
                                         nullptr});
}

ErrorPtr keyNotFoundError(const PathLink* container, std::string_view key) {
    return DecodingError::keyNotFound(
        CodingKey(key),
        {materializePath(container), "No value associated with key \"" + std::string(key) + "\".", nullptr});
}

ErrorPtr atEndError(std::string_view type, const PathLink* container, std::size_t index) {
    return DecodingError::valueNotFound(
        std::string(type), {PathRef::at(container, index).materialize(), "Unkeyed container is at end.", nullptr});
}

ErrorPtr nullContainerError(bool keyed, const PathLink* path) {
    if (keyed)
        return DecodingError::valueNotFound(
            "Dictionary<String, Any>",
            {materializePath(path), "Cannot get keyed decoding container -- found null value instead.", nullptr});
    return DecodingError::valueNotFound(
        "Array<Any>",
        {materializePath(path), "Cannot get unkeyed decoding container -- found null value instead.", nullptr});
}

ErrorPtr notIso8601Error(bool iso, const PathRef& path) {
    return DecodingError::dataCorrupted({path.materialize(),
                                         iso ? "Expected date string to be ISO8601-formatted."
                                             : "Date string does not match format expected by formatter.",
                                         nullptr});
}

ErrorPtr noCustomDecoderError(bool date, const PathRef& path) {
    return DecodingError::dataCorrupted(
        {path.materialize(), date ? "No custom date decoder." : "No custom data decoder.", nullptr});
}

ErrorPtr notBase64Error(const PathRef& path) {
    return DecodingError::dataCorrupted({path.materialize(), "Encountered Data is not valid Base64.", nullptr});
}

std::optional<Date> iso8601Date(const std::string& text) { return iso8601Formatter().date(text); }

std::optional<Data> base64Data(std::string_view text) { return dataFromBase64(text); }

}  // namespace tree_decoding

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
    return tree_decoding::decodeTree<ValueTreeNode>(&tree, sink, options);
}

}  // namespace foundation
