#pragma once
// Operations every stored-object class has: the entity-name rule and the deep
// copy of an object with everything connected to it.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"

namespace quelmodal {

/// The entity name of a stored-object class: its registered name with every "QMDE" removed
/// ("QMDESNSSubscription" gives "SNSSubscription").
std::string entityNameForClassName(std::string_view className);
/// The name `type` is registered under, else its C++ name without namespaces.
std::string registeredClassName(const std::type_info& type);

template <class T>
std::string entityName() {
    return entityNameForClassName(registeredClassName(typeid(T)));
}

/// Copies `object` and everything reachable from it through relationships (inverses
/// included) into `context`, or into the object's own context when none is given; each
/// object reached is copied once. Nothing when neither context exists. Nothing is saved.
std::shared_ptr<coredata::NSManagedObject> deepCopyObject(const std::shared_ptr<coredata::NSManagedObject>& object,
                                                          std::shared_ptr<coredata::NSManagedObjectContext> context);
/// deepCopyObject that does not follow the relationships named in `skippedRelationships`
/// (on any object reached), so they stay empty on the copies.
std::shared_ptr<coredata::NSManagedObject> deepCopyObjectSkipping(
    const std::shared_ptr<coredata::NSManagedObject>& object, std::shared_ptr<coredata::NSManagedObjectContext> context,
    const std::set<std::string>& skippedRelationships);

/// deepCopyObject as the object's own class; nothing when the copy is of another class.
template <class T>
std::shared_ptr<T> deepCopy(const std::shared_ptr<T>& object,
                            std::shared_ptr<coredata::NSManagedObjectContext> context = nullptr) {
    return std::dynamic_pointer_cast<T>(deepCopyObject(object, std::move(context)));
}

}  // namespace quelmodal
