#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/JSONSerializationInternal.hpp"
#include "Platform/Foundation/KeyHash.hpp"
#include "Platform/Foundation/SerializationErrors.hpp"
#include "Platform/Foundation/Text.hpp"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace foundation {

// The reader builds values in place: a page's value tree holds tens of
// thousands of values, and a temporary for each, moved and then destroyed,
// was a tenth of the reading time.
struct detail::ValueBuilding {
    template <class T, class... A>
    static T& emplace(Value& value, A&&... arguments) {
        return value.storage_.template emplace<T>(std::forward<A>(arguments)...);
    }
    static Value& appendEntry(ValueDictionary& dictionary, std::string_view key) {
        auto& entry = dictionary.entries_.emplace_back();
        entry.key.append(key.data(), key.size());
        return entry.value;
    }
};

static_assert(Data::paddingSize >= simdjson::SIMDJSON_PADDING, "Data must carry the JSON parser's padding");

namespace {

ErrorPtr jsonReadError(const std::string& debug) { return serializationReadError(debug); }
ErrorPtr jsonWriteError(const std::string& debug) { return serializationWriteError(debug); }

// MARK: Reading

// Keys seen in one object, for keeping each key once (the last value wins, at the
// position of the first). One table per thread and nesting level, reused.
class KeySet {
public:
    // The entry with the same key seen before, or null after recording this one.
    Value* insert(ValueDictionary& dict, std::string_view key, std::size_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t h = detail::documentKeyHash(key) & mask;
        for (;;) {
            long slot = slots_[h];
            if (slot < 0) {
                slots_[h] = static_cast<long>(index);
                used_.push_back(h);
                return nullptr;
            }
            auto& entry = *(dict.begin() + slot);
            if (entry.key == key) return &entry.value;
            h = (h + 1) & mask;
        }
    }
    void prepare(std::size_t capacity) {
        if (slots_.size() < capacity * 2) slots_.assign(std::bit_ceil(capacity * 2), -1);
    }
    void reset() {
        for (std::size_t h : used_) slots_[h] = -1;
        used_.clear();
    }

private:
    std::vector<long> slots_;
    std::vector<std::size_t> used_;
};

KeySet& keySetForDepth(std::size_t depth) {
    thread_local std::vector<std::unique_ptr<KeySet>> sets;
    while (sets.size() <= depth) sets.push_back(std::make_unique<KeySet>());
    return *sets[depth];
}

void convertInto(simdjson::dom::element element, Value& out, std::size_t depth);

void convertObjectInto(simdjson::dom::object object, Value& out, std::size_t depth) {
    using Build = detail::ValueBuilding;
    ValueDictionary& dict = Build::emplace<ValueDictionary>(out);
    const std::size_t n = object.size();
    dict.reserve(n);
    if (n < 2) {
        for (auto field : object) convertInto(field.value, Build::appendEntry(dict, field.key), depth + 1);
        return;
    }
    if (n <= 12) {
        for (auto field : object) {
            Value* earlier = dict.find(field.key);
            convertInto(field.value, earlier ? *earlier : Build::appendEntry(dict, field.key), depth + 1);
        }
        return;
    }
    KeySet& seen = keySetForDepth(depth);
    seen.prepare(n);
    for (auto field : object) {
        Value* earlier = seen.insert(dict, field.key, dict.size());
        convertInto(field.value, earlier ? *earlier : Build::appendEntry(dict, field.key), depth + 1);
    }
    seen.reset();
}

void convertInto(simdjson::dom::element element, Value& out, std::size_t depth) {
    using simdjson::dom::element_type;
    using Build = detail::ValueBuilding;
    switch (element.type()) {
        case element_type::ARRAY: {
            simdjson::dom::array array = element.get_array().value_unsafe();
            Value::Array& items = Build::emplace<Value::Array>(out);
            items.reserve(array.size());
            for (auto child : array) convertInto(child, items.emplace_back(), depth + 1);
            return;
        }
        case element_type::OBJECT:
            convertObjectInto(element.get_object().value_unsafe(), out, depth);
            return;
        case element_type::INT64:
            Build::emplace<std::int64_t>(out, element.get_int64().value_unsafe());
            return;
        case element_type::UINT64:
            Build::emplace<std::uint64_t>(out, element.get_uint64().value_unsafe());
            return;
        case element_type::DOUBLE:
            Build::emplace<double>(out, element.get_double().value_unsafe());
            return;
        case element_type::STRING: {
            std::string_view text = element.get_string().value_unsafe();
            Build::emplace<std::string>(out, text.data(), text.size());
            return;
        }
        case element_type::BOOL:
            Build::emplace<bool>(out, element.get_bool().value_unsafe());
            return;
        case element_type::NULL_VALUE:
            Build::emplace<std::monostate>(out);
            return;
    }
}

Value convert(simdjson::dom::element element) {
    Value out;
    convertInto(element, out, 0);
    return out;
}

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The text with every integer literal beyond 64 bits turned into a floating-point literal
// (".0" appended), or none when there is none. Strings are skipped.
std::optional<std::string> widenHugeIntegers(std::string_view text) {
    std::string out;
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            while (end < text.size() && isNumberChar(text[end])) ++end;
            std::string_view token = text.substr(i, end - i);
            bool integral = token.find_first_of(".eE+") == std::string_view::npos;
            if (integral) {
                std::int64_t s;
                std::uint64_t u;
                const char* first = token.data();
                const char* last = token.data() + token.size();
                bool fits = std::from_chars(first, last, s).ec == std::errc() ||
                            (token[0] != '-' && std::from_chars(first, last, u).ec == std::errc());
                if (!fits && token.size() > 1) {
                    out.append(text.substr(copied, end - copied));
                    out += ".0";
                    copied = end;
                    changed = true;
                }
            }
            i = end;
            continue;
        }
        ++i;
    }
    if (!changed) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

