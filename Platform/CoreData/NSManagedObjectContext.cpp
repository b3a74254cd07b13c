/*
 * Tracks the managed objects of one context from insertion or fetch to save, delete or merge.
 * Changes go into lists for the next save and parallel pending lists for the next change
 * notification; processPendingChanges empties the pending ones, and save drains the others into
 * one store write. The registry maps identifiers to live objects, so materialize returns the
 * existing object for a row instead of a second one. Store access goes through the coordinator's
 * withStore, and the awake hooks run only after that visit has ended. Code that changes objects
 * belongs on the context's queue.
 */
#include "Platform/CoreData/NSManagedObjectContext.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/CoreData/SQLiteStore.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace coredata {

using foundation::ErrorPtr;
using foundation::Result;
using foundation::Value;

namespace {

// Removes by identity, not by identifier, and keeps the order of the rest. An object that is not
// in the set leaves it unchanged, so mergeChanges can call this on all six lists without checking
// which of them hold the object.
void eraseObject(NSManagedObjectSet& set, const NSManagedObject* object) {
    set.erase(std::remove_if(set.begin(), set.end(), [object](const auto& member) { return member.get() == object; }),
              set.end());
}

// Compares entity names rather than description pointers, so two description instances of the same
// name count as one entity. An object without an entity matches nothing.
bool sameEntity(const NSManagedObject& object, const NSEntityDescription& entity) {
    return object.entity() && object.entity()->name() == entity.name();
}

ErrorPtr noCoordinator() { return coreDataError(NSCoreDataError, "The context has no persistent store coordinator"); }

// Rows together with the identifier of the store they came from, both taken in the same withStore
// visit. Object identifiers are built from the pair, since a primary key alone does not say which
// store it belongs to.
struct FetchedRows {
    std::vector<detail::StoreRow> rows;
    std::string storeIdentifier;
};

}  // namespace

// ---- entity shortcuts ----

std::shared_ptr<const NSEntityDescription> NSEntityDescription::entityForName(std::string_view name,
                                                                              const NSManagedObjectContext& context) {
    // The model is reached through the coordinator, so a context without one knows no entities and
    // the answer is null.
    auto coordinator = context.persistentStoreCoordinator();
    if (!coordinator) return nullptr;
    return coordinator->managedObjectModel()->entityForName(name);
}

std::shared_ptr<NSManagedObject> NSEntityDescription::insertNewObjectForEntityForName(std::string_view name,
                                                                                      NSManagedObjectContext& context) {
    return context.insertNewObjectForEntityForName(name);
}

// ---- the context ----

NSManagedObjectContext::NSManagedObjectContext(NSManagedObjectContextConcurrencyType type) : type_(type) {
    // The main queue type shares the platform's main queue; the other type gets a serial queue of
    // its own. Either way the blocks of one context run one after another, which is what lets the
    // lists and the registry go without a lock here.
    queue_ = type == NSManagedObjectContextConcurrencyType::mainQueue
                 ? foundation::DispatchQueue::main()
                 : foundation::DispatchQueue::serial("NSManagedObjectContext");
}

NSManagedObjectContext::~NSManagedObjectContext() = default;

// Contexts are owned by shared_ptr from the start: objects point back through weak_from_this and
// notifications pass shared_from_this, and neither works for a context that no shared_ptr owns.
std::shared_ptr<NSManagedObjectContext> NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType type) {
    return std::shared_ptr<NSManagedObjectContext>(new NSManagedObjectContext(type));
}

void NSManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
}

void NSManagedObjectContext::perform(foundation::UniqueFunction<void()> block) { queue_->async(std::move(block)); }

void NSManagedObjectContext::performAndWait(foundation::UniqueFunction<void()> block) {
    // A caller already on the queue runs the block in place. Handing it to sync instead would make
    // a serial queue wait for a block that can only start once the current one has ended.
    if (queue_->isCurrent()) {
        block();
    } else {
        queue_->sync(std::move(block));
    }
}

