#pragma once
// The start classification and state restoration. Did-finish-launching
// decides what kind of start this launch is and keeps the answer in
// class-level state that the delegate, deep links and the tab bar read; every
// entry into the background resets it, the next return to the foreground makes
// it a warm start. Restoration is allowed only within 18 hours of leaving the
// application, after a clean run, and into the same build. Main thread.

#include <functional>
#include <memory>
#include <string_view>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace foundation {
class Bundle;
}

namespace quelmoapp {

class QMACrashReporter;
class RemoteConfigService;
class UserAccountStore;

class QMAStateApplicationService : public QMAApplicationService {
public:
    enum class AppStartTypes {
        undefinedYet,
        first,
        coldNoSr,
        coldWithSr,
        updateNoSr,
        updateSkippedSr,
        warm,
        couldNotBeDefined,
        couldNotBeEvaluated
    };

    /// The archive key of the bundle version the saved state belongs to.
    static constexpr std::string_view stateKeyAppVersion = "QMAStateKeyAppVersion";
    /// Saved state older than this many whole hours is not restored.
    static constexpr int maximumRestorationHours = 18;

    /// What the service reaches beyond itself; every empty member takes the system's default.
    struct Dependencies {
        std::shared_ptr<foundation::Bundle> bundle;
        std::shared_ptr<UserAccountStore> userAccountStore;
        std::shared_ptr<QMACrashReporter> crashReporter;
        std::function<std::shared_ptr<RemoteConfigService>()> makeRemoteConfigService;
        std::function<void()> configurePartnerSDK;
    };

    QMAStateApplicationService();
    explicit QMAStateApplicationService(Dependencies dependencies);

    // The class-level start state.
    static AppStartTypes appStartTypes() { return appStartTypes_; }
    static void setAppStartTypes(AppStartTypes type) { appStartTypes_ = type; }
    static bool isUpdateStart() { return isUpdateStart_; }
    static void setIsUpdateStart(bool value) { isUpdateStart_ = value; }
    static bool isSrStart() { return isSrStart_; }
    static void setIsSrStart(bool isSrStart) { isSrStart_ = isSrStart; }
    static bool isFirstStart() { return appStartTypes_ == AppStartTypes::first; }
    /// Makes the current start the first one, or (false) an undefined one when it was the first.
    static void setIsFirstStart(bool isFirstStart);
    static bool isColdStart() {
        return appStartTypes_ == AppStartTypes::coldNoSr || appStartTypes_ == AppStartTypes::updateNoSr;
    }
    static bool isWarmStart() { return appStartTypes_ == AppStartTypes::warm; }

    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;
    void applicationWillEnterForeground(uikit::UIApplication& application) override;
    void applicationDidEnterBackground(uikit::UIApplication& application) override;
    bool applicationShouldSaveApplicationState(uikit::UIApplication& application,
                                               foundation::NSKeyedArchiver& coder) override;
    bool applicationShouldRestoreApplicationState(uikit::UIApplication& application,
                                                  foundation::NSKeyedUnarchiver& coder) override;
    void applicationWillEncodeRestorableStateWithCoder(uikit::UIApplication& application,
                                                       foundation::NSKeyedArchiver& coder) override;

private:
    Dependencies dependencies_;

    static inline AppStartTypes appStartTypes_ = AppStartTypes::undefinedYet;
    static inline bool isUpdateStart_ = false;
    static inline bool isSrStart_ = false;
};

/// "undefinedYet", "first", … : the case names.
std::string_view rawValue(QMAStateApplicationService::AppStartTypes type);

}  // namespace quelmoapp
