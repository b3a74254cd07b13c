#include "QuelmoApp/Classes/Core/Migration/Migrator_10_12_0.hpp"

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

using coredata::NSManagedObject;
using foundation::Value;

constexpr std::string_view proxyEntityName = "SNSItemProxy";

foundation::URL defaultWatchlistStoreURL() {
    return foundation::URL::fileURLWithPath(foundation::Sandbox::documentsDirectory(), true)
        .appendingPathComponent(std::string(Migrator_10_12_0::watchlistStoreFileName));
}

/// The value when it is of the kind the attribute keeps, else null (which clears it).
Value textOrNull(const Value& value) { return value.isString() ? value : Value(); }
Value numberOrNull(const Value& value) { return value.isNumber() && !value.isBool() ? value : Value(); }

}  // namespace

// The object service and the old model are loaded only when a migration is due: a start that
// has nothing to move does not open the store for it.
Migrator_10_12_0::Migrator_10_12_0()
    : Migrator_10_12_0(std::make_shared<UserAccountStore>(), nullptr, nullptr, defaultWatchlistStoreURL()) {
    loadsSharedStores_ = true;
}

Migrator_10_12_0::Migrator_10_12_0(std::shared_ptr<UserAccountStore> userAccountStore,
                                   std::shared_ptr<coredata::NSManagedObjectContext> objectContext,
                                   std::shared_ptr<const coredata::NSManagedObjectModel> watchlistObjectModel,
                                   foundation::URL watchlistStoreURL)
    : userAccountStore_(std::move(userAccountStore)),
      objectContext_(std::move(objectContext)),
      watchlistObjectModel_(std::move(watchlistObjectModel)),
      watchlistStoreURL_(std::move(watchlistStoreURL)) {}

std::shared_ptr<const coredata::NSManagedObjectModel> Migrator_10_12_0::loadWatchlistObjectModel() {
    auto url = foundation::Bundle::mainBundle()->URLForResource(std::string(watchlistModelName), "momd");
    if (!url) {
        qmcore::logWarning("The application has no retired watchlist model");
        return nullptr;
    }
    auto model = coredata::NSManagedObjectModel::modelWithContentsOfURL(*url);
    if (!model) {
        qmcore::logWarning("The retired watchlist model cannot be read: " + model.error()->localizedDescription());
        return nullptr;
    }
    return model.value();
}

void Migrator_10_12_0::migrate() {
    if (!migrationIsPending(*userAccountStore_, version_)) return;
    if (loadsSharedStores_) {
        loadsSharedStores_ = false;
        objectContext_ = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
        watchlistObjectModel_ = loadWatchlistObjectModel();
    }
    if (!objectContext_) return;
    migrateAlerts();
    migrateFavourites();
}

void Migrator_10_12_0::migrateAlerts() {
    auto proxies = objectContext_->executeFetchRequest(coredata::NSFetchRequest(std::string(proxyEntityName)));
    if (!proxies || proxies.value().empty()) return;
    std::vector<std::string> ids;
    std::vector<Value> idValues;
    for (const auto& proxy : proxies.value()) {
        const auto advID = proxy->valueForKey("advID");
        if (const auto* text = advID.asString()) {
            ids.push_back(*text);
            idValues.push_back(advID);
        }
    }
    auto existing = quelmodal::fetchObjects<quelmodal::QMDEItem>(
        *objectContext_, coredata::NSPredicate::in("advID", std::move(idValues)));
    if (!existing) return;

    for (const auto& advID : ids) {
        std::shared_ptr<NSManagedObject> proxy;
        for (const auto& candidate : proxies.value()) {
            const auto candidateID = candidate->valueForKey("advID");
            if (candidateID.isString() && *candidateID.asString() == advID) {
                proxy = candidate;
                break;
            }
        }
        auto notification = proxy ? proxy->objectForKey("notification") : nullptr;
        // Without its alert the result has nowhere to go; no empty record is made for it.
        if (!notification) continue;
        std::shared_ptr<quelmodal::QMDEItem> item;
        for (const auto& record : *existing) {
            if (record->advID() == advID) {
                item = record;
                break;
            }
        }
        if (!item) item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objectContext_);
        if (!item) continue;
        item->setAdvID(advID);
        // A result without the flag counts as new, so it stays unseen.
        item->setHasSeen(!proxy->valueForKey("itemNew").asBool().value_or(true));
        auto subscription =
            std::dynamic_pointer_cast<quelmodal::QMDESNSSubscription>(notification->objectForKey("subscription"));
        if (subscription) item->setSubscriptions({subscription});
    }
    // The old results go in one request on the store; an error leaves them unused.
    (void)objectContext_->executeRequest(
        coredata::NSBatchDeleteRequest(coredata::NSFetchRequest(std::string(proxyEntityName))));
}

