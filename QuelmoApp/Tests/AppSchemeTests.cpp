#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Modules/UINavigation/Sources/UINavigation/UIViewController+Navigation.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoApp/Categories/UIViewController+QMARoot.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/AppScheme.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

namespace appschemetest {

/// Stands in for the application's tab bar controller, which its own storyboard names.
class RootTabBarController : public uikit::UITabBarController {
public:
    explicit RootTabBarController(uikit::UICoder& coder) : uikit::UITabBarController(coder) {}
};

void registerTabBarStoryboard(bool withInitialController) {
    uikit::UIStoryboardDefinition definition;
    if (withInitialController) definition.initialScene = "tabs";
    definition.scenes["tabs"] = uikit::UIStoryboardScene::of<RootTabBarController>();
    ASSERT_TRUE(uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                        std::string(quelmoapp::navigationTabBarStoryboardName),
                                                        std::move(definition)));
}

}  // namespace appschemetest

using namespace appschemetest;

TEST(AppScheme, TheRootIsTheTabBarStoryboardsInitialControllerCarryingTheMembersIdentity) {
    registerTabBarStoryboard(true);
    std::weak_ptr<uikit::UIViewController> watched;
    {
        auto root = quelmoapp::quelmoRootViewController();
        ASSERT_NE(std::dynamic_pointer_cast<RootTabBarController>(root), nullptr);
        EXPECT_EQ(uinavigation::identifier<construct::AnyKeyPath>(*root),
                  construct::AnyKeyPath(&quelmoapp::AppScheme::legacyTabContainer));
        EXPECT_NE(uinavigation::callbackSubject<uinavigation::Void>(*root), nullptr);
        auto another = quelmoapp::quelmoRootViewController();
        EXPECT_NE(another, root) << "nothing is cached between calls";
        watched = root;
    }
    EXPECT_TRUE(watched.expired()) << "only the caller keeps the root";
}

TEST(AppScheme, TheApplicationsRootIsItsNavigationTabBarController) {
    auto root = quelmoapp::quelmoRootViewController();
    ASSERT_NE(std::dynamic_pointer_cast<quelmoapp::QMANavigationTabBarController>(root), nullptr);
    EXPECT_EQ(uinavigation::identifier<construct::AnyKeyPath>(*root),
              construct::AnyKeyPath(&quelmoapp::AppScheme::legacyTabContainer));
}

TEST(AppSchemeDeathTest, ATabBarStoryboardWithoutAnInitialControllerStopsTheProgram) {
    registerTabBarStoryboard(false);
    EXPECT_DEATH(quelmoapp::quelmoRootViewController(),
                 "QMANavigationTabBarStoryboard\" has no initial view controller");
}
