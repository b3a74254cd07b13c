#pragma once
// Object contexts: the scratch pad in which stored objects are fetched,
// inserted, changed and deleted, and which saves them to the store of its
// coordinator in one transaction.
//
// Queues: a main-queue context belongs to the main queue, a private-queue
// context to a serial queue of its own; a context and its objects are used on
// that queue only (perform / performAndWait get there from anywhere). Several
// contexts may share one coordinator as siblings; each sees the others'
// changes once they are saved (its registered objects keep the values they
// had until they are refreshed or merged).
//
// Changes: inserts, attribute and relationship writes and deletes are
// collected; processPendingChanges reports those made since the last report in
// one objects-did-change notification (default centre, the context as sender;
// user info NSInsertedObjectsKey, NSUpdatedObjectsKey and NSDeletedObjectsKey,
// each an NSManagedObjectSet, present only when not empty). An object is
// reported once per notification, under inserted (new objects, whatever was
// written to them), updated or deleted. The context processes its pending
// changes by itself on its queue soon after a change, and before it saves.
//
// Fetches read the store and then apply the context's unsaved changes: new
// objects that match are included, deleted ones left out, and changed ones
// tested with their current values; sorting ties and unsorted results follow
// the order of insertion. A fetch batch size is accepted and has no effect.
//
// Saving writes every change in one SQLite transaction. A failed save reports
// its error and keeps every change in the context, so it can be saved again.
// Before writing, objects are validated (mandatory attributes present, no
// deleted object with a deny rule holding destinations). A changed object that
// another context saved or deleted in the meantime fails the save with
// NSManagedObjectMergeError (optimistic locking). A successful save posts the
// did-save notification with the saved objects under the same keys.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace coredata {

namespace detail {
struct StoreRow;
}

enum class NSManagedObjectContextConcurrencyType { privateQueue, mainQueue };

// User-info keys of the change notifications and of merged change sets.
inline constexpr const char* NSInsertedObjectsKey = "inserted";
inline constexpr const char* NSUpdatedObjectsKey = "updated";
inline constexpr const char* NSDeletedObjectsKey = "deleted";
inline constexpr const char* NSRefreshedObjectsKey = "refreshed";

inline constexpr std::string_view NSManagedObjectContextObjectsDidChangeNotification =
    "NSManagedObjectContextObjectsDidChangeNotification";
inline constexpr std::string_view NSManagedObjectContextDidSaveNotification =
    "NSManagedObjectContextDidSaveNotification";

class NSManagedObjectContext : public std::enable_shared_from_this<NSManagedObjectContext> {
public:
    static constexpr std::string_view didChangeObjectsNotification = NSManagedObjectContextObjectsDidChangeNotification;
    static constexpr std::string_view didSaveObjectsNotification = NSManagedObjectContextDidSaveNotification;

    static std::shared_ptr<NSManagedObjectContext> create(NSManagedObjectContextConcurrencyType type);
    ~NSManagedObjectContext();
    NSManagedObjectContext(const NSManagedObjectContext&) = delete;
    NSManagedObjectContext& operator=(const NSManagedObjectContext&) = delete;

    NSManagedObjectContextConcurrencyType concurrencyType() const { return type_; }
    const std::shared_ptr<foundation::DispatchQueue>& queue() const { return queue_; }

