#pragma once
// The object model: entities with their attributes and relationships, the C++
// class bound to each entity, and the version a store file is checked against.
//
// Models are immutable once made. They come from code (NSManagedObjectModel::
// create) or from a model resource of ours: a JSON model file, or a ".momd"
// folder holding "VersionInfo.json" ({"currentVersion": "<name>"}) and one
// "<name>.mom" JSON file per shipped version, of which the current one loads.
//
// A model file:
//   {"version": "Model 2",
//    "entities": [{"name": "Item", "class": "QMDEItem",
//                  "attributes": [{"name": "advID", "type": "string", "indexed": true},
//                                 {"name": "isFavourited", "type": "boolean", "optional": false,
//                                  "default": false},
//                                 {"name": "location", "type": "transformable",
//                                  "transformer": "CLLocationValueTransformer"}],
//                  "relationships": [{"name": "subscription", "destination": "SNSSubscription",
//                                     "inverse": "items", "toMany": true, "ordered": false,
//                                     "deleteRule": "nullify"}]}]}
// Attribute types: "string", "integer16", "integer32", "integer64", "double",
// "boolean", "date" (default: seconds since 2001), "uri", "binary", "transformable".
// Delete rules: "noAction", "nullify" (the default), "cascade", "deny".
//
// Rules a model must keep (checked when it is made): entity, attribute and
// relationship names are identifiers ([A-Za-z_][A-Za-z0-9_]*) that do not start
// with "Z_", unique without regard to case (entity names in the model, property
// names in their entity); destinations exist; an inverse names a relationship
// of the destination whose own inverse and destination point back; an ordered
// to-many relationship has a to-one inverse or none; a transformable attribute
// names its value transformer; a default value fits its attribute.
//
// Attribute values are Values (see NSManagedObject.hpp): text as a string,
// integers as signed 64-bit integers, double as a real, boolean as a bool, date
// as a Date, URI as a Value::object of a shared URL, binary as Data, and a
// transformable attribute as whatever Value its transformer turns into Data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace coredata {

class NSManagedObject;
class NSManagedObjectContext;

enum class NSAttributeType {
    string,
    integer16,
    integer32,
    integer64,
    double_,
    boolean,
    date,
    URI,
    binaryData,
    transformable
};

/// "string", "integer16", … as the model file writes them.
std::string_view rawValue(NSAttributeType type);
std::optional<NSAttributeType> attributeTypeFromRawValue(std::string_view raw);

/// The stored form of `value` for an attribute of `type`: null stays null; integers must
/// fit the width (a bool counts as 0 or 1, an integral real as its integer); any number
/// becomes a double or (non-zero) a bool; a URI takes a URL object or URL text. None when
/// the value does not fit the type.
std::optional<foundation::Value> coerceAttributeValue(NSAttributeType type, const foundation::Value& value);
/// Whether `value` is already in the stored form of `type`, which coerceAttributeValue
/// would return unchanged; such a value can be moved in place of being coerced.
inline bool isStoredAttributeValue(NSAttributeType type, const foundation::Value& value) {
    using Kind = foundation::Value::Kind;
    const Kind kind = value.kind();
    switch (type) {
        case NSAttributeType::string:
            return kind == Kind::string || kind == Kind::null;
        case NSAttributeType::integer64:
            return kind == Kind::integer || kind == Kind::null;
        case NSAttributeType::double_:
            return kind == Kind::real || kind == Kind::null;
        case NSAttributeType::boolean:
            return kind == Kind::boolean || kind == Kind::null;
        case NSAttributeType::date:
            return kind == Kind::date || kind == Kind::null;
        case NSAttributeType::binaryData:
            return kind == Kind::data || kind == Kind::null;
        case NSAttributeType::transformable:
            return true;
        case NSAttributeType::URI:
            // A URL object is its stored form: the object moves in rather than being shared again.
            if (kind == Kind::object) {
                const foundation::Value::Object& object = *value.asObject();
                return object.type && *object.type == typeid(foundation::URL) && object.pointer;
            }
            return kind == Kind::null;
        case NSAttributeType::integer16:
        case NSAttributeType::integer32:
            return kind == Kind::null;
    }
    return false;
}

struct NSAttributeDescription {
    std::string name;
    NSAttributeType attributeType = NSAttributeType::string;
    bool isOptional = true;
    /// The value of a new object; null for none.
    foundation::Value defaultValue;
    /// Of a transformable attribute: the name its value transformer is found by.
    std::string valueTransformerName;
    /// Whether the store keeps an index on the attribute.
    bool isIndexed = false;
};

