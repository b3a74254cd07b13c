#include "Platform/Foundation/KeyedUnarchiver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "Platform/Foundation/KeyedArchiverInternal.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace foundation {

using namespace keyed_archive;

namespace {

// The platform's class names for the values, mutable variants included.
std::optional<std::string> builtinClass(const std::string& name) {
    static const auto* names = new std::map<std::string, std::string, std::less<>>{
        {"NSString", "NSString"},
        {"NSMutableString", "NSString"},
        {"NSNumber", "NSNumber"},
        {"NSData", "NSData"},
        {"NSMutableData", "NSData"},
        {"NSDate", "NSDate"},
        {"NSArray", "NSArray"},
        {"NSMutableArray", "NSArray"},
        {"NSDictionary", "NSDictionary"},
        {"NSMutableDictionary", "NSDictionary"},
        {"NSURL", "NSURL"},
        {"NSNull", "NSNull"},
        {"NSUUID", "NSUUID"},
    };
    auto it = names->find(name);
    if (it == names->end()) return std::nullopt;
    return it->second;
}

// A decoded value is a tree, so every reference to a shared object yields a copy
// of it, and so does handing out a value that was just decoded and cached: an
// archive may copy this many values per byte (at least kMinDecodedValues), and
// this many bytes of texts and data per byte (at least kMinDecodedBytes), before
// it counts as an expansion attack. Without shared objects an archive copies
// about two values per object it names, and each naming costs bytes.
constexpr std::uint64_t kDecodedValuesPerByte = 4;
constexpr std::uint64_t kMinDecodedValues = 1 << 13;
constexpr std::uint64_t kDecodedBytesPerByte = 16;
constexpr std::uint64_t kMinDecodedBytes = 1 << 20;

// What one decoded value holds: its values (itself included) and the bytes of its texts and data.
struct DecodedExtent {
    std::uint64_t values = 1;
    std::uint64_t bytes = 0;
    DecodedExtent& operator+=(const DecodedExtent& other) {
        values += other.values;
        bytes += other.bytes;
        return *this;
    }
};

std::string archiveClassesDescription(const std::vector<ArchiveClass>& classes) {
    std::string out = "{(";
    for (std::size_t i = 0; i < classes.size(); ++i) out += (i ? ", " : "") + classes[i].resolvedName();
    return out + ")}";
}

}  // namespace

struct NSKeyedUnarchiver::State {
    Value archive;
    const Value::Array* objects = nullptr;
    const ValueDictionary* top = nullptr;
    bool secure = true;
    bool skipUndecodable = false;
    std::vector<const ValueDictionary*> frames;
    struct Decoded {
        std::shared_ptr<const Value> value;
        std::string cls;
        DecodedExtent extent;
    };
    std::map<std::uint64_t, Decoded> decoded;
    std::set<std::uint64_t> inProgress;
    ErrorPtr error;
    int depth = 0;
    DecodedExtent produced{0, 0};  // copied so far, shared values each time
    DecodedExtent budget{kMinDecodedValues, kMinDecodedBytes};
    DecodedExtent lastHeld;  // what decode() handed out last

    // Counts one more copy of `extent`; false (and a failure) past the archive's budget.
    bool spend(const DecodedExtent& extent) {
        produced += extent;
        if (produced.values > budget.values) {
            fail("The archive expands to more than " + std::to_string(budget.values) + " values");
            return false;
        }
        if (produced.bytes > budget.bytes) {
            fail("The archive expands to more than " + std::to_string(budget.bytes) + " bytes");
            return false;
        }
        return true;
    }

    const ValueDictionary& current() const { return frames.empty() ? *top : *frames.back(); }

    void fail(const std::string& debug) {
        if (!error) error = archiveError(4864, debug);
    }

    bool allowed(const std::string& cls, const std::vector<ArchiveClass>& classes) const {
        if (!secure) return true;
        return std::any_of(classes.begin(), classes.end(),
                           [&](const ArchiveClass& c) { return c.resolvedName() == cls; });
    }

