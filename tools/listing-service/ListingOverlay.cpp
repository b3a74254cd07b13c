#include "tools/listing-service/ListingOverlay.hpp"

#include <mutex>

namespace listingservice {

ListingOverlay& ListingOverlay::shared() {
    static auto* overlay = new ListingOverlay();
    return *overlay;
}

void ListingOverlay::setDeleted(std::string_view id, bool deleted) {
    std::unique_lock lock(mutex_);
    auto changes = std::make_shared<Changes>(*changes_);
    changes->insert_or_assign(std::string(id), deleted);
    changes_ = std::move(changes);
}

ListingOverlay::Snapshot ListingOverlay::snapshot() const {
    std::shared_lock lock(mutex_);
    return Snapshot(changes_);
}

bool ListingOverlay::isDeleted(const ListingRecord& record) const { return snapshot().isDeleted(record); }

}  // namespace listingservice