std::shared_ptr<const NSManagedObjectModel> NSManagedObjectContext::model() const {
    // Null without a coordinator. Methods that get a model from here may therefore use
    // coordinator_ without testing it again, as inserting and fetching do.
    return coordinator_ ? coordinator_->managedObjectModel() : nullptr;
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::instantiate(
    const std::shared_ptr<const NSEntityDescription>& entity) {
    auto object = NSManagedObject::instantiate(entity);
    // The back reference is weak, so an object somebody keeps does not keep the context alive. The
    // object is not registered yet: the caller must first give it its identifier, which is the
    // registry's key.
    object->context_ = weak_from_this();
    return object;
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::liveObject(const NSManagedObjectID& objectID) const {
    auto it = registered_.find(objectID);
    if (it == registered_.end()) return nullptr;
    // A strong entry is an object held for its unsaved changes; a weak one lives only while
    // somebody else holds it, and lock gives null once it is gone. Objects marked deleted but not
    // yet saved are returned too, so callers that must leave them out test the state.
    if (it->second.strong) return it->second.strong;
    return it->second.weak.lock();
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::objectRegisteredForID(
    const NSManagedObjectID& objectID) const {
    return liveObject(objectID);
}

// Holds the object strongly until save or forget drops that reference; without it, an edited
// object that the caller lets go would take its unsaved values with it. The identifier must be set
// before this call, because it is the key.
void NSManagedObjectContext::keepAlive(const std::shared_ptr<NSManagedObject>& object) {
    auto& registration = registered_[object->objectID_];
    registration.weak = object;
    registration.strong = object;
}

void NSManagedObjectContext::scheduleProcessing() {
    // One queued block reports all the changes made before it runs: a hundred writes in a row give
    // one notification. The flag is cleared by processPendingChanges, not here.
    if (processingScheduled_) return;
    processingScheduled_ = true;
    // The block holds the context weakly, so a queued report neither prolongs the life of a
    // context that is let go nor touches one that is gone.
    std::weak_ptr<NSManagedObjectContext> weak = weak_from_this();
    queue_->async([weak] {
        if (auto context = weak.lock()) context->processPendingChanges();
    });
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName) {
    auto objectModel = model();
    if (!objectModel) return nullptr;
    auto entity = objectModel->entityForName(entityName);
    if (!entity) return nullptr;
    auto object = instantiate(entity);
    object->objectID_ = coordinator_->newObjectID(entity->name());
    entity->assignDefaultValues(object->values_);
    // All columns count as written, because the store has no row for the object yet.
    object->dirtyColumns_.assign(entity->attributes().size(), true);
    // A new object has no stored links, so its empty lists are already complete. Left unloaded,
    // they would make ensureLoaded fail, since loadRelationship reads only for stored objects, and
    // the object could not be related to anything.
    for (auto& relationship : object->relationships_) relationship.loaded = true;
    object->state_ = NSManagedObject::State::inserted;
    // Registered before the hook below runs, so the object can be found by its identifier and
    // related to others from inside awakeFromInsert.
    keepAlive(object);
    inserted_.push_back(object);
    object->pendingInsert_ = true;
    pendingInserted_.push_back(object);
    scheduleProcessing();
    // Last, when identifier, defaults, state and both lists are in place. Values the hook writes
    // belong to the insertion and are not recorded as an update, because objectDidChange ignores
    // objects in the inserted state.
    object->awakeFromInsert();
    return object;
}

// Values as the object holds them: transformable ones through their transformer.
std::shared_ptr<NSManagedObject> NSManagedObjectContext::materialize(
    const std::shared_ptr<const NSEntityDescription>& entity, detail::StoreRow&& row,
    const std::string& storeIdentifier, std::vector<std::shared_ptr<NSManagedObject>>& awoken) {
    NSManagedObjectID objectID(entity->name(), storeIdentifier, row.primaryKey, false);
    // An object already in the context wins over the row: the row is dropped, unsaved values stay,
    // and awakeFromFetch is not called again. This keeps one object for each identifier.
    if (auto live = liveObject(objectID)) return live;
    auto object = instantiate(entity);
    object->objectID_ = std::move(objectID);
    const auto& attributes = entity->attributes();
    // A transformable column comes from the store as data and is turned back into its value here.
    // A null stays null without asking the transformer, and a column whose transformer name is not
    // registered becomes null.
    for (const std::size_t i : entity->transformableAttributes()) {
        if (i >= row.values.size() || row.values[i].isNull()) continue;
        auto transformer = NSValueTransformer::valueTransformerForName(attributes[i].valueTransformerName);
        row.values[i] = transformer ? transformer->reverseTransformedValue(row.values[i]) : Value();
    }
    object->values_ = std::move(row.values);
    // A row with fewer values than the entity has attributes is filled up with null values, so
    // values_ can be indexed by attribute index elsewhere without a range check.
    object->values_.resize(attributes.size());
    object->version_ = row.version;
    object->state_ = NSManagedObject::State::stored;
    // Sweeping here ties the clean-up to the growth of the registry, as each newly read object
    // adds an entry.
    sweepRegistrations();
    // Registered weakly, since an unchanged object can be read again. Until the caller takes it
    // over, the local pointer and the awoken list keep it alive.
    registered_[object->objectID_] = Registration{object, nullptr};
    // The caller runs awakeFromFetch over this list once all its objects are made, so a hook may
    // fetch or follow relationships without running inside a store visit or a half-finished loop.
    awoken.push_back(object);
    return object;
}

// Returns the objects in the order of the identifiers, leaving out those that are not found or are
// deleted, so the result can be shorter than the input and positions need not match. Live objects
// are taken from the registry; the others are read with one query per entity.
std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::objectsWithIDs(
    const std::vector<NSManagedObjectID>& ids) {
    std::vector<std::shared_ptr<NSManagedObject>> found(ids.size());
    // Maps an entity name to positions in ids. For the identifiers A5, B2, A9 with nothing live it
    // holds A: 0, 2 and B: 1; the row with key 9 then lands in found[2], whatever order the store
    // returns the rows in.
    std::map<std::string, std::vector<std::size_t>> missing;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (auto live = liveObject(ids[i])) {
            found[i] = std::move(live);
        } else if (!ids[i].isTemporaryID()) {
            missing[ids[i].entityName()].push_back(i);
        }
    }
    auto objectModel = model();
    std::vector<std::shared_ptr<NSManagedObject>> awoken;
    if (objectModel && !missing.empty()) {
        for (const auto& [entityName, positions] : missing) {
            auto entity = objectModel->entityForName(entityName);
            if (!entity) continue;
            std::vector<std::int64_t> keys;
            for (std::size_t position : positions) keys.push_back(ids[position].primaryKey());
            auto fetched = coordinator_->withStore<FetchedRows>([&](detail::SQLiteStore& store) -> Result<FetchedRows> {
                auto rows = store.fetchRowsWithKeys(*entity, keys);
                if (!rows) return rows.error();
                return FetchedRows{std::move(rows.value()), store.identifier()};
            });
            // A failed read leaves the objects of this entity out of the result, the same as
            // objects that do not exist; the caller gets no error.
            if (!fetched) continue;
            for (auto& row : fetched.value().rows) {
                const std::int64_t key = row.primaryKey;
                auto object = materialize(entity, std::move(row), fetched.value().storeIdentifier, awoken);
                for (std::size_t position : positions) {
                    // The loop runs on after a match, so an identifier given twice gets the object
                    // at both positions. The store identifier is compared as well, because an
                    // identifier of another store can carry the same key.
                    if (ids[position].primaryKey() == key &&
                        ids[position].persistentStoreIdentifier() == fetched.value().storeIdentifier) {
                        found[position] = object;
                    }
                }
            }
        }
    }
    for (const auto& object : awoken) object->awakeFromFetch();
    std::vector<std::shared_ptr<NSManagedObject>> result;
    result.reserve(found.size());
    for (auto& object : found) {
        if (object && object->state_ != NSManagedObject::State::deleted) result.push_back(std::move(object));
    }
    return result;
}

// Fills the list of destination identifiers from the store without making the destination objects.
// It does nothing for a loaded list, which may hold unsaved changes, nor for an object that is not
// in the stored state. The object is const here because its relationship lists are a mutable
// cache.
void NSManagedObjectContext::loadRelationship(const NSManagedObject& object, std::size_t relationship) {
    auto& state = object.relationships_[relationship];
    if (state.loaded) return;
    if (object.state_ != NSManagedObject::State::stored || !coordinator_) return;
    const auto& entity = object.entity_;
    const auto& description = entity->relationships()[relationship];
    auto keys = coordinator_->withStore<std::vector<std::int64_t>>([&](detail::SQLiteStore& store) {
        return store.relatedKeys(*entity, relationship, object.objectID_.primaryKey());
    });
    // A relationship that cannot be read stays unloaded, so no write replaces the
    // stored links with a partial list.
    if (!keys) return;
    // The store gives keys only. The destinations are taken to be in the same store as the object,
    // and their identifiers are permanent, so relationshipObjects can look them up or read them
    // later.
    state.ids.clear();
    for (std::int64_t key : keys.value()) {
        state.ids.emplace_back(description.destinationEntityName, object.objectID_.persistentStoreIdentifier(), key,
                               false);
    }
    state.loaded = true;
}

// To be called before a list is read or changed. False means the links are unknown, not that there
// are none, so callers give up the change instead of working on an empty list.
bool NSManagedObjectContext::ensureLoaded(const NSManagedObject& object, std::size_t relationship) {
    if (object.relationships_[relationship].loaded) return true;
    loadRelationship(object, relationship);
    return object.relationships_[relationship].loaded;
}

void NSManagedObjectContext::objectDidChange(NSManagedObject& object) {
    // A new object is held and reported as inserted already, and a deleted one as deleted.
    if (object.state_ != NSManagedObject::State::stored || (object.updated_ && object.pendingUpdate_)) return;
    // Null when no shared_ptr owns the object any more, as during its destruction; the lists below
    // need shared ownership.
    auto shared = object.weak_from_this().lock();
    if (!shared) return;
    // updated_ lasts until the save and pendingUpdate_ only until the next notification. An object
    // changed, reported and changed again is therefore reported twice but stands in changed_ once.
    if (!object.updated_) {
        object.updated_ = true;
        changed_.push_back(shared);
        keepAlive(shared);
    }
    if (!object.pendingUpdate_) {
        object.pendingUpdate_ = true;
        pendingUpdated_.push_back(shared);
    }
    scheduleProcessing();
}

// Changes one list only; relateObjects calls it for both sides. An identifier already in the list
// stays where it is and marks nothing dirty. With the list 4, 7, 9, adding 5 at index 1 gives 4,
// 5, 7, 9, while index 3, a larger one or none appends it.
void NSManagedObjectContext::addOneSide(NSManagedObject& object, std::size_t relationship, const NSManagedObjectID& id,
                                        std::optional<std::size_t> index) {
    auto& state = object.relationships_[relationship];
    if (std::find(state.ids.begin(), state.ids.end(), id) != state.ids.end()) return;
    if (index && *index < state.ids.size()) {
        state.ids.insert(state.ids.begin() + static_cast<std::ptrdiff_t>(*index), id);
    } else {
        state.ids.push_back(id);
    }
    state.dirty = true;
    objectDidChange(object);
}

// The counterpart of addOneSide. When the identifier is not in the list nothing is marked, so
// taking away a link that is already gone does not make the object an updated one.
void NSManagedObjectContext::removeOneSide(NSManagedObject& object, std::size_t relationship,
                                           const NSManagedObjectID& id) {
    auto& state = object.relationships_[relationship];
    auto it = std::find(state.ids.begin(), state.ids.end(), id);
    if (it == state.ids.end()) return;
    state.ids.erase(it);
    state.dirty = true;
    objectDidChange(object);
}

// The index of the inverse in the destination entity's relationships, not in this object's. None
// when the relationship declares no inverse or the model does not know the destination entity or
// the name; the callers then change one side only.
std::optional<std::size_t> NSManagedObjectContext::inverseIndex(const NSManagedObject& object,
                                                                std::size_t relationship) const {
    const auto& description = object.entity_->relationships()[relationship];
    if (description.inverseName.empty()) return std::nullopt;
    auto objectModel = model();
    if (!objectModel) return std::nullopt;
    auto destination = objectModel->entityForName(description.destinationEntityName);
    return destination ? destination->relationshipIndex(description.inverseName) : std::nullopt;
}

// Links both sides and first breaks the links that a to-one side can no longer keep. Moving child
// c from parent P1 to P2 through P2's children: c's to-one parent still holds P1, so that link is
// taken off both c and P1, then c enters P2's list and P2 becomes c's parent.
bool NSManagedObjectContext::relateObjects(NSManagedObject& a, std::size_t relationship, NSManagedObject& b,
                                           std::optional<std::size_t> index) {
    const auto& description = a.entity_->relationships()[relationship];
    // Both lists are loaded before anything is changed. The later unrelateObjects calls fail only
    // on an unloaded list, so a refusal comes here, while both objects are still as they were.
    if (!ensureLoaded(a, relationship)) return false;
    const auto inverse = inverseIndex(a, relationship);
    if (inverse && !ensureLoaded(b, *inverse)) return false;
    {
        const auto& ids = a.relationships_[relationship].ids;
        // Already related counts as success, and the index is ignored: this does not move an
        // object within an ordered relationship.
        if (std::find(ids.begin(), ids.end(), b.objectID_) != ids.end()) return true;
        if (!description.isToMany && !ids.empty()) {
            // A copy, not a reference: unrelateObjects erases this very element from the list and
            // still needs the identifier afterwards to find the other side.
            const NSManagedObjectID former = ids.front();
            if (!unrelateObjects(a, relationship, former)) return false;
        }
    }
    if (inverse && !b.entity_->relationships()[*inverse].isToMany) {
        const auto& inverseIds = b.relationships_[*inverse].ids;
        if (!inverseIds.empty() && inverseIds.front() != a.objectID_) {
            const NSManagedObjectID former = inverseIds.front();
            if (!unrelateObjects(b, *inverse, former)) return false;
        }
    }
    addOneSide(a, relationship, b.objectID_, index);
    // The index orders only the first object's list; on the inverse side the new link goes to the
    // end.
    if (inverse) addOneSide(b, *inverse, a.objectID_, std::nullopt);
    return true;
}

// Removes the link from this object and, with an inverse, from the destination, which is read from
// the store when nobody holds it. The id must not refer into this object's own list, since it is
// used again after the element was erased.
bool NSManagedObjectContext::unrelateObjects(NSManagedObject& a, std::size_t relationship,
                                             const NSManagedObjectID& id) {
    if (!ensureLoaded(a, relationship)) return false;
    removeOneSide(a, relationship, id);
    if (auto inverse = inverseIndex(a, relationship)) {
        std::shared_ptr<NSManagedObject> b = liveObject(id);
        if (!b) {
            auto loaded = objectsWithIDs({id});
            if (!loaded.empty()) b = loaded.front();
        }
        if (b && ensureLoaded(*b, *inverse)) removeOneSide(*b, *inverse, a.objectID_);
    }
    return true;
}

void NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object) {
    // Ignores objects of another context and objects already deleted or detached, so deleting
    // twice has no further effect.
    if (!object || object->context_.lock().get() != this) return;
    if (object->state_ != NSManagedObject::State::inserted && object->state_ != NSManagedObject::State::stored) return;
    std::vector<NSManagedObject*> visiting;
    deleteObjectInternal(object, visiting);
}

void NSManagedObjectContext::deleteObjectInternal(const std::shared_ptr<NSManagedObject>& object,
                                                  std::vector<NSManagedObject*>& visiting) {
    // Ends cycles: when a cascade leads from a parent to a child and back, the parent is found in
    // the list and skipped. All objects of one deletion share the list.
    if (std::find(visiting.begin(), visiting.end(), object.get()) != visiting.end()) return;
    visiting.push_back(object.get());
    const auto& relationships = object->entity_->relationships();
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        const NSDeleteRule rule = relationships[i].deleteRule;
        // These two rules leave the links as they are. For deny, validateForSave checks at save
        // time whether any are left, so the deletion itself is accepted here.
        if (rule == NSDeleteRule::deny || rule == NSDeleteRule::noAction) continue;
        if (!ensureLoaded(*object, i)) continue;
        // A copy, because deleting the destinations takes their links out of this list through the
        // inverse while the loop is running.
        const auto ids = object->relationships_[i].ids;
        if (rule == NSDeleteRule::cascade) {
            for (const auto& destination : objectsWithIDs(ids)) deleteObjectInternal(destination, visiting);
        }
        // Read again after the cascade. With links 1, 2, 3 whose inverse rules already cut them,
        // nothing remains; otherwise the links still here are cut now, on both sides. For the
        // rules other than cascade this is the whole list.
        const auto remaining = object->relationships_[i].ids;
        for (const auto& id : remaining) unrelateObjects(*object, i, id);
    }

    // An inserted object has no row, so it is forgotten at once and does not enter deleted_. If
    // its insertion was not reported yet, it leaves the pending list and observers hear of neither
    // event; if it was, they are told of the deletion.
    if (object->state_ == NSManagedObject::State::inserted) {
        eraseObject(inserted_, object.get());
        if (object->pendingInsert_) {
            eraseObject(pendingInserted_, object.get());
            object->pendingInsert_ = false;
        } else {
            object->pendingDelete_ = true;
            pendingDeleted_.push_back(object);
        }
        forget(*object);
    } else if (object->state_ == NSManagedObject::State::stored) {
        object->state_ = NSManagedObject::State::deleted;
        // A pending update gives way to the deletion, so one notification does not report the
        // object as both. It may stay in changed_, whose readers skip objects that are not in the
        // stored state.
        if (object->pendingUpdate_) {
            eraseObject(pendingUpdated_, object.get());
            object->pendingUpdate_ = false;
        }
        deleted_.push_back(object);
        object->pendingDelete_ = true;
        pendingDeleted_.push_back(object);
        // The registration stays until the deletion is saved or merged. Until then liveObject
        // finds the object with its deleted state, and a fetch can leave out the row that the
        // store still has.
        keepAlive(object);
    }
    scheduleProcessing();
}