    // The object a reference names, when its class is allowed; none after recording a failure.
    std::optional<Value> decode(std::uint64_t ref, const std::vector<ArchiveClass>& classes, std::string_view key,
                                NSKeyedUnarchiver& owner) {
        if (error) return std::nullopt;
        lastHeld = DecodedExtent{};
        if (ref == 0) return Value();
        if (ref >= objects->size()) {
            fail("Reference " + std::to_string(ref) + " for key '" + std::string(key) + "' is outside the archive");
            return std::nullopt;
        }
        if (auto it = decoded.find(ref); it != decoded.end()) {
            if (!allowed(it->second.cls, classes)) return refuse(it->second.cls, classes, key);
            if (!spend(it->second.extent)) return std::nullopt;
            lastHeld = it->second.extent;
            return *it->second.value;
        }
        if (inProgress.count(ref)) {
            fail("Object " + std::to_string(ref) + " refers to itself");
            return std::nullopt;
        }
        if (depth > 256) {
            fail("Archive nested too deeply");
            return std::nullopt;
        }
        const Value& entry = (*objects)[ref];
        std::string cls;
        const ValueDictionary* dict = nullptr;
        std::shared_ptr<const ArchivableClass> info;
        switch (entry.kind()) {
            case Value::Kind::string:
                cls = "NSString";
                break;
            case Value::Kind::boolean:
            case Value::Kind::integer:
            case Value::Kind::unsignedInteger:
            case Value::Kind::real:
                cls = "NSNumber";
                break;
            case Value::Kind::data:
                cls = "NSData";
                break;
            case Value::Kind::dictionary: {
                dict = entry.asDictionary();
                auto clsRef = uidOf((*dict)["$class"]);
                const Value* clsEntry = clsRef && *clsRef < objects->size() ? &(*objects)[*clsRef] : nullptr;
                const std::string* name = clsEntry ? (*clsEntry)["$classname"].asString() : nullptr;
                if (!name) {
                    fail("Object " + std::to_string(ref) + " for key '" + std::string(key) + "' names no class");
                    return std::nullopt;
                }
                if (auto builtin = builtinClass(*name))
                    cls = *builtin;
                else if ((info = classForName(*name)))
                    cls = info->name;
                else {
                    fail("cannot decode object of class (" + *name + ") for key (" + std::string(key) +
                         "); the class may be defined in source code or a library that is not linked");
                    return std::nullopt;
                }
                break;
            }
            default:
                fail("Object " + std::to_string(ref) + " for key '" + std::string(key) + "' is of no archive form");
                return std::nullopt;
        }
        if (!allowed(cls, classes)) return refuse(cls, classes, key);

        inProgress.insert(ref);
        ++depth;
        DecodedExtent held;
        std::optional<Value> value = build(entry, dict, cls, info, classes, owner, held);
        --depth;
        inProgress.erase(ref);
        if (!value || error || !spend(DecodedExtent{})) return std::nullopt;
        auto shared = std::make_shared<const Value>(std::move(*value));
        // An object of a registered class is shared by pointer, so its copies cost nothing.
        if (shared->isObject()) held = DecodedExtent{};
        // The caller gets a copy of what stays cached, as a later reference does.
        if (!spend(held)) return std::nullopt;
        decoded.emplace(ref, Decoded{shared, cls, held});
        lastHeld = held;
        return *shared;
    }

    std::optional<Value> refuse(const std::string& cls, const std::vector<ArchiveClass>& classes,
                                std::string_view key) {
        fail("value for key '" + std::string(key) + "' was of unexpected class '" + cls + "'. Allowed classes are '" +
             archiveClassesDescription(classes) + "'.");
        return std::nullopt;
    }

    bool isNSNull(std::uint64_t ref) const {
        auto it = decoded.find(ref);
        return it != decoded.end() && it->second.cls == "NSNull";
    }

    // `dropped` (when given) accepts an element that decodes to nothing: it is set instead
    // of a failure being recorded.
    std::optional<Value> element(const Value& ref, const std::vector<ArchiveClass>& classes, std::string_view key,
                                 NSKeyedUnarchiver& owner, bool* dropped = nullptr) {
        auto index = uidOf(ref);
        if (!index) {
            fail("Element of '" + std::string(key) + "' is no object reference");
            return std::nullopt;
        }
        auto v = decode(*index, classes, key, owner);
        if (v && v->isNull() && !isNSNull(*index)) {
            if (dropped) {
                *dropped = true;
                return v;
            }
            fail("Element of '" + std::string(key) + "' decodes to nothing");
            return std::nullopt;
        }
        return v;
    }

