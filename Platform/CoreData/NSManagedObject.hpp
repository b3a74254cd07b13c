#pragma once
// Stored objects. An object belongs to one entity and lives in the context it
// was inserted into or fetched from; it is used on that context's queue only.
//
// Classes: an entity names the class of its objects (managedObjectClassName).
// A subclass of NSManagedObject registered under that name in the platform's
// class registry (foundation::ClassRegistry) is what inserts and fetches
// create; without a registration the objects are plain NSManagedObjects.
//
// Attributes are read and written by name as Values (see NSManagedObjectModel.hpp
// for the kinds). A write through setValueForKey marks the object updated (an
// inserted object stays inserted), is reported by the next objects-did-change
// notification of its context and is followed by didChangeValueForKey, on
// every write, also of an equal value. A primitive write changes the value
// only: no change is recorded or reported and no hook runs, but the value is
// saved with the object when the object is saved for another reason (or when
// it is new).
//
// An object can also be made in no context (makeDetached): its values are
// written on any thread, then moved into an object of a context on that
// context's queue (takeValues), which then holds the values it replaced.
// Work done off the context's queue leaves the queue only the moves.
//
// Relationships are read and written by name too; the context keeps both sides
// of a relationship with an inverse consistent (setting a to-one replaces the
// former destination's side, adding to a to-many adds the inverse, and so on)
// and marks both objects updated. Related objects are loaded from the store on
// first use. Context, identity and relationships hold each other weakly: the
// context keeps changed objects alive until they are saved, and an unchanged
// object as long as anybody holds it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace coredata {

class NSManagedObjectContext;
class NSManagedObject;

/// The objects of a set-valued (unordered) to-many relationship, as a live view:
/// changes go to the relationship and its inverse.
class NSMutableSet {
public:
    std::size_t count() const;
    bool containsObject(const std::shared_ptr<NSManagedObject>& object) const;
    /// In no defined order.
    std::vector<std::shared_ptr<NSManagedObject>> allObjects() const;
    /// False when the object cannot be related (another entity or context, or deleted).
    bool addObject(const std::shared_ptr<NSManagedObject>& object);
    void removeObject(const std::shared_ptr<NSManagedObject>& object);
    void removeAllObjects();

private:
    friend class NSManagedObject;
    NSMutableSet(std::shared_ptr<NSManagedObject> owner, std::size_t relationship)
        : owner_(std::move(owner)), relationship_(relationship) {}
    std::shared_ptr<NSManagedObject> owner_;
    std::size_t relationship_;
};

/// The objects of an ordered to-many relationship, as a live view.
class NSMutableOrderedSet {
public:
    std::size_t count() const;
    /// Null when `index` is out of range.
    std::shared_ptr<NSManagedObject> objectAtIndex(std::size_t index) const;
    std::optional<std::size_t> indexOfObject(const std::shared_ptr<NSManagedObject>& object) const;
    bool containsObject(const std::shared_ptr<NSManagedObject>& object) const {
        return indexOfObject(object).has_value();
    }
    /// In order.
    std::vector<std::shared_ptr<NSManagedObject>> array() const;
    /// Appends an object not yet in the set (one already in it stays where it is).
    bool addObject(const std::shared_ptr<NSManagedObject>& object);
    /// Inserts at `index` (clamped to the end); an object already in the set stays where it is.
    bool insertObjectAtIndex(const std::shared_ptr<NSManagedObject>& object, std::size_t index);
    void removeObject(const std::shared_ptr<NSManagedObject>& object);
    void removeObjectAtIndex(std::size_t index);
    void removeAllObjects();

private:
    friend class NSManagedObject;
    NSMutableOrderedSet(std::shared_ptr<NSManagedObject> owner, std::size_t relationship)
        : owner_(std::move(owner)), relationship_(relationship) {}
    std::shared_ptr<NSManagedObject> owner_;
    std::size_t relationship_;
};

class NSManagedObject : public foundation::NSObject, public std::enable_shared_from_this<NSManagedObject> {
public:
    NSManagedObject();
    ~NSManagedObject() override;
    NSManagedObject(const NSManagedObject&) = delete;
    NSManagedObject& operator=(const NSManagedObject&) = delete;

