#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"

#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/QMABundleInfo.hpp"
#include "QuelmoApp/Classes/Core/QMACrashReporter.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/QMAVersionComparison.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/RemoteConfigService.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Core/Yelvo/YelvoConfig.hpp"

namespace quelmoapp {

using AppStartTypes = QMAStateApplicationService::AppStartTypes;

std::string_view rawValue(AppStartTypes type) {
    switch (type) {
        case AppStartTypes::undefinedYet:
            return "undefinedYet";
        case AppStartTypes::first:
            return "first";
        case AppStartTypes::coldNoSr:
            return "coldNoSr";
        case AppStartTypes::coldWithSr:
            return "coldWithSr";
        case AppStartTypes::updateNoSr:
            return "updateNoSr";
        case AppStartTypes::updateSkippedSr:
            return "updateSkippedSr";
        case AppStartTypes::warm:
            return "warm";
        case AppStartTypes::couldNotBeDefined:
            return "couldNotBeDefined";
        case AppStartTypes::couldNotBeEvaluated:
            return "couldNotBeEvaluated";
    }
    return "couldNotBeDefined";
}

QMAStateApplicationService::QMAStateApplicationService() : QMAStateApplicationService(Dependencies{}) {}

QMAStateApplicationService::QMAStateApplicationService(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
    if (!dependencies_.bundle) dependencies_.bundle = foundation::Bundle::mainBundle();
    if (!dependencies_.userAccountStore) dependencies_.userAccountStore = std::make_shared<UserAccountStore>();
    if (!dependencies_.crashReporter) dependencies_.crashReporter = QMACrashReporter::sharedInstance();
    if (!dependencies_.makeRemoteConfigService) {
        dependencies_.makeRemoteConfigService = [] { return std::make_shared<RemoteConfigService>(); };
    }
    if (!dependencies_.configurePartnerSDK) dependencies_.configurePartnerSDK = [] { YelvoConfig::configure(); };
}

void QMAStateApplicationService::setIsFirstStart(bool isFirstStart) {
    if (isFirstStart) {
        appStartTypes_ = AppStartTypes::first;
    } else if (appStartTypes_ == AppStartTypes::first) {
        appStartTypes_ = AppStartTypes::undefinedYet;
    }
}

bool QMAStateApplicationService::applicationDidFinishLaunchingWithOptions(uikit::UIApplication& /*application*/,
                                                                          const foundation::Value& /*launchOptions*/) {
    // The client behind the provider keeps the fetch going once the service is dropped.
    dependencies_.makeRemoteConfigService()->fetch([](foundation::Result<void> result) {
        if (!result) {
            const auto& error = result.error();
            qmcore::logWarning("RemoteConfigService failed to fetch values: " +
                               (error ? error->localizedDescription() : std::string("unknown error")));
        } else {
            qmcore::logInfo("Succesfully fetch from RemoteConfigService");
        }
    });
    dependencies_.configurePartnerSDK();

    auto& store = *dependencies_.userAccountStore;
    const auto current = shortVersionString(*dependencies_.bundle);
    const auto stored = store.lastLaunchedVersion();
    if (!current) {
        // Nothing to compare with; the stored version stays for the next launch.
        qmcore::logWarning("The bundle has no short version, the start cannot be classified");
        appStartTypes_ = AppStartTypes::couldNotBeEvaluated;
        return true;
    }
    store.setLastLaunchedVersion(*current);
    if (!stored) {
        appStartTypes_ = AppStartTypes::first;
        return true;
    }
    const auto order = compareVersionsNumerically(*current, *stored);
    if (order > 0) {
        isUpdateStart_ = true;
        appStartTypes_ = isSrStart_ ? AppStartTypes::updateSkippedSr : AppStartTypes::updateNoSr;
    } else if (order == 0) {
        appStartTypes_ = isSrStart_ ? AppStartTypes::coldWithSr : AppStartTypes::coldNoSr;
    } else {
        qmcore::logWarning("Stored version is higher than current version, this should not happen in production");
        // The background event measures from this moment.
        store.setEpochTimeIntervalSinceLaunch(UserAccountStore::currentLocalEpochTime());
        appStartTypes_ = AppStartTypes::couldNotBeEvaluated;
    }
    return true;
}

void QMAStateApplicationService::applicationWillEnterForeground(uikit::UIApplication& /*application*/) {
    dependencies_.userAccountStore->setEpochTimeIntervalSinceLaunch(UserAccountStore::currentLocalEpochTime());
    if (appStartTypes_ == AppStartTypes::undefinedYet) appStartTypes_ = AppStartTypes::warm;
}

void QMAStateApplicationService::applicationDidEnterBackground(uikit::UIApplication& /*application*/) {
    appStartTypes_ = AppStartTypes::undefinedYet;
    isUpdateStart_ = false;
    isSrStart_ = false;
    QMAnalytics::AppLifeCycle::didEnterBackground().track();
}

bool QMAStateApplicationService::applicationShouldSaveApplicationState(uikit::UIApplication& /*application*/,
                                                                       foundation::NSKeyedArchiver& /*coder*/) {
    dependencies_.userAccountStore->setBackgroundedTime(foundation::Date::now());
    return true;
}

void QMAStateApplicationService::applicationWillEncodeRestorableStateWithCoder(uikit::UIApplication& /*application*/,
                                                                               foundation::NSKeyedArchiver& coder) {
    coder.encodeObject(foundation::Value(infoValue(*dependencies_.bundle, "CFBundleVersion")), stateKeyAppVersion);
}

bool QMAStateApplicationService::applicationShouldRestoreApplicationState(uikit::UIApplication& /*application*/,
                                                                          foundation::NSKeyedUnarchiver& coder) {
    if (dependencies_.crashReporter->didCrashDuringPreviousExecution()) return false;
    const auto backgrounded = dependencies_.userAccountStore->backgroundedTime();
    if (!backgrounded) return false;
    const double hours = std::trunc(foundation::Date::now().timeIntervalSince(*backgrounded) / 3600.0);
    if (!std::isfinite(hours) || hours > maximumRestorationHours) return false;
    const auto archived = coder.decodeStringForKey(stateKeyAppVersion);
    if (!archived) return false;
    if (*archived != infoValue(*dependencies_.bundle, "CFBundleVersion")) return false;
    isSrStart_ = true;
    return true;
}

}  // namespace quelmoapp
