#pragma once
// Fetches the remote configuration on a cold launch and on every return to the
// foreground once the cached values have expired. It is made without an
// observer token and never takes one, so entering the background leaves it
// nothing to do.

#include <memory>
#include <string_view>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"

namespace quelmoapp {

enum class QMAAppDelegateLaunchType { cold, warm };
/// "Cold Launch!" or "Warm Launch!".
std::string_view loggingMessage(QMAAppDelegateLaunchType type);

class QMAFirebaseRemoteConfigApplicationService : public QMAApplicationService {
public:
    /// Over the shared remote configuration.
    QMAFirebaseRemoteConfigApplicationService();
    explicit QMAFirebaseRemoteConfigApplicationService(std::shared_ptr<QMAFirebase> firebase);

    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions) override;
    void applicationWillEnterForeground(uikit::UIApplication& application) override;
    void applicationDidEnterBackground(uikit::UIApplication& application) override;

private:
    void fetchWhenExpired(QMAAppDelegateLaunchType type);
    std::shared_ptr<QMAFirebase> firebase_;
};

}  // namespace quelmoapp
