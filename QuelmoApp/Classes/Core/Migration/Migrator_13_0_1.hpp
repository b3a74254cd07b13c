#pragma once
// Deletes the saved searches that can no longer run: no id, no search, an area
// search without an area, a location search without a location, or a search
// type the application no longer knows.

#include <memory>
#include <string>

#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

namespace quelmodal {
class QMDESNSSubscription;
class SubscriptionStore;
}  // namespace quelmodal

namespace quelmoapp {

class Migrator_13_0_1 final : public Migratable {
public:
    /// Over the standard user defaults.
    explicit Migrator_13_0_1(std::shared_ptr<quelmodal::SubscriptionStore> subscriptionStore);
    Migrator_13_0_1(std::shared_ptr<quelmodal::SubscriptionStore> subscriptionStore,
                    std::shared_ptr<UserAccountStore> userAccountStore);
    const std::string& version() const override { return version_; }
    /// Deletes the invalid saved searches together, saves, and stores "13.0.1".
    void migrate() override;

    /// Whether the saved search can still run. An unknown search type is set to 1 (location
    /// list) on the way, and the search counts as invalid.
    static bool isValid(const std::shared_ptr<quelmodal::QMDESNSSubscription>& subscription);

private:
    std::string version_ = "13.0.1";
    std::shared_ptr<quelmodal::SubscriptionStore> subscriptionStore_;
    std::shared_ptr<UserAccountStore> userAccountStore_;
};

}  // namespace quelmoapp
