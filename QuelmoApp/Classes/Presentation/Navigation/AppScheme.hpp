#pragma once
// The application's construction scheme: its members are the navigation
// nodes of the application's screens, identified by their key paths. The root
// controller is built through it.

#include <string_view>

#include "Modules/Construct/Sources/Construct/Scheme.hpp"
#include "Modules/UINavigation/Sources/UINavigation/NavigationNodes.hpp"

namespace quelmoapp {

/// The storyboard whose initial controller is the root tab bar controller.
inline constexpr std::string_view navigationTabBarStoryboardName = "QMANavigationTabBarStoryboard";

struct AppScheme : construct::Scheme<AppScheme> {
    using Node = uinavigation::NavigationNodes::ConstructNode<AppScheme>;

    /// The root tab bar controller: the initial controller of the tab bar storyboard of the
    /// main bundle. A storyboard without one stops the program (a fault of the build).
    Node legacyTabContainer = makeLegacyTabContainer();

private:
    static Node makeLegacyTabContainer();
};

}  // namespace quelmoapp
