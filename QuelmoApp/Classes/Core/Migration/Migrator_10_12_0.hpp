#pragma once
// Moves what versions before 10.12.0 kept apart into the one object store:
// the results of saved-search alerts (old proxy records) become listing
// records linked to their saved search, and the favourites of the retired
// watchlist store become favourite listing records with their contact state.
// The old watchlist file is removed only once the moved favourites are saved.

#include <memory>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

namespace coredata {
class NSManagedObject;
class NSManagedObjectContext;
class NSManagedObjectModel;
class NSPersistentStoreCoordinator;
}  // namespace coredata

namespace quelmoapp {

class Migrator_10_12_0 final : public Migratable {
public:
    static constexpr std::string_view watchlistStoreFileName = "WatchlistData.sqlite";
    static constexpr std::string_view watchlistModelName = "WatchlistServiceDataModel";

    /// Over the standard user defaults, the shared object service's main context, the old
    /// model from the main bundle and the old store file in the documents folder; the context
    /// and the model are taken when a migration is due.
    Migrator_10_12_0();
    Migrator_10_12_0(std::shared_ptr<UserAccountStore> userAccountStore,
                     std::shared_ptr<coredata::NSManagedObjectContext> objectContext,
                     std::shared_ptr<const coredata::NSManagedObjectModel> watchlistObjectModel,
                     foundation::URL watchlistStoreURL);

    const std::string& version() const override { return version_; }
    /// Alerts first, then favourites; stores no version itself.
    void migrate() override;

    /// A context for the old store; when unset, one over the old store is made.
    void setWatchlistContext(std::shared_ptr<coredata::NSManagedObjectContext> context) {
        watchlistContext_ = std::move(context);
    }
    /// The old model given at creation (or loaded by a due migration); null when the resource is
    /// missing or broken.
    const std::shared_ptr<const coredata::NSManagedObjectModel>& watchlistObjectModel() const {
        return watchlistObjectModel_;
    }
    static std::shared_ptr<const coredata::NSManagedObjectModel> loadWatchlistObjectModel();

private:
    void migrateAlerts();
    void migrateFavourites();
    /// Whether the favourites reached the object store.
    bool moveFavourites(coredata::NSManagedObjectContext& watchlistContext);
    void insertFavourite(const coredata::NSManagedObject& oldItem);

    std::string version_ = "10.12.0";
    std::shared_ptr<UserAccountStore> userAccountStore_;
    std::shared_ptr<coredata::NSManagedObjectContext> objectContext_;
    std::shared_ptr<coredata::NSManagedObjectContext> watchlistContext_;
    std::shared_ptr<const coredata::NSManagedObjectModel> watchlistObjectModel_;
    foundation::URL watchlistStoreURL_;
    bool loadsSharedStores_ = false;
};

}  // namespace quelmoapp
