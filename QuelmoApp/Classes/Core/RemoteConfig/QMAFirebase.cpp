#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"

namespace quelmoapp {

namespace {

using foundation::Value;

/// The core's error level.
constexpr int remoteConfigCoreErrorLevel = 3;

double secondsSince1970Now() { return foundation::Clock::current().now().timeIntervalSince1970(); }

/// A default that is a number or a Boolean, read as a Boolean; none for other kinds.
std::optional<bool> firebaseNumericDefault(const Value& value) {
    if (auto flag = value.asBool(); value.kind() == Value::Kind::boolean && flag) return *flag;
    if (value.isNumber()) return value.asDouble().value_or(0) != 0;
    return std::nullopt;
}

bool systemVersionAtLeast15() {
    return foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({15, 0, 0});
}

}  // namespace

const std::shared_ptr<QMAFirebase>& QMAFirebase::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<QMAFirebase>(std::make_shared<QMAFirebase>(QMARemoteConfigClient::sharedClient()));
    return *instance;
}

QMAFirebase::QMAFirebase(std::shared_ptr<QMARemoteConfigClient> client) : client_(std::move(client)) {}

void QMAFirebase::setupFirebase() {
    foundation::dispatchPreconditionOnMain("QMAFirebase.setupFirebase");
    client_->configureCore(remoteConfigCoreErrorLevel);
    setupFirebaseRemoteConfig();
    fetchFirebaseRemoteConfigCallCounter_ = numberTriesFetchingFirebaseRemoteConfigVariables();
    fillUpFirebaseRemoteConfigFetchBlock();
}

void QMAFirebase::setupFirebaseRemoteConfig() {
    setupFirebaseRemoteConfigVariables();
    expirationInSeconds_ = static_cast<double>(remoteConfigIntegerValue(std::string(QMAFirebaseExpirationSecondsKey)));
}

bool QMAFirebase::setupFirebaseRemoteConfigVariables() {
    remoteConfig_ = client_;
    remoteConfigDefaultValuesDict_ = Value::Dictionary();
    auto& defaults = *remoteConfigDefaultValuesDict_;
    // A missing resource walks as an empty one: no defaults and no "AB" entries.
    const auto root = loadRemoteConfigVariablesFromFile(std::string(QMAFirebaseRemoteConfigResourceName))
                          .value_or(Value::Dictionary());
    for (const auto& group : root) {
        const auto* subgroups = group.value.asDictionary();
        if (!subgroups) return false;
        for (const auto& subgroup : *subgroups) {
            const auto* parameters = subgroup.value.asDictionary();
            if (!parameters) return false;
            for (const auto& parameter : *parameters) {
                const Value& value = parameter.value;
                if (value.kind() == Value::Kind::null || value.kind() == Value::Kind::object) return false;
                if (!checkRemoteConfigVariableType(*parameters, parameter.key)) return false;
                if (value.kind() == Value::Kind::array || value.kind() == Value::Kind::dictionary) {
                    auto text = foundation::JSONSerialization::string(value, {.prettyPrinted = true});
                    if (!text.ok()) return false;
                    defaults.set(parameter.key, text.value());
                } else {
                    defaults.set(parameter.key, value);
                }
            }
        }
    }
    client_->setDefaults(defaults);
    prepareRemoteConfigOverrideEntries();
    return true;
}

std::optional<Value::Dictionary> QMAFirebase::loadRemoteConfigVariablesFromFile(const std::string& name) {
    auto path = foundation::Bundle::mainBundle()->pathForResource(name, "plist");
    if (!path) return std::nullopt;
    auto value = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!value.ok() || !value.value().asDictionary()) return std::nullopt;
    return *value.value().asDictionary();
}

bool QMAFirebase::checkRemoteConfigVariableType(const Value::Dictionary& /*group*/, const std::string& key) const {
    return !remoteConfigDefaultValuesDict_ || !remoteConfigDefaultValuesDict_->contains(key);
}

