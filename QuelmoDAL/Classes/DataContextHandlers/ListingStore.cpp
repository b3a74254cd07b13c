#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"

#include <map>

#include "Platform/Foundation/Calendar.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace quelmodal {

using coredata::Key;
using coredata::NSFetchRequest;

std::shared_ptr<QMDEItem> ListingStore::listingWithID(const std::string& id) const {
    NSFetchRequest request = fetchRequest();
    request.setPredicate(Key("advID") == foundation::Value(id));
    auto found = typed(fetchQuietly(request));
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<QMDEItem> ListingStore::createOrReturnExistingListingWithID(const std::string& id) {
    auto listing = listingWithID(id);
    if (!listing) listing = newObject();
    if (listing) listing->setAdvID(id);
    return listing;
}

std::vector<std::shared_ptr<QMDEItem>> ListingStore::listingWithIDs(const std::vector<std::string>& ids) const {
    std::vector<foundation::Value> values(ids.begin(), ids.end());
    NSFetchRequest request = fetchRequest();
    request.setPredicate(Key("advID").in(std::move(values)));
    request.setFetchBatchSize(20);
    request.setSortDescriptors({{"timestamp", false}});
    return typed(fetchLogged(request));
}

std::vector<std::shared_ptr<QMDEItem>> ListingStore::allFavouritedListings() const {
    NSFetchRequest request = fetchRequest();
    request.setPredicate(Key("isFavourited") == foundation::Value(true));
    return typed(fetchLogged(request));
}

std::shared_ptr<QMDEItem> ListingStore::lastStoredListing() const {
    auto all = typed(fetchLogged(fetchRequest()));
    return all.empty() ? nullptr : all.back();
}

NSFetchRequest ListingStore::nonUserRelatedListingsFetchRequest() const {
    const foundation::Date now = foundation::Date::now();
    const foundation::Date weekAgo =
        foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::day, -7, now).value_or(now);
    NSFetchRequest request = fetchRequestResult();
    request.setPredicate(Key("subscription").count() == 0 && Key("isFavourited") == foundation::Value(false) &&
                         Key("isContacted") == foundation::Value(false) &&
                         Key("timestamp") < foundation::Value(weekAgo));
    return request;
}

void ListingStore::deleteNonUserRelatedListings() {
    if (!context()) return;
    coredata::NSBatchDeleteRequest request(nonUserRelatedListingsFetchRequest());
    request.setResultType(coredata::NSBatchDeleteRequestResultType::resultTypeObjectIDs);
    auto result = context()->executeRequest(request);
    if (!result) {
        qmcore::logWarning("Failed to execute request: " + result.error()->localizedDescription());
        return;
    }
    const auto& deleted = result.value();
    if (deleted.resultType != coredata::NSBatchDeleteRequestResultType::resultTypeObjectIDs || !deleted.objectIDs)
        return;
    coredata::NSManagedObjectContext::mergeChangesFromRemoteContextSave(
        {{coredata::NSDeletedObjectsKey, *deleted.objectIDs}}, {context()});
}

}  // namespace quelmodal
