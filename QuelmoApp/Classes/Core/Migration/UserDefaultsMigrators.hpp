#pragma once
// The migrators of user-defaults keys that older versions wrote.

#include <memory>
#include <string>

#include "QuelmoApp/Classes/Core/Migration/Migratable.hpp"

namespace quelmoapp {

/// Users of versions that stored "AppStartTypeStoredBundleVersion" had favourites before.
class Migrator_10_4_2 final : public Migratable {
public:
    explicit Migrator_10_4_2(std::shared_ptr<UserAccountStore> userAccountStore);
    const std::string& version() const override { return version_; }
    /// Sets "hasEverFavourited" when the old start-type key holds any value.
    void migrate() override;

private:
    std::string version_ = "10.4.2";
    std::shared_ptr<UserAccountStore> userAccountStore_;
};

/// Brings the launch and nudge bookkeeping of versions up to 10.4.6 onto the last released version.
class Migrator_10_5_0 final : public Migratable {
public:
    explicit Migrator_10_5_0(std::shared_ptr<UserAccountStore> userAccountStore);
    const std::string& version() const override { return version_; }
    const std::string& lastReleasedVersion() const { return lastReleasedVersion_; }
    void migrate() override;

private:
    std::string version_ = "10.5.0";
    std::string lastReleasedVersion_ = "10.4.6";
    std::shared_ptr<UserAccountStore> userAccountStore_;
};

}  // namespace quelmoapp
