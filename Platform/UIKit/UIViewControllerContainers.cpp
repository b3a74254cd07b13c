// What a controller knows of the containers it sits in: the navigation and
// tab bar controllers above it, its tab bar item, and showing a controller.

#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

void UIViewController::setTitle(std::optional<std::string> title) {
    title_ = title;
    navigationItem()->setTitle(title);
    if (auto& item = tabBarItem(); item && !item->title()) item->setTitle(title);
    if (auto tab = tabBarController()) tab->tabBar()->setNeedsLayout();
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(p)) return tab;
    }
    return nullptr;
}

const std::shared_ptr<UITabBarItem>& UIViewController::tabBarItem() const {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<UITabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(std::shared_ptr<UITabBarItem> item) {
    tabBarItem_ = std::move(item);
    if (auto tab = tabBarController()) tab->tabBar()->setNeedsLayout();
}

void UIViewController::show(const UIViewControllerPtr& controller,
                            const std::shared_ptr<foundation::NSObject>& /*sender*/) {
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(sharedController())) {
        nav->pushViewController(controller, true);
    } else if (auto enclosing = navigationController()) {
        enclosing->pushViewController(controller, true);
    } else {
        present(controller, true);
    }
}

}  // namespace uikit
