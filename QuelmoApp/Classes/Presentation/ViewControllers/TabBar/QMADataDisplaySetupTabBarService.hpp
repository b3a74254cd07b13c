#pragma once
// Shows the search tab at the tab bar's first appearance after a start that
// did not restore saved state; later appearances keep the user's tab.

#include <memory>

#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"

namespace quelmoapp {

class QMANavigationTabBarController;

class QMADataDisplaySetupTabBarService : public QMAViewControllerService {
public:
    /// `isStateRestorationStart` answers whether the current start restored saved state; none means no.
    QMADataDisplaySetupTabBarService(std::weak_ptr<QMANavigationTabBarController> tabBarController,
                                     bool (*isStateRestorationStart)() = nullptr)
        : tabBarController_(std::move(tabBarController)), isStateRestorationStart_(isStateRestorationStart) {}

    void viewWillAppear() override;

    /// True until the first appearance that selected the search tab.
    bool isInitialStart() const { return isInitialStart_; }

private:
    std::weak_ptr<QMANavigationTabBarController> tabBarController_;
    bool (*isStateRestorationStart_)();
    bool isInitialStart_ = true;
};

}  // namespace quelmoapp