// Removes entries whose object is gone. Running only at the threshold and then setting it to twice
// what is left spreads the cost of the full pass: with 300 entries left the next pass comes at
// 600, with 50 left at 256.
void NSManagedObjectContext::sweepRegistrations() {
    if (registered_.size() < sweepThreshold_) return;
    for (auto it = registered_.begin(); it != registered_.end();) {
        if (!it->second.strong && it->second.weak.expired()) {
            it = registered_.erase(it);
        } else {
            ++it;
        }
    }
    sweepThreshold_ = std::max<std::size_t>(256, registered_.size() * 2);
}

// Cuts the object off from the context: no registration, no context, detached state. The values
// stay readable for whoever holds it. Erasing the registration may drop the last strong reference,
// so the caller must hold the object itself.
void NSManagedObjectContext::forget(NSManagedObject& object) {
    registered_.erase(object.objectID_);
    object.state_ = NSManagedObject::State::detached;
    object.context_.reset();
    object.updated_ = false;
}

// ---- fetching ----

Result<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::executeFetchRequest(
    const NSFetchRequest& request) {
    auto objectModel = model();
    if (!objectModel) return noCoordinator();
    auto entity = objectModel->entityForName(request.entityName());
    if (!entity) return coreDataError(NSCoreDataError, "The model has no entity " + request.entityName());
    const NSPredicate* predicate = request.predicate() ? &*request.predicate() : nullptr;
    // Checked before the store is visited, so a predicate that does not fit the entity is an
    // error, not an empty result.
    if (predicate) {
        if (auto valid = predicate->validateForEntity(*entity); !valid) return valid.error();
    }
    // Sort keys are resolved to column indexes once, for the comparison below. A transformable
    // attribute is refused as a sort key, since its value has no order the store and this code
    // could share.
    std::vector<std::size_t> sortColumns;
    for (const auto& descriptor : request.sortDescriptors()) {
        auto index = entity->attributeIndex(descriptor.key);
        if (!index || entity->attributes()[*index].attributeType == NSAttributeType::transformable) {
            return coreDataError(NSCoreDataError, "Cannot sort " + entity->name() + " by " + descriptor.key);
        }
        sortColumns.push_back(*index);
    }

    auto ofEntity = [&](const std::shared_ptr<NSManagedObject>& object) { return sameEntity(*object, *entity); };
    // True when the context has unsaved changes to this entity. The store's filter, order and
    // limit cannot take those into account, so they are then settled in memory; otherwise the
    // store does all three.
    const bool pending = std::any_of(inserted_.begin(), inserted_.end(), ofEntity) ||
                         std::any_of(changed_.begin(), changed_.end(), ofEntity) ||
                         std::any_of(deleted_.begin(), deleted_.end(), ofEntity);
    static const std::vector<NSSortDescriptor> kUnsorted;
    // Rows of objects this context holds are not read again: the objects are
    // returned as they are. They are kept alive until then, so none is made anew
    // from a row without values.
    std::vector<std::shared_ptr<NSManagedObject>> held;
    auto fetched = coordinator_->withStore<FetchedRows>([&](detail::SQLiteStore& store) -> Result<FetchedRows> {
        std::function<bool(std::int64_t)> isHeld;
        // With an empty registry no row can be held, and the test stays unset, which spares a
        // lookup for each row.
        if (!registered_.empty()) {
            isHeld = [&](std::int64_t key) {
                auto live = liveObject(NSManagedObjectID(entity->name(), store.identifier(), key, false));
                if (!live) return false;
                held.push_back(std::move(live));
                return true;
            };
        }
        // With pending changes the limit must wait. Given a limit of 10 and three of the store's
        // first ten rows deleted here, a limited read would give seven objects although more
        // match.
        auto rows = pending ? store.fetchRows(*entity, predicate, kUnsorted, 0, isHeld)
                            : store.fetchRows(*entity, predicate, request.sortDescriptors(), request.fetchLimit(), isHeld);
        if (!rows) return rows.error();
        return FetchedRows{std::move(rows.value()), store.identifier()};
    });
    if (!fetched) return fetched.error();

    std::vector<std::shared_ptr<NSManagedObject>> awoken;
    std::vector<std::shared_ptr<NSManagedObject>> objects;
    objects.reserve(fetched.value().rows.size());
    for (auto& row : fetched.value().rows) {
        if (pending) {
            NSManagedObjectID id(entity->name(), fetched.value().storeIdentifier, row.primaryKey, false);
            if (auto live = liveObject(id)) {
                // Deleted objects stay out; changed ones are tested with their current values below.
                if (live->state_ != NSManagedObject::State::stored || live->updated_) continue;
            }
        }
        objects.push_back(materialize(entity, std::move(row), fetched.value().storeIdentifier, awoken));
    }
    for (const auto& object : awoken) object->awakeFromFetch();
    // Without pending changes the rows already came filtered, sorted and limited.
    if (!pending) return objects;

    for (const auto& object : inserted_) {
        if (ofEntity(object) && (!predicate || predicate->evaluateWithObject(*object))) objects.push_back(object);
    }
    for (const auto& object : changed_) {
        // These were skipped among the rows, so each is added at most once, and only if its
        // current values match. An object whose row matched before the edit drops out, and one
        // that matches only since the edit comes in. The state test leaves out those deleted after
        // being changed.
        if (ofEntity(object) && object->state_ == NSManagedObject::State::stored && object->updated_ &&
            (!predicate || predicate->evaluateWithObject(*object))) {
            objects.push_back(object);
        }
    }
    const auto& descriptors = request.sortDescriptors();
    // Compares by each descriptor in turn and then by primary key, so equal values still have a
    // fixed order. Nulls count as smallest: first when ascending, last when descending. Two nulls
    // are equal and leave the decision to the next descriptor.
    std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            const auto type = entity->attributes()[sortColumns[i]].attributeType;
            const Value x = detail::comparableScalar(type, a->values_[sortColumns[i]]);
            const Value y = detail::comparableScalar(type, b->values_[sortColumns[i]]);
            int order = 0;
            if (x.isNull() || y.isNull()) {
                order = x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
            } else {
                order = detail::compareScalars(x, y);
            }
            if (order != 0) return descriptors[i].ascending ? order < 0 : order > 0;
        }
        return a->objectID_.primaryKey() < b->objectID_.primaryKey();
    });
    // A limit of 0 means no limit. The cut comes after the sort, so that the objects kept are the
    // first ones in the requested order.
    if (request.fetchLimit() > 0 && objects.size() > request.fetchLimit()) objects.resize(request.fetchLimit());
    return objects;
}