    // `held` becomes what the result holds.
    std::optional<Value> build(const Value& entry, const ValueDictionary* dict, const std::string& cls,
                               const std::shared_ptr<const ArchivableClass>& info,
                               const std::vector<ArchiveClass>& classes, NSKeyedUnarchiver& owner,
                               DecodedExtent& held) {
        held = DecodedExtent{};
        if (!dict) {  // strings, numbers and data stand for themselves
            if (const std::string* text = entry.asString()) held.bytes = text->size();
            if (const Data* bytes = entry.asData()) held.bytes = bytes->count();
            return entry;
        }
        if (info) {
            frames.push_back(dict);
            Value object = info->decode(owner);
            frames.pop_back();
            if (error) return std::nullopt;
            return object;
        }
        if (cls == "NSArray") {
            const Value::Array* refs = (*dict)["NS.objects"].asArray();
            if (!refs) {
                fail("Array without NS.objects");
                return std::nullopt;
            }
            Value::Array out;
            out.reserve(refs->size());
            for (const Value& ref : *refs) {
                bool dropped = false;
                auto v = element(ref, classes, "NS.objects", owner, skipUndecodable ? &dropped : nullptr);
                if (!v) return std::nullopt;
                if (dropped) continue;
                held += lastHeld;
                out.push_back(std::move(*v));
            }
            return Value(std::move(out));
        }
        if (cls == "NSDictionary") {
            const Value::Array* keys = (*dict)["NS.keys"].asArray();
            const Value::Array* values = (*dict)["NS.objects"].asArray();
            if (!keys || !values || keys->size() != values->size()) {
                fail("Dictionary without matching NS.keys and NS.objects");
                return std::nullopt;
            }
            ValueDictionary out;
            out.reserve(keys->size());
            std::unordered_map<std::string, std::size_t> positions;  // a later duplicate key wins in place
            for (std::size_t i = 0; i < keys->size(); ++i) {
                auto k = element((*keys)[i], classes, "NS.keys", owner);
                if (!k) return std::nullopt;
                held += lastHeld;
                if (!k->isString()) {
                    fail("Dictionary key is not a string");
                    return std::nullopt;
                }
                auto v = element((*values)[i], classes, "NS.objects", owner);
                if (!v) return std::nullopt;
                held += lastHeld;
                auto [at, added] = positions.try_emplace(*k->asString(), out.size());
                if (added)
                    out.appendUnchecked(*k->asString(), std::move(*v));
                else
                    (out.begin() + static_cast<std::ptrdiff_t>(at->second))->value = std::move(*v);
            }
            return Value(std::move(out));
        }
        if (cls == "NSDate") {
            auto t = (*dict)["NS.time"].asDouble();
            if (!t || !std::isfinite(*t)) {
                fail("Date without NS.time");
                return std::nullopt;
            }
            return Value(Date(*t));
        }
        if (cls == "NSURL") {
            auto relativeRef = uidOf((*dict)["NS.relative"]);
            auto baseRef = uidOf((*dict)["NS.base"]);
            std::optional<Value> relative =
                relativeRef ? decode(*relativeRef, {ArchiveClass::NSString()}, "NS.relative", owner) : std::nullopt;
            if (!relative || !relative->isString()) {
                fail("URL without NS.relative");
                return std::nullopt;
            }
            std::optional<URL> url;
            if (baseRef && *baseRef != 0) {
                auto base = decode(*baseRef, {ArchiveClass::NSURL()}, "NS.base", owner);
                auto baseURL = base ? base->objectAs<URL>() : nullptr;
                if (!baseURL) {
                    fail("URL with a broken NS.base");
                    return std::nullopt;
                }
                url = URL::create(*relative->asString(), *baseURL);
            } else {
                url = URL::create(*relative->asString());
            }
            if (!url) {
                fail("URL text in archive does not parse");
                return std::nullopt;
            }
            return Value::object(std::make_shared<URL>(std::move(*url)));
        }
        if (cls == "NSString") {
            if (const std::string* s = (*dict)["NS.string"].asString()) {
                held.bytes = s->size();
                return Value(*s);
            }
        }
        if (cls == "NSNull") return Value();
        if (cls == "NSUUID") {
            const Data* bytes = (*dict)["NS.uuidbytes"].asData();
            if (!bytes || bytes->count() != 16) {
                fail("UUID without 16 NS.uuidbytes");
                return std::nullopt;
            }
            std::array<std::uint8_t, 16> raw{};
            std::copy(bytes->begin(), bytes->end(), raw.begin());
            return Value::object(std::make_shared<UUID>(raw));
        }
        fail("Object of class " + cls + " has an unknown form");
        return std::nullopt;
    }
};

NSKeyedUnarchiver::NSKeyedUnarchiver() : state_(std::make_unique<State>()) {}
NSKeyedUnarchiver::~NSKeyedUnarchiver() = default;

