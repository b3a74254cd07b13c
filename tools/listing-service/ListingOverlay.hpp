#pragma once
// What the test controls changed of the loaded listings while the service runs:
// today, which listings are withdrawn. The loaded data set stays read-only;
// every route that leaves deleted listings out asks here.

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "tools/listing-service/ListingData.hpp"

namespace listingservice {

class ListingOverlay {
public:
    static ListingOverlay& shared();

    /// Withdraws the listing (`deleted`) or serves it again.
    void setDeleted(std::string_view id, bool deleted);
    /// Whether the listing is deleted: by a control, else as the data set says.
    bool isDeleted(const ListingRecord& record) const;

private:
    ListingOverlay() = default;

    mutable std::shared_mutex mutex_;
    std::map<std::string, bool, std::less<>> deleted_;
};

}  // namespace listingservice