// A parser per thread keeps its buffers between documents. A document read while the
// thread's parser still holds one (a decoder reading nested JSON text) gets a parser of
// its own, and so does a very large document, so the thread does not hold its memory.
struct ThreadJSONParser {
    simdjson::dom::parser parser;
    bool busy = false;
};

ThreadJSONParser& threadParser() {
    thread_local ThreadJSONParser parser;
    return parser;
}

}  // namespace

namespace json_reading {

Result<void> readDocument(const char* bytes, std::size_t count, bool padded, JSONReadingOptions options,
                          DocumentVisitor visit, void* context) {
    constexpr std::size_t kRetainedCapacity = 16u << 20;
    ThreadJSONParser& shared = threadParser();
    std::optional<simdjson::dom::parser> ownParser;
    simdjson::dom::parser* parser = &shared.parser;
    if (count > kRetainedCapacity || shared.busy) parser = &ownParser.emplace();

    simdjson::dom::element root;
    auto error = parser->parse(reinterpret_cast<const std::uint8_t*>(bytes), count, !padded).get(root);
    std::string widened;
    if (error == simdjson::NUMBER_ERROR) {
        if (auto text = widenHugeIntegers(std::string_view(bytes, count))) {
            widened = std::move(*text);
            error = parser->parse(widened).get(root);
        }
    }
    if (error) return jsonReadError(std::string("Invalid JSON: ") + simdjson::error_message(error));
    if (!options.fragmentsAllowed && !root.is_array() && !root.is_object())
        return jsonReadError("JSON text did not start with array or object and option to allow fragments not set.");
    struct BusyMark {
        bool* flag;
        ~BusyMark() {
            if (flag) *flag = false;
        }
    } mark{parser == &shared.parser ? &shared.busy : nullptr};
    if (mark.flag) *mark.flag = true;
    visit(context, root);
    return {};
}

Value valueOfElement(const simdjson::dom::element& element) { return convert(element); }

}  // namespace json_reading

namespace {

Result<Value> parse(const char* bytes, std::size_t count, bool padded, JSONReadingOptions options) {
    Value value;
    auto read = json_reading::readDocument(
        bytes, count, padded, options,
        [](void* context, const simdjson::dom::element& root) { *static_cast<Value*>(context) = convert(root); },
        &value);
    if (!read) return read.error();
    return value;
}

// MARK: Writing

template <class Json>
bool toJson(const Value& v, Json& out, std::string& failure, int depth) {
    if (depth > 1024) {
        failure = "JSON nested too deeply";
        return false;
    }
    switch (v.kind()) {
        case Value::Kind::null:
            out = nullptr;
            return true;
        case Value::Kind::boolean:
            out = *v.asBool();
            return true;
        case Value::Kind::integer:
            out = *v.asInt64();
            return true;
        case Value::Kind::unsignedInteger:
            out = *v.asUInt64();
            return true;
        case Value::Kind::real: {
            double d = *v.asDouble();
            if (std::isnan(d)) {
                failure = "Invalid number value (NaN) in JSON write";
                return false;
            }
            if (std::isinf(d)) {
                failure = "Invalid number value (infinite) in JSON write";
                return false;
            }
            // Whole numbers are written without a fraction, as the platform does.
            if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0 && !(d == 0 && std::signbit(d)))
                out = static_cast<std::int64_t>(d);
            else
                out = d;
            return true;
        }
        case Value::Kind::string:
            out = *v.asString();
            return true;
        case Value::Kind::array: {
            out = Json::array();
            for (const Value& e : *v.asArray()) {
                Json child;
                if (!toJson(e, child, failure, depth + 1)) return false;
                out.push_back(std::move(child));
            }
            return true;
        }
        case Value::Kind::dictionary: {
            out = Json::object();
            for (const auto& e : *v.asDictionary()) {
                Json child;
                if (!toJson(e.value, child, failure, depth + 1)) return false;
                out[e.key] = std::move(child);
            }
            return true;
        }
        case Value::Kind::data:
            failure = "Invalid type in JSON write (Data)";
            return false;
        case Value::Kind::date:
            failure = "Invalid type in JSON write (Date)";
            return false;
        case Value::Kind::object:
            failure = "Invalid type in JSON write (object)";
            return false;
    }
    return false;
}