    std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator() const { return coordinator_; }
    void setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);

    /// Runs `block` on the context's queue later.
    void perform(foundation::UniqueFunction<void()> block);
    /// Runs `block` on the context's queue and waits (at once when already there).
    void performAndWait(foundation::UniqueFunction<void()> block);

    // ---- objects ----
    /// A new object of the entity, inserted (default values set, then awakeFromInsert);
    /// null when the entity is unknown or the context has no coordinator.
    std::shared_ptr<NSManagedObject> insertNewObjectForEntityForName(std::string_view entityName);
    /// Marks the object deleted and applies its relationships' delete rules; a new
    /// object simply leaves the context. Objects of other contexts are ignored.
    void deleteObject(const std::shared_ptr<NSManagedObject>& object);
    /// The object of `objectID`: the registered one unless deleted, else loaded from the
    /// store; NSManagedObjectReferentialIntegrityError when there is none.
    foundation::Result<std::shared_ptr<NSManagedObject>> existingObjectWithID(const NSManagedObjectID& objectID);
    /// The object registered under `objectID` in this context, or null.
    std::shared_ptr<NSManagedObject> objectRegisteredForID(const NSManagedObjectID& objectID) const;

    foundation::Result<std::vector<std::shared_ptr<NSManagedObject>>> executeFetchRequest(
        const NSFetchRequest& request);
    /// The objects of `entityName` whose text attribute `key` equals one of `texts`: what
    /// executeFetchRequest gives for "`key` IN `texts`" without sort descriptors, in the same
    /// order, the context's unsaved changes applied. Of the rows whose objects the context
    /// holds only the keys are read. An error for an unknown entity or a key that names no
    /// text attribute.
    foundation::Result<std::vector<std::shared_ptr<NSManagedObject>>> fetchObjectsWithTexts(
        std::string_view entityName, std::string_view key, const std::vector<std::string_view>& texts);
    /// Deletes the matching rows in the store directly, in one transaction, without
    /// loading objects or applying delete rules (links to the deleted rows are dropped);
    /// the context is not told (see mergeChangesFromRemoteContextSave).
    foundation::Result<NSBatchDeleteResult> executeRequest(const NSBatchDeleteRequest& request);

    bool hasChanges() const;
    NSManagedObjectSet insertedObjects() const { return inserted_; }
    NSManagedObjectSet updatedObjects() const;
    NSManagedObjectSet deletedObjects() const { return deleted_; }

    /// Saves every change in one transaction (see top).
    foundation::Result<void> save();
    /// Posts the objects-did-change notification for the changes not reported yet.
    void processPendingChanges();

    /// Applies changes saved elsewhere (keys NSDeletedObjectsKey, NSUpdatedObjectsKey,
    /// NSInsertedObjectsKey, each a list of identifiers) to each context on its queue:
    /// deleted objects leave the context and its relationships and are reported as
    /// deleted; updated unchanged objects are reloaded and reported as refreshed.
    static void mergeChangesFromRemoteContextSave(const std::map<std::string, std::vector<NSManagedObjectID>>& changes,
                                                  const std::vector<std::shared_ptr<NSManagedObjectContext>>& contexts);

private:
    friend class NSManagedObject;
    friend class NSMutableSet;
    friend class NSMutableOrderedSet;

    struct Registration {
        std::weak_ptr<NSManagedObject> weak;
        std::shared_ptr<NSManagedObject> strong;
    };

    explicit NSManagedObjectContext(NSManagedObjectContextConcurrencyType type);

    std::shared_ptr<const NSManagedObjectModel> model() const;
    std::shared_ptr<NSManagedObject> instantiate(const std::shared_ptr<const NSEntityDescription>& entity);
    std::shared_ptr<NSManagedObject> materialize(const std::shared_ptr<const NSEntityDescription>& entity,
                                                 detail::StoreRow&& row, const std::string& storeIdentifier,
                                                 std::vector<std::shared_ptr<NSManagedObject>>& awoken);
    std::shared_ptr<NSManagedObject> liveObject(const NSManagedObjectID& objectID) const;
    // The live objects of `ids` that exist and are not deleted, in order, loading the rest.
    std::vector<std::shared_ptr<NSManagedObject>> objectsWithIDs(const std::vector<NSManagedObjectID>& ids);
    void loadRelationship(const NSManagedObject& object, std::size_t relationship);
    bool ensureLoaded(const NSManagedObject& object, std::size_t relationship);
    std::optional<std::size_t> inverseIndex(const NSManagedObject& object, std::size_t relationship) const;
    bool relateObjects(NSManagedObject& a, std::size_t relationship, NSManagedObject& b,
                       std::optional<std::size_t> index);
    bool unrelateObjects(NSManagedObject& a, std::size_t relationship, const NSManagedObjectID& id);
    void addOneSide(NSManagedObject& object, std::size_t relationship, const NSManagedObjectID& id,
                    std::optional<std::size_t> index);
    void removeOneSide(NSManagedObject& object, std::size_t relationship, const NSManagedObjectID& id);
    void objectDidChange(NSManagedObject& object);
    void keepAlive(const std::shared_ptr<NSManagedObject>& object);
    void scheduleProcessing();
    void deleteObjectInternal(const std::shared_ptr<NSManagedObject>& object, std::vector<NSManagedObject*>& visiting);
    void forget(NSManagedObject& object);
    // Drops the registrations of objects nobody holds any more, now and then.
    void sweepRegistrations();
    void mergeChanges(const std::map<std::string, std::vector<NSManagedObjectID>>& changes);
    foundation::Result<void> validateForSave();

    NSManagedObjectContextConcurrencyType type_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator_;
    std::unordered_map<NSManagedObjectID, Registration> registered_;
    NSManagedObjectSet inserted_;
    NSManagedObjectSet changed_;  // objects whose updated flag is or was set since the last save
    NSManagedObjectSet deleted_;
    NSManagedObjectSet pendingInserted_;
    NSManagedObjectSet pendingUpdated_;
    NSManagedObjectSet pendingDeleted_;
    bool processingScheduled_ = false;
    std::size_t sweepThreshold_ = 256;
};

}  // namespace coredata
