#include "QuelmoApp/Classes/Core/Images/ImageServiceOutputSize.hpp"

#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace quelmoapp {

std::string_view rawValue(ImageServiceOutputSize size) {
    switch (size) {
        case ImageServiceOutputSize::large:
            return "large";
        case ImageServiceOutputSize::medium:
            return "medium";
        case ImageServiceOutputSize::small:
            return "small";
        case ImageServiceOutputSize::original:
            return "original";
    }
    return "small";
}

std::optional<ImageServiceOutputSize> imageServiceOutputSize(std::string_view text) {
    for (auto size : {ImageServiceOutputSize::large, ImageServiceOutputSize::medium, ImageServiceOutputSize::small,
                      ImageServiceOutputSize::original}) {
        if (rawValue(size) == text) return size;
    }
    return std::nullopt;
}

std::string transformationPathComponent(ImageServiceOutputSize size) {
    auto scale = static_cast<long long>(uikit::UIScreen::mainScreen().scale());
    return "t_ios_" + std::string(rawValue(size)) + "_" + std::to_string(scale);
}

foundation::URL imageURL(const foundation::URL& url, ImageServiceOutputSize size) {
    constexpr std::string_view uploadPath = "/image/upload";
    auto components = foundation::URLComponents::create(url, true);
    std::string path = components.percentEncodedPath();
    auto component = transformationPathComponent(size);
    if (auto at = path.find(uploadPath); at != std::string::npos) {
        path.replace(at, uploadPath.size(), std::string(uploadPath) + "/" + component);
    } else {
        path = "/" + component + path;
    }
    components.setPercentEncodedPath(std::move(path));
    auto rebuilt = components.url();
    return rebuilt ? *rebuilt : url;
}

}  // namespace quelmoapp
