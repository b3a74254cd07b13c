#include "Platform/Foundation/JSONDecoder.hpp"

#include <simdjson.h>

#include "Platform/Foundation/CoderTreeDecodingInternal.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/JSONSerializationInternal.hpp"

namespace foundation {

namespace {

// The parser's document as the decoding engine reads it: numbers, strings and keys as
// the parse into Value gives them (see JSONSerialization.cpp), without the copies.
struct JSONDocumentNode {
    struct Ref {
        simdjson::dom::element element;
        bool missing = false;  // a super-decoder's absent key reads as null
    };
    using Array = simdjson::dom::array;
    using Cursor = simdjson::dom::array::iterator;
    static constexpr bool uniqueKeys = false;

    static Ref nullRef() { return {{}, true}; }
    static Value::Kind kind(const Ref& r) {
        if (r.missing) return Value::Kind::null;
        using simdjson::dom::element_type;
        switch (r.element.type()) {
            case element_type::ARRAY:
                return Value::Kind::array;
            case element_type::OBJECT:
                return Value::Kind::dictionary;
            case element_type::INT64:
                return Value::Kind::integer;
            case element_type::UINT64:
                return Value::Kind::unsignedInteger;
            case element_type::DOUBLE:
                return Value::Kind::real;
            case element_type::STRING:
                return Value::Kind::string;
            case element_type::BOOL:
                return Value::Kind::boolean;
            case element_type::NULL_VALUE:
                break;
        }
        return Value::Kind::null;
    }
    static bool isNull(const Ref& r) { return r.missing || r.element.is_null(); }
    static std::optional<bool> asBool(const Ref& r) {
        if (r.missing || !r.element.is_bool()) return std::nullopt;
        return r.element.get_bool().value_unsafe();
    }
    static std::optional<std::string_view> asString(const Ref& r) {
        if (r.missing || !r.element.is_string()) return std::nullopt;
        return r.element.get_string().value_unsafe();
    }
    // Numbers (and other scalars but strings) as the Value the parse gives.
    static Value scalar(const Ref& r) {
        switch (kind(r)) {
            case Value::Kind::integer:
                return Value(r.element.get_int64().value_unsafe());
            case Value::Kind::unsignedInteger:
                return Value(r.element.get_uint64().value_unsafe());
            case Value::Kind::real:
                return Value(r.element.get_double().value_unsafe());
            case Value::Kind::boolean:
                return Value(r.element.get_bool().value_unsafe());
            default:
                return Value();
        }
    }
    static Value toValue(const Ref& r) {
        if (r.missing) return Value();
        return json_reading::valueOfElement(r.element);
    }
    static std::optional<Date> asDate(const Ref&) { return std::nullopt; }
    static const Data* asData(const Ref&) { return nullptr; }

    static bool asArray(const Ref& r, Array& out) {
        if (r.missing || !r.element.is_array()) return false;
        return r.element.get_array().get(out) == simdjson::SUCCESS;
    }
    // The tape's count stops at 0xFFFFFF; beyond it, count.
    template <class Container>
    static std::size_t countOf(const Container& c) {
        std::size_t n = c.size();
        if (n < 0xFFFFFF) return n;
        n = 0;
        for (auto it = c.begin(); it != c.end(); ++it) ++n;
        return n;
    }
    static std::size_t size(const Array& a) { return countOf(a); }
    static Cursor begin(const Array& a) { return a.begin(); }
    static Ref at(const Cursor& c) { return {*c, false}; }
    static void advance(Cursor& c) { ++c; }

    static bool isObject(const Ref& r) { return !r.missing && r.element.is_object(); }
    static simdjson::dom::object objectOf(const Ref& r) {
        simdjson::dom::object object;
        [[maybe_unused]] auto error = r.element.get_object().get(object);  // an object by its kind
        return object;
    }
    static std::size_t objectSize(const Ref& r) { return countOf(objectOf(r)); }
    template <class F>
    static void forEachField(const Ref& r, F&& f) {
        const simdjson::dom::object object = objectOf(r);
        for (auto field : object) f(field.key, Ref{field.value, false});
    }
};

struct DocumentDecoding {
    const DecodableSink& sink;
    const ValueDecodingOptions& options;
    Result<void> result;
};

}  // namespace

ValueDecodingOptions JSONDecoder::valueOptions() const {
    ValueDecodingOptions o;
    o.dates = dateDecodingStrategy;
    o.data = dataDecodingStrategy;
    o.nonConformingFloats = nonConformingFloatDecodingStrategy;
    o.keys = keyDecodingStrategy;
    o.userInfo = userInfo;
    o.formatName = "JSON";
    return o;
}

Result<void> JSONDecoder::decode(const DecodableSink& sink, const Data& data) const {
    const ValueDecodingOptions options = valueOptions();
    DocumentDecoding decoding{sink, options, {}};
    auto read = json_reading::readDocument(
        data.chars(), data.count(), data.readablePadding() >= simdjson::SIMDJSON_PADDING, {.fragmentsAllowed = true},
        [](void* context, const simdjson::dom::element& root) {
            auto& d = *static_cast<DocumentDecoding*>(context);
            d.result = tree_decoding::decodeTree<JSONDocumentNode>({root, false}, d.sink, d.options);
        },
        &decoding);
    if (!read) return DecodingError::dataCorrupted({{}, "The given data was not valid JSON.", read.error()});
    return decoding.result;
}

}  // namespace foundation
