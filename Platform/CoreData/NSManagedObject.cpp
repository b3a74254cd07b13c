/*
 * Holds the values and relationships of one record and takes writes to them. Attributes sit in a
 * value list parallel to the entity's attribute list, with a mark for each written column. A write
 * passes its checks, is converted if its type needs it, is stored and marked, and then, unless it
 * is a primitive one, is recorded and announced to observers. Relationships are kept as lists of
 * identifiers, filled by the context on first use and turned into objects through it; edits to
 * them also go through the context. The set types hold no members of their own: they read and edit
 * through the owning object.
 */
#include "Platform/CoreData/NSManagedObject.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "Platform/CoreData/NSManagedObjectContext.hpp"

namespace coredata {

using foundation::Value;

NSManagedObject::NSManagedObject() = default;
NSManagedObject::~NSManagedObject() = default;

// Makes the object with clean marks and empty relationship states, but leaves the value list
// unfilled. Both makeDetached overloads fill in the entity's defaults afterwards, which the column
// accessors need because they check indexes against the size of that list.
std::shared_ptr<NSManagedObject> NSManagedObject::instantiate(const std::shared_ptr<const NSEntityDescription>& entity) {
    std::shared_ptr<NSManagedObject> object;
    if (!entity->managedObjectClassName().empty()) {
        object = foundation::ClassRegistry::shared().create<NSManagedObject>(entity->managedObjectClassName());
    }
    // Reached when the entity names no class, and also when the registry yields nothing for the
    // name it has, so a model naming an unregistered class still gives a plain object.
    if (!object) object = std::make_shared<NSManagedObject>();
    object->entity_ = entity;
    object->dirtyColumns_.assign(entity->attributes().size(), false);
    object->relationships_.assign(entity->relationships().size(), RelationshipState{});
    return object;
}

std::shared_ptr<NSManagedObject> NSManagedObject::makeDetached(const std::shared_ptr<const NSEntityDescription>& entity) {
    if (!entity) return nullptr;
    auto object = instantiate(entity);
    entity->assignDefaultValues(object->values_);
    return object;
}

// Takes the spare by value so that a caller can move its pointer in. A caller that keeps a copy
// raises the use count above one, and then a new object is made and the kept one is left
// untouched.
std::shared_ptr<NSManagedObject> NSManagedObject::makeDetached(const std::shared_ptr<const NSEntityDescription>& entity,
                                                              std::shared_ptr<NSManagedObject> spare) {
    if (!entity) return nullptr;
    // Entities are compared by pointer, so a spare made from an equal but separate description is
    // not used again. The size check guards the column indexes, since the reset below works on the
    // existing value list.
    if (spare && spare.use_count() == 1 && spare->state_ == State::detached && spare->entity_ == entity &&
        spare->values_.size() == entity->attributes().size()) {
        // A detached object has no identity, context or relationships: what makes it new is
        // its defaults and no written columns. Using it again spares making an object of the
        // entity's class with its column and relationship lists for every record of a page.
        // The lists keep their sizes: the marks are cleared a word at a time, and a relationship
        // state keeps its identifier storage instead of being made again.
        std::fill(spare->dirtyColumns_.begin(), spare->dirtyColumns_.end(), false);
        if (spare->relationships_.size() == entity->relationships().size()) {
            for (RelationshipState& relationship : spare->relationships_) {
                relationship.loaded = relationship.dirty = false;
                relationship.ids.clear();
            }
        } else {
            spare->relationships_.assign(entity->relationships().size(), RelationshipState{});
        }
        // These fields complete the return to a new object's state; anything left over from the
        // last record here would be carried into the next one.
        spare->version_ = 0;
        spare->updated_ = spare->pendingInsert_ = spare->pendingUpdate_ = spare->pendingDelete_ = false;
        entity->resetToDefaultValues(spare->values_);
        return spare;
    }
    // Lets go of the unusable spare before its replacement is built, so that if this was its last
    // owner the two don't take up memory together.
    spare.reset();
    auto object = instantiate(entity);
    entity->assignDefaultValues(object->values_);
    return object;
}

// Moves the written columns of a detached source into this object by swapping. A false result
// means that neither object was changed; true also covers a source with nothing written.
// Afterwards the source holds this object's former values in those columns, with their marks
// cleared, so it must be reset before it serves as a new record.
bool NSManagedObject::takeValues(NSManagedObject& source) {
    if (!entity_ || !source.entity_ || state_ == State::deleted || source.state_ != State::detached ||
        &source == this || !entity_->hasAttributesOf(*source.entity_)) {
        return false;
    }
    const std::size_t count = std::min(values_.size(), source.values_.size());
    // The marks are walked with iterators: indexing a vector<bool> costs a signed division
    // per column, and a record has some eighty columns of which a page writes a third.
    // The columns taken are listed as they are found, so that the notifications after the
    // change need not walk every mark again (more columns than the list holds are walked).
    constexpr std::size_t listable = 128;
    // Left uninitialised on purpose: only the entries filled during the walk are read back. The
    // count goes on past the capacity, which is how overflow shows: with 130 written columns the
    // list holds the first 128, the count says 130, and the marks are walked again instead.
    std::array<std::uint16_t, listable> taken;
    std::size_t takenCount = 0;
    auto marked = dirtyColumns_.begin();
    auto written = source.dirtyColumns_.begin();
    if (values_.size() == source.values_.size()) {
        // The whole row changes hands at once, and the columns the source did not write are
        // traded back: those are mostly absent on both sides, and swapping two values costs
        // a visit of both kinds, while a written column now costs only its mark.
        values_.swap(source.values_);
        // Example: this row is A, B, C, the source row is x, y, z, and only the second column was
        // written. The swap gives x, y, z here and A, B, C there; trading back the first and third
        // leaves A, y, C here and x, B, z in the source.
        for (std::size_t i = 0; i < count; ++i, ++marked, ++written) {
            if (!*written) {
                if (!values_[i].isNull() || !source.values_[i].isNull()) swap(values_[i], source.values_[i]);
                continue;
            }
            *marked = true;
            if (takenCount < listable) taken[takenCount] = static_cast<std::uint16_t>(i);
            ++takenCount;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i, ++marked, ++written) {
            if (!*written) continue;
            // Absent on both sides (an optional field a page left out again) needs no trade.
            if (!values_[i].isNull() || !source.values_[i].isNull()) swap(values_[i], source.values_[i]);
            *marked = true;
            if (takenCount < listable) taken[takenCount] = static_cast<std::uint16_t>(i);
            ++takenCount;
        }
    }
    // With nothing written, each column has been traded back or was never moved, so no change is
    // recorded and no observer is called.
    if (takenCount == 0) return true;
    // Recorded once for the whole row, however many columns were taken. It comes after the values
    // are in place, so an observer told of the first column already reads the new values of the
    // others.
    recordChange();
    const auto& attributes = entity_->attributes();
    if (takenCount <= listable) {
        for (std::size_t k = 0; k < takenCount; ++k) {
            source.dirtyColumns_[taken[k]] = false;
            didChangeValueForKey(attributes[taken[k]].name);
        }
        return true;
    }
    // The first walk left this iterator at its end, so it starts again. The source's marks are
    // still set at this point, because the walks above only read them; they are cleared one by one
    // here, each before its notification.
    written = source.dirtyColumns_.begin();
    for (std::size_t i = 0; i < count; ++i, ++written) {
        if (!*written) continue;
        *written = false;
        didChangeValueForKey(attributes[i].name);
    }
    return true;
}

// Empties the object-valued columns of a detached object and does nothing in any other state. The
// written marks stay as they are, so a column that is still marked would hand over its null in a
// later takeValues.
void NSManagedObject::releaseObjectValues() {
    if (state_ != State::detached || !entity_) return;
    // Only URIs and transformable values are stored as objects: the other columns are not read.
    for (const std::size_t i : entity_->objectValuedAttributes()) {
        if (i >= values_.size()) break;
        Value& value = values_[i];
        const Value::Kind kind = value.kind();
        // Goes by the kind the value really has, not by the column's declared type: a text or
        // number found in such a column is kept.
        if (kind == Value::Kind::object || kind == Value::Kind::array || kind == Value::Kind::dictionary) value = Value();
    }
}

// Null for a detached object whatever the context pointer holds, and null once the context has
// been destroyed, as the object only refers to it weakly. Callers must check the result.
std::shared_ptr<NSManagedObjectContext> NSManagedObject::managedObjectContext() const {
    if (state_ == State::detached) return nullptr;
    return context_.lock();
}

bool NSManagedObject::isInserted() const { return state_ == State::inserted; }
// An inserted object that is then written to still counts as inserted only, so the three tests
// never hold together.
bool NSManagedObject::isUpdated() const { return state_ == State::stored && updated_; }
bool NSManagedObject::isDeleted() const { return state_ == State::deleted; }

std::string NSManagedObject::className() const { return foundation::NSObject::className(); }

// ---- attributes ----

Value NSManagedObject::valueForKey(std::string_view key) const {
    if (!entity_) return Value();
    auto index = entity_->attributeIndex(key);
    // A key that is no attribute of the entity is passed on, which lets a subclass answer for
    // derived values. Writing has no such path: storeValue refuses an unknown key.
    if (!index) return valueForUndefinedKey(key);
    if (*index >= values_.size()) return Value();
    return values_[*index];
}

bool NSManagedObject::setValueForKey(Value value, std::string_view key) {
    return storeValue(std::move(value), key, true);
}

const Value& NSManagedObject::valueAtAttributeIndex(std::size_t index) const {
    // Gives an index past the end something to refer to, so the caller can read the result without
    // a check. For a valid index the reference is to the live column and shows later writes to it.
    static const Value absent;
    return index < values_.size() ? values_[index] : absent;
}

// Skips the change record and the observers but still marks the column as written, so takeValues
// will carry it over like any other write.
bool NSManagedObject::setPrimitiveValueForKey(Value value, std::string_view key) {
    return storeValue(std::move(value), key, false);
}

bool NSManagedObject::setValueAtAttributeIndex(Value value, std::size_t index) {
    return storeValueAt(std::move(value), index, true);
}

// Out of line: a value to convert is rare, and its locals would weigh on every write's frame.
[[gnu::noinline]] bool NSManagedObject::storeCoercedValue(NSAttributeType type, const Value& value, std::size_t index) {
    // A value that can't be converted returns before the column is touched, so the old value stays
    // and the caller neither marks nor announces anything.
    auto coerced = coerceAttributeValue(type, value);
    if (!coerced) return false;
    values_[index] = std::move(*coerced);
    return true;
}

// Inlined into both writers, so that neither pays for a further call.
[[gnu::always_inline]] inline bool NSManagedObject::storeCheckedValue(Value&& value, std::size_t index, bool record) {
    // The index and entity are not checked here: both callers do that first. The argument is moved
    // from only when it is already in stored form; a value to convert is read and left whole.
    const NSAttributeDescription& attribute = entity_->attributes()[index];
    // A value in stored form moves in as it is: no copy of its text or data. A null over a
    // null (an absent field written to a column left empty) has nothing to move; the write
    // is still marked and reported as any other.
    if (value.isNull()) {
        if (!values_[index].isNull()) values_[index].reset();
    } else if (isStoredAttributeValue(attribute.attributeType, value)) {
        values_[index] = std::move(value);
    } else if (!storeCoercedValue(attribute.attributeType, value, index)) {
        return false;
    }
    // Marking comes after the store can no longer fail, and the announcement comes last, so
    // observers find the new value and its mark in place.
    markWritten(index);
    if (record) {
        recordChange();
        didChangeValueForKey(attribute.name);
    }
    return true;
}

bool NSManagedObject::storeValue(Value&& value, std::string_view key, bool record) {
    if (!entity_ || state_ == State::deleted) return false;
    auto index = entity_->attributeIndex(key);
    if (!index || *index >= values_.size()) return false;
    return storeCheckedValue(std::move(value), *index, record);
}

bool NSManagedObject::setTextAtAttributeIndex(std::string&& text, std::size_t index) {
    if (!entity_ || state_ == State::deleted || index >= values_.size()) return false;
    const NSAttributeDescription& attribute = entity_->attributes()[index];
    // Another type converts the text as any value written to it is converted.
    if (attribute.attributeType != NSAttributeType::string) return storeValueAt(Value(std::move(text)), index, true);
    // Goes round storeCheckedValue, since text for a string column needs no conversion and can't
    // be refused. The mark, record and announce steps are therefore repeated here and must be kept
    // the same as in that method.
    values_[index].assignString(std::move(text));
    markWritten(index);
    recordChange();
    didChangeValueForKey(attribute.name);
    return true;
}

bool NSManagedObject::storeValueAt(Value&& value, std::size_t index, bool record) {
    if (!entity_ || state_ == State::deleted || index >= values_.size()) return false;
    return storeCheckedValue(std::move(value), index, record);
}

void NSManagedObject::recordStoredChange() {
    if (auto context = managedObjectContext()) context->objectDidChange(*this);
}

std::optional<foundation::URL> NSManagedObject::URLForKey(std::string_view key) const {
    // Read through valueForKey, so a URL derived by a subclass is found too. A null or a value of
    // another kind gives none.
    Value value = valueForKey(key);
    if (auto url = value.objectAs<foundation::URL>()) return *url;
    return std::nullopt;
}

// ---- relationships ----

const std::vector<NSManagedObjectID>& NSManagedObject::relationshipIDs(std::size_t relationship) const {
    // The relationship index must be valid, as it is not checked. Loading happens only for a
    // stored object whose list isn't loaded yet; if the context is gone, the list is returned as
    // it stands. The result refers to the live list, so code that edits the relationship while
    // using it must take a copy first.
    RelationshipState& state = relationships_[relationship];
    if (!state.loaded && state_ == State::stored) {
        if (auto context = context_.lock()) context->loadRelationship(*this, relationship);
    }
    return state.ids;
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObject::relationshipObjects(std::size_t relationship) const {
    const auto& ids = relationshipIDs(relationship);
    if (ids.empty()) return {};
    auto context = managedObjectContext();
    if (!context) return {};
    return context->objectsWithIDs(ids);
}

std::shared_ptr<NSManagedObject> NSManagedObject::objectForKey(std::string_view key) const {
    if (!entity_) return nullptr;
    auto index = entity_->relationshipIndex(key);
    if (!index || entity_->relationships()[*index].isToMany) return nullptr;
    auto objects = relationshipObjects(*index);
    return objects.empty() ? nullptr : objects.front();
}

bool NSManagedObject::setObjectForKey(const std::shared_ptr<NSManagedObject>& object, std::string_view key) {
    if (!entity_) return false;
    auto index = entity_->relationshipIndex(key);
    if (!index || entity_->relationships()[*index].isToMany) return false;
    if (object) return relate(*index, object, std::nullopt);
    // A copy, because unrelate is handed the first identifier by reference and may change the list
    // that it would otherwise point into.
    const auto ids = relationshipIDs(*index);
    // Clearing an empty relationship succeeds, unless the object is stored and its list was never
    // loaded. With the context gone, for example, the list is empty only because it could not be
    // read, so the answer is false.
    if (ids.empty()) return relationships_[*index].loaded || state_ != State::stored;
    return unrelate(*index, ids.front());
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObject::objectsForKey(std::string_view key) const {
    if (!entity_) return {};
    auto index = entity_->relationshipIndex(key);
    if (!index) return {};
    return relationshipObjects(*index);
}

std::size_t NSManagedObject::countForKey(std::string_view key) const {
    if (!entity_) return 0;
    auto index = entity_->relationshipIndex(key);
    if (!index) return 0;
    // Counts identifiers without asking the context for the objects, unlike the count of the set
    // types.
    return relationshipIDs(*index).size();
}

std::optional<std::size_t> NSManagedObject::toManyIndex(std::string_view key, bool ordered) const {
    if (!entity_) return std::nullopt;
    auto index = entity_->relationshipIndex(key);
    if (!index) return std::nullopt;
    const auto& relationship = entity_->relationships()[*index];
    // The ordering must match the caller's request, so an ordered relationship gives no plain set
    // and an unordered one gives no ordered set.
    if (!relationship.isToMany || relationship.isOrdered != ordered) return std::nullopt;
    return index;
}

std::optional<NSMutableSet> NSManagedObject::mutableSetValueForKey(std::string_view key) {
    auto index = toManyIndex(key, false);
    // The set shares ownership of this object, so it stays usable after the caller drops its own
    // pointer. An object not held by a shared pointer can't be shared this way and yields none.
    auto self = weak_from_this().lock();
    if (!index || !self) return std::nullopt;
    return NSMutableSet(std::move(self), *index);
}

std::optional<NSMutableOrderedSet> NSManagedObject::mutableOrderedSetValueForKey(std::string_view key) {
    auto index = toManyIndex(key, true);
    auto self = weak_from_this().lock();
    if (!index || !self) return std::nullopt;
    return NSMutableOrderedSet(std::move(self), *index);
}

bool NSManagedObject::relate(std::size_t relationship, const std::shared_ptr<NSManagedObject>& object,
                             std::optional<std::size_t> index) {
    auto context = managedObjectContext();
    // Both objects must be live and in the same context. A detached object reports no context, so
    // it is refused on either side.
    if (!context || state_ == State::deleted || !object || object->state_ == State::deleted ||
        object->managedObjectContext() != context) {
        return false;
    }
    // The entity name must equal the destination's name exactly; an object of an entity derived
    // from the destination is refused as well.
    if (!object->entity_ || object->entity_->name() != entity_->relationships()[relationship].destinationEntityName) {
        return false;
    }
    return context->relateObjects(*this, relationship, *object, index);
}

bool NSManagedObject::unrelate(std::size_t relationship, const NSManagedObjectID& objectID) {
    auto context = managedObjectContext();
    if (!context || state_ == State::deleted) return false;
    return context->unrelateObjects(*this, relationship, objectID);
}

// ---- proxies ----

std::size_t NSMutableSet::count() const { return owner_->relationshipObjects(relationship_).size(); }

bool NSMutableSet::containsObject(const std::shared_ptr<NSManagedObject>& object) const {
    if (!object) return false;
    // Compares identifiers, so no related object has to be fetched from the context to answer.
    const auto& ids = owner_->relationshipIDs(relationship_);
    return std::find(ids.begin(), ids.end(), object->objectID()) != ids.end();
}

std::vector<std::shared_ptr<NSManagedObject>> NSMutableSet::allObjects() const {
    return owner_->relationshipObjects(relationship_);
}

bool NSMutableSet::addObject(const std::shared_ptr<NSManagedObject>& object) {
    return owner_->relate(relationship_, object, std::nullopt);
}

void NSMutableSet::removeObject(const std::shared_ptr<NSManagedObject>& object) {
    if (object) owner_->unrelate(relationship_, object->objectID());
}

void NSMutableSet::removeAllObjects() {
    // Copied before the loop, because each unrelate may shorten the owner's live list and upset a
    // walk over it.
    const auto ids = owner_->relationshipIDs(relationship_);
    for (const auto& id : ids) owner_->unrelate(relationship_, id);
}

// Counts the objects the context returns, the same list that objectAtIndex checks its index
// against.
std::size_t NSMutableOrderedSet::count() const { return owner_->relationshipObjects(relationship_).size(); }

std::shared_ptr<NSManagedObject> NSMutableOrderedSet::objectAtIndex(std::size_t index) const {
    auto objects = owner_->relationshipObjects(relationship_);
    return index < objects.size() ? objects[index] : nullptr;
}

std::optional<std::size_t> NSMutableOrderedSet::indexOfObject(const std::shared_ptr<NSManagedObject>& object) const {
    if (!object) return std::nullopt;
    auto objects = owner_->relationshipObjects(relationship_);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Matches by pointer, not by identifier, so the position is that of this very instance in
        // the current order.
        if (objects[i] == object) return i;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<NSManagedObject>> NSMutableOrderedSet::array() const {
    return owner_->relationshipObjects(relationship_);
}

bool NSMutableOrderedSet::addObject(const std::shared_ptr<NSManagedObject>& object) {
    return owner_->relate(relationship_, object, std::nullopt);
}

bool NSMutableOrderedSet::insertObjectAtIndex(const std::shared_ptr<NSManagedObject>& object, std::size_t index) {
    // The index is passed on without a range check here; relate tests only the objects and leaves
    // the position to the context.
    return owner_->relate(relationship_, object, index);
}

void NSMutableOrderedSet::removeObject(const std::shared_ptr<NSManagedObject>& object) {
    if (object) owner_->unrelate(relationship_, object->objectID());
}

void NSMutableOrderedSet::removeObjectAtIndex(std::size_t index) {
    // The position is first resolved to an object and then removed by its identifier. An index
    // past the end finds no object and changes nothing.
    if (auto object = objectAtIndex(index)) owner_->unrelate(relationship_, object->objectID());
}

void NSMutableOrderedSet::removeAllObjects() {
    // Copied for the same reason as in the unordered set: the loop edits the list it was taken
    // from.
    const auto ids = owner_->relationshipIDs(relationship_);
    for (const auto& id : ids) owner_->unrelate(relationship_, id);
}

}  // namespace coredata
