/*
 * Writes a graph of values as a keyed archive, a flat table of objects that refer to one another
 * by index plus a top dictionary of named entries, and keeps the process-wide registry of
 * archivable classes. Encoding an object walks it, appends what it finds to the table and stores a
 * reference under the key, in the object being filled or else in the top dictionary. For a
 * registered class the walk calls the class's own encode function, which calls back into the same
 * archiver. The first error sticks, and asking for the data ends the archive: later encode calls
 * are ignored.
 */
#include "Platform/Foundation/KeyedArchiver.hpp"

#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "Platform/Foundation/KeyedArchiverInternal.hpp"
#include "Platform/Foundation/PropertyListInternal.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace foundation {

std::string demangledTypeName(const std::type_info& type);

namespace keyed_archive {

namespace {

// One mutex guards all four maps. It is not recursive, so a function here must not call another
// that locks while it holds the lock. byName and byType share one immutable record per class.
struct ArchiveClassRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ArchivableClass>, std::less<>> byName;
    std::unordered_map<std::type_index, std::shared_ptr<const ArchivableClass>> byType;
    // Used when writing: a type's replacement name. classesForNames is its counterpart for
    // look-ups by name, and neither map is derived from the other.
    std::unordered_map<std::type_index, std::string> writtenNames;
    std::map<std::string, std::type_index, std::less<>> classesForNames;
};

ArchiveClassRegistry& archiveClassRegistry() {
    // Created on first use, so static initialisers in any order can register classes, and
    // deliberately never deleted, so it still works while other statics are being destroyed.
    static auto* instance = new ArchiveClassRegistry();
    return *instance;
}

}  // namespace

std::shared_ptr<const ArchivableClass> classForType(const std::type_info& type) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::shared_ptr<const ArchivableClass> classForName(const std::string& name) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    // A mapping set by setClassForName wins over the registered name. If the mapped type is not
    // registered the answer is null, with no fallback to byName.
    if (auto mapped = r.classesForNames.find(name); mapped != r.classesForNames.end()) {
        auto it = r.byType.find(mapped->second);
        return it == r.byType.end() ? nullptr : it->second;
    }
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::string writtenName(const ArchivableClass& info) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.writtenNames.find(*info.type);
    return it == r.writtenNames.end() ? info.name : it->second;
}

void setClassForName(const std::type_info& type, std::string name) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    r.classesForNames.insert_or_assign(std::move(name), std::type_index(type));
}

// A reference to a table slot is a dictionary whose single entry is kUIDKey; uidOf recognises
// exactly that shape, so a dictionary with a second entry is not a reference.
Value uid(std::uint64_t index) { return Value(Value::Dictionary{{std::string(kUIDKey), Value(index)}}); }

std::optional<std::uint64_t> uidOf(const Value& value) {
    const ValueDictionary* d = value.asDictionary();
    if (!d || d->size() != 1 || d->begin()->key != kUIDKey) return std::nullopt;
    return d->begin()->value.asUInt64();
}

ErrorPtr archiveError(long code, const std::string& debug) {
    // 4864 gets the reading text; every other code, such as the archiver's 4866, gets the writing
    // text.
    const char* text = code == 4864 ? "The data couldn\u2019t be read because it isn\u2019t in the correct format."
                                    : "The data couldn\u2019t be written because it isn\u2019t in the correct format.";
    return NSError::make("NSCocoaErrorDomain", code,
                         {{NSLocalizedDescriptionKey, text}, {"NSDebugDescription", debug}});
}

}  // namespace keyed_archive

using namespace keyed_archive;

std::string ArchiveClass::nameOf(const std::type_info& type) {
    // URL is answered before the registry because the archiver writes it itself, without a
    // registered class.
    if (type == typeid(URL)) return "NSURL";
    if (auto info = classForType(type)) return info->name;
    return demangledTypeName(type);
}

bool registerArchivableClass(ArchivableClass info) {
    if (!info.type || info.name.empty() || !info.encode || !info.decode) return false;
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    // The first registration wins: a name or a type already present refuses the newcomer and
    // leaves both maps as they were.
    if (r.byName.count(info.name) || r.byType.count(*info.type)) return false;
    auto shared = std::make_shared<const ArchivableClass>(std::move(info));
    // The key comes from the shared record, since `info` has been moved from by now.
    r.byName.emplace(shared->name, shared);
    r.byType.emplace(*shared->type, shared);
    return true;
}

void NSKeyedArchiver::setClassName(std::string name, const std::type_info& type) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    r.writtenNames.insert_or_assign(std::type_index(type), std::move(name));
}

std::optional<std::string> NSKeyedArchiver::classNameOverride(const std::type_info& type) {
    ArchiveClassRegistry& r = archiveClassRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.writtenNames.find(type);
    if (it == r.writtenNames.end()) return std::nullopt;
    return it->second;
}

// MARK: Archiver

