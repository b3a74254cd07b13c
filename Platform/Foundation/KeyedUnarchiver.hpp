#pragma once
// Reading keyed archives with secure decoding: every object decoded must be of
// a class the caller allows (the platform's decodeObjectOfClasses:forKey:).
// Only archives of the keyed-archive shape are read; anything else, a refused
// class, a broken reference or a cycle is an error or reads as absent, never a
// crash. See KeyedArchiver.hpp for how objects map to Values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/KeyedArchiver.hpp"

namespace foundation {

class NSKeyedUnarchiver {
public:
    /// An unarchiver over archive bytes; an NSCocoaErrorDomain 4864 error when they are no
    /// keyed archive.
    static Result<std::shared_ptr<NSKeyedUnarchiver>> create(const Data& data);

    /// The root object when it and everything it holds is of `classes`; a refused or broken
    /// archive is an NSCocoaErrorDomain 4864 error. A root that decodes to nothing is null.
    static Result<Value> unarchivedObject(const std::vector<ArchiveClass>& classes, const Data& data);
    /// The root as a T (registered class); null when it is another kind.
    template <class T>
    static Result<std::shared_ptr<T>> unarchivedObjectOfClass(const Data& data) {
        auto root = unarchivedObject({ArchiveClass::of<T>()}, data);
        if (!root) return root.error();
        return root.value().template objectAs<T>();
    }

    ~NSKeyedUnarchiver();
    NSKeyedUnarchiver(const NSKeyedUnarchiver&) = delete;
    NSKeyedUnarchiver& operator=(const NSKeyedUnarchiver&) = delete;

    bool requiresSecureCoding() const;
    void setRequiresSecureCoding(bool value);
    /// Whether an array element that decodes to nothing (an object of a registered class
    /// that refuses its entries) is left out of the array; otherwise, the default, it fails
    /// the archive. Refused classes and broken references fail it either way.
    bool skipsUndecodableArrayElements() const;
    void setSkipsUndecodableArrayElements(bool value);

    /// Whether the object being decoded (or the top level) has an entry for `key`.
    bool containsValue(std::string_view key) const;
    /// The object under `key` when its class and the classes of everything in it are allowed.
    /// Null when there is none; null and a recorded error when refused or broken.
    Value decodeObjectOfClasses(const std::vector<ArchiveClass>& classes, std::string_view key);
    /// An object of registered class T, or null.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(std::string_view key) {
        return decodeObjectOfClasses({ArchiveClass::of<T>()}, key).template objectAs<T>();
    }
    std::optional<std::string> decodeStringForKey(std::string_view key);
    std::optional<URL> decodeURLForKey(std::string_view key);
    std::optional<Data> decodeDataForKey(std::string_view key);
    std::optional<Date> decodeDateForKey(std::string_view key);

    /// Numbers by key: 0 (false) when missing or not a number.
    bool decodeBoolForKey(std::string_view key) const;
    std::int64_t decodeIntegerForKey(std::string_view key) const;
    std::int32_t decodeInt32ForKey(std::string_view key) const;
    std::int64_t decodeInt64ForKey(std::string_view key) const { return decodeIntegerForKey(key); }
    double decodeDoubleForKey(std::string_view key) const;
    float decodeFloatForKey(std::string_view key) const { return static_cast<float>(decodeDoubleForKey(key)); }

    /// Records a failure (the first one stays); unarchivedObject reports it.
    void failWithError(ErrorPtr error);
    const ErrorPtr& error() const;

    /// Process-wide: archives naming `className` decode as the registered class `type`.
    static void setClass(const std::type_info& type, std::string className);

private:
    NSKeyedUnarchiver();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace foundation
