#pragma once
// The store of stored listings ("Item"): lookups by id, the favourites, and the
// clean-up of listings that mean nothing to the user.

#include <memory>
#include <string>
#include <vector>

#include "QuelmoDAL/Classes/DataContextHandlers/BaseStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmodal {

class ListingStore : public BaseStore<QMDEItem> {
public:
    explicit ListingStore(std::shared_ptr<coredata::NSManagedObjectContext> context)
        : BaseStore<QMDEItem>(std::move(context)) {}
    /// On the shared main context.
    ListingStore() = default;

    /// The first listing with `advID` == id; nothing when none or the fetch fails (not logged).
    std::shared_ptr<QMDEItem> listingWithID(const std::string& id) const;
    /// The stored listing of `id`, or a new one in the context; its advID is set to `id`. Not saved.
    std::shared_ptr<QMDEItem> createOrReturnExistingListingWithID(const std::string& id);
    /// The stored listings of `ids`, newest timestamp first; ids without a listing are absent.
    std::vector<std::shared_ptr<QMDEItem>> listingWithIDs(const std::vector<std::string>& ids) const;
    /// Every listing marked as a favourite, unsorted.
    std::vector<std::shared_ptr<QMDEItem>> allFavouritedListings() const;
    /// The last listing in the store's (insertion) order.
    std::shared_ptr<QMDEItem> lastStoredListing() const;
    /// Deletes, in the store file, the listings that are older than 7 days and belong to no
    /// saved search, are no favourite and were not contacted, and drops them from the context.
    void deleteNonUserRelatedListings();

private:
    coredata::NSFetchRequest nonUserRelatedListingsFetchRequest() const;
};

}  // namespace quelmodal
