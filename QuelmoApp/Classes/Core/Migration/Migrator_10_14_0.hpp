#pragma once
// Moves the search locations of stored search parameters from the old
// "geoAreas" objects into the `geoLocationAreas` attribute. Old areas of a
// type the application no longer knows (outside 0 to 6) or without texts are
// dropped; every old object is deleted.

#include <memory>
#include <string>

#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

namespace coredata {
class NSManagedObjectContext;
}

namespace quelmoapp {

class Migrator_10_14_0 final : public Migratable {
public:
    /// Over the standard user defaults and the shared object service's main context, taken when
    /// the migration is due.
    Migrator_10_14_0();
    Migrator_10_14_0(std::shared_ptr<UserAccountStore> userAccountStore,
                     std::shared_ptr<coredata::NSManagedObjectContext> objectContext);
    const std::string& version() const override { return version_; }
    /// Stores "10.14.0" only after the context saved; a fetch error changes nothing.
    void migrate() override;

private:
    std::string version_ = "10.14.0";
    std::shared_ptr<UserAccountStore> userAccountStore_;
    std::shared_ptr<coredata::NSManagedObjectContext> objectContext_;
    bool usesSharedObjectService_ = false;
};

}  // namespace quelmoapp
