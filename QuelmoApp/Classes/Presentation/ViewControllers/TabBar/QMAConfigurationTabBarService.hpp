#pragma once
// Builds the five tabs when the tab bar controller's view loads: each tab's
// page, title and pictures, and the bar's looks (hairline, fonts, tints, the
// opaque white appearance).

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class QMANavigationTabBarController;

class QMAConfigurationTabBarService : public QMAViewControllerService {
public:
    explicit QMAConfigurationTabBarService(std::weak_ptr<QMANavigationTabBarController> tabBarController)
        : tabBarController_(std::move(tabBarController)) {}

    void viewDidLoad() override;

private:
    std::weak_ptr<QMANavigationTabBarController> tabBarController_;
};

/// One tab as the configuration builds it.
struct TabBarItemProperties {
    const QMAViewControllerClass* classType = nullptr;
    std::string title;
    uikit::UIImagePtr image;
    uikit::UIImagePtr selectedImage;
};

/// The five tabs in order: titles localised and capitalised, symbols at 17 points (light, and
/// medium or filled when selected), the more tab's two asset pictures. The search tab holds
/// the start page's host when the new start screen is on, else the legacy search page.
std::vector<TabBarItemProperties> makeLocalTabBarItems(bool isNewStartScreenEnabled);
/// The new start screen is on: never under the interface tests ("isUITestRunning"), else the remote flag.
bool newStartScreenEnabled(const foundation::ProcessInfo& processInfo,
                           const quelmodal::QMDFirebaseServiceInterface& remoteConfiguration);

/// The two values the configuration computes once per process, at its first run, and keeps.
bool isNewStartScreenEnabled();
const std::vector<TabBarItemProperties>& localTabBarItems();

}  // namespace quelmoapp