void QMAFirebase::prepareRemoteConfigOverrideEntries() {
    auto& store = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    const auto staleNames = store.allParameterNames();
    // The names struck from the stale list, kept aside so the store's size does not multiply the defaults'.
    std::unordered_set<std::string> keptNames;
    if (remoteConfigDefaultValuesDict_) {
        for (const auto& entry : *remoteConfigDefaultValuesDict_) {
            if (entry.key.size() < 2 || entry.key.compare(0, 2, "AB") != 0) continue;
            const auto flag = firebaseNumericDefault(entry.value);
            if (!flag) continue;
            if (store.overrideEntryForParameterName(entry.key)) {
                keptNames.insert(entry.key);
                continue;
            }
            auto created = quelmodal::QMDRemoteConfigOverrideEntry::initWithName(entry.key);
            created->setBoolValue(*flag);
            store.addOverrideEntry(created);
        }
    }
    for (const auto& name : staleNames)
        if (!keptNames.contains(name)) store.removeOverrideEntryForParameterName(name);
    store.writeEntries();
}

void QMAFirebase::setupFirebaseRemoteConfigForWarmStart() {
    if (remoteConfig_ && remoteConfigDefaultValuesDict_ && expirationInSeconds_ > 0) {
        fetchFirebaseRemoteConfigCallCounter_ = numberTriesFetchingFirebaseRemoteConfigVariables();
    } else {
        setupFirebaseRemoteConfig();
    }
    fillUpFirebaseRemoteConfigFetchBlock();
}

bool QMAFirebase::checkExpirationTimeFirebaseRemoteConfig() const {
    const auto last = client_->lastFetchTime();
    const double lastSeconds = last ? last->timeIntervalSince1970() : 0;
    return lastSeconds + expirationInSeconds_ < secondsSince1970Now();
}

void QMAFirebase::fetchFirebaseRemoteConfigWith(std::uint64_t tries, std::string coldOrWarm) {
    foundation::dispatchPreconditionOnMain("QMAFirebase.fetchFirebaseRemoteConfigWith");
    fetchFirebaseRemoteConfigCallCounter_ = tries;
    basicAppStartType_ = std::move(coldOrWarm);
    if (tries == 0) {
        firebaseRemoteConfigFetchBlock_.reset();
        return;
    }
    if (tries >= numberTriesFetchingFirebaseRemoteConfigVariables()) return fetchFirebaseRemoteConfig();
    std::weak_ptr<QMAFirebase> weak = weak_from_this();
    foundation::DispatchQueue::main()->asyncAfter(retryDelay, [weak] {
        if (auto strong = weak.lock()) strong->fetchFirebaseRemoteConfig();
    });
}

void QMAFirebase::fetchFirebaseRemoteConfig() {
    const double start = secondsSince1970Now();
    std::weak_ptr<QMAFirebase> weak = weak_from_this();
    client_->fetchWithExpirationDuration(
        expirationInSeconds_, [weak, start](remoteconfig::RemoteConfigFetchStatus status, foundation::ErrorPtr error) {
            // The client may answer on any thread; the state of this object is the main thread's.
            foundation::DispatchQueue::main()->async([weak, start, status, error] {
                if (auto strong = weak.lock()) strong->fetchFirebaseRemoteConfigCallBackWith(status, error, start);
            });
        });
}

void QMAFirebase::fetchFirebaseRemoteConfigCallBackWith(remoteconfig::RemoteConfigFetchStatus status,
                                                        const foundation::ErrorPtr& error, double duration) {
    // A handler that drops itself stays alive until its call returns.
    if (auto block = firebaseRemoteConfigFetchBlock_) (*block)(status, error, duration);
}

void QMAFirebase::fillUpFirebaseRemoteConfigFetchBlock() {
    std::weak_ptr<QMAFirebase> weak = weak_from_this();
    firebaseRemoteConfigFetchBlock_ = std::make_shared<FetchBlock>(
        [weak](remoteconfig::RemoteConfigFetchStatus status, foundation::ErrorPtr error, double) {
            if (auto strong = weak.lock()) strong->handleFetchResult(status, error);
        });
}

