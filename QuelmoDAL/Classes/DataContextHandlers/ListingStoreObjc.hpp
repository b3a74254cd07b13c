#pragma once
// The listing store for the older code that reaches it by message
// ("ListingStoreObjc"): a listing store on the shared main context.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"

namespace quelmodal {

class ListingStoreObjc : public foundation::NSObject {
public:
    /// On the shared main context; main thread.
    ListingStoreObjc() : listingStore_(std::make_shared<ListingStore>()) {}

    std::string className() const override { return "ListingStoreObjc"; }
    const std::shared_ptr<ListingStore>& listingStore() const { return listingStore_; }

    std::shared_ptr<QMDEItem> listingWithID(const std::string& id) const { return listingStore_->listingWithID(id); }
    std::vector<std::shared_ptr<QMDEItem>> listingWithIDs(const std::vector<std::string>& ids) const {
        return listingStore_->listingWithIDs(ids);
    }
    void deleteNonUserRelatedListings() { listingStore_->deleteNonUserRelatedListings(); }
    std::vector<std::shared_ptr<QMDEItem>> allFavouritedListings() const {
        return listingStore_->allFavouritedListings();
    }

private:
    std::shared_ptr<ListingStore> listingStore_;
};

}  // namespace quelmodal
