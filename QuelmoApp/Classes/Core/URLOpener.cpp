#include "QuelmoApp/Classes/Core/URLOpener.hpp"

#include "Platform/UIKit/UIApplication.hpp"

namespace quelmoapp {

UIApplicationURLOpener::UIApplicationURLOpener(std::shared_ptr<uikit::UIApplication> application)
    : application_(std::move(application)) {}

bool UIApplicationURLOpener::canOpenURL(const foundation::URL& url) { return application_->canOpenURL(url); }

void UIApplicationURLOpener::open(const foundation::URL& url, foundation::Value::Dictionary options,
                                  foundation::UniqueFunction<void(bool)> completionHandler) {
    application_->open(url, std::move(options), std::move(completionHandler));
}

}  // namespace quelmoapp