    /// An object of `entity`'s class in no context, holding the entity's default values.
    /// It is used by one thread at a time, any thread; it has no relationships. Null
    /// without an entity.
    static std::shared_ptr<NSManagedObject> makeDetached(const std::shared_ptr<const NSEntityDescription>& entity);
    /// The same, made of `spare` when it is an object in no context of the same entity that
    /// nobody else holds (as takeValues leaves one): the values it held are freed here, on
    /// the calling thread, where they were likely made, and the object and its storage are
    /// used again, as if new. Otherwise `spare` is let go and a new object is made.
    static std::shared_ptr<NSManagedObject> makeDetached(const std::shared_ptr<const NSEntityDescription>& entity,
                                                         std::shared_ptr<NSManagedObject> spare);
    /// Moves in the values written to `source` since it was made or last taken from, in
    /// attribute order, as setValueForKey would write them: the change is recorded once
    /// and didChangeValueForKey follows for each value. `source` is left holding the values
    /// they replaced, so that they can be freed on another thread. False, and nothing
    /// changes, unless `source` is an object in no context of an entity with this entity's
    /// attributes and this object is not deleted.
    bool takeValues(NSManagedObject& source);
    /// Empties the values of an object in no context that hold other objects (objects, arrays,
    /// dictionaries: transformed values, URLs), so that those go now, wherever the object goes
    /// later; its texts, data, numbers and dates stay. Nothing changes for an object in a context.
    void releaseObjectValues();

    const std::shared_ptr<const NSEntityDescription>& entity() const { return entity_; }
    const NSManagedObjectID& objectID() const { return objectID_; }
    /// Null once the object was deleted and that was saved or merged, or when the context is gone.
    std::shared_ptr<NSManagedObjectContext> managedObjectContext() const;

    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const;
    bool hasChanges() const { return isInserted() || isUpdated() || isDeleted(); }

    // ---- attributes ----
    /// The attribute's value; a null Value for an absent value. A key that names no
    /// attribute is answered by valueForUndefinedKey.
    foundation::Value valueForKey(std::string_view key) const;
    /// False (and nothing changes) for an unknown key, a value that does not fit the
    /// attribute, or a deleted object.
    bool setValueForKey(foundation::Value value, std::string_view key);
    /// As setValueForKey for the attribute at `index` in the entity's attributes (as
    /// NSEntityDescription::attributeIndex gives it): a writer of many objects of one entity
    /// looks the names up once. False for an index past the attributes.
    bool setValueAtAttributeIndex(foundation::Value value, std::size_t index);
    /// As setValueAtAttributeIndex with the text as a value; a text attribute takes the text
    /// straight into its value.
    bool setTextAtAttributeIndex(std::string&& text, std::size_t index);
    /// The value the attribute at `index` holds, not copied: valid until the attribute is next
    /// written or the object goes. A null Value for an index past the attributes.
    const foundation::Value& valueAtAttributeIndex(std::size_t index) const;
    foundation::Value primitiveValueForKey(std::string_view key) const { return valueForKey(key); }
    bool setPrimitiveValueForKey(foundation::Value value, std::string_view key);
    /// A URI attribute's URL.
    std::optional<foundation::URL> URLForKey(std::string_view key) const;

    // ---- relationships ----
    /// The destination of a to-one relationship, or null.
    std::shared_ptr<NSManagedObject> objectForKey(std::string_view key) const;
    /// Sets a to-one relationship (null empties it). False for an unknown key, a to-many
    /// key or an object that cannot be related.
    bool setObjectForKey(const std::shared_ptr<NSManagedObject>& object, std::string_view key);
    /// The destinations of a to-many relationship (in order when it is ordered); empty for
    /// an unknown key.
    std::vector<std::shared_ptr<NSManagedObject>> objectsForKey(std::string_view key) const;
    /// The number of destinations of a to-many relationship (0 or 1 for a to-one).
    std::size_t countForKey(std::string_view key) const;
    /// The live view of an unordered to-many relationship; none for any other key.
    std::optional<NSMutableSet> mutableSetValueForKey(std::string_view key);
    /// The live view of an ordered to-many relationship; none for any other key.
    std::optional<NSMutableOrderedSet> mutableOrderedSetValueForKey(std::string_view key);