void QMAFirebase::handleFetchResult(remoteconfig::RemoteConfigFetchStatus status, const foundation::ErrorPtr&) {
    using Status = remoteconfig::RemoteConfigFetchStatus;
    if (status == Status::throttled) {
        const auto left = fetchFirebaseRemoteConfigCallCounter_;
        return fetchFirebaseRemoteConfigWith(left > 0 ? left - 1 : 0, basicAppStartType_);
    }
    if (status != Status::success) {
        firebaseRemoteConfigFetchBlock_.reset();
        fetchFirebaseRemoteConfigCallCounter_ = 0;
        return;
    }
    std::weak_ptr<QMAFirebase> weak = weak_from_this();
    client_->activate([weak](bool, foundation::ErrorPtr error) {
        foundation::DispatchQueue::main()->async([weak, error] {
            auto strong = weak.lock();
            // An activation error leaves the handler installed and posts nothing.
            if (!strong || error) return;
            strong->expirationInSeconds_ =
                static_cast<double>(strong->remoteConfigIntegerValue(std::string(QMAFirebaseExpirationSecondsKey)));
            strong->firebaseRemoteConfigFetchBlock_.reset();
            foundation::NotificationCenter::defaultCenter()->post(
                std::string(FirebaseNotificationRemoteDataReadSuccessfully));
        });
    });
}

remoteconfig::RemoteConfigValue QMAFirebase::valueForKey(const std::string& key) const {
    return remoteConfig_ ? remoteConfig_->configValueForKey(key) : remoteconfig::RemoteConfigValue();
}

std::string QMAFirebase::remoteConfigStringValue(const std::string& key) const {
    return valueForKey(key).stringValue();
}

std::uint64_t QMAFirebase::remoteConfigIntegerValue(const std::string& key) {
    const double number = valueForKey(key).numberValue();
    if (!(number > 0)) return 0;
    if (number >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(number);
}

bool QMAFirebase::remoteConfigBoolValue(const std::string& key) { return valueForKey(key).boolValue(); }

bool QMAFirebase::boolFlag(std::string_view key) const { return valueForKey(std::string(key)).boolValue(); }
std::string QMAFirebase::textFlag(std::string_view key) const { return valueForKey(std::string(key)).stringValue(); }

bool QMAFirebase::ndpSurveyEnabled() const { return boolFlag("ndpSurveyEnabled"); }
bool QMAFirebase::isVelmarTrackingDisabled() const { return boolFlag("QMAVelmarTrackingSdkDisabledFlag"); }
bool QMAFirebase::createAdsURLEnabled() const { return boolFlag("createAdsURLEnabled"); }
bool QMAFirebase::userAccountEnabled() const { return boolFlag("userAccountEnabled"); }
std::optional<std::string> QMAFirebase::HomefeedSpotlightItems() const { return textFlag("HomefeedSpotlightItems"); }
bool QMAFirebase::syncAlertsEnabled() const { return boolFlag("syncAlertsEnabled"); }
bool QMAFirebase::sneakyAlertsEnabled() const { return boolFlag("sneakyAlertsEnabled"); }
bool QMAFirebase::newStartScreenEnabled() const { return boolFlag("newStartScreenEnabled"); }
std::optional<std::string> QMAFirebase::privacyPolicyUpdateNotice() const {
    return textFlag("privacyPolicyUpdateNotice");
}
std::optional<std::string> QMAFirebase::companyName() const { return textFlag("companyName"); }
bool QMAFirebase::sellerLeadEnabled() const { return boolFlag("sellerLeadEnabled"); }
bool QMAFirebase::datadogTrackingEnabled() const { return boolFlag("datadogTrackingEnabled"); }
bool QMAFirebase::financialAdvisoryEnabled() const { return boolFlag("financialAdvisoryEnabled"); }
bool QMAFirebase::newLocationScreenEnabled() const {
    return systemVersionAtLeast15() && boolFlag("newLocationScreenEnabled");
}

}  // namespace quelmoapp
