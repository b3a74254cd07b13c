/*
 * Turns a JSON model file, or entities made in code, into a checked model, and converts attribute
 * values to their stored form. Loading runs from modelWithContentsOfURL, which picks the file,
 * through modelWithDocument, which checks the shape of the JSON, to create, which applies the
 * rules that hold between names and entities. The first problem met ends the load with an error.
 * An entity builds its defaults and name tables in its constructor, before create has checked it,
 * so construction has to cope with bad names and defaults.
 */
#include "Platform/CoreData/NSManagedObjectModel.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Text.hpp"

namespace coredata {

using foundation::ErrorPtr;
using foundation::Result;
using foundation::Value;

namespace {

struct AttributeTypeName {
    NSAttributeType type;
    std::string_view name;
};

// Searched in both directions, so a new attribute type needs a row here as well as a case in
// coerceAttributeValue; without the row, rawValue would write it as "string".
constexpr AttributeTypeName kAttributeTypeNames[] = {
    {NSAttributeType::string, "string"},       {NSAttributeType::integer16, "integer16"},
    {NSAttributeType::integer32, "integer32"}, {NSAttributeType::integer64, "integer64"},
    {NSAttributeType::double_, "double"},      {NSAttributeType::boolean, "boolean"},
    {NSAttributeType::date, "date"},           {NSAttributeType::URI, "uri"},
    {NSAttributeType::binaryData, "binary"},   {NSAttributeType::transformable, "transformable"},
};

struct DeleteRuleName {
    NSDeleteRule rule;
    std::string_view name;
};

// Also searched in both directions; a rule without a row would be written as "nullify".
constexpr DeleteRuleName kDeleteRuleNames[] = {
    {NSDeleteRule::noAction, "noAction"},
    {NSDeleteRule::nullify, "nullify"},
    {NSDeleteRule::cascade, "cascade"},
    {NSDeleteRule::deny, "deny"},
};

// Model failures share one code, so only the description tells them apart.
ErrorPtr modelError(const std::string& description) { return coreDataError(NSCoreDataError, description); }

// Names become SQL identifiers of the store, so they are plain identifiers, and
// the "Z_" prefix stays free for the store's own tables and columns.
bool isValidName(std::string_view name) {
    if (name.empty()) return false;
    // The cctype functions are undefined for negative arguments, and a plain char above 127 may be
    // negative, hence the cast here and in the loop.
    const auto first = static_cast<unsigned char>(name.front());
    if (!std::isalpha(first) && first != '_') return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && u != '_') return false;
    }
    // The lower-case prefix is refused too, because SQL identifiers ignore case: "z_count" fails,
    // while "Z" and "Zone" pass.
    return !(name.size() >= 2 && (name[0] == 'Z' || name[0] == 'z') && name[1] == '_');
}

// Gives a bool as 0 or 1 and leaves numbers to asInt64; a value that is neither yields none.
std::optional<std::int64_t> integerOf(const Value& value) {
    if (auto b = value.asBool()) return *b ? 1 : 0;
    if (!value.isNumber()) return std::nullopt;
    return value.asInt64();
}

// Both bounds are inclusive, and a value outside them is refused rather than clamped: for
// integer16, 32767 passes and 32768 yields none. The result is built from the integer, so true
// comes out as 1.
std::optional<Value> coerceInteger(const Value& value, std::int64_t low, std::int64_t high) {
    auto integer = integerOf(value);
    if (!integer || *integer < low || *integer > high) return std::nullopt;
    return Value(*integer);
}

}  // namespace

std::string_view rawValue(NSAttributeType type) {
    for (const auto& entry : kAttributeTypeNames) {
        if (entry.type == type) return entry.name;
    }
    // Reached only for a value that has no row in the table.
    return "string";
}

std::optional<NSAttributeType> attributeTypeFromRawValue(std::string_view raw) {
    for (const auto& entry : kAttributeTypeNames) {
        if (entry.name == raw) return entry.type;
    }
    // The match is exact, so "Integer16" finds nothing; attributeFromDocument turns that into an
    // error.
    return std::nullopt;
}

std::string_view rawValue(NSDeleteRule rule) {
    for (const auto& entry : kDeleteRuleNames) {
        if (entry.rule == rule) return entry.name;
    }
    return "nullify";
}

