#pragma once
// The identity of a stored object: its entity, the store that holds it and its
// primary key there. Identifiers are values; their URI form,
// "x-coredata://<store identifier>/<entity>/p<key>", survives launches and is
// turned back into an identifier by the store coordinator. An object inserted
// while no store is attached has a temporary identifier ("t<key>"), which no
// coordinator resolves.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Foundation/URL.hpp"

namespace coredata {

class NSManagedObjectID {
public:
    NSManagedObjectID() = default;
    NSManagedObjectID(std::string entityName, std::string storeIdentifier, std::int64_t primaryKey, bool temporary);

    const std::string& entityName() const { return entityName_; }
    /// The identifier of the store that holds the object ("" for a temporary identifier).
    const std::string& persistentStoreIdentifier() const { return storeIdentifier_; }
    std::int64_t primaryKey() const { return primaryKey_; }
    bool isTemporaryID() const { return temporary_; }
    /// False for the default-constructed identifier, which names nothing.
    bool isValid() const { return primaryKey_ != 0; }

    foundation::URL URIRepresentation() const;

    friend bool operator==(const NSManagedObjectID&, const NSManagedObjectID&) = default;
    friend auto operator<=>(const NSManagedObjectID&, const NSManagedObjectID&) = default;
    std::size_t hash() const;

private:
    std::string entityName_;
    std::string storeIdentifier_;
    std::int64_t primaryKey_ = 0;
    bool temporary_ = false;
};

}  // namespace coredata

template <>
struct std::hash<coredata::NSManagedObjectID> {
    std::size_t operator()(const coredata::NSManagedObjectID& id) const { return id.hash(); }
};
