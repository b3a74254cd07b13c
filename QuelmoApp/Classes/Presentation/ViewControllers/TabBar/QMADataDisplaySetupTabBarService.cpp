#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMADataDisplaySetupTabBarService.hpp"

#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

namespace quelmoapp {

void QMADataDisplaySetupTabBarService::viewWillAppear() {
    if ((isStateRestorationStart_ && isStateRestorationStart_()) || !isInitialStart_) return;
    auto tabs = tabBarController_.lock();
    if (!tabs) return;
    tabs->setSelectedIndex(static_cast<std::size_t>(rawValue(TabBarItemIndex::search)));
    isInitialStart_ = false;
}

}  // namespace quelmoapp
