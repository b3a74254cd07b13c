#pragma once
// Empties the image cache once after every change of the application's short
// version (a fresh installation included), so images of an older build's
// layout are fetched again.

#include <functional>
#include <memory>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace foundation {
class Bundle;
class UserDefaults;
}  // namespace foundation

namespace quelmoapp {

class QMAImageCacheApplicationService : public QMAApplicationService {
public:
    /// The short version at the last check.
    static constexpr std::string_view oldBundleVersionKey = "CFOldBundleVersion";

    /// Over the main bundle, the standard user defaults and the image service's purge.
    QMAImageCacheApplicationService();
    QMAImageCacheApplicationService(std::shared_ptr<foundation::Bundle> bundle,
                                    std::shared_ptr<foundation::UserDefaults> userDefaults,
                                    std::function<void()> purgeCacheDirectory);

    /// On a changed version queues the purge on a global queue and stores the version at once.
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;

private:
    std::shared_ptr<foundation::Bundle> bundle_;
    std::shared_ptr<foundation::UserDefaults> userDefaults_;
    std::function<void()> purgeCacheDirectory_;
};

}  // namespace quelmoapp
