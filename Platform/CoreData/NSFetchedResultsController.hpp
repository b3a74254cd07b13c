#pragma once
// Fetched-results controllers: the objects of one fetch request, sorted by its
// sort descriptors and grouped into sections by the value of a key path, kept
// current as the context changes, for lists to show.
//
// Sections: with a section name key path, objects fall into sections by the
// text of that key's value (an absent value gives ""); sections appear in the
// order of their first object, and each keeps its objects in sorted order
// (so the first sort descriptor should order the sections). Without a key path
// there is exactly one section, named "", also when it is empty. The key may
// name an attribute or a value a subclass derives (valueForUndefinedKey).
//
// Changes: the controller observes its context's objects-did-change
// notifications, so it follows the context's own inserts, writes and deletes
// as they are processed (a save processes them first) and changes merged from
// other contexts' saves (deleted and refreshed objects). When one touches the
// fetched entity it fetches again and reports the difference to the delegate,
// on the context's queue, as one change:
//   controllerWillChangeContent;
//   the sections deleted (old index) and inserted (new index);
//   the objects deleted (old index path), inserted (new index path), moved
//   (old and new) and updated (old index path), each kind in index order;
//   controllerDidChangeContent.
// An object counts as updated when it was written or refreshed and stays in
// the results; it counts as moved when it changed section or its place among
// the objects that stayed put. A delegate that takes snapshots
// (implementsDidChangeContentWithSnapshot) gets, between the will and did
// calls, a snapshot of section names and object identifiers instead of the
// individual section and object calls, with the written objects marked for
// reload; performFetch delivers it the first snapshot too.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/IndexPath.hpp"
#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"

namespace foundation {
class NotificationObserverToken;
struct Notification;
}  // namespace foundation

namespace coredata {

class NSManagedObjectContext;
class NSFetchedResultsController;

enum class NSFetchedResultsChangeType : unsigned long { insert = 1, delete_ = 2, move = 3, update = 4 };

/// One section of the results, as of the last fetch or change.
class NSFetchedResultsSectionInfo {
public:
    const std::string& name() const { return name_; }
    std::size_t numberOfObjects() const { return objects_.size(); }
    const std::vector<std::shared_ptr<NSManagedObject>>& objects() const { return objects_; }

private:
    friend class NSFetchedResultsController;
    std::string name_;
    std::vector<std::shared_ptr<NSManagedObject>> objects_;
};

class NSFetchedResultsControllerDelegate {
public:
    virtual ~NSFetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(NSFetchedResultsController&) {}
    virtual void controllerDidChangeSection(NSFetchedResultsController&, const NSFetchedResultsSectionInfo&,
                                            std::size_t sectionIndex, NSFetchedResultsChangeType type) {
        (void)sectionIndex, (void)type;
    }
    /// `indexPath` for delete, move and update; `newIndexPath` for insert and move.
    virtual void controllerDidChangeObject(NSFetchedResultsController&, const std::shared_ptr<NSManagedObject>&,
                                           std::optional<foundation::IndexPath> indexPath,
                                           NSFetchedResultsChangeType type,
                                           std::optional<foundation::IndexPath> newIndexPath) {
        (void)indexPath, (void)type, (void)newIndexPath;
    }
    virtual void controllerDidChangeContent(NSFetchedResultsController&) {}
    /// True when the delegate takes snapshots in place of section and object calls.
    virtual bool implementsDidChangeContentWithSnapshot() const { return false; }
    /// Sections are std::string names, items NSManagedObjectIDs.
    virtual void controllerDidChangeContentWithSnapshot(NSFetchedResultsController&,
                                                        const foundation::NSDiffableDataSourceSnapshot&) {}
};

class NSFetchedResultsController : public std::enable_shared_from_this<NSFetchedResultsController> {
public:
    /// The cache name is accepted and unused: every fetch reads the store.
    static std::shared_ptr<NSFetchedResultsController> create(NSFetchRequest fetchRequest,
                                                              std::shared_ptr<NSManagedObjectContext> context,
                                                              std::optional<std::string> sectionNameKeyPath,
                                                              std::optional<std::string> cacheName = std::nullopt);
    ~NSFetchedResultsController();
    NSFetchedResultsController(const NSFetchedResultsController&) = delete;
    NSFetchedResultsController& operator=(const NSFetchedResultsController&) = delete;

    const NSFetchRequest& fetchRequest() const { return fetchRequest_; }
    const std::shared_ptr<NSManagedObjectContext>& managedObjectContext() const { return context_; }
    const std::optional<std::string>& sectionNameKeyPath() const { return sectionNameKeyPath_; }
    const std::optional<std::string>& cacheName() const { return cacheName_; }

    std::shared_ptr<NSFetchedResultsControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSFetchedResultsControllerDelegate>& delegate) { delegate_ = delegate; }

    /// Fetches (on the caller's thread, which must be the context's queue) and starts
    /// following changes. Fails without sort descriptors, or as the fetch fails (the
    /// previous results then stay).
    foundation::Result<void> performFetch();

    /// None before the first successful fetch.
    std::optional<std::vector<std::shared_ptr<NSManagedObject>>> fetchedObjects() const;
    /// None before the first successful fetch.
    std::optional<std::vector<NSFetchedResultsSectionInfo>> sections() const;
    /// Null for a path outside the results.
    std::shared_ptr<NSManagedObject> objectAtIndexPath(const foundation::IndexPath& indexPath) const;
    std::optional<foundation::IndexPath> indexPathForObject(const std::shared_ptr<NSManagedObject>& object) const;

private:
    struct Results {
        std::vector<NSFetchedResultsSectionInfo> sections;
    };

    NSFetchedResultsController(NSFetchRequest fetchRequest, std::shared_ptr<NSManagedObjectContext> context,
                               std::optional<std::string> sectionNameKeyPath, std::optional<std::string> cacheName);
    foundation::Result<Results> fetchResults() const;
    std::string sectionNameOf(const NSManagedObject& object) const;
    foundation::NSDiffableDataSourceSnapshot snapshotOf(const Results& results,
                                                        const std::vector<NSManagedObjectID>& reloaded) const;
    void contextObjectsDidChange(const foundation::Notification& notification);

    NSFetchRequest fetchRequest_;
    std::shared_ptr<NSManagedObjectContext> context_;
    std::optional<std::string> sectionNameKeyPath_;
    std::optional<std::string> cacheName_;
    std::weak_ptr<NSFetchedResultsControllerDelegate> delegate_;
    std::optional<Results> results_;
    std::shared_ptr<foundation::NotificationObserverToken> observer_;
};

}  // namespace coredata