void Migrator_10_12_0::migrateFavourites() {
    if (!watchlistObjectModel_) return;
    auto coordinator = coredata::NSPersistentStoreCoordinator::create(watchlistObjectModel_);
    if (!coordinator) return;
    auto store = coordinator->addPersistentStore(coredata::NSSQLiteStoreType, std::nullopt, watchlistStoreURL_, {});
    if (!store) return;
    auto context = watchlistContext_;
    if (!context) {
        context = coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
        context->setPersistentStoreCoordinator(coordinator);
    }
    const bool moved = moveFavourites(*context);
    (void)coordinator->removePersistentStore(store.value());
    if (!moved) return;
    const auto& fileManager = foundation::FileManager::defaultManager();
    const auto path = watchlistStoreURL_.path();
    for (const auto& file : {path, path + "-wal", path + "-shm"}) {
        if (fileManager.fileExists(file)) (void)fileManager.removeItem(file);
    }
}

bool Migrator_10_12_0::moveFavourites(coredata::NSManagedObjectContext& watchlistContext) {
    coredata::NSFetchRequest request("WatchlistEntry");
    request.setSortDescriptors({{"lastModified", true}});
    auto entries = watchlistContext.executeFetchRequest(request);
    if (!entries) return false;
    for (const auto& entry : entries.value()) {
        if (auto oldItem = entry->objectForKey("item")) insertFavourite(*oldItem);
    }
    if (auto saved = objectContext_->save(); !saved) {
        qmcore::logWarning("The favourites could not be saved, the old watchlist stays for the next try: " +
                           saved.error()->localizedDescription());
        return false;
    }
    return true;
}

void Migrator_10_12_0::insertFavourite(const NSManagedObject& oldItem) {
    const auto advIDValue = oldItem.valueForKey("advID");
    const auto* advID = advIDValue.asString();
    if (!advID) return;
    coredata::NSFetchRequest request{std::string(quelmodal::QMDEItem::entityName)};
    request.setPredicate(
        coredata::NSPredicate::comparison("advID", coredata::NSPredicateOperatorType::equalTo, advIDValue));
    request.setFetchLimit(1);
    auto found = objectContext_->executeFetchRequest(request);
    if (!found) return;
    std::shared_ptr<quelmodal::QMDEItem> item;
    if (!found.value().empty()) item = std::dynamic_pointer_cast<quelmodal::QMDEItem>(found.value().front());
    if (!item) item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objectContext_);
    if (!item) return;

    for (const auto* key : {"adDescription", "adUrl", "agencyID", "city", "contactPerson", "contactPhone", "country",
                            "currency", "objectCategory", "street", "title", "zip"}) {
        item->setValueForKey(textOrNull(oldItem.valueForKey(key)), key);
    }
    for (const auto* key : {"floor", "numberRooms", "sellingPrice", "surfaceLiving"}) {
        if (!item->setValueForKey(numberOrNull(oldItem.valueForKey(key)), key)) item->setValueForKey(Value(), key);
    }
    item->setAdvID(*advID);
    const auto listingType = oldItem.valueForKey("listingType").stringOr("");
    item->setTopListingType(listingType == "TOP"       ? quelmodal::QMDETopListingType::top
                            : listingType == "PREMIUM" ? quelmodal::QMDETopListingType::premium
                                                       : quelmodal::QMDETopListingType::standard);
    item->setIsFavourited(true);
    const auto contacted = oldItem.valueForKey("contactedTypeRaw").asInt64();
    if (contacted && (*contacted == 1 || *contacted == 2)) {
        item->setContactedType(static_cast<quelmodal::ListingContactedType>(*contacted));
    }
}

}  // namespace quelmoapp
