#include "QuelmoApp/Classes/Presentation/Navigation/AppScheme.hpp"

#include <string>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

namespace quelmoapp {

AppScheme::Node AppScheme::makeLegacyTabContainer() {
    return Node([](const std::shared_ptr<uinavigation::Navigator<uinavigation::Void>>&,
                   combine::AnyPublisher<uinavigation::Void, combine::Never>,
                   construct::Supplier<AppScheme>&) -> uikit::UIViewControllerPtr {
        registerQMANavigationTabBarStoryboard();  // once; a storyboard registered earlier under the name stays
        auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(navigationTabBarStoryboardName), nullptr);
        auto controller = storyboard->instantiateInitialViewController();
        if (!controller) {
            foundation::fatalError("The storyboard \"" + std::string(navigationTabBarStoryboardName) +
                                   "\" has no initial view controller");
        }
        return controller;
    });
}

}  // namespace quelmoapp
