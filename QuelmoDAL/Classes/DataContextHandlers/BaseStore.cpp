#include "QuelmoDAL/Classes/DataContextHandlers/BaseStore.hpp"

#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmodal {

namespace {

std::shared_ptr<coredata::NSManagedObjectContext> sharedMainContextForStores() {
    auto service = QMDServiceFactory::objectService();
    return service ? service->managedObjectContext() : nullptr;
}

}  // namespace

std::string storeUserInfoDescription(const foundation::UserInfo& userInfo) {
    std::string text = "{";
    for (const auto& [key, value] : userInfo) text += "\n    " + key + " = " + value + ";";
    text += userInfo.empty() ? "}" : "\n}";
    return text;
}

BaseStoreCore::BaseStoreCore(std::shared_ptr<coredata::NSManagedObjectContext> context)
    : context_(std::move(context)) {}

BaseStoreCore::BaseStoreCore() : BaseStoreCore(sharedMainContextForStores()) {}

void BaseStoreCore::deleteObjectsWithRequest(const coredata::NSBatchDeleteRequest& request) {
    if (!context_) return;
    auto result = context_->executeRequest(request);
    if (!result) {
        qmcore::logWarning("Deletion failed with error: " + result.error()->localizedDescription() + ", " +
                           storeUserInfoDescription(result.error()->userInfo()));
    }
}

void BaseStoreCore::save() {
    if (!context_ || !context_->hasChanges()) return;
    auto saved = context_->save();
    if (!saved) {
        qmcore::logWarning("Failed to save context " + saved.error()->localizedDescription() + ", " +
                           storeUserInfoDescription(saved.error()->userInfo()));
    }
}

std::optional<std::vector<std::shared_ptr<coredata::NSManagedObject>>> BaseStoreCore::fetchLogged(
    const coredata::NSFetchRequest& request) const {
    if (!context_) return std::nullopt;
    auto fetched = context_->executeFetchRequest(request);
    if (!fetched) {
        qmcore::logWarning("Could not fetch " + fetched.error()->localizedDescription());
        return std::nullopt;
    }
    return std::move(fetched).value();
}

std::optional<std::vector<std::shared_ptr<coredata::NSManagedObject>>> BaseStoreCore::fetchQuietly(
    const coredata::NSFetchRequest& request) const {
    if (!context_) return std::nullopt;
    auto fetched = context_->executeFetchRequest(request);
    if (!fetched) return std::nullopt;
    return std::move(fetched).value();
}

std::shared_ptr<coredata::NSManagedObject> BaseStoreCore::insertObject(const std::string& entityName) {
    return context_ ? context_->insertNewObjectForEntityForName(entityName) : nullptr;
}

void BaseStoreCore::deleteOne(const std::shared_ptr<coredata::NSManagedObject>& object) {
    if (context_ && object) context_->deleteObject(object);
}

}  // namespace quelmodal