// Fetches the objects whose text attribute equals one of the given texts, with unsaved changes
// taken into account. Finding the keys first means that only rows of objects not in the context
// are read in full. The texts are viewed, not copied, and must stay valid during the call.
Result<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::fetchObjectsWithTexts(
    std::string_view entityName, std::string_view key, const std::vector<std::string_view>& texts) {
    auto objectModel = model();
    if (!objectModel) return noCoordinator();
    auto entity = objectModel->entityForName(entityName);
    if (!entity) return coreDataError(NSCoreDataError, "The model has no entity " + std::string(entityName));
    const auto attribute = entity->attributeIndex(key);
    if (!attribute || entity->attributes()[*attribute].attributeType != NSAttributeType::string) {
        return coreDataError(NSCoreDataError,
                             "The entity " + entity->name() + " has no text attribute " + std::string(key));
    }
    std::vector<std::shared_ptr<NSManagedObject>> objects;
    if (texts.empty()) return objects;
    // In text order, each once: the store looks them up in that order, and objects not yet
    // saved are matched by a binary search.
    std::vector<std::string_view> wanted(texts);
    // For the texts b, a, b this leaves a, b. Removing duplicates relies on the sort, since unique
    // drops only equal neighbours.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    auto ofEntity = [&](const std::shared_ptr<NSManagedObject>& object) { return sameEntity(*object, *entity); };
    const bool pending = std::any_of(inserted_.begin(), inserted_.end(), ofEntity) ||
                         std::any_of(changed_.begin(), changed_.end(), ofEntity) ||
                         std::any_of(deleted_.begin(), deleted_.end(), ofEntity);

    // The keys, then the rows of the objects nobody holds, in one visit of the store, so that
    // no save elsewhere comes between them.
    std::vector<std::shared_ptr<NSManagedObject>> held;
    auto fetched = coordinator_->withStore<FetchedRows>([&](detail::SQLiteStore& store) -> Result<FetchedRows> {
        auto keys = store.keysMatchingTexts(*entity, *attribute, wanted);
        if (!keys) return keys.error();
        std::vector<std::int64_t> missing;
        for (const std::int64_t primaryKey : keys.value()) {
            auto live = liveObject(NSManagedObjectID(entity->name(), store.identifier(), primaryKey, false));
            if (!live) {
                missing.push_back(primaryKey);
                continue;
            }
            // Deleted objects stay out; changed ones are tested with their current values below.
            if (pending && (live->state_ != NSManagedObject::State::stored || live->updated_)) continue;
            held.push_back(std::move(live));
        }
        FetchedRows rows{{}, store.identifier()};
        // All matching objects are live, so no second query is needed.
        if (missing.empty()) return rows;
        auto read = store.fetchRowsWithKeys(*entity, missing);
        if (!read) return read.error();
        rows.rows = std::move(read.value());
        return rows;
    });
    if (!fetched) return fetched.error();
    objects = std::move(held);
    std::vector<std::shared_ptr<NSManagedObject>> awoken;
    for (auto& row : fetched.value().rows) {
        objects.push_back(materialize(entity, std::move(row), fetched.value().storeIdentifier, awoken));
    }
    for (const auto& object : awoken) object->awakeFromFetch();
    if (pending) {
        auto matches = [&](const NSManagedObject& object) {
            // An object without a text here gives null and matches nothing, not even an empty text
            // among the wanted ones.
            const std::string* text = object.values_[*attribute].asString();
            return text && std::binary_search(wanted.begin(), wanted.end(), std::string_view(*text));
        };
        for (const auto& object : inserted_) {
            if (ofEntity(object) && matches(*object)) objects.push_back(object);
        }
        for (const auto& object : changed_) {
            if (ofEntity(object) && object->state_ == NSManagedObject::State::stored && object->updated_ &&
                matches(*object)) {
                objects.push_back(object);
            }
        }
    }
    // As a fetch without sort descriptors orders them: by key, ties in insertion order.
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) {
        return a->objectID_.primaryKey() < b->objectID_.primaryKey();
    });
    return objects;
}

