#include "QuelmoApp/Classes/Core/ApplicationServices/QMAImageCacheApplicationService.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"

namespace quelmoapp {

QMAImageCacheApplicationService::QMAImageCacheApplicationService()
    : QMAImageCacheApplicationService(foundation::Bundle::mainBundle(),
                                      foundation::UserDefaults::standardUserDefaults(),
                                      [] { qmuibase::QMUIImageService::purgeCacheDirectory(); }) {}

QMAImageCacheApplicationService::QMAImageCacheApplicationService(std::shared_ptr<foundation::Bundle> bundle,
                                                                 std::shared_ptr<foundation::UserDefaults> userDefaults,
                                                                 std::function<void()> purgeCacheDirectory)
    : bundle_(std::move(bundle)),
      userDefaults_(std::move(userDefaults)),
      purgeCacheDirectory_(std::move(purgeCacheDirectory)) {}

bool QMAImageCacheApplicationService::applicationDidFinishLaunchingWithOptions(
    uikit::UIApplication& /*application*/, const foundation::Value& /*launchOptions*/) {
    const auto current = shortVersionString(*bundle_);
    const auto stored = userDefaults_->stringForKey(oldBundleVersionKey);
    if (current == stored) return true;
    foundation::DispatchQueue::global(foundation::QualityOfService::default_)->async([purge = purgeCacheDirectory_] {
        if (purge) purge();
    });
    if (current) {
        userDefaults_->setObject(foundation::Value(*current), oldBundleVersionKey);
    } else {
        userDefaults_->removeObject(oldBundleVersionKey);
    }
    return true;
}

}  // namespace quelmoapp
