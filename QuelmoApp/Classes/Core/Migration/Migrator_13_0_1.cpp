#include "QuelmoApp/Classes/Core/Migration/Migrator_13_0_1.hpp"

#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmoapp {

namespace {

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

Migrator_13_0_1::Migrator_13_0_1(std::shared_ptr<quelmodal::SubscriptionStore> subscriptionStore)
    : Migrator_13_0_1(std::move(subscriptionStore), std::make_shared<UserAccountStore>()) {}

Migrator_13_0_1::Migrator_13_0_1(std::shared_ptr<quelmodal::SubscriptionStore> subscriptionStore,
                                 std::shared_ptr<UserAccountStore> userAccountStore)
    : subscriptionStore_(std::move(subscriptionStore)), userAccountStore_(std::move(userAccountStore)) {}

bool Migrator_13_0_1::isValid(const std::shared_ptr<quelmodal::QMDESNSSubscription>& subscription) {
    if (!subscription || !nonEmpty(subscription->subscriptionID())) return false;
    auto parameter = subscription->parameter();
    if (!parameter) return false;
    switch (parameter->searchTypeValue().value_or(0)) {
        case quelmodal::QMDESearchTypeRadius:
        case quelmodal::QMDESearchTypePolygon: {
            const auto nearBy = parameter->nearBy();
            return nonEmpty(parameter->polygonPath()) ||
                   (nonEmpty(nearBy) && *nearBy != "0.00000000000000,0.00000000000000") ||
                   nonEmpty(parameter->withinRange());
        }
        case quelmodal::QMDESearchTypeArea: {
            const auto areas = parameter->geoLocationAreas();
            return (areas && !areas->empty()) || nonEmpty(parameter->zip()) || nonEmpty(parameter->city());
        }
        default:
            parameter->setSearchType(quelmodal::QMDESearchTypeArea);
            return false;
    }
}

void Migrator_13_0_1::migrate() {
    if (!migrationIsPending(*userAccountStore_, version_)) return;
    std::vector<std::shared_ptr<quelmodal::QMDESNSSubscription>> invalid;
    for (const auto& subscription : subscriptionStore_->allObjects()) {
        if (!isValid(subscription)) invalid.push_back(subscription);
    }
    subscriptionStore_->deleteObjects(invalid);
    subscriptionStore_->save();
    userAccountStore_->setLastMigratedVersion(version_);
}

}  // namespace quelmoapp