Result<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::existingObjectWithID(
    const NSManagedObjectID& objectID) {
    auto missing = [&] {
        return coreDataError(NSManagedObjectReferentialIntegrityError,
                             "No object of " + objectID.entityName() + " exists for this identifier");
    };
    // The registry comes first, so an object not yet saved is found here, also under a temporary
    // identifier. An object whose deletion is still unsaved counts as missing although its row is
    // there.
    if (auto live = liveObject(objectID)) {
        if (live->state_ == NSManagedObject::State::deleted) return missing();
        return live;
    }
    if (!objectID.isValid() || objectID.isTemporaryID()) return missing();
    auto objects = objectsWithIDs({objectID});
    if (objects.empty()) return missing();
    return objects.front();
}

// Deletes directly in the store. The context's objects, lists and registry are not touched and no
// notification is posted, so live objects of the deleted rows stay as they are until the
// identifiers are merged. Asking for the object identifiers gives what
// mergeChangesFromRemoteContextSave takes under NSDeletedObjectsKey. The sort descriptors of the
// fetch request are not used.
Result<NSBatchDeleteResult> NSManagedObjectContext::executeRequest(const NSBatchDeleteRequest& request) {
    auto objectModel = model();
    if (!objectModel) return noCoordinator();
    const NSFetchRequest& fetch = request.fetchRequest();
    auto entity = objectModel->entityForName(fetch.entityName());
    if (!entity) return coreDataError(NSCoreDataError, "The model has no entity " + fetch.entityName());
    const NSPredicate* predicate = fetch.predicate() ? &*fetch.predicate() : nullptr;
    if (predicate) {
        if (auto valid = predicate->validateForEntity(*entity); !valid) return valid.error();
    }
    struct Deleted {
        std::vector<std::int64_t> keys;
        std::string storeIdentifier;
    };
    auto deleted = coordinator_->withStore<Deleted>([&](detail::SQLiteStore& store) -> Result<Deleted> {
        auto keys = store.batchDelete(*entity, predicate, fetch.fetchLimit());
        if (!keys) return keys.error();
        return Deleted{std::move(keys.value()), store.identifier()};
    });
    if (!deleted) return deleted.error();
    NSBatchDeleteResult result;
    result.resultType = request.resultType();
    switch (request.resultType()) {
        case NSBatchDeleteRequestResultType::resultTypeStatusOnly:
            // Reaching this point is the success; a failed delete has already returned its error.
            result.status = true;
            break;
        case NSBatchDeleteRequestResultType::resultTypeCount:
            result.count = deleted.value().keys.size();
            break;
        case NSBatchDeleteRequestResultType::resultTypeObjectIDs: {
            std::vector<NSManagedObjectID> ids;
            for (std::int64_t key : deleted.value().keys) {
                ids.emplace_back(entity->name(), deleted.value().storeIdentifier, key, false);
            }
            result.objectIDs = std::move(ids);
            break;
        }
    }
    return result;
}

