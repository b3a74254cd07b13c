/*
 * Keeps a process-wide table of value transformers by name, guarded by one mutex, and supplies the
 * built-in one that archives plain values. A look-up tries the table first and then the class
 * registry, and what it creates there joins the table, so later look-ups share the object. The
 * built-in transformer archives a value to Data and decodes it against its list of allowed
 * classes; either direction answers a failure with a null value.
 */
#include "Platform/CoreData/NSValueTransformer.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "Platform/Foundation/KeyedUnarchiver.hpp"

namespace coredata {

using foundation::ArchiveClass;
using foundation::Value;

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<NSValueTransformer>, std::less<>> transformers;
};

Registry& registry() {
    // Allocated once and not deleted, so look-ups made while other static objects are being
    // destroyed still find a live table and mutex.
    static Registry* shared = [] {
        auto* r = new Registry();
        r->transformers.emplace(std::string(NSSecureUnarchiveFromDataTransformerName),
                                std::make_shared<NSSecureUnarchiveFromDataTransformer>());
        return r;
    }();
    return *shared;
}

}  // namespace

void NSValueTransformer::setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (transformer) {
        r.transformers[name] = std::move(transformer);
    } else {
        // Removal empties just this entry: if the class registry knows the name, the next look-up
        // creates a new object for it.
        r.transformers.erase(name);
    }
}

std::shared_ptr<NSValueTransformer> NSValueTransformer::valueTransformerForName(const std::string& name) {
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        auto it = r.transformers.find(name);
        if (it != r.transformers.end()) return it->second;
    }
    // The factory runs without the lock: it may itself look transformers up.
    auto created = foundation::ClassRegistry::shared().create<NSValueTransformer>(name);
    if (!created) return nullptr;
    std::lock_guard lock(r.mutex);
    // Another thread may have added the name while the lock was open. emplace then keeps the
    // earlier object and drops this one, so both callers get the same transformer.
    auto [it, inserted] = r.transformers.emplace(name, std::move(created));
    return it->second;
}

std::vector<std::string> NSValueTransformer::valueTransformerNames() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& entry : r.transformers) names.push_back(entry.first);
    return names;
}

std::vector<ArchiveClass> NSSecureUnarchiveFromDataTransformer::allowedTopLevelClasses() const {
    return {ArchiveClass::NSArray(), ArchiveClass::NSDictionary(), ArchiveClass::NSString(), ArchiveClass::NSNumber(),
            ArchiveClass::NSDate(),  ArchiveClass::NSData(),       ArchiveClass::NSURL()};
}

Value NSSecureUnarchiveFromDataTransformer::transformedValue(const Value& value) const {
    if (value.isNull()) return Value();
    auto archive = foundation::NSKeyedArchiver::archivedData(value, true);
    if (!archive) return Value();
    return Value(std::move(archive.value()));
}

Value NSSecureUnarchiveFromDataTransformer::reverseTransformedValue(const Value& value) const {
    const foundation::Data* data = value.asData();
    if (!data) return Value();
    auto decoded = foundation::NSKeyedUnarchiver::unarchivedObject(allowedTopLevelClasses(), *data);
    if (!decoded) return Value();
    return std::move(decoded.value());
}

}  // namespace coredata