struct NSKeyedArchiver::State {
    bool secure = true;
    // Slot 0 is the null object, so index 0 serves both as the null reference and as the return
    // value of a failed encode.
    Value::Array objects{Value("$null")};
    ValueDictionary top;
    // Indices rather than pointers, because the table may reallocate whenever an object is
    // appended.
    std::vector<std::size_t> frames;  // indices of the objects being filled
    std::map<const void*, std::uint64_t> objectUIDs;
    // Objects keyed by address stay alive until the archive is done, so no address is reused.
    std::vector<std::shared_ptr<void>> retained;
    std::map<std::string, std::uint64_t> classUIDs;
    ErrorPtr error;
    std::optional<Result<Data>> result;
    int depth = 0;

    // The dictionary that keyed calls write to: the innermost object being filled, or the top one
    // outside any object. The reference does not survive a push, so fetch it after encoding the
    // value.
    ValueDictionary& current() { return frames.empty() ? top : *objects[frames.back()].asDictionary(); }

    void fail(const std::string& debug) {
        if (!error) error = archiveError(4866, debug);
    }

    // Gives one class record per name, appended on first use and shared afterwards. The ancestry
    // written is always the name itself followed by NSObject.
    std::uint64_t classUID(const std::string& name) {
        if (auto it = classUIDs.find(name); it != classUIDs.end()) return it->second;
        std::uint64_t index = objects.size();
        objects.push_back(Value::Dictionary{{"$classname", name}, {"$classes", Value::Array{name, "NSObject"}}});
        classUIDs.emplace(name, index);
        return index;
    }

    std::uint64_t push(Value v) {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }

    std::uint64_t encode(const Value& v, NSKeyedArchiver& owner) {
        if (error) return 0;
        // Level 512 is still written and level 513 fails. The count lives in the state, so nesting
        // through a class's encode function adds to the same total.
        if (++depth > 512) {
            fail("Archive nested too deeply");
            --depth;
            return 0;
        }
        std::uint64_t out = encodeInner(v, owner);
        --depth;
        return out;
    }

