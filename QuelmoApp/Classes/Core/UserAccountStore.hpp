#pragma once
// The application's typed view of its own bookkeeping in the user defaults:
// launch times and versions, nudge counters and flags, the analytics visitor
// identifier. It keeps nothing itself: every read asks the defaults, every
// write stores at once, so all stores over one defaults object agree.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace foundation {
class UserDefaults;
}

namespace quelmoapp {

class UserAccountStore {
public:
    /// A store over the standard user defaults.
    UserAccountStore();
    explicit UserAccountStore(std::shared_ptr<foundation::UserDefaults> userDefaults);

    const std::shared_ptr<foundation::UserDefaults>& userDefaults() const { return userDefaults_; }

    std::optional<std::string> lastMigratedVersion() const;
    void setLastMigratedVersion(const std::optional<std::string>& value);
    std::optional<std::string> lastLaunchedVersion() const;
    void setLastLaunchedVersion(const std::optional<std::string>& value);
    /// Absent unless the stored object is a date.
    std::optional<foundation::Date> backgroundedTime() const;
    void setBackgroundedTime(std::optional<foundation::Date> value);

    bool wasFavouritesEditModeEnabled() const;
    void setWasFavouritesEditModeEnabled(bool value);
    bool wasFavouritesMailNudgeShown() const;
    void setWasFavouritesMailNudgeShown(bool value);
    bool wasFavouritesPhoneNudgeShown() const;
    void setWasFavouritesPhoneNudgeShown(bool value);
    bool wasFavouritesFooterViewNudgeWasShown() const;
    void setWasFavouritesFooterViewNudgeWasShown(bool value);
    std::int64_t favouritedItemsCount() const;
    void setFavouritedItemsCount(std::int64_t value);
    bool hasEverFavourited() const;
    void setHasEverFavourited(bool value);
    bool wasFavouritesTooltipPresented() const;
    void setWasFavouritesTooltipPresented(bool value);
    std::int64_t detailPageViewCount() const;
    void setDetailPageViewCount(std::int64_t value);
    bool wasHappinessTrackingSurveyShown() const;
    void setWasHappinessTrackingSurveyShown(bool value);
    std::optional<std::string> visitorId() const;
    void setVisitorId(const std::optional<std::string>& value);
    bool wasPrivacyPolicyUpdateNoticeShown() const;
    void setWasPrivacyPolicyUpdateNoticeShown(bool value);
    std::optional<std::string> identifierSneakyAlert() const;
    void setIdentifierSneakyAlert(const std::optional<std::string>& value);

    /// The first start: fixed (and stored) by the first read when nothing is stored.
    foundation::Date timeFirstStart() const;

    /// Local seconds since 1970 (the current zone's offset added); when nothing is
    /// stored, the current local time, which is not stored.
    double epochTimeIntervalAtLastLaunch() const;
    void setEpochTimeIntervalAtLastLaunch(double value);
    double epochTimeIntervalSinceLaunch() const;
    void setEpochTimeIntervalSinceLaunch(double value);

    bool isReturningUser() const;
    void setIsReturningUser(bool value);

    /// Now as local seconds since 1970: the form the two launch times are stored in.
    static double currentLocalEpochTime();

private:
    std::optional<std::string> text(const char* key) const;
    void setText(const char* key, const std::optional<std::string>& value);
    bool flag(const char* key) const;
    void setFlag(const char* key, bool value);
    std::int64_t integer(const char* key) const;
    void setIntegerValue(const char* key, std::int64_t value);
    double localTime(const char* key) const;

    std::shared_ptr<foundation::UserDefaults> userDefaults_;
};

}  // namespace quelmoapp