enum class NSDeleteRule { noAction, nullify, cascade, deny };

std::string_view rawValue(NSDeleteRule rule);
std::optional<NSDeleteRule> deleteRuleFromRawValue(std::string_view raw);

struct NSRelationshipDescription {
    std::string name;
    std::string destinationEntityName;
    /// The inverse relationship of the destination; empty for none.
    std::string inverseName;
    bool isToMany = false;
    bool isOrdered = false;
    bool isOptional = true;
    NSDeleteRule deleteRule = NSDeleteRule::nullify;
};

/// Positions of names, found by open addressing over a cheap hash of the name: a lookup
/// neither allocates nor walks list nodes, as objects look their attributes up by name for
/// every value read or written.
class NamePositions {
public:
    void assign(const std::vector<std::string_view>& names);
    /// The position of `name` given the names in position order, if it is one of them.
    template <class Named>
    std::optional<std::size_t> find(std::string_view name, const std::vector<Named>& named) const {
        if (slots_.empty()) return std::nullopt;
        const std::uint64_t head = headOf(name.data(), name.size());
        const std::uint64_t hash = hashOf(name, head);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.position == 0) return std::nullopt;
            if (slot.hash != static_cast<std::uint32_t>(hash) || slot.head != head || slot.size != name.size()) continue;
            // A name of up to eight bytes is all in its head word.
            if (name.size() <= 8) return slot.position - 1;
            const std::string& candidate = named[slot.position - 1].name;
            if (std::memcmp(candidate.data() + 8, name.data() + 8, name.size() - 8) == 0) return slot.position - 1;
        }
    }