// ---- changes ----

bool NSManagedObjectContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty()) return true;
    // changed_ may still hold objects that were deleted after their change, so its being non-empty
    // proves nothing; the flag and the state decide. updatedObjects applies the same test.
    return std::any_of(changed_.begin(), changed_.end(), [](const auto& object) {
        return object->updated_ && object->state_ == NSManagedObject::State::stored;
    });
}

NSManagedObjectSet NSManagedObjectContext::updatedObjects() const {
    NSManagedObjectSet result;
    for (const auto& object : changed_) {
        if (object->updated_ && object->state_ == NSManagedObject::State::stored) result.push_back(object);
    }
    return result;
}

void NSManagedObjectContext::processPendingChanges() {
    // Cleared before the post, so a change made by an observer queues a new report. When save
    // calls this directly, the block queued earlier still runs later and returns at the next line
    // if nothing new has come.
    processingScheduled_ = false;
    if (pendingInserted_.empty() && pendingUpdated_.empty() && pendingDeleted_.empty()) return;
    foundation::NotificationUserInfo userInfo;
    // Clears each object's flag and moves the list into the notification, which then keeps the
    // objects alive. All three lists are emptied before the post, so changes that observers make
    // go into fresh lists and not into the ones being reported. Empty lists get no key.
    auto take = [&userInfo](NSManagedObjectSet& set, bool NSManagedObject::*flag, const char* key) {
        for (const auto& object : set) (*object).*flag = false;
        if (!set.empty()) userInfo[key] = std::move(set);
        set = {};
    };
    take(pendingInserted_, &NSManagedObject::pendingInsert_, NSInsertedObjectsKey);
    take(pendingUpdated_, &NSManagedObject::pendingUpdate_, NSUpdatedObjectsKey);
    take(pendingDeleted_, &NSManagedObject::pendingDelete_, NSDeletedObjectsKey);
    foundation::NotificationCenter::defaultCenter()->post(std::string(didChangeObjectsNotification), shared_from_this(),
                                                          std::move(userInfo));
}

