#pragma once
// The generic object-store stack: the model, the store coordinator and the
// main-queue context, each made on first use (the context reads the
// coordinator, which reads the model, which reads dataModelURL); opening the
// store file, and saving.
//
// A store file that cannot be opened (an empty or unreadable one beside its
// write-ahead log included) is not deleted: it is moved aside, with
// its SQLite side files, under a dated name ("ObjectData.unreadable-
// 20240305T140709Z.sqlite"), the failure is logged, and a new empty store is
// created in its place, so a file that failed for a passing reason keeps the
// user's data.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

inline constexpr std::string_view QMCPDataContextHandlerDataModelURLNotImplementedException =
    "QMCPDataContextHandlerDataModelURLNotImplementedException";

class QMCPDataContextHandler : public std::enable_shared_from_this<QMCPDataContextHandler> {
public:
    /// Loads nothing until first use.
    QMCPDataContextHandler();
    virtual ~QMCPDataContextHandler();
    QMCPDataContextHandler(const QMCPDataContextHandler&) = delete;
    QMCPDataContextHandler& operator=(const QMCPDataContextHandler&) = delete;

    /// The main-queue context over the coordinator, made on first read; null without a coordinator.
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext();
    /// Takes a different context and attaches it to the coordinator; nothing without a coordinator.
    void setManagedObjectContext(std::shared_ptr<coredata::NSManagedObjectContext> context);
    /// Loaded from dataModelURL on first read; null (and a logged warning) when it does not load.
    std::shared_ptr<const coredata::NSManagedObjectModel> managedObjectModel();
    /// Made over the model on first read; null without a model.
    std::shared_ptr<coredata::NSPersistentStoreCoordinator> persistentStoreCoordinator();

    std::shared_ptr<coredata::NSPersistentStore> persistentStore() const;
    void setPersistentStore(std::shared_ptr<coredata::NSPersistentStore> store);
    std::optional<foundation::URL> dataStoreURL() const;
    void setDataStoreURL(std::optional<foundation::URL> url);

    /// The compiled model. Subclasses supply it; here it raises
    /// QMCPDataContextHandlerDataModelURLNotImplementedException.
    virtual foundation::URL dataModelURL() const;

    /// Opens the store file at `url` (see top): removes a recorded store first (its failure
    /// fails the open), adds the store, and on failure moves the file aside and adds a new
    /// one. True when a store is open; `error`, when given, receives a final failure.
    bool configurePersistentStoreCoordinatorForURL(const foundation::URL& url, std::string_view persistentStoreType,
                                                   const std::optional<std::string>& modelConfiguration,
                                                   const foundation::Value::Dictionary& storeOptions,
                                                   foundation::ErrorPtr* error);

    /// Saves the main context, on its queue and waiting, when it has changes; a failure is
    /// dropped and the changes stay.
    void saveData();
    /// Whether the main context has unsaved changes.
    bool hasChanges();

protected:
    /// The C++ class name of this object without namespaces.
    std::string className() const;

private:
    mutable std::recursive_mutex mutex_;
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext_;
    std::shared_ptr<const coredata::NSManagedObjectModel> managedObjectModel_;
    std::shared_ptr<coredata::NSPersistentStoreCoordinator> persistentStoreCoordinator_;
    std::shared_ptr<coredata::NSPersistentStore> persistentStore_;
    std::optional<foundation::URL> dataStoreURL_;
};

}  // namespace quelmodal
