#pragma once
// The store coordinator: one model and at most one SQLite store file, shared by
// the contexts attached to it, which may work on different queues; every
// access to the file runs under the coordinator's lock.
//
// The store file: one table per entity (named as the entity, one column per
// attribute, plus "Z_PK" and the optimistic-locking version "Z_OPT"), one link
// table per relationship and its inverse, and tables of metadata (the store's
// identifier and the schema it holds) and of the highest primary key handed out
// per entity, so identifiers of deleted objects are never reused. Values reach
// the file only as bound parameters.
//
// Opening a file checks it: a file that is no SQLite database reports
// NSFileReadCorruptFileError; a database of another program
// NSPersistentStoreIncompatibleSchemaError. A file written with another version
// of the model is migrated in place, in one transaction, when the options ask
// for automatic migration with an inferred mapping and the change is one a
// lightweight migration can infer: added entities, added attributes that are
// optional or have a default, added relationships, and removed ones (whose data
// stays in the file, unused). Otherwise it reports
// NSPersistentStoreIncompatibleVersionHashError (options missing) or
// NSInferredMappingModelError (a change it cannot infer), and the file stays as
// it was.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace coredata {

namespace detail {
class SQLiteStore;
}

inline constexpr std::string_view NSSQLiteStoreType = "SQLite";
inline constexpr const char* NSMigratePersistentStoresAutomaticallyOption =
    "NSMigratePersistentStoresAutomaticallyOption";
inline constexpr const char* NSInferMappingModelAutomaticallyOption = "NSInferMappingModelAutomaticallyOption";

class NSPersistentStore {
public:
    ~NSPersistentStore();
    NSPersistentStore(const NSPersistentStore&) = delete;
    NSPersistentStore& operator=(const NSPersistentStore&) = delete;

    const std::string& type() const { return type_; }
    const std::optional<std::string>& configurationName() const { return configurationName_; }
    const foundation::URL& URL() const { return url_; }
    /// A UUID text made when the file was created; the host of the objects' URIs.
    const std::string& identifier() const { return identifier_; }
    const foundation::Value::Dictionary& options() const { return options_; }

private:
    friend class NSPersistentStoreCoordinator;
    NSPersistentStore(std::string type, std::optional<std::string> configurationName, foundation::URL url,
                      foundation::Value::Dictionary options);
    std::string type_;
    std::optional<std::string> configurationName_;
    foundation::URL url_;
    std::string identifier_;
    foundation::Value::Dictionary options_;
    std::unique_ptr<detail::SQLiteStore> sqlite_;  // guarded by the coordinator's lock
};

class NSPersistentStoreCoordinator : public std::enable_shared_from_this<NSPersistentStoreCoordinator> {
public:
    /// Null without a model.
    static std::shared_ptr<NSPersistentStoreCoordinator> create(std::shared_ptr<const NSManagedObjectModel> model);
    ~NSPersistentStoreCoordinator();
    NSPersistentStoreCoordinator(const NSPersistentStoreCoordinator&) = delete;
    NSPersistentStoreCoordinator& operator=(const NSPersistentStoreCoordinator&) = delete;

    const std::shared_ptr<const NSManagedObjectModel>& managedObjectModel() const { return model_; }

    /// Opens (creating when missing) the SQLite file at the file URL `storeURL`; see top.
    /// Only the SQLite type, the default configuration (none, "Default" or
    /// "PF_DEFAULT_CONFIGURATION_NAME") and one store at a time are served.
    foundation::Result<std::shared_ptr<NSPersistentStore>> addPersistentStore(
        std::string_view storeType, const std::optional<std::string>& configuration, const foundation::URL& storeURL,
        const foundation::Value::Dictionary& options);
    /// Closes the store's file; its objects can no longer be loaded or saved.
    foundation::Result<void> removePersistentStore(const std::shared_ptr<NSPersistentStore>& store);
    std::vector<std::shared_ptr<NSPersistentStore>> persistentStores() const;

    /// The identifier of an object URI of a store attached now (see NSManagedObjectID);
    /// none for any other URI. Whether the object still exists is not checked.
    std::optional<NSManagedObjectID> managedObjectIDForURIRepresentation(const foundation::URL& url) const;

private:
    friend class NSManagedObjectContext;
    explicit NSPersistentStoreCoordinator(std::shared_ptr<const NSManagedObjectModel> model);

    // Runs `body` with the attached store under the lock; an NSCoreDataError when none is attached.
    template <class R, class F>
    foundation::Result<R> withStore(F&& body) {
        std::lock_guard lock(mutex_);
        if (!store_ || !store_->sqlite_)
            return coreDataError(NSCoreDataError, "The coordinator has no persistent store");
        return body(*store_->sqlite_);
    }
    NSManagedObjectID newObjectID(const std::string& entityName);

    std::shared_ptr<const NSManagedObjectModel> model_;
    mutable std::mutex mutex_;
    std::shared_ptr<NSPersistentStore> store_;
    std::int64_t temporaryKeys_ = 0;
};

}  // namespace coredata