// Returns the first violation, looking at inserted, then updated, then deleted objects. Nothing
// has been written at that point, so the caller can correct the object and save again.
Result<void> NSManagedObjectContext::validateForSave() {
    auto check = [&](const NSManagedObject& object) -> Result<void> {
        const auto& entity = *object.entity_;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            const auto& attribute = entity.attributes()[i];
            if (!attribute.isOptional && object.values_[i].isNull()) {
                return coreDataError(NSValidationMissingMandatoryPropertyError,
                                     "The attribute " + attribute.name + " of " + entity.name() + " is mandatory",
                                     {{NSValidationKeyErrorKey, attribute.name}});
            }
        }
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            const auto& relationship = entity.relationships()[i];
            if (relationship.isOptional) continue;
            // A relationship that cannot be read counts as empty here and as still filled in the
            // deny check below; in both cases the doubt stops the save.
            if (!ensureLoaded(object, i) || object.relationships_[i].ids.empty()) {
                return coreDataError(NSValidationMissingMandatoryPropertyError,
                                     "The relationship " + relationship.name + " of " + entity.name() + " is mandatory",
                                     {{NSValidationKeyErrorKey, relationship.name}});
            }
        }
        return {};
    };
    for (const auto& object : inserted_) {
        if (auto valid = check(*object); !valid) return valid;
    }
    for (const auto& object : updatedObjects()) {
        if (auto valid = check(*object); !valid) return valid;
    }
    for (const auto& object : deleted_) {
        const auto& relationships = object->entity_->relationships();
        for (std::size_t i = 0; i < relationships.size(); ++i) {
            if (relationships[i].deleteRule != NSDeleteRule::deny) continue;
            if (!ensureLoaded(*object, i) || !object->relationships_[i].ids.empty()) {
                return coreDataError(
                    NSValidationRelationshipDeniedDeleteError,
                    "A deleted " + object->entity_->name() + " still has objects in " + relationships[i].name,
                    {{NSValidationKeyErrorKey, relationships[i].name}});
            }
        }
    }
    return {};
}

// Reports pending changes, validates, collects the writes, has the store save them in one call,
// and only then settles the objects. Each error returns before the settling, so the lists and
// dirty marks remain and a later save takes up the same changes.
Result<void> NSManagedObjectContext::save() {
    // Before anything is collected: observers of this notification may change further objects, and
    // those changes then belong to this save.
    processPendingChanges();
    if (!hasChanges()) return {};
    if (!coordinator_) return noCoordinator();
    if (auto valid = validateForSave(); !valid) return valid;

    detail::SaveChanges changes;
    const NSManagedObjectSet updated = updatedObjects();
    // Transformable values as their Data; every other value is written as the object holds it.
    auto transformedValue = [](const NSAttributeDescription& attribute, const Value& value) -> Result<Value> {
        auto transformer = NSValueTransformer::valueTransformerForName(attribute.valueTransformerName);
        // A missing transformer gives a null value, which is not data, so it fails like a
        // transformer that returns something else. The save stops instead of storing a null in
        // place of the value.
        Value data = transformer ? transformer->transformedValue(value) : Value();
        if (!data.isData()) {
            return coreDataError(
                NSManagedObjectValidationError,
                "The value of " + attribute.name + " cannot be stored through " + attribute.valueTransformerName,
                {{NSValidationKeyErrorKey, attribute.name}});
        }
        return data;
    };
    auto rowWrite = [&](const NSManagedObject& object, bool all) -> Result<detail::RowWrite> {
        if (object.objectID_.isTemporaryID()) {
            return coreDataError(NSPersistentStoreSaveError,
                                 "An object of " + object.entity_->name() + " was inserted before a store was added");
        }
        detail::RowWrite write;
        write.entity = object.entity_.get();
        write.primaryKey = object.objectID_.primaryKey();
        write.expectedVersion = object.version_;
        // Points into the object instead of copying the values, as the changed columns below do.
        // The objects must therefore stay alive and unmodified until the store has saved;
        // inserted_ and the updated list hold them until then.
        write.values = &object.values_;
        if (!all) write.changed = &object.dirtyColumns_;
        const auto& attributes = object.entity_->attributes();
        for (const std::size_t i : object.entity_->transformableAttributes()) {
            // For an update, unwritten columns skip the transformer, which spares converting large
            // values that did not change.
            if (!all && !object.dirtyColumns_[i]) continue;
            const Value& value = object.values_[i];
            if (value.isNull()) continue;
            auto data = transformedValue(attributes[i], value);
            if (!data) return data.error();
            write.transformed.emplace_back(i, std::move(data.value()));
        }
        return write;
    };
    auto relationshipWrites = [&](const NSManagedObject& object) {
        for (std::size_t i = 0; i < object.relationships_.size(); ++i) {
            const auto& state = object.relationships_[i];
            if (!state.dirty) continue;
            detail::RelationshipWrite write;
            write.entity = object.entity_.get();
            write.relationship = i;
            write.source = object.objectID_.primaryKey();
            // The whole list is passed, not the difference from the stored one, and in its order.
            // This is why a list must be fully loaded before it is changed.
            for (const auto& id : state.ids) {
                if (!id.isTemporaryID()) write.destinations.push_back(id.primaryKey());
            }
            changes.relationships.push_back(std::move(write));
        }
    };
    for (const auto& object : inserted_) {
        auto write = rowWrite(*object, true);
        if (!write) return write.error();
        changes.inserts.push_back(std::move(write.value()));
        relationshipWrites(*object);
    }
    for (const auto& object : updated) {
        auto write = rowWrite(*object, false);
        if (!write) return write.error();
        changes.updates.push_back(std::move(write.value()));
        relationshipWrites(*object);
    }
    for (const auto& object : deleted_) {
        changes.deletes.push_back({object->entity_.get(), object->objectID_.primaryKey()});
    }
    auto saved = coordinator_->withStore<bool>([&](detail::SQLiteStore& store) -> Result<bool> {
        auto done = store.save(changes);
        if (!done) return done.error();
        return true;
    });
    if (!saved) return saved.error();

    // The context is cleared of changes before the notification, so observers find it saved. The
    // local lists keep the objects alive meanwhile, as settle lets go of the registry's strong
    // references.
    NSManagedObjectSet savedInserted = std::move(inserted_);
    NSManagedObjectSet savedDeleted = std::move(deleted_);
    inserted_ = {};
    deleted_ = {};
    changed_ = {};
    auto settle = [this](NSManagedObject& object) {
        std::fill(object.dirtyColumns_.begin(), object.dirtyColumns_.end(), false);
        for (auto& relationship : object.relationships_) relationship.dirty = false;
        // From here the registry holds the object weakly: its values are in the store, so it may
        // go when nobody else needs it.
        auto it = registered_.find(object.objectID_);
        if (it != registered_.end()) it->second.strong.reset();
    };
    for (const auto& object : savedInserted) {
        object->state_ = NSManagedObject::State::stored;
        // Keeps the object's version in step with its row, since the next save sends it as the
        // expected one. An inserted object starts at 1; one read at version 3 becomes 4 with this
        // save.
        object->version_ = 1;
        settle(*object);
    }
    for (const auto& object : updated) {
        object->version_ += 1;
        object->updated_ = false;
        settle(*object);
    }
    // Done before the post, so the deleted objects reach observers without a context, though still
    // with their values and identifiers.
    for (const auto& object : savedDeleted) forget(*object);

    foundation::NotificationUserInfo userInfo;
    if (!savedInserted.empty()) userInfo[NSInsertedObjectsKey] = savedInserted;
    if (!updated.empty()) userInfo[NSUpdatedObjectsKey] = updated;
    if (!savedDeleted.empty()) userInfo[NSDeletedObjectsKey] = savedDeleted;
    foundation::NotificationCenter::defaultCenter()->post(std::string(didSaveObjectsNotification), shared_from_this(),
                                                          std::move(userInfo));
    return {};
}

