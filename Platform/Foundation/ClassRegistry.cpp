#include "Platform/Foundation/ClassRegistry.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

namespace foundation {

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::string NSObject::className() const {
    const std::type_info& type = typeid(*this);
    if (auto name = ClassRegistry::shared().nameOfClass(type)) return *name;
    return demangledTypeName(type);
}

ClassRegistry& ClassRegistry::shared() {
    static auto* instance = new ClassRegistry();
    return *instance;
}

bool ClassRegistry::registerClass(const std::string& name, std::type_index type, ClassFactory factory) {
    if (name.empty() || !factory) return false;
    std::unique_lock lock(mutex_);
    if (byName_.count(name) != 0) return false;
    byName_.emplace(name, std::make_shared<const ClassFactory>(std::move(factory)));
    // A type registered under several names keeps the first as its class name.
    byType_.emplace(type, name);
    return true;
}

bool ClassRegistry::isRegistered(const std::string& name) const {
    std::shared_lock lock(mutex_);
    return byName_.count(name) != 0;
}

std::shared_ptr<NSObject> ClassRegistry::create(const std::string& name) const {
    std::shared_ptr<const ClassFactory> factory;
    {
        std::shared_lock lock(mutex_);
        auto it = byName_.find(name);
        if (it == byName_.end()) return nullptr;
        factory = it->second;
    }
    // Outside the lock: a factory may itself create registered classes.
    return (*factory)();
}

std::optional<std::string> ClassRegistry::nameOfClass(std::type_index type) const {
    std::shared_lock lock(mutex_);
    if (auto it = byType_.find(type); it != byType_.end()) return it->second;
    return std::nullopt;
}

}  // namespace foundation
