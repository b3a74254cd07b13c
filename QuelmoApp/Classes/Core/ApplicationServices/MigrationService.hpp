#pragma once
// The first application service: on will-finish-launching, before any other
// service reads stored data, it runs the migrators in their fixed order and
// then stores the last one's version, so later launches of this version skip
// every gated migrator.

#include <memory>
#include <vector>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

namespace quelmoapp {

class MigrationService : public QMAApplicationService {
public:
    /// The application's migrators over the standard user defaults and the shared object store.
    MigrationService();
    /// The given migrators, in order, with the bookkeeping in `userAccountStore`.
    MigrationService(std::vector<std::shared_ptr<Migratable>> migrators,
                     std::shared_ptr<UserAccountStore> userAccountStore);

    const std::vector<std::shared_ptr<Migratable>>& migrators() const { return migrators_; }

    /// Runs every migrator; always true.
    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions) override;

private:
    std::vector<std::shared_ptr<Migratable>> migrators_;
    std::shared_ptr<UserAccountStore> userAccountStore_;
};

}  // namespace quelmoapp