    std::uint64_t encodeInner(const Value& v, NSKeyedArchiver& owner) {
        switch (v.kind()) {
            case Value::Kind::null:
                return 0;
            case Value::Kind::boolean:
            case Value::Kind::integer:
            case Value::Kind::unsignedInteger:
            case Value::Kind::real:
            case Value::Kind::string:
            case Value::Kind::data:
                // Plain values are not shared: the same string met twice takes two slots.
                return push(v);
            case Value::Kind::date: {
                std::uint64_t cls = classUID("NSDate");
                return push(
                    Value::Dictionary{{"NS.time", v.asDate()->timeIntervalSinceReferenceDate}, {"$class", uid(cls)}});
            }
            case Value::Kind::array: {
                // The slot is reserved before the elements so that the container precedes its
                // contents, and is filled by index once they are known. For a root array holding
                // "a", slot 1 is the array, 2 the string and 3 the NSArray class record; the array
                // then refers to 2 and 3.
                std::uint64_t index = push(Value());
                Value::Array refs;
                for (const Value& element : *v.asArray()) refs.push_back(uid(encodeElement(element, owner)));
                std::uint64_t cls = classUID("NSArray");
                objects[index] = Value::Dictionary{{"NS.objects", std::move(refs)}, {"$class", uid(cls)}};
                return index;
            }
            case Value::Kind::dictionary: {
                std::uint64_t index = push(Value());
                Value::Array keys, values;
                for (const auto& entry : *v.asDictionary()) {
                    // Keys and values go into parallel arrays, entry i of one belonging to entry i
                    // of the other, so both must grow in every pass.
                    keys.push_back(uid(encode(Value(entry.key), owner)));
                    values.push_back(uid(encodeElement(entry.value, owner)));
                }
                std::uint64_t cls = classUID("NSDictionary");
                objects[index] = Value::Dictionary{
                    {"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}, {"$class", uid(cls)}};
                return index;
            }
            case Value::Kind::object:
                return encodeObject(*v.asObject(), owner);
        }
        return 0;
    }

    // Containers hold no null reference: a null element is an NSNull object.
    std::uint64_t encodeElement(const Value& v, NSKeyedArchiver& owner) {
        if (!v.isNull()) return encode(v, owner);
        std::uint64_t cls = classUID("NSNull");
        return push(Value::Dictionary{{"$class", uid(cls)}});
    }

    // Writes a shared object once, recognising it by address and not by equality: two equal
    // objects at different addresses get two records. An object without a pointer or type becomes
    // the null reference.
    std::uint64_t encodeObject(const Value::Object& object, NSKeyedArchiver& owner) {
        if (!object.pointer || !object.type) return 0;
        if (auto it = objectUIDs.find(object.pointer.get()); it != objectUIDs.end()) return it->second;
        retained.push_back(object.pointer);
        if (*object.type == typeid(UUID)) {
            const auto& bytes = static_cast<const UUID*>(object.pointer.get())->uuid();
            std::uint64_t cls = classUID("NSUUID");
            std::uint64_t index =
                push(Value::Dictionary{{"NS.uuidbytes", Data(bytes.data(), bytes.size())}, {"$class", uid(cls)}});
            objectUIDs.emplace(object.pointer.get(), index);
            return index;
        }
        if (*object.type == typeid(URL)) {
            const URL& url = *static_cast<const URL*>(object.pointer.get());
            std::uint64_t index = push(Value());
            objectUIDs.emplace(object.pointer.get(), index);
            // Stays 0, the null reference, when the URL has no base.
            std::uint64_t base = 0;
            // The base is copied into a new object, so each URL writes its own base record;
            // `retained` keeps that copy's address from being reused.
            if (const URL* b = url.baseURL())
                base = encodeObject(Value::Object{std::make_shared<URL>(*b), &typeid(URL)}, owner);
            std::uint64_t relative = encode(Value(url.relativeStringView()), owner);
            std::uint64_t cls = classUID("NSURL");
            objects[index] =
                Value::Dictionary{{"NS.base", uid(base)}, {"NS.relative", uid(relative)}, {"$class", uid(cls)}};
            return index;
        }
        auto info = classForType(*object.type);
        if (!info) {
            fail("Object of type " + demangledTypeName(*object.type) + " is not of an archivable class");
            return 0;
        }
        // Checked before a slot is taken, so a refused class leaves no half-filled record.
        if (secure && !info->supportsSecureCoding) {
            fail("Class '" + info->name + "' does not adopt secure coding, which the archive requires");
            return 0;
        }
        // Must already be a dictionary, not a null placeholder, because current() dereferences it
        // as soon as the encode function stores a field.
        std::uint64_t index = push(Value::dictionary());
        // Recorded before the fields are encoded, so an object that refers back to itself finds
        // this index instead of recursing forever.
        objectUIDs.emplace(object.pointer.get(), index);
        // While the frame is on the stack, the keyed calls made by the encode function land in
        // this object; popping it gives the enclosing object its turn again.
        frames.push_back(index);
        info->encode(object.pointer.get(), owner);
        frames.pop_back();
        std::uint64_t cls = classUID(writtenName(*info));
        // Looked up again by index, since encoding the fields may have moved the table.
        objects[index].asDictionary()->set("$class", uid(cls));
        return index;
    }
};

NSKeyedArchiver::NSKeyedArchiver(bool requiringSecureCoding) : state_(std::make_unique<State>()) {
    state_->secure = requiringSecureCoding;
}
NSKeyedArchiver::~NSKeyedArchiver() = default;

bool NSKeyedArchiver::requiresSecureCoding() const { return state_->secure; }

void NSKeyedArchiver::encodeObject(const Value& object, std::string_view key) {
    if (state_->result) return;
    // Encoded before current() is called, as encoding may reallocate the table that current()
    // refers into. After a failure the index is 0 and the key holds the null reference.
    std::uint64_t index = state_->encode(object, *this);
    state_->current().set(std::string(key), uid(index));
}

void NSKeyedArchiver::encodeObject(const URL& url, std::string_view key) {
    // Wraps a fresh copy, so encoding the same URL twice through this overload writes two records.
    encodeObject(Value::object(std::make_shared<URL>(url)), key);
}

// Booleans, integers and doubles are stored directly under their key and take no slot in the
// table.
void NSKeyedArchiver::encodeBool(bool value, std::string_view key) {
    if (!state_->result) state_->current().set(std::string(key), Value(value));
}
void NSKeyedArchiver::encodeInteger(std::int64_t value, std::string_view key) {
    if (!state_->result) state_->current().set(std::string(key), Value(value));
}
void NSKeyedArchiver::encodeDouble(double value, std::string_view key) {
    if (!state_->result) state_->current().set(std::string(key), Value(value));
}

void NSKeyedArchiver::failWithError(ErrorPtr error) {
    // A null error is ignored, and an earlier error is kept.
    if (!state_->error && error) state_->error = std::move(error);
}
const ErrorPtr& NSKeyedArchiver::error() const { return state_->error; }

// Builds the archive once and caches the outcome, error or data. The table and top dictionary are
// moved out here, so the cached result is what later calls return and what makes the encode
// methods stop touching them.
Result<Data> NSKeyedArchiver::encodedData() {
    if (!state_->result) {
        if (state_->error) {
            state_->result.emplace(state_->error);
        } else {
            Value archive = Value::Dictionary{{"$version", 100000},
                                              {"$archiver", "NSKeyedArchiver"},
                                              {"$top", Value(std::move(state_->top))},
                                              {"$objects", Value(std::move(state_->objects))}};
            state_->result.emplace(plist_internal::dataWithUIDs(archive, PropertyListFormat::binary));
        }
    }
    return *state_->result;
}

Result<Data> NSKeyedArchiver::archivedData(const Value& rootObject, bool requiringSecureCoding) {
    NSKeyedArchiver archiver(requiringSecureCoding);
    archiver.encodeObject(rootObject, "root");
    return archiver.encodedData();
}

}  // namespace foundation
