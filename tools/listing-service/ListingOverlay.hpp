#pragma once
// What the test controls changed of the loaded listings while the service runs:
// today, which listings are withdrawn. The loaded data set stays read-only;
// every route that leaves deleted listings out asks here.

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "tools/listing-service/ListingData.hpp"

namespace listingservice {

class ListingOverlay {
public:
    using Changes = std::map<std::string, bool, std::less<>>;

    /// The changes as they stand, for reading many listings against them without a lock each.
    class Snapshot {
    public:
        /// Whether a control changed any listing; without, each is deleted as the data set says.
        bool hasChanges() const { return !changes_->empty(); }
        /// Whether the listing is deleted: by a control, else as the data set says.
        bool isDeleted(const ListingRecord& record) const {
            if (changes_->empty()) return record.index.deleted;
            auto changed = changes_->find(record.id);
            return changed != changes_->end() ? changed->second : record.index.deleted;
        }

    private:
        friend class ListingOverlay;
        explicit Snapshot(std::shared_ptr<const Changes> changes) : changes_(std::move(changes)) {}
        std::shared_ptr<const Changes> changes_;
    };

    static ListingOverlay& shared();

    /// Withdraws the listing (`deleted`) or serves it again.
    void setDeleted(std::string_view id, bool deleted);
    /// Whether the listing is deleted: by a control, else as the data set says.
    bool isDeleted(const ListingRecord& record) const;
    Snapshot snapshot() const;

private:
    ListingOverlay() = default;

    // Replaced whole on each change, so a snapshot stays as it was taken.
    mutable std::shared_mutex mutex_;
    std::shared_ptr<const Changes> changes_ = std::make_shared<const Changes>();
};

}  // namespace listingservice
