#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Additions.hpp"

#include <unordered_map>
#include <vector>

namespace quelmodal {

using coredata::NSManagedObject;
using coredata::NSManagedObjectContext;
using coredata::NSManagedObjectID;

std::string entityNameForClassName(std::string_view className) {
    std::string name(className);
    constexpr std::string_view prefix = "QMDE";
    for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    return name;
}

std::string registeredClassName(const std::type_info& type) {
    if (auto registered = foundation::ClassRegistry::shared().nameOfClass(type)) return *registered;
    std::string name = foundation::demangledTypeName(type);
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

namespace {

using Cache = std::unordered_map<NSManagedObjectID, std::shared_ptr<NSManagedObject>>;

// The recursive step: copies one object, entering it in the cache before anything
// else, so an object reached twice is copied once and cycles end.
std::shared_ptr<NSManagedObject> cloneObject(const std::shared_ptr<NSManagedObject>& source,
                                             const std::shared_ptr<NSManagedObjectContext>& context, Cache& cache,
                                             const std::set<std::string>& skipped) {
    if (!source || !source->entity() || source->entity()->name().empty()) return nullptr;
    const std::string& name = source->entity()->name();
    if (auto cached = cache.find(source->objectID()); cached != cache.end()) return cached->second;

    auto copy = context->insertNewObjectForEntityForName(name);
    if (!copy) return nullptr;
    cache.emplace(source->objectID(), copy);

    auto entity = coredata::NSEntityDescription::entityForName(name, *context);
    if (entity) {
        for (const auto& [attribute, description] : entity->attributesByName()) {
            (void)description;
            copy->setValueForKey(source->valueForKey(attribute), attribute);
        }
    }
    entity = coredata::NSEntityDescription::entityForName(name, *context);
    if (!entity) return copy;

    for (const auto& [key, relationship] : entity->relationshipsByName()) {
        if (skipped.count(key)) continue;
        const coredata::NSRelationshipDescription* sourceRelationship = source->entity()->relationshipNamed(key);
        if (!sourceRelationship) continue;
        if (!relationship.isToMany) {
            if (sourceRelationship->isToMany) continue;
            if (auto destination = source->objectForKey(key))
                copy->setObjectForKey(cloneObject(destination, context, cache, skipped), key);
            continue;
        }
        if (!sourceRelationship->isToMany) continue;
        const std::vector<std::shared_ptr<NSManagedObject>> members = source->objectsForKey(key);
        if (sourceRelationship->isOrdered) {
            auto copies = copy->mutableOrderedSetValueForKey(key);
            if (!copies) return nullptr;
            for (const auto& member : members) {
                auto clone = cloneObject(member, context, cache, skipped);
                if (!clone) break;
                copies->addObject(clone);
            }
        } else {
            auto copies = copy->mutableSetValueForKey(key);
            if (!copies) return nullptr;
            for (const auto& member : members) {
                auto clone = cloneObject(member, context, cache, skipped);
                if (!clone) break;
                copies->addObject(clone);
            }
        }
    }
    return copy;
}

}  // namespace

std::shared_ptr<NSManagedObject> deepCopyObject(const std::shared_ptr<NSManagedObject>& object,
                                                std::shared_ptr<NSManagedObjectContext> context) {
    if (!object) return nullptr;
    if (!context) context = object->managedObjectContext();
    if (!context) return nullptr;
    Cache cache;
    return cloneObject(object, context, cache, {});
}

std::shared_ptr<NSManagedObject> deepCopyObjectSkipping(const std::shared_ptr<NSManagedObject>& object,
                                                        std::shared_ptr<NSManagedObjectContext> context,
                                                        const std::set<std::string>& skippedRelationships) {
    if (!object) return nullptr;
    if (!context) context = object->managedObjectContext();
    if (!context) return nullptr;
    Cache cache;
    return cloneObject(object, context, cache, skippedRelationships);
}

}  // namespace quelmodal