std::optional<NSDeleteRule> deleteRuleFromRawValue(std::string_view raw) {
    for (const auto& entry : kDeleteRuleNames) {
        if (entry.name == raw) return entry.rule;
    }
    return std::nullopt;
}

// An empty optional means the value was refused, while an optional holding a null Value means null
// was accepted, so callers must test the optional first. Whether the attribute may be null at all
// is not decided here, since only its type is known.
std::optional<Value> coerceAttributeValue(NSAttributeType type, const Value& value) {
    if (value.isNull()) return Value();
    switch (type) {
        case NSAttributeType::string:
            if (value.isString()) return value;
            return std::nullopt;
        case NSAttributeType::integer16:
            return coerceInteger(value, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max());
        case NSAttributeType::integer32:
            return coerceInteger(value, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
        case NSAttributeType::integer64:
            return coerceInteger(value, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max());
        case NSAttributeType::double_:
            // The bool is handled first, so true becomes 1.0 without relying on asDouble to take a
            // bool.
            if (auto b = value.asBool()) return Value(*b ? 1.0 : 0.0);
            if (auto d = value.asDouble()) return Value(*d);
            return std::nullopt;
        case NSAttributeType::boolean:
            if (value.isBool()) return value;
            // Any number other than zero counts as true, so 0.5 and -1 both do.
            if (auto d = value.asDouble()) return Value(*d != 0);
            return std::nullopt;
        case NSAttributeType::date:
            if (value.isDate()) return value;
            return std::nullopt;
        case NSAttributeType::URI:
            // A URL object passes unchanged. Text is parsed into a new shared URL, and text that
            // URL::create rejects yields none.
            if (auto url = value.objectAs<foundation::URL>()) return value;
            if (const std::string* text = value.asString()) {
                if (auto url = foundation::URL::create(*text)) {
                    return Value::object(std::make_shared<foundation::URL>(std::move(*url)));
                }
            }
            return std::nullopt;
        case NSAttributeType::binaryData:
            if (value.isData()) return value;
            return std::nullopt;
        case NSAttributeType::transformable:
            // Accepted as it stands, because what fits depends on the transformer, which is not
            // known here.
            return value;
    }
    // Each case above returns, so this is reached only by a number outside the enumeration.
    return std::nullopt;
}

// ---- NSEntityDescription ----

void NamePositions::assign(const std::vector<std::string_view>& names) {
    // The size is a power of two, so that masking can replace a division, and at least twice the
    // number of names: 4 names get 8 slots, 5 names get 16. The table is thus at most half full,
    // and a probe is sure to meet an empty slot, which is what ends the loop below and the one in
    // find.
    std::size_t size = 8;
    while (size < names.size() * 2) size *= 2;
    // Drops whatever was assigned before. The slots keep no pointer to the names, so the views may
    // end after this call, but find must be given a list in the same order, because it reads
    // longer names by position.
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (std::size_t position = 0; position < names.size(); ++position) {
        const std::string_view name = names[position];
        const std::uint64_t head = headOf(name.data(), name.size());
        const std::uint64_t hash = hashOf(name, head);
        std::size_t at = hash & mask_;
        bool taken = false;  // the first of equal names keeps the slot
        // Steps to the next slot while the current one holds a different name, wrapping to slot 0
        // through the mask. find has to probe in the same order, or it would stop at an empty slot
        // too early.
        while (slots_[at].position != 0 && !taken) {
            taken = names[slots_[at].position - 1] == name;
            if (!taken) at = (at + 1) & mask_;
        }
        if (!taken) {
            // Only the low 32 bits of the hash are kept; find cuts its own hash the same way and
            // uses it as a quick filter before comparing names.
            slots_[at] = Slot{head, name.size(), static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(position + 1)};
        }
    }
}

// Derives the tables from the two lists, which have no setters, so positions stay usable as
// indexes. Nothing is rejected here: duplicate names and unfitting defaults are absorbed, and
// create reports them from the original lists.
NSEntityDescription::NSEntityDescription(std::string name, std::string managedObjectClassName,
                                         std::vector<NSAttributeDescription> attributes,
                                         std::vector<NSRelationshipDescription> relationships)
    : name_(std::move(name)),
      managedObjectClassName_(std::move(managedObjectClassName)),
      attributes_(std::move(attributes)),
      relationships_(std::move(relationships)) {
    std::vector<std::string_view> names;
    defaultValues_.reserve(attributes_.size());
    for (const auto& attribute : attributes_) {
        if (attribute.attributeType == NSAttributeType::transformable) {
            // Until the name is pushed below, names.size() is the position of the current
            // attribute; after the push it is one more, hence the size() - 1 for setDefaults_.
            transformableAttributes_.push_back(names.size());
        }
        if (attribute.attributeType == NSAttributeType::transformable ||
            attribute.attributeType == NSAttributeType::URI) {
            objectValuedAttributes_.push_back(names.size());
        }
        names.push_back(attribute.name);
        // emplace keeps the first of two equal names, as NamePositions does, so both ways of
        // looking up a name agree.
        attributesByName_.emplace(attribute.name, attribute);
        // A default that does not fit becomes null instead of being skipped, so that
        // defaultValues_ keeps one entry per attribute and its positions match attributes_.
        defaultValues_.push_back(
            coerceAttributeValue(attribute.attributeType, attribute.defaultValue).value_or(Value()));
        if (!defaultValues_.back().isNull()) setDefaults_.push_back(names.size() - 1);
    }
    attributeIndexes_.assign(names);
    // The list starts afresh, so relationship positions count from 0, independent of the attribute
    // positions.
    names.clear();
    for (const auto& relationship : relationships_) {
        names.push_back(relationship.name);
        relationshipsByName_.emplace(relationship.name, relationship);
    }
    relationshipIndexes_.assign(names);
}

void NSEntityDescription::assignDefaultValues(std::vector<Value>& values) const {
    // Clearing first makes resize create null values throughout; without it, old values would
    // survive wherever an attribute has no default.
    values.clear();
    values.resize(defaultValues_.size());
    for (const std::size_t i : setDefaults_) values[i] = defaultValues_[i];
}

void NSEntityDescription::resetToDefaultValues(std::vector<Value>& values) const {
    // With another length the positions in setDefaults_ could lie past the end, so the list is
    // rebuilt whole.
    if (values.size() != defaultValues_.size()) return assignDefaultValues(values);
    // Destroying a null still visits its kind; a spent object's columns are mostly nulls.
    for (Value& value : values) {
        if (!value.isNull()) value.reset();
    }
    for (const std::size_t i : setDefaults_) values[i] = defaultValues_[i];
}

bool NSEntityDescription::hasAttributesOf(const NSEntityDescription& other) const {
    if (this == &other) return true;
    // Given both ends, std::equal compares the lengths too, so a common prefix is not enough.
    // Defaults, optionality and transformer names do not count.
    return std::equal(attributes_.begin(), attributes_.end(), other.attributes_.begin(), other.attributes_.end(),
                      [](const NSAttributeDescription& a, const NSAttributeDescription& b) {
                          return a.name == b.name && a.attributeType == b.attributeType;
                      });
}

std::optional<std::size_t> NSEntityDescription::relationshipIndex(std::string_view name) const {
    return relationshipIndexes_.find(name, relationships_);
}

// The pointer leads into the entity's own list and is valid only while the entity lives; an
// unknown name gives null.
const NSAttributeDescription* NSEntityDescription::attributeNamed(std::string_view name) const {
    auto index = attributeIndex(name);
    return index ? &attributes_[*index] : nullptr;
}

const NSRelationshipDescription* NSEntityDescription::relationshipNamed(std::string_view name) const {
    auto index = relationshipIndex(name);
    return index ? &relationships_[*index] : nullptr;
}

// ---- NSManagedObjectModel ----

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::create(
    std::vector<NSEntityDescription> entities, std::string versionIdentifier) {
    // make_shared cannot reach the private constructor, hence the plain new. The model can be
    // changed only inside this function; callers receive it as const.
    std::shared_ptr<NSManagedObjectModel> model(new NSManagedObjectModel());
    model->versionIdentifier_ = std::move(versionIdentifier);
    // Lower-cased names serve as keys, so "Item" and "item" clash here, although entityForName
    // tells upper from lower case.
    std::set<std::string> entityKeys;
    for (auto& entity : entities) {
        if (!isValidName(entity.name())) return modelError("Invalid entity name \"" + entity.name() + "\"");
        if (!entityKeys.insert(foundation::asciiLowercased(entity.name())).second) {
            return modelError("Duplicate entity name \"" + entity.name() + "\"");
        }
        // The entity is moved from here on, so its name is read through shared. Its position
        // tables survive the move because they hold indexes, not pointers.
        auto shared = std::make_shared<const NSEntityDescription>(std::move(entity));
        model->entitiesByName_.emplace(shared->name(), shared);
        model->entities_.push_back(std::move(shared));
    }

    // Relationships need a second pass: one may lead to an entity later in the list, so
    // entitiesByName_ has to be complete first.
    for (const auto& entity : model->entities_) {
        const std::string where = "entity \"" + entity->name() + "\": ";
        // Attributes and relationships share this set, so an attribute "owner" and a relationship
        // "Owner" of one entity clash.
        std::set<std::string> propertyKeys;
        for (const auto& attribute : entity->attributes()) {
            if (!isValidName(attribute.name))
                return modelError(where + "invalid attribute name \"" + attribute.name + "\"");
            if (!propertyKeys.insert(foundation::asciiLowercased(attribute.name)).second) {
                return modelError(where + "duplicate property name \"" + attribute.name + "\"");
            }
            if (attribute.attributeType == NSAttributeType::transformable && attribute.valueTransformerName.empty()) {
                return modelError(where + "transformable attribute \"" + attribute.name +
                                  "\" names no value transformer");
            }
            // Transformable attributes are tested apart because coerceAttributeValue accepts
            // anything for them, whereas here a non-null default is refused. The test reads the
            // attribute's raw default, since defaultValues_ already holds null where the default
            // did not fit: 40000 for an integer16 is caught only this way.
            if (!attribute.defaultValue.isNull() &&
                (attribute.attributeType == NSAttributeType::transformable ||
                 !coerceAttributeValue(attribute.attributeType, attribute.defaultValue))) {
                return modelError(where + "the default value of \"" + attribute.name + "\" does not fit its type");
            }
        }
        for (const auto& relationship : entity->relationships()) {
            const std::string rel = where + "relationship \"" + relationship.name + "\" ";
            if (!isValidName(relationship.name)) return modelError(rel + "has an invalid name");
            if (!propertyKeys.insert(foundation::asciiLowercased(relationship.name)).second) {
                return modelError(where + "duplicate property name \"" + relationship.name + "\"");
            }
            auto destination = model->entityForName(relationship.destinationEntityName);
            if (!destination) return modelError(rel + "names an unknown destination");
            if (relationship.isOrdered && !relationship.isToMany) return modelError(rel + "is ordered but to-one");
            // The rules below concern the pair, so a relationship without an inverse is finished
            // here.
            if (relationship.inverseName.empty()) continue;
            const NSRelationshipDescription* inverse = destination->relationshipNamed(relationship.inverseName);
            if (!inverse) return modelError(rel + "names an unknown inverse");
            // Both sides must agree: if "subscription" of Item names the inverse "items", then
            // "items" of the destination must name the inverse "subscription" and the destination
            // Item. A relationship that leads back to its own entity may be its own inverse.
            if (inverse->inverseName != relationship.name || inverse->destinationEntityName != entity->name()) {
                return modelError(rel + "and its inverse do not point at each other");
            }
            // Each side of a pair gets its turn in this loop, so two to-many sides are accepted
            // only when neither is ordered.
            if (relationship.isOrdered && inverse->isToMany) {
                return modelError(rel + "is ordered, so its inverse must be to-one");
            }
        }
    }
    return std::shared_ptr<const NSManagedObjectModel>(std::move(model));
}

// The map compares with std::less<>, so the view is looked up without building a std::string. An
// unknown name gives null.
std::shared_ptr<const NSEntityDescription> NSManagedObjectModel::entityForName(std::string_view name) const {
    auto it = entitiesByName_.find(name);
    return it == entitiesByName_.end() ? nullptr : it->second;
}

// The returned pointer outlives the local shared pointer, because the model also owns the
// destination entity; it must not be used after the model is gone.
const NSRelationshipDescription* NSManagedObjectModel::inverseRelationship(
    const NSRelationshipDescription& relationship) const {
    if (relationship.inverseName.empty()) return nullptr;
    auto destination = entityForName(relationship.destinationEntityName);
    return destination ? destination->relationshipNamed(relationship.inverseName) : nullptr;
}

namespace {

// Empty text passes here; an empty name is refused later, when create calls isValidName.
Result<std::string> requiredText(const Value& object, std::string_view key, const std::string& where) {
    const std::string* text = object[key].asString();
    if (!text) return modelError(where + "needs the text \"" + std::string(key) + "\"");
    return *text;
}

Result<bool> optionalFlag(const Value& object, std::string_view key, bool fallback, const std::string& where) {
    const Value& value = object[key];
    // An explicit null counts as absent and takes the fallback; another kind of value is an error
    // rather than being read as true or false.
    if (value.isNull()) return fallback;
    if (!value.isBool()) return modelError(where + "\"" + std::string(key) + "\" must be true or false");
    return *value.asBool();
}

Result<NSAttributeDescription> attributeFromDocument(const Value& document, const std::string& where) {
    if (!document.isDictionary()) return modelError(where + "an attribute must be an object");
    NSAttributeDescription attribute;
    auto name = requiredText(document, "name", where);
    if (!name) return name.error();
    attribute.name = name.value();
    // Messages gain detail as parts become known: where names the entity, and from here on the
    // attribute is named too.
    const std::string at = where + "attribute \"" + attribute.name + "\" ";
    auto typeName = requiredText(document, "type", at);
    if (!typeName) return typeName.error();
    auto type = attributeTypeFromRawValue(typeName.value());
    if (!type) return modelError(at + "has the unknown type \"" + typeName.value() + "\"");
    attribute.attributeType = *type;
    auto optional = optionalFlag(document, "optional", true, at);
    if (!optional) return optional.error();
    attribute.isOptional = optional.value();
    auto indexed = optionalFlag(document, "indexed", false, at);
    if (!indexed) return indexed.error();
    attribute.isIndexed = indexed.value();
    // A transformer that is absent or not text leaves the name empty, which create refuses only
    // for a transformable attribute.
    if (const std::string* transformer = document["transformer"].asString())
        attribute.valueTransformerName = *transformer;
    const Value& defaultValue = document["default"];
    if (!defaultValue.isNull()) {
        // JSON has no date kind, so the default arrives as a number. It must become a Date here,
        // because coerceAttributeValue accepts only a Date for this type and create would refuse
        // the bare number.
        if (attribute.attributeType == NSAttributeType::date) {
            auto seconds = defaultValue.asDouble();
            if (!seconds) return modelError(at + "needs a date default in seconds since 2001");
            attribute.defaultValue = Value(foundation::Date(*seconds));
        } else {
            // Kept as written; whether it fits the type is tested in create.
            attribute.defaultValue = defaultValue;
        }
    }
    return attribute;
}

Result<NSRelationshipDescription> relationshipFromDocument(const Value& document, const std::string& where) {
    if (!document.isDictionary()) return modelError(where + "a relationship must be an object");
    NSRelationshipDescription relationship;
    auto name = requiredText(document, "name", where);
    if (!name) return name.error();
    relationship.name = name.value();
    const std::string at = where + "relationship \"" + relationship.name + "\" ";
    auto destination = requiredText(document, "destination", at);
    if (!destination) return destination.error();
    relationship.destinationEntityName = destination.value();
    // Without an inverse the name stays empty, which create and inverseRelationship read as none.
    if (const std::string* inverse = document["inverse"].asString()) relationship.inverseName = *inverse;
    auto toMany = optionalFlag(document, "toMany", false, at);
    if (!toMany) return toMany.error();
    relationship.isToMany = toMany.value();
    // Read independently of "toMany"; an ordered to-one relationship gets through here and is
    // refused in create.
    auto ordered = optionalFlag(document, "ordered", false, at);
    if (!ordered) return ordered.error();
    relationship.isOrdered = ordered.value();
    auto optional = optionalFlag(document, "optional", true, at);
    if (!optional) return optional.error();
    relationship.isOptional = optional.value();
    // An absent rule keeps the nullify set by the struct. A rule that is present but not text
    // fails like an unknown name, instead of quietly falling back.
    if (const Value& rule = document["deleteRule"]; !rule.isNull()) {
        const std::string* ruleName = rule.asString();
        auto parsed = ruleName ? deleteRuleFromRawValue(*ruleName) : std::nullopt;
        if (!parsed) return modelError(at + "has an unknown delete rule");
        relationship.deleteRule = *parsed;
    }
    return relationship;
}

}  // namespace

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::modelWithDocument(const Value& document) {
    if (!document.isDictionary()) return modelError("A model file must hold an object");
    // The list must be there but may be empty, which gives a model without entities.
    const Value::Array* entityList = document["entities"].asArray();
    if (!entityList) return modelError("A model file needs the list \"entities\"");
    std::vector<NSEntityDescription> entities;
    for (const Value& entityDocument : *entityList) {
        if (!entityDocument.isDictionary()) return modelError("An entity must be an object");
        auto name = requiredText(entityDocument, "name", "an entity ");
        if (!name) return name.error();
        const std::string where = "entity \"" + name.value() + "\": ";
        // A missing class name is no error; the entity then carries an empty one.
        std::string className = entityDocument["class"].stringOr("");
        std::vector<NSAttributeDescription> attributes;
        // An absent or null list means no attributes and is allowed; only another kind of value is
        // an error. Relationships below follow the same rule.
        if (const Value& list = entityDocument["attributes"]; !list.isNull()) {
            if (!list.isArray()) return modelError(where + "\"attributes\" must be a list");
            for (const Value& item : *list.asArray()) {
                auto attribute = attributeFromDocument(item, where);
                if (!attribute) return attribute.error();
                attributes.push_back(std::move(attribute.value()));
            }
        }
        std::vector<NSRelationshipDescription> relationships;
        if (const Value& list = entityDocument["relationships"]; !list.isNull()) {
            if (!list.isArray()) return modelError(where + "\"relationships\" must be a list");
            for (const Value& item : *list.asArray()) {
                auto relationship = relationshipFromDocument(item, where);
                if (!relationship) return relationship.error();
                relationships.push_back(std::move(relationship.value()));
            }
        }
        entities.emplace_back(name.value(), std::move(className), std::move(attributes), std::move(relationships));
    }
    // Names, duplicates, destinations and inverses have not been looked at yet; create does that
    // for models from files and from code alike. A missing version becomes empty text.
    return create(std::move(entities), document["version"].stringOr(""));
}

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::modelWithContentsOfURL(
    const foundation::URL& url) {
    if (!url.isFileURL()) return modelError("A model is read from a file URL, not " + url.absoluteString());
    auto& files = foundation::FileManager::defaultManager();
    // For a folder, path is later extended to the file of the current version, so the reading at
    // the end serves both forms. With the current version "Model 2", a folder "App.momd" leads to
    // "App.momd/Model 2.mom".
    std::string path = url.path();
    bool isDirectory = false;
    if (!files.fileExists(path, isDirectory)) return modelError("No model at " + path);
    if (isDirectory) {
        auto info = files.contentsOfFile(path + "/VersionInfo.json");
        if (!info) return modelError("The model folder " + path + " has no readable VersionInfo.json");
        auto infoDocument = foundation::JSONSerialization::jsonObject(info.value());
        if (!infoDocument) return modelError("VersionInfo.json of " + path + " is no JSON object");
        const std::string* current = infoDocument.value()["currentVersion"].asString();
        // The name becomes part of a path, so it has to be a single file name: one with a slash
        // could lead into another folder and is refused, as are an empty name, "." and "..".
        if (!current || current->empty() || current->find('/') != std::string::npos || *current == "." ||
            *current == "..") {
            return modelError("VersionInfo.json of " + path + " names no current version");
        }
        path += "/" + *current + ".mom";
    }
    auto contents = files.contentsOfFile(path);
    // A folder whose current version has no file also ends here, as only the folder itself was
    // tested for existence.
    if (!contents) return modelError("The model file " + path + " cannot be read");
    auto document = foundation::JSONSerialization::jsonObject(contents.value());
    // The parser's message is folded into the description, because modelError passes on no
    // underlying error.
    if (!document)
        return modelError("The model file " + path + " is no JSON: " + document.error()->localizedDescription());
    return modelWithDocument(document.value());
}

// ---- errors ----

ErrorPtr coreDataError(long code, std::string description, foundation::UserInfo userInfo, ErrorPtr underlying) {
    // Replaces a description already present in userInfo, so the argument wins; the other entries
    // are passed on.
    userInfo[foundation::NSLocalizedDescriptionKey] = std::move(description);
    return foundation::NSError::make(foundation::NSCocoaErrorDomain, code, std::move(userInfo), std::move(underlying));
}

}  // namespace coredata
