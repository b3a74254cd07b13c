#include "QuelmoApp/Classes/Core/Migration/UserDefaultsMigrators.hpp"

#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Core/QMAVersionComparison.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view oldStartTypeKey = "AppStartTypeStoredBundleVersion";

bool holdsValue(const foundation::UserDefaults& defaults, std::string_view key) {
    return !defaults.objectForKey(key).isNull();
}

}  // namespace

Migrator_10_4_2::Migrator_10_4_2(std::shared_ptr<UserAccountStore> userAccountStore)
    : userAccountStore_(std::move(userAccountStore)) {}

void Migrator_10_4_2::migrate() {
    const auto stored = userAccountStore_->lastMigratedVersion();
    if (stored && compareVersionsNumerically(*stored, version_) >= 0) return;
    if (holdsValue(*userAccountStore_->userDefaults(), oldStartTypeKey)) userAccountStore_->setHasEverFavourited(true);
}

Migrator_10_5_0::Migrator_10_5_0(std::shared_ptr<UserAccountStore> userAccountStore)
    : userAccountStore_(std::move(userAccountStore)) {}

void Migrator_10_5_0::migrate() {
    const auto stored = userAccountStore_->lastMigratedVersion();
    if (stored && compareVersionsNumerically(*stored, version_) >= 0) return;
    auto& defaults = *userAccountStore_->userDefaults();
    if (!holdsValue(defaults, oldStartTypeKey)) return;
    userAccountStore_->setLastLaunchedVersion(lastReleasedVersion_);
    for (const auto* key : {"QMASearchSubscriptionAdvertisingHandler_IdentifierItemToWatchlistAdded",
                            "QMASearchSubscriptionAdvertisingHandler_IdentifierSneakySubscription"}) {
        if (holdsValue(defaults, key)) defaults.setObject(foundation::Value(lastReleasedVersion_), key);
    }
    defaults.removeObject("AppRatingBundleVersion");
    defaults.removeObject(oldStartTypeKey);
}

}  // namespace quelmoapp
