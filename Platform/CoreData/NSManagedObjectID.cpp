/*
 * Builds identifiers from their parts, writes them as URI text and hashes them for unordered
 * containers. The URI joins store, entity and key, and a "p" or "t" before the key tells a
 * permanent identifier from a temporary one.
 */
#include "Platform/CoreData/NSManagedObjectID.hpp"

#include <utility>

namespace coredata {

NSManagedObjectID::NSManagedObjectID(std::string entityName, std::string storeIdentifier, std::int64_t primaryKey,
                                     bool temporary)
    : entityName_(std::move(entityName)),
      storeIdentifier_(std::move(storeIdentifier)),
      primaryKey_(primaryKey),
      temporary_(temporary) {}

foundation::URL NSManagedObjectID::URIRepresentation() const {
    std::string text = "x-coredata://" + storeIdentifier_ + "/" + entityName_ + "/" + (temporary_ ? "t" : "p") +
                       std::to_string(primaryKey_);
    if (auto url = foundation::URL::create(text)) return *url;
    // Entity names are identifiers and store identifiers UUID texts, so the text always parses.
    return *foundation::URL::create("x-coredata:///invalid");
}

std::size_t NSManagedObjectID::hash() const {
    std::size_t h = std::hash<std::string>()(entityName_);
    // The running hash is mixed in shifted, so field order matters. temporary_ is left out:
    // identifiers differing only there collide but stay unequal.
    h ^= std::hash<std::int64_t>()(primaryKey_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string>()(storeIdentifier_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

}  // namespace coredata