template <class Json>
Result<std::string> writeJSONText(const Value& value, JSONWritingOptions options) {
    Json json;
    std::string failure;
    if (!toJson(value, json, failure, 0)) return jsonWriteError(failure);
    std::string text;
    try {
        text = json.dump(options.prettyPrinted ? 2 : -1, ' ', false, nlohmann::detail::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return jsonWriteError(std::string("Invalid string in JSON write: ") + e.what());
    }
    if (!options.withoutEscapingSlashes && text.find('/') != std::string::npos) {
        // "/" only occurs inside strings in JSON text, so every one can be escaped.
        std::string escaped;
        escaped.reserve(text.size() + 16);
        for (char c : text) {
            if (c == '/')
                escaped += "\\/";
            else
                escaped.push_back(c);
        }
        text = std::move(escaped);
    }
    return text;
}

// `text` as a JSON string, escaped as the JSON library escapes it; false when it is not UTF-8.
bool appendJSONString(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    if (!isValidUTF8(text)) return false;
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // A run that is written as it is, in one piece.
        std::size_t end = i;
        while (end < text.size()) {
            const auto c = static_cast<unsigned char>(text[end]);
            if (c < 0x20 || c == '"' || c == '\\' || (c == '/' && escapeSlashes)) break;
            ++end;
        }
        out.append(text.substr(i, end - i));
        if (end == text.size()) break;
        const auto c = static_cast<unsigned char>(text[end]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escaped, sizeof escaped);
            }
        }
        i = end + 1;
    }
    out.push_back('"');
    return true;
}

template <class Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Compact text in the dictionaries' own order, straight from the value: the text the JSON
// library writes for it, without building the library's tree first. Writing stops with
// `failure` set for what JSON cannot hold, as the library's path fails, and with
// `notUTF8` set for a text that is not UTF-8, which that path then reports as it does.
bool writeCompactJSON(const Value& v, std::string& out, bool escapeSlashes, std::string& failure, bool& notUTF8,
                      int depth) {
    if (depth > 1024) {
        failure = "JSON nested too deeply";
        return false;
    }
    switch (v.kind()) {
        case Value::Kind::null:
            out += "null";
            return true;
        case Value::Kind::boolean:
            out += *v.asBool() ? "true" : "false";
            return true;
        case Value::Kind::integer:
            appendInteger(out, *v.asInt64());
            return true;
        case Value::Kind::unsignedInteger:
            appendInteger(out, *v.asUInt64());
            return true;
        case Value::Kind::real: {
            nlohmann::ordered_json number;
            if (!toJson(v, number, failure, depth)) return false;
            out += number.dump();
            return true;
        }
        case Value::Kind::string:
            if (appendJSONString(out, *v.asString(), escapeSlashes)) return true;
            notUTF8 = true;
            return false;
        case Value::Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const Value& e : *v.asArray()) {
                if (!first) out.push_back(',');
                first = false;
                if (!writeCompactJSON(e, out, escapeSlashes, failure, notUTF8, depth + 1)) return false;
            }
            out.push_back(']');
            return true;
        }
        case Value::Kind::dictionary: {
            out.push_back('{');
            bool first = true;
            for (const auto& e : *v.asDictionary()) {
                if (!first) out.push_back(',');
                first = false;
                if (!appendJSONString(out, e.key, escapeSlashes)) {
                    notUTF8 = true;
                    return false;
                }
                out.push_back(':');
                if (!writeCompactJSON(e.value, out, escapeSlashes, failure, notUTF8, depth + 1)) return false;
            }
            out.push_back('}');
            return true;
        }
        case Value::Kind::data:
        case Value::Kind::date:
        case Value::Kind::object: {
            nlohmann::ordered_json unused;
            return toJson(v, unused, failure, depth);
        }
    }
    return false;
}

}  // namespace

Result<Value> JSONSerialization::jsonObject(const Data& data, JSONReadingOptions options) {
    return parse(data.chars(), data.count(), data.readablePadding() >= simdjson::SIMDJSON_PADDING, options);
}

Result<Value> JSONSerialization::jsonObject(std::string_view text, JSONReadingOptions options) {
    return parse(text.data(), text.size(), false, options);
}

Result<std::string> JSONSerialization::string(const Value& value, JSONWritingOptions options) {
    if (!options.fragmentsAllowed && !value.isArray() && !value.isDictionary())
        return jsonWriteError("Invalid top-level type in JSON write");
    if (options.sortedKeys) return writeJSONText<nlohmann::json>(value, options);
    if (!options.prettyPrinted) {
        std::string text;
        std::string failure;
        bool notUTF8 = false;
        if (writeCompactJSON(value, text, !options.withoutEscapingSlashes, failure, notUTF8, 0)) return text;
        if (!notUTF8) return jsonWriteError(failure);
    }
    return writeJSONText<nlohmann::ordered_json>(value, options);
}

Result<Data> JSONSerialization::data(const Value& value, JSONWritingOptions options) {
    auto text = string(value, options);
    if (!text) return text.error();
    return Data(text.value());
}

bool JSONSerialization::isValidJSONObject(const Value& value) { return string(value).ok(); }

}  // namespace foundation
