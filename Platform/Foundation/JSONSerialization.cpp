#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/JSONSerializationInternal.hpp"
#include "Platform/Foundation/KeyHash.hpp"
#include "Platform/Foundation/SerializationErrors.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/ValueEntryBlocks.hpp"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace foundation {

// The reader builds values in place: a page's value tree holds tens of
// thousands of values, and a temporary for each, moved and then destroyed,
// was a tenth of the reading time. Each slot it fills is a fresh null Value, so
// its contents are constructed over it: a null holds nothing to destroy first.
struct detail::ValueBuilding {
    template <class T, class... A>
    static T& construct(Value& value, A&&... arguments) {
        std::construct_at(&value.storage_, std::in_place_type<T>, std::forward<A>(arguments)...);
        return *std::get_if<T>(&value.storage_);
    }
    // The dictionary's count, which grows as the reader constructs each entry in its room.
    static std::size_t& size(ValueDictionary& dictionary) { return dictionary.size_; }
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
    Value* insert(ValueDictionary::Entry* entries, std::string_view key, std::size_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t h = detail::documentKeyHash(key) & mask;
        for (;;) {
            long slot = slots_[h];
            if (slot < 0) {
                slots_[h] = static_cast<long>(index);
                used_.push_back(h);
                return nullptr;
            }
            auto& entry = entries[static_cast<std::size_t>(slot)];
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

// Reads simdjson's tape itself: one word per value (two for a number), a container's
// first word holding the index past its end and its element count, a string's the
// offset of its length and bytes. Going through the DOM's element, array and object
// views cost a third of the conversion.
class TapeReader {
public:
    TapeReader(const simdjson::dom::document& document, detail::EntryArena& arena)
        : tape_(document.tape.get()), strings_(document.string_buf.get()), arena_(&arena) {}

    // At most the number of object members within the value at `index`: each takes a word
    // for its key and at least one for its value.
    static std::size_t membersWithin(const simdjson::dom::document& document, std::size_t index) {
        const std::uint64_t word = document.tape[index];
        const auto type = static_cast<simdjson::internal::tape_type>(word >> 56);
        if (type != simdjson::internal::tape_type::START_ARRAY && type != simdjson::internal::tape_type::START_OBJECT)
            return 0;
        return (endOf(word) - index) / 2;
    }

    // Builds the value at `index` into `out`, a null Value; the index past it. Inline in the
    // containers' loops, so that a scalar costs no call.
    [[gnu::always_inline]] std::size_t read(std::size_t index, Value& out, std::size_t depth) const {
        using Build = detail::ValueBuilding;
        const std::uint64_t word = tape_[index];
        switch (static_cast<simdjson::internal::tape_type>(word >> 56)) {
            case simdjson::internal::tape_type::STRING: {
                const std::string_view text = textOf(word);
                Build::construct<std::string>(out, text.data(), text.size());
                return index + 1;
            }
            case simdjson::internal::tape_type::INT64:
                Build::construct<std::int64_t>(out, numberAfter<std::int64_t>(index));
                return index + 2;
            case simdjson::internal::tape_type::UINT64:
                Build::construct<std::uint64_t>(out, numberAfter<std::uint64_t>(index));
                return index + 2;
            case simdjson::internal::tape_type::DOUBLE:
                Build::construct<double>(out, numberAfter<double>(index));
                return index + 2;
            case simdjson::internal::tape_type::TRUE_VALUE:
                Build::construct<bool>(out, true);
                return index + 1;
            case simdjson::internal::tape_type::FALSE_VALUE:
                Build::construct<bool>(out, false);
                return index + 1;
            case simdjson::internal::tape_type::START_ARRAY:
                return readArray(index, word, Build::construct<Value::Array>(out), depth);
            case simdjson::internal::tape_type::START_OBJECT:
                return readObject(index, word, Build::construct<ValueDictionary>(out), depth);
            default:  // null
                return index + 1;
        }
    }

private:
    static std::size_t endOf(std::uint64_t word) { return static_cast<std::uint32_t>(word); }

    std::string_view textOf(std::uint64_t word) const {
        const std::uint8_t* at = strings_ + (word & simdjson::internal::JSON_VALUE_MASK);
        std::uint32_t length;
        std::memcpy(&length, at, sizeof length);
        return {reinterpret_cast<const char*>(at + sizeof length), length};
    }

    template <class T>
    T numberAfter(std::size_t index) const {
        T number;
        std::memcpy(&number, &tape_[index + 1], sizeof number);
        return number;
    }

    // An element's index past it, without reading it.
    std::size_t skip(std::size_t index) const {
        const std::uint64_t word = tape_[index];
        switch (static_cast<simdjson::internal::tape_type>(word >> 56)) {
            case simdjson::internal::tape_type::START_ARRAY:
            case simdjson::internal::tape_type::START_OBJECT:
                return endOf(word);
            case simdjson::internal::tape_type::INT64:
            case simdjson::internal::tape_type::UINT64:
            case simdjson::internal::tape_type::DOUBLE:
                return index + 2;
            default:
                return index + 1;
        }
    }

    // The number of elements (or members) of the container at `index`; the tape's count
    // saturates at 2^24 - 1, and a container that long is counted out.
    std::size_t countOf(std::size_t index, std::uint64_t word, std::size_t step) const {
        const std::size_t count = (word >> 32) & simdjson::internal::JSON_COUNT_MASK;
        if (count < simdjson::internal::JSON_COUNT_MASK) return count;
        std::size_t counted = 0;
        for (std::size_t i = index + 1; i < endOf(word) - 1; i = skip(i + step - 1)) ++counted;
        return counted;
    }

    // Containers are sized once to their count and filled slot by slot: appending each
    // element cost a call and a capacity check per value.
    [[gnu::noinline]] std::size_t readArray(std::size_t index, std::uint64_t word, Value::Array& items,
                                            std::size_t depth) const {
        const std::size_t end = endOf(word);
        items.resize(countOf(index, word, 1));
        Value* slot = items.data();
        for (std::size_t i = index + 1; i < end - 1;) i = read(i, *slot++, depth + 1);
        return end;
    }

    [[gnu::noinline]] std::size_t readObject(std::size_t index, std::uint64_t word, ValueDictionary& dictionary,
                                             std::size_t depth) const {
        const std::size_t end = endOf(word);
        const std::size_t count = countOf(index, word, 2);
        if (count == 0) return end;
        // Entries [0, filled) hold the keys read so far; a repeated key leaves the rest of the
        // room unused.
        ValueDictionary::Entry* const first = arena_->place(dictionary, count);
        std::size_t& filled = detail::ValueBuilding::size(dictionary);
        const auto fill = [&](std::string_view key) -> Value& {
            ValueDictionary::Entry* entry = first + filled;
            ::new (static_cast<void*>(entry)) ValueDictionary::Entry{std::string(key.data(), key.size()), Value()};
            ++filled;
            return entry->value;
        };
        if (count < 2) {
            for (std::size_t i = index + 1; i < end - 1;) i = read(i + 1, fill(textOf(tape_[i])), depth + 1);
            return end;
        }
        if (count <= 12) {
            for (std::size_t i = index + 1; i < end - 1;) {
                const std::string_view key = textOf(tape_[i]);
                Value* earlier = nullptr;
                for (std::size_t k = 0; k < filled; ++k) {
                    if (first[k].key == key) {
                        earlier = &first[k].value;
                        break;
                    }
                }
                i = read(i + 1, earlier ? cleared(*earlier) : fill(key), depth + 1);
            }
        } else {
            KeySet& seen = keySetForDepth(depth);
            seen.prepare(count);
            for (std::size_t i = index + 1; i < end - 1;) {
                const std::string_view key = textOf(tape_[i]);
                Value* earlier = seen.insert(first, key, filled);
                i = read(i + 1, earlier ? cleared(*earlier) : fill(key), depth + 1);
            }
            seen.reset();
        }
        return end;
    }

    // A repeated key's value, emptied for the later one.
    static Value& cleared(Value& value) {
        value = Value();
        return value;
    }

    const std::uint64_t* tape_;
    const std::uint8_t* strings_;
    detail::EntryArena* arena_;
};

}  // namespace
}  // namespace foundation

// The DOM element keeps its place on the tape to itself; its friend hands it over.
template <>
class simdjson::internal::string_builder<foundation::detail::ValueBuilding> {
public:
    static const internal::tape_ref& place(const dom::element& element) { return element.tape; }
};

namespace foundation {
namespace {

Value convert(const simdjson::dom::element& element) {
    const auto& place = simdjson::internal::string_builder<detail::ValueBuilding>::place(element);
    Value out;
    detail::EntryArena arena(TapeReader::membersWithin(*place.doc, place.json_index));
    TapeReader(*place.doc, arena).read(place.json_index, out, 0);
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
