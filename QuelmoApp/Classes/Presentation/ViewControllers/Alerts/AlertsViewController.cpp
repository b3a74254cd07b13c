#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"

#include "QuelmoApp/Categories/UIViewController+ScrollEdgeColor.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr AlertsViewController::instance() {
    return tabLayoutWithPhoneNavigationController(
        inNavigationController(std::make_shared<AlertsViewController>(), "search.tab.subscription.short"));
}

void AlertsViewController::viewDidLoad() {
    QMATabPlaceholderPage::viewDidLoad();
    setScrollEdgeColor(*this, quelmoWhite());
}

}  // namespace quelmoapp
