#pragma once
// The alerts tab's service of the tab bar: it acts on none of the steps yet.

#include <memory>

#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"

namespace quelmoapp {

class QMANavigationTabBarController;

class QMASearchSubscriptionsTabBarService : public QMAViewControllerService {
public:
    explicit QMASearchSubscriptionsTabBarService(std::weak_ptr<QMANavigationTabBarController> tabBarController)
        : tabBarController_(std::move(tabBarController)) {}

    std::shared_ptr<QMANavigationTabBarController> tabBarController() const { return tabBarController_.lock(); }

private:
    std::weak_ptr<QMANavigationTabBarController> tabBarController_;
};

}  // namespace quelmoapp
