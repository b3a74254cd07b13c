#pragma once
// Keyed archives: object graphs written as a binary property list in the
// platform's keyed-archive shape ("$archiver", "$version", "$top", "$objects",
// objects referring to each other by UID and naming their class).
//
// Objects are Values: strings, numbers, data, dates, arrays and dictionaries
// map to the platform's NSString, NSNumber, NSData, NSDate, NSArray and
// NSDictionary; a null inside an array or dictionary to NSNull (elsewhere it is
// the null reference); a URL (Value::object of a shared URL) to NSURL; a UUID
// (Value::object of a shared UUID) to NSUUID; and an object of a registered
// class to that class. A class registers once, before its first archive is
// read, under the runtime name archives carry.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

class NSKeyedArchiver;
class NSKeyedUnarchiver;

/// A class an archive may hold, by the name archives use for it.
struct ArchiveClass {
    std::string name;
    const std::type_info* type = nullptr;  // of a registered class: its name is looked up when used

    static ArchiveClass NSString() { return {"NSString", nullptr}; }
    static ArchiveClass NSNumber() { return {"NSNumber", nullptr}; }
    static ArchiveClass NSData() { return {"NSData", nullptr}; }
    static ArchiveClass NSDate() { return {"NSDate", nullptr}; }
    static ArchiveClass NSArray() { return {"NSArray", nullptr}; }
    static ArchiveClass NSDictionary() { return {"NSDictionary", nullptr}; }
    static ArchiveClass NSURL() { return {"NSURL", nullptr}; }
    static ArchiveClass NSNull() { return {"NSNull", nullptr}; }
    static ArchiveClass NSUUID() { return {"NSUUID", nullptr}; }
    /// The registered class of T (its demangled name when T is not registered).
    template <class T>
    static ArchiveClass of() {
        return {std::string(), &typeid(T)};
    }
    static std::string nameOf(const std::type_info& type);
    /// The name archives use for the class.
    std::string resolvedName() const { return type ? nameOf(*type) : name; }

    friend bool operator==(const ArchiveClass& a, const ArchiveClass& b) {
        return a.resolvedName() == b.resolvedName();
    }
};

/// What the archive needs to know of a class of our own.
struct ArchivableClass {
    std::string name;  // the runtime name written into archives, e.g. "QuelmoDAL.QMDEListingPicture"
    const std::type_info* type = nullptr;
    bool supportsSecureCoding = false;
    /// Writes the object's entries (the object is a `type`).
    std::function<void(const void* object, NSKeyedArchiver& coder)> encode;
    /// Reads an object from its entries: a Value::object of `type`, or null when the entries
    /// do not make one.
    std::function<Value(NSKeyedUnarchiver& coder)> decode;
};

/// Registers a class process-wide; false (and nothing changes) when the name or type is
/// registered already.
bool registerArchivableClass(ArchivableClass info);

/// Registers T, which provides `void encodeWithCoder(NSKeyedArchiver&) const`,
/// `static std::shared_ptr<T> initWithCoder(NSKeyedUnarchiver&)` and
/// `static bool supportsSecureCoding()`.
template <class T>
bool registerArchivableClass(std::string name) {
    ArchivableClass info;
    info.name = std::move(name);
    info.type = &typeid(T);
    info.supportsSecureCoding = T::supportsSecureCoding();
    info.encode = [](const void* object, NSKeyedArchiver& coder) {
        static_cast<const T*>(object)->encodeWithCoder(coder);
    };
    info.decode = [](NSKeyedUnarchiver& coder) -> Value {
        std::shared_ptr<T> object = T::initWithCoder(coder);
        return object ? Value::object(std::move(object)) : Value();
    };
    return registerArchivableClass(std::move(info));
}

class NSKeyedArchiver {
public:
    explicit NSKeyedArchiver(bool requiringSecureCoding = true);
    ~NSKeyedArchiver();
    NSKeyedArchiver(const NSKeyedArchiver&) = delete;
    NSKeyedArchiver& operator=(const NSKeyedArchiver&) = delete;

    /// The archive of `rootObject` under the key "root". Objects of unregistered types, and
    /// with secure coding required objects whose class does not support it, fail the archive.
    static Result<Data> archivedData(const Value& rootObject, bool requiringSecureCoding);

    bool requiresSecureCoding() const;

    /// An object reference under `key`; a null Value writes the null reference.
    void encodeObject(const Value& object, std::string_view key);
    void encodeObject(const URL& url, std::string_view key);
    template <class T>
    void encodeObject(const std::shared_ptr<T>& object, std::string_view key) {
        encodeObject(object ? Value::object(object) : Value(), key);
    }
    void encodeBool(bool value, std::string_view key);
    void encodeInteger(std::int64_t value, std::string_view key);
    void encodeInt32(std::int32_t value, std::string_view key) { encodeInteger(value, key); }
    void encodeInt64(std::int64_t value, std::string_view key) { encodeInteger(value, key); }
    void encodeDouble(double value, std::string_view key);
    void encodeFloat(float value, std::string_view key) { encodeDouble(value, key); }

    /// Records a failure; the archive then gives it instead of data.
    void failWithError(ErrorPtr error);
    const ErrorPtr& error() const;

    /// Ends encoding and gives the archive (or the first failure).
    Result<Data> encodedData();

    /// Process-wide: archives name `type` as `name` instead of its registered name.
    static void setClassName(std::string name, const std::type_info& type);
    static std::optional<std::string> classNameOverride(const std::type_info& type);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace foundation
