#include "tools/listing-service/ListingOverlay.hpp"

#include <mutex>

namespace listingservice {

ListingOverlay& ListingOverlay::shared() {
    static auto* overlay = new ListingOverlay();
    return *overlay;
}

void ListingOverlay::setDeleted(std::string_view id, bool deleted) {
    std::unique_lock lock(mutex_);
    deleted_.insert_or_assign(std::string(id), deleted);
}

bool ListingOverlay::isDeleted(const ListingRecord& record) const {
    std::shared_lock lock(mutex_);
    auto changed = deleted_.find(record.id);
    return changed != deleted_.end() ? changed->second : record.index.deleted;
}

}  // namespace listingservice
