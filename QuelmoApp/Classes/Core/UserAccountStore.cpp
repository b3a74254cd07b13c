#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"

#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace quelmoapp {

using foundation::Date;
using foundation::UserDefaults;
using foundation::Value;

UserAccountStore::UserAccountStore() : UserAccountStore(UserDefaults::standardUserDefaults()) {}

UserAccountStore::UserAccountStore(std::shared_ptr<UserDefaults> userDefaults)
    : userDefaults_(std::move(userDefaults)) {}

std::optional<std::string> UserAccountStore::text(const char* key) const { return userDefaults_->stringForKey(key); }

void UserAccountStore::setText(const char* key, const std::optional<std::string>& value) {
    if (value) {
        userDefaults_->setObject(Value(*value), key);
    } else {
        userDefaults_->removeObject(key);
    }
}

bool UserAccountStore::flag(const char* key) const { return userDefaults_->boolForKey(key); }
void UserAccountStore::setFlag(const char* key, bool value) { userDefaults_->setBool(value, key); }
std::int64_t UserAccountStore::integer(const char* key) const { return userDefaults_->integerForKey(key); }
void UserAccountStore::setIntegerValue(const char* key, std::int64_t value) { userDefaults_->setInteger(value, key); }

double UserAccountStore::currentLocalEpochTime() {
    const Date now = Date::now();
    return now.timeIntervalSince1970() + foundation::TimeZone::current().secondsFromGMT(now);
}

double UserAccountStore::localTime(const char* key) const {
    // 0 is what the defaults answer for nothing stored.
    const double stored = userDefaults_->doubleForKey(key);
    return stored != 0 ? stored : currentLocalEpochTime();
}

std::optional<std::string> UserAccountStore::lastMigratedVersion() const { return text("lastMigratedVersion"); }
void UserAccountStore::setLastMigratedVersion(const std::optional<std::string>& value) {
    setText("lastMigratedVersion", value);
}
std::optional<std::string> UserAccountStore::lastLaunchedVersion() const { return text("lastLaunchedVersion"); }
void UserAccountStore::setLastLaunchedVersion(const std::optional<std::string>& value) {
    setText("lastLaunchedVersion", value);
}

std::optional<Date> UserAccountStore::backgroundedTime() const {
    return userDefaults_->objectForKey("backgroundedTime").asDate();
}
void UserAccountStore::setBackgroundedTime(std::optional<Date> value) {
    if (value) {
        userDefaults_->setObject(Value(*value), "backgroundedTime");
    } else {
        userDefaults_->removeObject("backgroundedTime");
    }
}

bool UserAccountStore::wasFavouritesEditModeEnabled() const { return flag("wasFavouritesEditModeEnabled"); }
void UserAccountStore::setWasFavouritesEditModeEnabled(bool value) { setFlag("wasFavouritesEditModeEnabled", value); }
bool UserAccountStore::wasFavouritesMailNudgeShown() const { return flag("wasFavouritesMailNudgeShown"); }
void UserAccountStore::setWasFavouritesMailNudgeShown(bool value) { setFlag("wasFavouritesMailNudgeShown", value); }
bool UserAccountStore::wasFavouritesPhoneNudgeShown() const { return flag("wasFavouritesPhoneNudgeShown"); }
void UserAccountStore::setWasFavouritesPhoneNudgeShown(bool value) { setFlag("wasFavouritesPhoneNudgeShown", value); }
bool UserAccountStore::wasFavouritesFooterViewNudgeWasShown() const {
    return flag("wasFavouritesFooterViewNudgeWasShown");
}
void UserAccountStore::setWasFavouritesFooterViewNudgeWasShown(bool value) {
    setFlag("wasFavouritesFooterViewNudgeWasShown", value);
}
std::int64_t UserAccountStore::favouritedItemsCount() const { return integer("favouritedItemsCount"); }
void UserAccountStore::setFavouritedItemsCount(std::int64_t value) { setIntegerValue("favouritedItemsCount", value); }
bool UserAccountStore::hasEverFavourited() const { return flag("hasEverFavourited"); }
void UserAccountStore::setHasEverFavourited(bool value) { setFlag("hasEverFavourited", value); }
bool UserAccountStore::wasFavouritesTooltipPresented() const { return flag("wasFavouritesTooltipPresented"); }
void UserAccountStore::setWasFavouritesTooltipPresented(bool value) { setFlag("wasFavouritesTooltipPresented", value); }
std::int64_t UserAccountStore::detailPageViewCount() const { return integer("detailPageViewCount"); }
void UserAccountStore::setDetailPageViewCount(std::int64_t value) { setIntegerValue("detailPageViewCount", value); }
bool UserAccountStore::wasHappinessTrackingSurveyShown() const { return flag("wasHappinessTrackingSurveyShown"); }
void UserAccountStore::setWasHappinessTrackingSurveyShown(bool value) {
    setFlag("wasHappinessTrackingSurveyShown", value);
}
std::optional<std::string> UserAccountStore::visitorId() const { return text("visitorId"); }
void UserAccountStore::setVisitorId(const std::optional<std::string>& value) { setText("visitorId", value); }
bool UserAccountStore::wasPrivacyPolicyUpdateNoticeShown() const { return flag("wasPrivacyPolicyUpdateNoticeShown"); }
void UserAccountStore::setWasPrivacyPolicyUpdateNoticeShown(bool value) {
    setFlag("wasPrivacyPolicyUpdateNoticeShown", value);
}
std::optional<std::string> UserAccountStore::identifierSneakyAlert() const { return text("identifierSneakyAlert"); }
void UserAccountStore::setIdentifierSneakyAlert(const std::optional<std::string>& value) {
    setText("identifierSneakyAlert", value);
}

Date UserAccountStore::timeFirstStart() const {
    double seconds = userDefaults_->doubleForKey("timeFirstStart");
    if (seconds == 0) {
        // Whoever reads first fixes the first start.
        seconds = Date::now().timeIntervalSince1970();
        userDefaults_->setDouble(seconds, "timeFirstStart");
    }
    return Date::withTimeIntervalSince1970(seconds);
}

double UserAccountStore::epochTimeIntervalAtLastLaunch() const { return localTime("epochTimeIntervalAtLastLaunch"); }
void UserAccountStore::setEpochTimeIntervalAtLastLaunch(double value) {
    userDefaults_->setDouble(value, "epochTimeIntervalAtLastLaunch");
}
double UserAccountStore::epochTimeIntervalSinceLaunch() const { return localTime("epochTimeIntervalSinceLaunch"); }
void UserAccountStore::setEpochTimeIntervalSinceLaunch(double value) {
    userDefaults_->setDouble(value, "epochTimeIntervalSinceLaunch");
}

bool UserAccountStore::isReturningUser() const { return flag("isReturningUser"); }
void UserAccountStore::setIsReturningUser(bool value) { setFlag("isReturningUser", value); }

}  // namespace quelmoapp
