#pragma once
// The typed doors to the local object store: a store is bound to one stored
// class and one object context, keeps no cache and saves only when asked.
// Every operation runs on the calling thread against its context; stores made
// with the shared main context are used on the main thread only. A store whose
// context is missing (the store file could not be opened) finds nothing and
// saves nothing.

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Additions.hpp"

namespace quelmodal {

/// The non-template part of every store: the context and the logged operations.
class BaseStoreCore {
public:
    explicit BaseStoreCore(std::shared_ptr<coredata::NSManagedObjectContext> context);
    /// The shared object service's main context.
    BaseStoreCore();
    virtual ~BaseStoreCore() = default;

    const std::shared_ptr<coredata::NSManagedObjectContext>& context() const { return context_; }

    /// Runs the batch delete on the context (which is not told); an error is logged.
    virtual void deleteObjectsWithRequest(const coredata::NSBatchDeleteRequest& request);
    /// Saves the context when it has changes; an error is logged and the changes stay.
    virtual void save();

protected:
    /// The fetch's objects; an error is logged as "Could not fetch …" and gives nothing.
    std::optional<std::vector<std::shared_ptr<coredata::NSManagedObject>>> fetchLogged(
        const coredata::NSFetchRequest& request) const;
    /// The fetch's objects; nothing on an error, without a log.
    std::optional<std::vector<std::shared_ptr<coredata::NSManagedObject>>> fetchQuietly(
        const coredata::NSFetchRequest& request) const;
    std::shared_ptr<coredata::NSManagedObject> insertObject(const std::string& entityName);
    void deleteOne(const std::shared_ptr<coredata::NSManagedObject>& object);

private:
    std::shared_ptr<coredata::NSManagedObjectContext> context_;
};

/// `description` of an error's user information, as the store's warnings print it.
std::string storeUserInfoDescription(const foundation::UserInfo& userInfo);

template <class T>
class BaseStore : public BaseStoreCore {
public:
    explicit BaseStore(std::shared_ptr<coredata::NSManagedObjectContext> context) : BaseStoreCore(std::move(context)) {}
    BaseStore() = default;

    /// A request for T's entity, without predicate or sort.
    virtual coredata::NSFetchRequest fetchRequest() const { return coredata::NSFetchRequest(entityName<T>()); }
    /// The same request, untyped (for batch deletes).
    virtual coredata::NSFetchRequest fetchRequestResult() const { return fetchRequest(); }

    /// Every T of the context; an empty list on an error (logged).
    virtual std::vector<std::shared_ptr<T>> allObjects() const { return typed(fetchLogged(fetchRequest())); }
    /// A new T in the context, not saved; null without a context.
    virtual std::shared_ptr<T> newObject() { return std::dynamic_pointer_cast<T>(insertObject(entityName<T>())); }
    virtual void deleteObject(const std::shared_ptr<T>& object) { deleteOne(object); }
    /// In list order, not saved.
    virtual void deleteObjects(const std::vector<std::shared_ptr<T>>& objects) {
        for (const auto& object : objects) deleteObject(object);
    }

protected:
    static std::vector<std::shared_ptr<T>> typed(
        const std::optional<std::vector<std::shared_ptr<coredata::NSManagedObject>>>& objects) {
        std::vector<std::shared_ptr<T>> result;
        if (!objects) return result;
        result.reserve(objects->size());
        for (const auto& object : *objects) {
            if (auto cast = std::dynamic_pointer_cast<T>(object)) result.push_back(std::move(cast));
        }
        return result;
    }
};

}  // namespace quelmodal