private:
    // Every attribute read or written by name hashes its key and compares it once. The
    // first eight bytes of each name (zero-padded) are kept in its slot, so a name of up
    // to eight bytes is compared as one word, without a look at the stored name, and
    // the words are loaded inline rather than through calls into the C library.
    struct Slot {
        std::uint64_t head = 0;
        std::uint64_t size = 0;
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // position + 1; 0 marks an empty slot
    };
    static std::uint64_t load64(const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    }
    static std::uint64_t load32(const char* at) {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        return word;
    }
    static std::uint64_t byte(const char* at) { return static_cast<unsigned char>(*at); }
    // The first eight bytes of a name, as a little-endian word padded with zeros. Shorter
    // names are read with overlapping loads that stay within the name.
    static std::uint64_t headOf(const char* at, std::size_t size) {
        if (size >= 8) return load64(at);
        if (size >= 4) return load32(at) | (load32(at + size - 4) << (8 * (size - 4)));
        if (size == 0) return 0;
        return byte(at) | (byte(at + size / 2) << (8 * (size / 2))) | (byte(at + size - 1) << (8 * (size - 1)));
    }
    static std::uint64_t hashOf(std::string_view name, std::uint64_t head) {
        const std::size_t size = name.size();
        std::uint64_t hash = ((14695981039346656037ULL ^ size) ^ head) * 0x9E3779B97F4A7C15ULL;
        if (size > 8) {
            const char* at = name.data();
            for (std::size_t offset = 8; offset + 8 < size; offset += 8) {
                hash = (hash ^ (hash >> 32) ^ load64(at + offset)) * 0x9E3779B97F4A7C15ULL;
            }
            hash = (hash ^ (hash >> 32) ^ load64(at + size - 8)) * 0x9E3779B97F4A7C15ULL;
        }
        return hash ^ (hash >> 29);
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

class NSEntityDescription {
public:
    NSEntityDescription(std::string name, std::string managedObjectClassName,
                        std::vector<NSAttributeDescription> attributes,
                        std::vector<NSRelationshipDescription> relationships);

    const std::string& name() const { return name_; }
    /// The registered class name of the entity's objects (see NSManagedObject.hpp).
    const std::string& managedObjectClassName() const { return managedObjectClassName_; }

    /// In declaration order.
    const std::vector<NSAttributeDescription>& attributes() const { return attributes_; }
    const std::vector<NSRelationshipDescription>& relationships() const { return relationships_; }
    /// The attributes' default values in stored form, in declaration order (null where a
    /// default does not fit its attribute; a model refuses such an entity).
    const std::vector<foundation::Value>& defaultValues() const { return defaultValues_; }
    /// Sets `values` to the default values: null values are made in place and only the
    /// non-null defaults are copied, so a new object costs no copy of a null per column.
    void assignDefaultValues(std::vector<foundation::Value>& values) const;
    /// The same for `values` that hold one value per attribute already (a spent object's): only
    /// the values that are not null are emptied before the non-null defaults are copied.
    void resetToDefaultValues(std::vector<foundation::Value>& values) const;
    /// The positions of the transformable attributes, in declaration order.
    const std::vector<std::size_t>& transformableAttributes() const { return transformableAttributes_; }
    /// The positions of the attributes whose stored values may hold other objects (URIs and
    /// transformable values), in declaration order.
    const std::vector<std::size_t>& objectValuedAttributes() const { return objectValuedAttributes_; }
    const std::map<std::string, NSAttributeDescription, std::less<>>& attributesByName() const {
        return attributesByName_;
    }
    const std::map<std::string, NSRelationshipDescription, std::less<>>& relationshipsByName() const {
        return relationshipsByName_;
    }

    std::optional<std::size_t> attributeIndex(std::string_view name) const {
        return attributeIndexes_.find(name, attributes_);
    }
    /// Whether `other` has the same attributes (names and kinds) in the same order, so
    /// that values can move between their objects column by column.
    bool hasAttributesOf(const NSEntityDescription& other) const;
    std::optional<std::size_t> relationshipIndex(std::string_view name) const;
    const NSAttributeDescription* attributeNamed(std::string_view name) const;
    const NSRelationshipDescription* relationshipNamed(std::string_view name) const;

    /// The entity named `name` in the model of the context's coordinator; null when the
    /// context has no coordinator or the model has no such entity.
    static std::shared_ptr<const NSEntityDescription> entityForName(std::string_view name,
                                                                    const NSManagedObjectContext& context);
    /// A new object of the entity named `name`, inserted into `context`; null when the
    /// entity is unknown there.
    static std::shared_ptr<NSManagedObject> insertNewObjectForEntityForName(std::string_view name,
                                                                            NSManagedObjectContext& context);

private:
    std::string name_;
    std::string managedObjectClassName_;
    std::vector<NSAttributeDescription> attributes_;
    std::vector<NSRelationshipDescription> relationships_;
    std::vector<foundation::Value> defaultValues_;
    // The positions of the defaults that are not null.
    std::vector<std::size_t> setDefaults_;
    std::vector<std::size_t> transformableAttributes_;
    std::vector<std::size_t> objectValuedAttributes_;
    std::map<std::string, NSAttributeDescription, std::less<>> attributesByName_;
    std::map<std::string, NSRelationshipDescription, std::less<>> relationshipsByName_;
    NamePositions attributeIndexes_;
    NamePositions relationshipIndexes_;
};

class NSManagedObjectModel {
public:
    /// A model of `entities`, checked against the rules above; an NSCocoaErrorDomain
    /// 134060 error names the first rule broken.
    static foundation::Result<std::shared_ptr<const NSManagedObjectModel>> create(
        std::vector<NSEntityDescription> entities, std::string versionIdentifier = {});
    /// A model resource: a ".momd" folder (its current version) or one model file.
    static foundation::Result<std::shared_ptr<const NSManagedObjectModel>> modelWithContentsOfURL(
        const foundation::URL& url);
    /// A model from the parsed JSON of a model file.
    static foundation::Result<std::shared_ptr<const NSManagedObjectModel>> modelWithDocument(
        const foundation::Value& document);

    /// In the order given.
    const std::vector<std::shared_ptr<const NSEntityDescription>>& entities() const { return entities_; }
    const std::map<std::string, std::shared_ptr<const NSEntityDescription>, std::less<>>& entitiesByName() const {
        return entitiesByName_;
    }
    std::shared_ptr<const NSEntityDescription> entityForName(std::string_view name) const;
    /// The version name of the model file ("" for a model made in code).
    const std::string& versionIdentifier() const { return versionIdentifier_; }

    /// The inverse of `relationship` of `entity`, or null when it has none.
    const NSRelationshipDescription* inverseRelationship(const NSRelationshipDescription& relationship) const;

private:
    NSManagedObjectModel() = default;
    std::vector<std::shared_ptr<const NSEntityDescription>> entities_;
    std::map<std::string, std::shared_ptr<const NSEntityDescription>, std::less<>> entitiesByName_;
    std::string versionIdentifier_;
};

}  // namespace coredata
