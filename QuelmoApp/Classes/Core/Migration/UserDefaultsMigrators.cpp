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

bool migrationIsPending(const UserAccountStore& store, const std::string& version) {
    const auto stored = store.lastMigratedVersion();
    // Without bookkeeping only the user-defaults migrators run; they ask for this themselves.
    if (!stored) return false;
    return compareVersionsNumerically(*stored, version) < 0;
}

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
