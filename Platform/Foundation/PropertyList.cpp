#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/SerializationErrors.hpp"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Platform/Foundation/PropertyListInternal.hpp"

namespace foundation {

namespace {

// libplist 2.2 has one integer node and dates as seconds plus truncated
// microseconds. To keep values exact, dates and integers above INT64_MAX are
// made from (and read through) one-object binary property lists, whose date is
// a plain double and whose 16-byte integer marks an unsigned value.

constexpr std::uint8_t kDateMarker = 0x33;
constexpr std::uint8_t kInt16Marker = 0x14;
constexpr std::string_view kUIDKey = "CF$UID";

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

ErrorPtr readError(const std::string& debug) { return serializationReadError(debug); }
ErrorPtr writeError(const std::string& debug) { return serializationWriteError(debug); }

// A binary property list holding one object of `objectBytes`.
plist_t singleObjectFromBinary(const std::uint8_t* objectBytes, std::size_t count) {
    std::string blob = "bplist00";
    blob.append(reinterpret_cast<const char*>(objectBytes), count);
    const auto offsetTable = static_cast<std::uint8_t>(blob.size());
    blob.push_back(8);  // offset of object 0
    std::uint8_t trailer[32] = {};
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // object reference size
    trailer[15] = 1;  // object count
    trailer[31] = offsetTable;
    blob.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    plist_t node = nullptr;
    plist_from_bin(blob.data(), static_cast<std::uint32_t>(blob.size()), &node);
    return node;
}

plist_t newExactDate(double seconds) {
    std::uint8_t object[9];
    object[0] = kDateMarker;
    std::uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    for (int i = 0; i < 8; ++i) object[1 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return singleObjectFromBinary(object, sizeof object);
}

plist_t newUnsigned(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return plist_new_uint(value);
    std::uint8_t object[17] = {};
    object[0] = kInt16Marker;
    for (int i = 0; i < 8; ++i) object[9 + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    return singleObjectFromBinary(object, sizeof object);
}

// The first object of the node written alone as a binary property list.
std::string binaryObjectOf(plist_t node) {
    plist_t copy = plist_copy(node);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(copy, &bin, &length);
    plist_free(copy);
    std::string out;
    if (bin && length > 8) out.assign(bin + 8, length - 8);
    if (bin) plist_to_bin_free(bin);
    return out;
}

std::optional<double> exactDate(plist_t node) {
    std::string object = binaryObjectOf(node);
    if (object.size() < 9 || static_cast<std::uint8_t>(object[0]) != kDateMarker) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<std::uint8_t>(object[1 + i]);
    double seconds;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

struct Writer {
    bool uids = false;
    std::string failure;

    plist_t node(const Value& v, int depth) {
        if (depth > 512) {
            failure = "Property list nested too deeply";
            return nullptr;
        }
        switch (v.kind()) {
            case Value::Kind::null:
                failure = "Property lists cannot hold null values";
                return nullptr;
            case Value::Kind::object:
                failure = "Property lists cannot hold objects";
                return nullptr;
            case Value::Kind::boolean:
                return plist_new_bool(*v.asBool() ? 1 : 0);
            case Value::Kind::integer:
                return plist_new_uint(static_cast<std::uint64_t>(*v.asInt64()));
            case Value::Kind::unsignedInteger:
                return newUnsigned(*v.asUInt64());
            case Value::Kind::real:
                return plist_new_real(*v.asDouble());
            case Value::Kind::string: {
                const std::string& s = *v.asString();
                if (hasNul(s)) {
                    failure = "Property list strings cannot hold NUL characters";
                    return nullptr;
                }
                return plist_new_string(s.c_str());
            }
            case Value::Kind::data: {
                const Data& d = *v.asData();
                return plist_new_data(d.chars(), d.count());
            }
            case Value::Kind::date: {
                double t = v.asDate()->timeIntervalSinceReferenceDate;
                if (!std::isfinite(t)) {
                    failure = "Property list dates must be finite";
                    return nullptr;
                }
                plist_t n = newExactDate(t);
                if (!n) failure = "Date could not be written";
                return n;
            }
            case Value::Kind::array: {
                plist_t array = plist_new_array();
                for (const Value& e : *v.asArray()) {
                    plist_t child = node(e, depth + 1);
                    if (!child) {
                        plist_free(array);
                        return nullptr;
                    }
                    plist_array_append_item(array, child);
                }
                return array;
            }
            case Value::Kind::dictionary: {
                const auto& dict = *v.asDictionary();
                if (uids && dict.size() == 1 && dict.begin()->key == kUIDKey && dict.begin()->value.isInteger()) {
                    if (auto u = dict.begin()->value.asUInt64()) return plist_new_uid(*u);
                }
                plist_t out = plist_new_dict();
                for (const auto& e : dict) {
                    if (hasNul(e.key)) {
                        failure = "Property list keys cannot hold NUL characters";
                        plist_free(out);
                        return nullptr;
                    }
                    plist_t child = node(e.value, depth + 1);
                    if (!child) {
                        plist_free(out);
                        return nullptr;
                    }
                    plist_dict_set_item(out, e.key.c_str(), child);
                }
                return out;
            }
        }
        return nullptr;
    }
};

struct Reader {
    std::string failure;

    std::optional<Value> value(plist_t n, int depth) {
        if (depth > 512) {
            failure = "Property list nested too deeply";
            return std::nullopt;
        }
        switch (plist_get_node_type(n)) {
            case PLIST_BOOLEAN: {
                std::uint8_t b = 0;
                plist_get_bool_val(n, &b);
                return Value(b != 0);
            }
            case PLIST_UINT: {
                std::uint64_t u = 0;
                plist_get_uint_val(n, &u);
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return Value(static_cast<std::int64_t>(u));
                std::string object = binaryObjectOf(n);
                if (!object.empty() && static_cast<std::uint8_t>(object[0]) == kInt16Marker) return Value(u);
                return Value(static_cast<std::int64_t>(u));
            }
            case PLIST_REAL: {
                double d = 0;
                plist_get_real_val(n, &d);
                return Value(d);
            }
            case PLIST_STRING:
            case PLIST_KEY: {
                std::uint64_t length = 0;
                const char* s = plist_get_string_ptr(n, &length);
                return Value(std::string(s ? s : "", s ? length : 0));
            }
            case PLIST_DATA: {
                std::uint64_t length = 0;
                const char* d = plist_get_data_ptr(n, &length);
                return Value(Data(d, d ? length : 0));
            }
            case PLIST_DATE: {
                auto t = exactDate(n);
                if (!t) {
                    std::int32_t sec = 0, usec = 0;
                    plist_get_date_val(n, &sec, &usec);
                    t = sec + usec / 1e6;
                }
                return Value(Date(*t));
            }
            case PLIST_UID: {
                std::uint64_t uid = 0;
                plist_get_uid_val(n, &uid);
                return Value(Value::Dictionary{{std::string(kUIDKey), Value(uid)}});
            }
            case PLIST_ARRAY: {
                Value::Array array;
                const std::uint32_t count = plist_array_get_size(n);
                array.reserve(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    plist_t child = plist_array_get_item(n, i);
                    if (!child) {
                        failure = "Missing array element";
                        return std::nullopt;
                    }
                    auto v = value(child, depth + 1);
                    if (!v) return std::nullopt;
                    array.push_back(std::move(*v));
                }
                return Value(std::move(array));
            }
            case PLIST_DICT: {
                Value::Dictionary dict;
                plist_dict_iter it = nullptr;
                plist_dict_new_iter(n, &it);
                for (;;) {
                    char* key = nullptr;
                    plist_t child = nullptr;
                    plist_dict_next_item(n, it, &key, &child);
                    if (!child) {
                        std::free(key);
                        break;
                    }
                    auto v = value(child, depth + 1);
                    std::string k = key ? key : "";
                    std::free(key);
                    if (!v) {
                        std::free(it);
                        return std::nullopt;
                    }
                    dict.set(std::move(k), std::move(*v));
                }
                std::free(it);
                return Value(std::move(dict));
            }
            default:
                failure = "Unsupported property list node";
                return std::nullopt;
        }
    }
};

Result<Data> write(const Value& value, PropertyListFormat format, bool uids) {
    if (format == PropertyListFormat::openStep)
        return writeError("Property list format kCFPropertyListOpenStepFormat not supported for writing");
    Writer writer;
    writer.uids = uids;
    PlistPtr root(writer.node(value, 0));
    if (!root) return writeError(writer.failure.empty() ? "Invalid property list" : writer.failure);
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::xml) {
        plist_to_xml(static_cast<plist_t>(root.get()), &out, &length);
        if (!out) return writeError("Property list could not be written as XML");
        Data data(out, length);
        plist_to_xml_free(out);
        return data;
    }
    plist_to_bin(static_cast<plist_t>(root.get()), &out, &length);
    if (!out) return writeError("Property list could not be written as binary");
    Data data(out, length);
    plist_to_bin_free(out);
    return data;
}

}  // namespace

Result<Value> PropertyListSerialization::propertyList(const Data& data, PropertyListFormat* format) {
    if (data.isEmpty()) return readError("Cannot parse a NULL or zero-length data");
    if (data.count() > std::numeric_limits<std::uint32_t>::max()) return readError("Property list too large");
    const auto length = static_cast<std::uint32_t>(data.count());
    plist_t node = nullptr;
    const bool binary = plist_is_binary(data.chars(), length) != 0;
    if (binary)
        plist_from_bin(data.chars(), length, &node);
    else
        plist_from_xml(data.chars(), length, &node);
    if (!node) return readError(binary ? "Corrupt binary property list" : "Malformed XML property list");
    PlistPtr root(node);
    Reader reader;
    auto value = reader.value(node, 0);
    if (!value) return readError(reader.failure);
    if (format) *format = binary ? PropertyListFormat::binary : PropertyListFormat::xml;
    return std::move(*value);
}

Result<Data> PropertyListSerialization::data(const Value& value, PropertyListFormat format) {
    return write(value, format, false);
}

bool PropertyListSerialization::isValidPropertyList(const Value& value, PropertyListFormat format) {
    if (format == PropertyListFormat::openStep) return false;
    Writer writer;
    PlistPtr root(writer.node(value, 0));
    return root != nullptr;
}

Result<Value> PropertyListSerialization::propertyListWithContentsOfFile(const std::string& path,
                                                                        PropertyListFormat* format) {
    auto data = Data::contentsOfFile(path);
    if (!data) return data.error();
    return propertyList(data.value(), format);
}

Result<void> PropertyListSerialization::writePropertyList(const Value& value, const std::string& path,
                                                          PropertyListFormat format) {
    auto data = PropertyListSerialization::data(value, format);
    if (!data) return data.error();
    return data.value().writeToFile(path, true);
}

namespace plist_internal {

Result<Data> dataWithUIDs(const Value& value, PropertyListFormat format) { return write(value, format, true); }

}  // namespace plist_internal

}  // namespace foundation
