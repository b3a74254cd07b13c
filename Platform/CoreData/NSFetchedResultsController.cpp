/*
 * Keeps the result of a sorted fetch, grouped into sections, and tells a delegate how it changes.
 * performFetch loads the results and starts observing the context; from then on a change
 * notification touching the fetched entity triggers a complete new fetch. The old and new results
 * are compared by object identifier to find deleted, inserted, moved and updated objects and
 * sections. A delegate receives these either as separate calls or as one snapshot with reload
 * marks. The lookup methods read the stored results and have nothing to give until a fetch has
 * succeeded.
 */
#include "Platform/CoreData/NSFetchedResultsController.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace coredata {

namespace {

// Zero-based position within one particular result set; the same object can have different places
// in the old and the new one.
struct FetchedPlace {
    std::size_t section;
    std::size_t row;
};

// Where each object of a result set sits.
std::unordered_map<NSManagedObjectID, FetchedPlace> fetchedPlacesByID(
    const std::vector<NSFetchedResultsSectionInfo>& sections) {
    std::unordered_map<NSManagedObjectID, FetchedPlace> places;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& objects = sections[s].objects();
        for (std::size_t r = 0; r < objects.size(); ++r) places[objects[r]->objectID()] = {s, r};
    }
    return places;
}

foundation::IndexPath fetchedIndexPath(const FetchedPlace& place) {
    return foundation::IndexPath::forRow(static_cast<long>(place.row), static_cast<long>(place.section));
}

