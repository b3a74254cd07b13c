#pragma once
// Classes created by name at run time (the application delegate, view
// controllers named in storyboards, classes named in form and onboarding
// resources). A class registers a factory under its name; lookups by name
// answer nothing for unknown names, and a typed lookup refuses an object of
// the wrong kind instead of casting it blindly.

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "Platform/Foundation/AssociatedValues.hpp"

namespace foundation {

/// Common base of the objects the runtime creates by name.
class NSObject {
public:
    virtual ~NSObject() = default;
    /// The name the object's class is registered under, else its demangled C++ type name.
    virtual std::string className() const;

    /// Attaches `value` under `key` (the address of a static object of the caller), replacing
    /// what was there; the object keeps it for its life. See AssociatedValues.hpp.
    template <class T>
    void setAssociatedValue(AssociationKey key, T value) {
        associatedValues_.set(key, std::move(value));
    }
    /// The value attached under `key` when it is a `T`, else none.
    template <class T>
    std::optional<T> associatedValue(AssociationKey key) const {
        return associatedValues_.get<T>(key);
    }
    bool hasAssociatedValue(AssociationKey key) const { return associatedValues_.contains(key); }
    void removeAssociatedValue(AssociationKey key) { associatedValues_.remove(key); }

private:
    AssociatedValues associatedValues_;
};

using ClassFactory = std::function<std::shared_ptr<NSObject>()>;

class ClassRegistry {
public:
    static ClassRegistry& shared();

    /// Registers `factory` under `name` for objects of `type`. The first registration of a
    /// name stays; a later one for the same name is refused and answers false.
    bool registerClass(const std::string& name, std::type_index type, ClassFactory factory);

    /// Registers a default-constructible class.
    template <class T>
    bool registerClass(const std::string& name) {
        static_assert(std::is_base_of_v<NSObject, T>, "registered classes derive from NSObject");
        return registerClass(name, typeid(T), [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); });
    }

    bool isRegistered(const std::string& name) const;
    /// A new object of the class registered under `name`; null for an unknown name or
    /// when the factory gives nothing.
    std::shared_ptr<NSObject> create(const std::string& name) const;
    /// As `create(name)`, and null too when the object is not a `T`.
    template <class T>
    std::shared_ptr<T> create(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(create(name));
    }
    /// The name a type is registered under.
    std::optional<std::string> nameOfClass(std::type_index type) const;

private:
    ClassRegistry() = default;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ClassFactory>> byName_;
    std::unordered_map<std::type_index, std::string> byType_;
};

/// The demangled C++ name of a type.
std::string demangledTypeName(const std::type_info& type);

}  // namespace foundation
