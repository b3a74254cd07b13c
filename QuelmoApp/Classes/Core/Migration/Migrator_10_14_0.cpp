#include "QuelmoApp/Classes/Core/Migration/Migrator_10_14_0.hpp"

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

// The object service is created only when the migration is due, so a start with nothing to move
// does not open the store for it.
Migrator_10_14_0::Migrator_10_14_0() : Migrator_10_14_0(std::make_shared<UserAccountStore>(), nullptr) {
    usesSharedObjectService_ = true;
}

Migrator_10_14_0::Migrator_10_14_0(std::shared_ptr<UserAccountStore> userAccountStore,
                                   std::shared_ptr<coredata::NSManagedObjectContext> objectContext)
    : userAccountStore_(std::move(userAccountStore)), objectContext_(std::move(objectContext)) {}

void Migrator_10_14_0::migrate() {
    if (!migrationIsPending(*userAccountStore_, version_)) return;
    if (usesSharedObjectService_) {
        usesSharedObjectService_ = false;
        objectContext_ = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    }
    if (!objectContext_) return;
    auto parameters = quelmodal::fetchObjects<quelmodal::QMDESearchParameter>(*objectContext_, std::nullopt);
    if (!parameters) return;
    for (const auto& parameter : *parameters) {
        const auto oldAreas = parameter->objectsForKey("geoAreas");
        if (oldAreas.empty()) continue;
        std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>> areas;
        for (const auto& old : oldAreas) {
            // Values come back by value: keep them while their texts are read.
            const auto nameValue = old->valueForKey("name");
            const auto legacyNameValue = old->valueForKey("legacyName");
            const auto tagValue = old->valueForKey("tag");
            const auto* name = nameValue.asString();
            const auto* legacyName = legacyNameValue.asString();
            const auto* tag = tagValue.asString();
            const auto type = old->primitiveValueForKey("typeValue").asInt64();
            if (name && legacyName && type && *type >= 0 && *type <= 6) {
                areas.push_back(std::make_shared<quelmodal::QMDEGeoArea>(
                    *name, *legacyName, tag ? std::optional<std::string>(*tag) : std::nullopt,
                    static_cast<quelmodal::GeoAreaType>(*type)));
            }
            objectContext_->deleteObject(old);
        }
        parameter->setGeoLocationAreas(areas);
    }
    // The version marks the move as done: a failed save leaves it to be tried again.
    if (auto saved = objectContext_->save(); !saved) {
        qmcore::logWarning("Search locations could not be moved: " + saved.error()->localizedDescription());
        return;
    }
    userAccountStore_->setLastMigratedVersion(version_);
}

}  // namespace quelmoapp
