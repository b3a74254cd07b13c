#include "QuelmoApp/Classes/Core/ApplicationServices/MigrationService.hpp"

#include "QuelmoApp/Classes/Core/Migration/Migrator_10_12_0.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migrator_10_14_0.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migrator_13_0_1.hpp"
#include "QuelmoApp/Classes/Core/Migration/UserDefaultsMigrators.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmoapp {

MigrationService::MigrationService()
    : MigrationService(
          {
              std::make_shared<Migrator_10_4_2>(std::make_shared<UserAccountStore>()),
              std::make_shared<Migrator_10_5_0>(std::make_shared<UserAccountStore>()),
              std::make_shared<Migrator_10_12_0>(),
              std::make_shared<Migrator_10_14_0>(),
              std::make_shared<Migrator_13_0_1>(std::make_shared<quelmodal::SubscriptionStore>()),
          },
          std::make_shared<UserAccountStore>()) {}

MigrationService::MigrationService(std::vector<std::shared_ptr<Migratable>> migrators,
                                   std::shared_ptr<UserAccountStore> userAccountStore)
    : migrators_(std::move(migrators)), userAccountStore_(std::move(userAccountStore)) {}

bool MigrationService::applicationWillFinishLaunchingWithOptions(uikit::UIApplication& /*application*/,
                                                                 const foundation::Value& /*launchOptions*/) {
    for (const auto& migrator : migrators_) migrator->migrate();
    if (!migrators_.empty()) userAccountStore_->setLastMigratedVersion(migrators_.back()->version());
    return true;
}

}  // namespace quelmoapp