Result<std::shared_ptr<NSKeyedUnarchiver>> NSKeyedUnarchiver::create(const Data& data) {
    auto plist = PropertyListSerialization::propertyList(data);
    if (!plist) return archiveError(4864, "The archive is no property list");
    std::shared_ptr<NSKeyedUnarchiver> unarchiver(new NSKeyedUnarchiver());
    State& s = *unarchiver->state_;
    s.budget = DecodedExtent{std::max<std::uint64_t>(kMinDecodedValues, kDecodedValuesPerByte * data.count()),
                             std::max<std::uint64_t>(kMinDecodedBytes, kDecodedBytesPerByte * data.count())};
    s.archive = std::move(plist).value();
    const Value& archive = s.archive;
    const std::string* archiver = archive["$archiver"].asString();
    s.objects = archive["$objects"].asArray();
    s.top = archive["$top"].asDictionary();
    if (!archiver || *archiver != "NSKeyedArchiver" || !s.objects || !s.top || s.objects->empty())
        return archiveError(4864, "incomprehensible archive");
    return unarchiver;
}

Result<Value> NSKeyedUnarchiver::unarchivedObject(const std::vector<ArchiveClass>& classes, const Data& data) {
    auto unarchiver = create(data);
    if (!unarchiver) return unarchiver.error();
    NSKeyedUnarchiver& u = *unarchiver.value();
    Value root = u.decodeObjectOfClasses(classes, "root");
    if (u.state_->error) return u.state_->error;
    return root;
}

bool NSKeyedUnarchiver::requiresSecureCoding() const { return state_->secure; }
void NSKeyedUnarchiver::setRequiresSecureCoding(bool value) { state_->secure = value; }
bool NSKeyedUnarchiver::skipsUndecodableArrayElements() const { return state_->skipUndecodable; }
void NSKeyedUnarchiver::setSkipsUndecodableArrayElements(bool value) { state_->skipUndecodable = value; }

bool NSKeyedUnarchiver::containsValue(std::string_view key) const { return state_->current().contains(key); }

Value NSKeyedUnarchiver::decodeObjectOfClasses(const std::vector<ArchiveClass>& classes, std::string_view key) {
    const Value* entry = state_->current().find(key);
    if (!entry) return Value();
    auto ref = uidOf(*entry);
    if (!ref) return Value();
    auto value = state_->decode(*ref, classes, key, *this);
    return value ? std::move(*value) : Value();
}

std::optional<std::string> NSKeyedUnarchiver::decodeStringForKey(std::string_view key) {
    Value v = decodeObjectOfClasses({ArchiveClass::NSString()}, key);
    if (const std::string* s = v.asString()) return *s;
    return std::nullopt;
}

std::optional<URL> NSKeyedUnarchiver::decodeURLForKey(std::string_view key) {
    if (auto url = decodeObjectOfClasses({ArchiveClass::NSURL()}, key).objectAs<URL>()) return *url;
    return std::nullopt;
}

std::optional<Data> NSKeyedUnarchiver::decodeDataForKey(std::string_view key) {
    Value v = decodeObjectOfClasses({ArchiveClass::NSData()}, key);
    if (const Data* d = v.asData()) return *d;
    return std::nullopt;
}

std::optional<Date> NSKeyedUnarchiver::decodeDateForKey(std::string_view key) {
    return decodeObjectOfClasses({ArchiveClass::NSDate()}, key).asDate();
}

bool NSKeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
    const Value& v = state_->current()[key];
    if (auto b = v.asBool()) return *b;
    if (auto d = v.asDouble()) return *d != 0;
    return false;
}

std::int64_t NSKeyedUnarchiver::decodeIntegerForKey(std::string_view key) const {
    const Value& v = state_->current()[key];
    if (v.kind() == Value::Kind::integer) return *v.asInt64();
    if (v.kind() == Value::Kind::unsignedInteger) return static_cast<std::int64_t>(*v.asUInt64());
    if (auto b = v.asBool()) return *b ? 1 : 0;
    if (auto d = v.asDouble(); d && std::isfinite(*d) && std::fabs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    return 0;
}

std::int32_t NSKeyedUnarchiver::decodeInt32ForKey(std::string_view key) const {
    return static_cast<std::int32_t>(decodeIntegerForKey(key));
}

double NSKeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
    return state_->current()[key].asDouble().value_or(0);
}

void NSKeyedUnarchiver::failWithError(ErrorPtr error) {
    if (!state_->error && error) state_->error = std::move(error);
}
const ErrorPtr& NSKeyedUnarchiver::error() const { return state_->error; }

void NSKeyedUnarchiver::setClass(const std::type_info& type, std::string className) {
    setClassForName(type, std::move(className));
}

}  // namespace foundation