    /// The registered class name, else the C++ type name.
    std::string className() const override;

    // ---- hooks for subclasses ----
    /// Once, right after insertion (default values are set; the object is inserted).
    virtual void awakeFromInsert() {}
    /// Each time the object is made from a row of the store.
    virtual void awakeFromFetch() {}
    /// After every write of an attribute through setValueForKey.
    virtual void didChangeValueForKey(const std::string& key) { (void)key; }
    /// A value the subclass derives for a key that is no attribute (a section name,
    /// say); null by default.
    virtual foundation::Value valueForUndefinedKey(std::string_view key) const {
        (void)key;
        return {};
    }

private:
    friend class NSManagedObjectContext;
    friend class NSMutableSet;
    friend class NSMutableOrderedSet;

    enum class State { detached, inserted, stored, deleted };
    struct RelationshipState {
        bool loaded = false;
        bool dirty = false;
        std::vector<NSManagedObjectID> ids;
    };

    // The destination identifiers of a relationship, loaded on first use.
    const std::vector<NSManagedObjectID>& relationshipIDs(std::size_t relationship) const;
    std::vector<std::shared_ptr<NSManagedObject>> relationshipObjects(std::size_t relationship) const;
    bool relate(std::size_t relationship, const std::shared_ptr<NSManagedObject>& object,
                std::optional<std::size_t> index);
    bool unrelate(std::size_t relationship, const NSManagedObjectID& objectID);
    std::optional<std::size_t> toManyIndex(std::string_view key, bool ordered) const;
    bool storeValue(foundation::Value&& value, std::string_view key, bool record);
    bool storeValueAt(foundation::Value&& value, std::size_t index, bool record);
    // The write of both, once the object and the index are known to take it.
    bool storeCheckedValue(foundation::Value&& value, std::size_t index, bool record);
    // Writes `value` converted to `type` at `index`; false when it does not convert.
    bool storeCoercedValue(NSAttributeType type, const foundation::Value& value, std::size_t index);
    // An object of `entity`'s class, empty and unchanged, in no context yet.
    static std::shared_ptr<NSManagedObject> instantiate(const std::shared_ptr<const NSEntityDescription>& entity);
    // Records the object's first change with its context, until the context reports it.
    // The context records only the first change of a stored object until it reports it;
    // skipping the call otherwise spares locking the context for every value (and a
    // detached or inserted object's writes a call each).
    void recordChange() {
        if (state_ == State::stored && !(updated_ && pendingUpdate_)) recordStoredChange();
    }
    void recordStoredChange();
    // Marks a column written. The word and bit are found from the unsigned index: vector<bool>'s
    // own indexing goes through a signed difference and its rounding on every write.
    void markWritten(std::size_t index) {
#if defined(__GLIBCXX__)
        constexpr std::size_t wordBits = sizeof(std::_Bit_type) * 8;
        dirtyColumns_.begin()._M_p[index / wordBits] |= std::_Bit_type(1) << (index % wordBits);
#else
        dirtyColumns_[index] = true;
#endif
    }

    std::shared_ptr<const NSEntityDescription> entity_;
    NSManagedObjectID objectID_;
    std::weak_ptr<NSManagedObjectContext> context_;
    std::vector<foundation::Value> values_;
    std::vector<bool> dirtyColumns_;
    mutable std::vector<RelationshipState> relationships_;
    std::int64_t version_ = 0;
    State state_ = State::detached;
    bool updated_ = false;
    // Membership in the context's not yet reported changes.
    bool pendingInsert_ = false;
    bool pendingUpdate_ = false;
    bool pendingDelete_ = false;
};

using NSManagedObjectSet = std::vector<std::shared_ptr<NSManagedObject>>;

}  // namespace coredata
