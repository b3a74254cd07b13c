#pragma once
// Typed fetch, insert and save on an object context, used by every store of the
// data layer and by the application.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSPredicate.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Additions.hpp"

namespace quelmodal {

/// The objects of T's entity matching `predicate` (all without one), fetched on the calling
/// thread; nothing when the fetch fails or an object is not a T.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> fetchObjects(coredata::NSManagedObjectContext& context,
                                                            std::optional<coredata::NSPredicate> predicate) {
    coredata::NSFetchRequest request(entityName<T>());
    request.setPredicate(std::move(predicate));
    auto fetched = context.executeFetchRequest(request);
    if (!fetched) return std::nullopt;
    std::vector<std::shared_ptr<T>> objects;
    objects.reserve(fetched.value().size());
    for (const auto& object : fetched.value()) {
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) return std::nullopt;
        objects.push_back(std::move(typed));
    }
    return objects;
}

/// The first of fetchObjects, or nothing.
template <class T>
std::shared_ptr<T> fetchObject(coredata::NSManagedObjectContext& context,
                               std::optional<coredata::NSPredicate> predicate) {
    auto objects = fetchObjects<T>(context, std::move(predicate));
    if (!objects || objects->empty()) return nullptr;
    return objects->front();
}

/// A new object of T's entity in the context, not saved; the model binds each entity to its
/// class, so this is a T (nothing when the model binds another class).
template <class T>
std::shared_ptr<T> insertNewObject(coredata::NSManagedObjectContext& context) {
    return std::dynamic_pointer_cast<T>(context.insertNewObjectForEntityForName(entityName<T>()));
}

/// Saves `backgroundContext` when given, else `context`, on that context's queue and
/// waiting, when it has changes; a failure is logged as "Failed to save data: …" and the
/// changes stay in the context.
void saveContext(const std::shared_ptr<coredata::NSManagedObjectContext>& context,
                 const std::shared_ptr<coredata::NSManagedObjectContext>& backgroundContext = nullptr);

}  // namespace quelmodal