// Indexes (into `values`) of one longest strictly increasing subsequence.
std::vector<std::size_t> longestIncreasingRun(const std::vector<std::size_t>& values) {
    // For {3, 1, 2}: 3 starts a run of length one, 1 replaces it as the smaller tail, and 2
    // extends it. The tails end as indexes {1, 2}, and so does the run returned.
    std::vector<std::size_t> tails;  // index into values of the smallest tail of each length
    // The size of the input serves as "no predecessor", since it is never a valid index.
    std::vector<std::size_t> previous(values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The tails' values are strictly increasing, which makes the binary search valid. Finding
        // the first tail not below the value means an equal value replaces a tail instead of
        // lengthening the run.
        auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                   [&](std::size_t index, std::size_t value) { return values[index] < value; });
        if (it != tails.begin()) previous[i] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<std::size_t> run;
    // Walks back from the end of the longest run, hence the reversal afterwards. Empty input
    // starts at the end marker and yields an empty run.
    for (std::size_t i = tails.empty() ? values.size() : tails.back(); i < values.size(); i = previous[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

// Filters out changes that concern other entities, so they cost no fetch. A key missing from the
// notification is skipped, and names are compared exactly.
bool notificationTouchesEntity(const foundation::Notification& notification, const std::string& entityName) {
    for (const char* key : {NSInsertedObjectsKey, NSUpdatedObjectsKey, NSDeletedObjectsKey, NSRefreshedObjectsKey}) {
        const auto* objects = notification.userInfoValue<NSManagedObjectSet>(key);
        if (!objects) continue;
        for (const auto& object : *objects) {
            if (object && object->entity() && object->entity()->name() == entityName) return true;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<NSFetchedResultsController> NSFetchedResultsController::create(
    NSFetchRequest fetchRequest, std::shared_ptr<NSManagedObjectContext> context,
    std::optional<std::string> sectionNameKeyPath, std::optional<std::string> cacheName) {
    if (!context) return nullptr;
    // The controller must be owned by a shared pointer, because performFetch takes a weak
    // reference to itself.
    return std::shared_ptr<NSFetchedResultsController>(new NSFetchedResultsController(
        std::move(fetchRequest), std::move(context), std::move(sectionNameKeyPath), std::move(cacheName)));
}

NSFetchedResultsController::NSFetchedResultsController(NSFetchRequest fetchRequest,
                                                       std::shared_ptr<NSManagedObjectContext> context,
                                                       std::optional<std::string> sectionNameKeyPath,
                                                       std::optional<std::string> cacheName)
    : fetchRequest_(std::move(fetchRequest)),
      context_(std::move(context)),
      sectionNameKeyPath_(std::move(sectionNameKeyPath)),
      cacheName_(std::move(cacheName)) {}

NSFetchedResultsController::~NSFetchedResultsController() = default;

// A missing key path and a null value both give the empty name, so objects without a value share
// one section. Values that are not text are named by their description.
std::string NSFetchedResultsController::sectionNameOf(const NSManagedObject& object) const {
    if (!sectionNameKeyPath_) return {};
    foundation::Value value = object.valueForKey(*sectionNameKeyPath_);
    if (value.isNull()) return {};
    if (const auto* text = value.asString()) return *text;
    return value.description();
}

foundation::Result<NSFetchedResultsController::Results> NSFetchedResultsController::fetchResults() const {
    // Checked before the context is asked, because rows and sections have no defined order without
    // a sort.
    if (fetchRequest_.sortDescriptors().empty()) {
        return coreDataError(NSCoreDataError,
                             "A fetched-results controller needs a fetch request with sort descriptors");
    }
    auto objects = context_->executeFetchRequest(fetchRequest_);
    if (!objects) return objects.error();
    Results results;
    // Without a key path there is one unnamed section even when nothing was fetched. With one,
    // sections come only from objects, so an empty fetch has none.
    if (!sectionNameKeyPath_) results.sections.emplace_back();
    std::map<std::string, std::size_t> sectionByName;
    for (auto& object : objects.value()) {
        std::size_t section = 0;
        if (sectionNameKeyPath_) {
            std::string name = sectionNameOf(*object);
            // Offers the index a new section would get; a name already known keeps its earlier
            // index. Objects named B, A, B therefore give section B with two rows, then A, so
            // sections stand in order of first appearance.
            auto [it, added] = sectionByName.emplace(name, results.sections.size());
            if (added) {
                results.sections.emplace_back();
                // The map copied the name, so the original can be moved into the section.
                results.sections.back().name_ = std::move(name);
            }
            section = it->second;
        }
        results.sections[section].objects_.push_back(std::move(object));
    }
    return results;
}

foundation::Result<void> NSFetchedResultsController::performFetch() {
    auto fetched = fetchResults();
    // A failed fetch returns before the stored results are touched, so an earlier result survives.
    if (!fetched) return fetched.error();
    results_ = std::move(fetched.value());
    // Registers once, however often the fetch is repeated; a second observer would process every
    // change twice.
    if (!observer_) {
        // The notification centre holds the closure, so a strong reference here would keep the
        // controller alive for as long as it is observing.
        std::weak_ptr<NSFetchedResultsController> weak = weak_from_this();
        observer_ = foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(NSManagedObjectContextObjectsDidChangeNotification), context_.get(), nullptr,
            [weak](const foundation::Notification& notification) {
                if (auto controller = weak.lock()) controller->contextObjectsDidChange(notification);
            });
    }
    // A snapshot delegate gets the initial content here, without reload marks. Other delegates are
    // not called for a first fetch and read the results themselves.
    auto delegate = delegate_.lock();
    if (delegate && delegate->implementsDidChangeContentWithSnapshot()) {
        delegate->controllerDidChangeContentWithSnapshot(*this, snapshotOf(*results_, {}));
    }
    return {};
}

std::optional<std::vector<std::shared_ptr<NSManagedObject>>> NSFetchedResultsController::fetchedObjects() const {
    // No value means not fetched yet, as opposed to an empty list, which means that nothing
    // matched.
    if (!results_) return std::nullopt;
    std::vector<std::shared_ptr<NSManagedObject>> objects;
    for (const auto& section : results_->sections)
        objects.insert(objects.end(), section.objects().begin(), section.objects().end());
    return objects;
}

std::optional<std::vector<NSFetchedResultsSectionInfo>> NSFetchedResultsController::sections() const {
    if (!results_) return std::nullopt;
    return results_->sections;
}

std::shared_ptr<NSManagedObject> NSFetchedResultsController::objectAtIndexPath(
    const foundation::IndexPath& indexPath) const {
    // Negative parts are refused before the casts, which would turn them into huge unsigned
    // numbers.
    if (!results_ || indexPath.section < 0 || indexPath.row < 0) return nullptr;
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (section >= results_->sections.size() || row >= results_->sections[section].objects().size()) return nullptr;
    return results_->sections[section].objects()[row];
}

std::optional<foundation::IndexPath> NSFetchedResultsController::indexPathForObject(
    const std::shared_ptr<NSManagedObject>& object) const {
    if (!results_ || !object) return std::nullopt;
    for (std::size_t s = 0; s < results_->sections.size(); ++s) {
        const auto& objects = results_->sections[s].objects();
        for (std::size_t r = 0; r < objects.size(); ++r) {
            // The identifier is compared as well, so a different instance standing for the same
            // stored object is still found.
            if (objects[r] == object || objects[r]->objectID() == object->objectID()) return fetchedIndexPath({s, r});
        }
    }
    return std::nullopt;
}

// Sections are identified by name and items by object identifier, so identity survives a new
// fetch. Identifiers to reload must belong to the given results; the caller takes them from
// objects in the current sections.
foundation::NSDiffableDataSourceSnapshot NSFetchedResultsController::snapshotOf(
    const Results& results, const std::vector<NSManagedObjectID>& reloaded) const {
    foundation::NSDiffableDataSourceSnapshot snapshot;
    for (const auto& section : results.sections) {
        foundation::AnyHashable identifier(section.name());
        snapshot.appendSections({identifier});
        std::vector<foundation::AnyHashable> items;
        items.reserve(section.objects().size());
        for (const auto& object : section.objects()) items.emplace_back(object->objectID());
        snapshot.appendItems(items, identifier);
    }
    std::vector<foundation::AnyHashable> marks(reloaded.begin(), reloaded.end());
    if (!marks.empty()) snapshot.reloadItems(marks);
    return snapshot;
}

void NSFetchedResultsController::contextObjectsDidChange(const foundation::Notification& notification) {
    if (!results_ || !notificationTouchesEntity(notification, fetchRequest_.entityName())) return;
    auto fetched = fetchResults();
    if (!fetched) return;  // the results stay as they were; the next change fetches again
    // The old results stay alive in this local until the end of the method, because deletions and
    // removed sections are reported from them.
    Results previous = std::move(*results_);
    // The new results are in place before any delegate call, so a delegate that queries the
    // controller during a callback already sees them.
    results_ = std::move(fetched.value());
    const Results& current = *results_;

    // Objects whose values may differ. Inserted objects are left out, as they are reported as
    // inserts anyway.
    std::unordered_set<NSManagedObjectID> written;
    for (const char* key : {NSUpdatedObjectsKey, NSRefreshedObjectsKey}) {
        if (const auto* objects = notification.userInfoValue<NSManagedObjectSet>(key)) {
            for (const auto& object : *objects) written.insert(object->objectID());
        }
    }
    const auto oldPlaces = fetchedPlacesByID(previous.sections);
    const auto newPlaces = fetchedPlacesByID(current.sections);

    // Deletes and updates carry only the old place, inserts only the new one, and moves both.
    struct ObjectChange {
        std::shared_ptr<NSManagedObject> object;
        std::optional<foundation::IndexPath> indexPath;
        std::optional<foundation::IndexPath> newIndexPath;
    };
    std::vector<ObjectChange> deletes, inserts, moves, updates;
    for (const auto& section : previous.sections) {
        for (const auto& object : section.objects()) {
            if (!newPlaces.count(object->objectID()))
                deletes.push_back({object, fetchedIndexPath(oldPlaces.at(object->objectID())), std::nullopt});
        }
    }
    for (const auto& section : current.sections) {
        for (const auto& object : section.objects()) {
            if (!oldPlaces.count(object->objectID()))
                inserts.push_back({object, std::nullopt, fetchedIndexPath(newPlaces.at(object->objectID()))});
        }
    }

    // Objects that kept their values keep their order; a written object stays put
    // when it follows the same such object in the same section, and, among the
    // written objects following one object, the longest run in unchanged order.
    auto sameSection = [&](const NSManagedObjectID& id) {
        // Names are compared, not indexes: a section inserted above shifts the index of an
        // unchanged section.
        return previous.sections[oldPlaces.at(id).section].name() == current.sections[newPlaces.at(id).section].name();
    };
    // An anchor is in both results, was not written and kept its section. It gives rise to no
    // report even if its row number shifts, as when a row is inserted above it.
    auto isAnchor = [&](const std::shared_ptr<NSManagedObject>& object) {
        const auto& id = object->objectID();
        return oldPlaces.count(id) && newPlaces.count(id) && !written.count(id) && sameSection(id);
    };
    // Maps each object that is not an anchor to the nearest anchor above it in its section, or to
    // none at the top. If x was written and A, x, B becomes A, B, x, its anchor changes from A to
    // B, which makes it a move.
    auto anchorsBefore = [&](const std::vector<NSFetchedResultsSectionInfo>& sections) {
        std::unordered_map<NSManagedObjectID, std::optional<NSManagedObjectID>> anchors;
        for (const auto& section : sections) {
            std::optional<NSManagedObjectID> anchor;
            for (const auto& object : section.objects()) {
                if (isAnchor(object))
                    anchor = object->objectID();
                else
                    anchors[object->objectID()] = anchor;
            }
        }
        return anchors;
    };
    const auto oldAnchors = anchorsBefore(previous.sections);
    const auto newAnchors = anchorsBefore(current.sections);

    // Collects objects whose section and preceding anchor are unchanged. Only their order among
    // themselves is still open, and the members are added in their new order.
    std::map<std::pair<std::string, std::optional<NSManagedObjectID>>, std::vector<std::shared_ptr<NSManagedObject>>>
        groups;
    for (const auto& section : current.sections) {
        for (const auto& object : section.objects()) {
            const auto& id = object->objectID();
            // New objects are already among the inserts, and anchors need no report.
            if (!oldPlaces.count(id) || isAnchor(object)) continue;
            const ObjectChange change{object, fetchedIndexPath(oldPlaces.at(id)), fetchedIndexPath(newPlaces.at(id))};
            // Both lookups are sure to succeed: the object is in both results, and whether it is
            // an anchor does not depend on which of them is scanned.
            if (!sameSection(id) || oldAnchors.at(id) != newAnchors.at(id)) {
                moves.push_back(change);
                continue;
            }
            groups[{section.name(), newAnchors.at(id)}].push_back(object);
        }
    }
    for (const auto& [key, members] : groups) {
        // Old rows listed in the new order; the longest rising run marks the largest set that can
        // stay put. If x, y, z at rows 1, 2, 3 become z, x, y, the list is {3, 1, 2}, so x and y
        // stay as updates and only z is a move.
        std::vector<std::size_t> oldRows;
        for (const auto& object : members) oldRows.push_back(oldPlaces.at(object->objectID()).row);
        const auto kept = longestIncreasingRun(oldRows);
        std::unordered_set<std::size_t> keptSet(kept.begin(), kept.end());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto& id = members[i]->objectID();
            if (keptSet.count(i)) {
                if (written.count(id))
                    updates.push_back({members[i], fetchedIndexPath(oldPlaces.at(id)), std::nullopt});
            } else {
                moves.push_back({members[i], fetchedIndexPath(oldPlaces.at(id)), fetchedIndexPath(newPlaces.at(id))});
            }
        }
    }

    // Removed sections keep their index in the old results, added ones have their index in the
    // new. Without a key path both sides hold the same unnamed section, so neither list gets an
    // entry.
    std::vector<std::size_t> deletedSections, insertedSections;
    for (std::size_t s = 0; s < previous.sections.size(); ++s) {
        const auto& name = previous.sections[s].name();
        if (std::none_of(current.sections.begin(), current.sections.end(),
                         [&](const auto& section) { return section.name() == name; }))
            deletedSections.push_back(s);
    }
    for (std::size_t s = 0; s < current.sections.size(); ++s) {
        const auto& name = current.sections[s].name();
        if (std::none_of(previous.sections.begin(), previous.sections.end(),
                         [&](const auto& section) { return section.name() == name; }))
            insertedSections.push_back(s);
    }

    // A touched entity does not imply a visible change, for instance when the object fails the
    // predicate both before and after. The delegate then hears nothing at all.
    if (deletes.empty() && inserts.empty() && moves.empty() && updates.empty() && deletedSections.empty() &&
        insertedSections.empty())
        return;
    // The strong reference keeps the delegate alive through the callbacks below.
    auto delegate = delegate_.lock();
    if (!delegate) return;

    auto byOld = [](const ObjectChange& a, const ObjectChange& b) { return a.indexPath < b.indexPath; };
    auto byNew = [](const ObjectChange& a, const ObjectChange& b) { return a.newIndexPath < b.newIndexPath; };
    // Groups were visited in key order, not row order, so sorting makes the report order
    // predictable. Deletes and updates have only an old path to sort by, inserts only a new one.
    std::sort(deletes.begin(), deletes.end(), byOld);
    std::sort(inserts.begin(), inserts.end(), byNew);
    std::sort(moves.begin(), moves.end(), byNew);
    std::sort(updates.begin(), updates.end(), byOld);

    delegate->controllerWillChangeContent(*this);
    if (delegate->implementsDidChangeContentWithSnapshot()) {
        std::vector<NSManagedObjectID> reloaded;
        for (const auto* changes : {&moves, &updates}) {
            for (const auto& change : *changes) {
                // An object can move without being written, for instance when its section name
                // comes from a related object. It then only changes place and needs no reload.
                if (written.count(change.object->objectID())) reloaded.push_back(change.object->objectID());
            }
        }
        delegate->controllerDidChangeContentWithSnapshot(*this, snapshotOf(current, reloaded));
    } else {
        // Sections are reported before objects, so a delegate knows of a new section before it
        // hears of rows inserted there.
        for (auto s : deletedSections)
            delegate->controllerDidChangeSection(*this, previous.sections[s], s, NSFetchedResultsChangeType::delete_);
        for (auto s : insertedSections)
            delegate->controllerDidChangeSection(*this, current.sections[s], s, NSFetchedResultsChangeType::insert);
        auto report = [&](const std::vector<ObjectChange>& changes, NSFetchedResultsChangeType type) {
            for (const auto& change : changes)
                delegate->controllerDidChangeObject(*this, change.object, change.indexPath, type, change.newIndexPath);
        };
        report(deletes, NSFetchedResultsChangeType::delete_);
        report(inserts, NSFetchedResultsChangeType::insert);
        report(moves, NSFetchedResultsChangeType::move);
        report(updates, NSFetchedResultsChangeType::update);
    }
    // Closes the bracket opened by controllerWillChangeContent for both kinds of delegate.
    delegate->controllerDidChangeContent(*this);
}

}  // namespace coredata