// ---- merging ----

void NSManagedObjectContext::mergeChangesFromRemoteContextSave(
    const std::map<std::string, std::vector<NSManagedObjectID>>& changes,
    const std::vector<std::shared_ptr<NSManagedObjectContext>>& contexts) {
    for (const auto& context : contexts) {
        if (!context) continue;
        // Each context merges on its own queue, one after another, and the call returns when the
        // last has finished. Waiting is what allows the block to refer to the caller's map.
        context->performAndWait([&] { context->mergeChanges(changes); });
    }
}

// Brings the live objects in line with changes already made in the store. Deletions are handled
// before updates, so an identifier in both lists is not read again. Other keys in the map, such as
// inserted objects, have no effect: a later fetch finds those.
void NSManagedObjectContext::mergeChanges(const std::map<std::string, std::vector<NSManagedObjectID>>& changes) {
    NSManagedObjectSet deletedObjects;
    NSManagedObjectSet refreshedObjects;
    if (auto it = changes.find(NSDeletedObjectsKey); it != changes.end()) {
        std::unordered_set<NSManagedObjectID> gone(it->second.begin(), it->second.end());
        for (const auto& id : it->second) {
            auto object = liveObject(id);
            if (!object) {
                registered_.erase(id);
                continue;
            }
            // The deletion wins over unsaved changes here. The object leaves all lists, so the
            // next save does not try to write a row that is gone; the local pointer keeps it alive
            // until it is handed to the notification.
            eraseObject(inserted_, object.get());
            eraseObject(changed_, object.get());
            eraseObject(deleted_, object.get());
            eraseObject(pendingInserted_, object.get());
            eraseObject(pendingUpdated_, object.get());
            eraseObject(pendingDeleted_, object.get());
            object->pendingInsert_ = object->pendingUpdate_ = object->pendingDelete_ = false;
            forget(*object);
            deletedObjects.push_back(std::move(object));
        }
        // The remaining objects no longer point at what is gone.
        for (auto& [id, registration] : registered_) {
            // Identifiers are taken out without marking the relationship dirty, so this clean-up
            // alone makes no object an updated one and leads to no write.
            auto object = registration.strong ? registration.strong : registration.weak.lock();
            if (!object) continue;
            for (auto& relationship : object->relationships_) {
                auto& ids = relationship.ids;
                ids.erase(
                    std::remove_if(ids.begin(), ids.end(), [&](const auto& other) { return gone.count(other) > 0; }),
                    ids.end());
            }
        }
    }
    if (auto it = changes.find(NSUpdatedObjectsKey); it != changes.end() && coordinator_) {
        for (const auto& id : it->second) {
            auto object = liveObject(id);
            // Only objects in use are read again; for the others the next fetch brings the new
            // row. An object with unsaved changes keeps its values and its version, and so does
            // one whose deletion is waiting to be saved.
            if (!object || object->state_ != NSManagedObject::State::stored || object->updated_) continue;
            auto fetched = coordinator_->withStore<FetchedRows>([&](detail::SQLiteStore& store) -> Result<FetchedRows> {
                auto rows = store.fetchRowsWithKeys(*object->entity_, {id.primaryKey()});
                if (!rows) return rows.error();
                return FetchedRows{std::move(rows.value()), store.identifier()};
            });
            if (!fetched || fetched.value().rows.empty()) continue;
            auto& row = fetched.value().rows.front();
            const auto& attributes = object->entity_->attributes();
            for (const std::size_t i : object->entity_->transformableAttributes()) {
                if (i >= row.values.size() || row.values[i].isNull()) continue;
                auto transformer = NSValueTransformer::valueTransformerForName(attributes[i].valueTransformerName);
                row.values[i] = transformer ? transformer->reverseTransformedValue(row.values[i]) : Value();
            }
            object->values_ = std::move(row.values);
            object->values_.resize(attributes.size());
            object->version_ = row.version;
            // All values now come from the row, so no column counts as written, not even one set
            // by a primitive write.
            std::fill(object->dirtyColumns_.begin(), object->dirtyColumns_.end(), false);
            // Back to not loaded, so the next use reads the links anew. No unsaved links are lost,
            // because an object with a changed relationship is marked updated and was skipped
            // above.
            for (auto& relationship : object->relationships_) relationship = NSManagedObject::RelationshipState{};
            refreshedObjects.push_back(std::move(object));
        }
    }
    // Nothing is posted when none of the identifiers concerned a live object that could be brought
    // up to date. Otherwise one notification goes out at once, without passing through the pending
    // lists, with re-read objects reported as refreshed, not as updated.
    if (deletedObjects.empty() && refreshedObjects.empty()) return;
    foundation::NotificationUserInfo userInfo;
    if (!deletedObjects.empty()) userInfo[NSDeletedObjectsKey] = std::move(deletedObjects);
    if (!refreshedObjects.empty()) userInfo[NSRefreshedObjectsKey] = std::move(refreshedObjects);
    foundation::NotificationCenter::defaultCenter()->post(std::string(didChangeObjectsNotification), shared_from_this(),
                                                          std::move(userInfo));
}

}  // namespace coredata
