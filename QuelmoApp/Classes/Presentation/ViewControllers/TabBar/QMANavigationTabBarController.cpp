#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/AppBadgeCounter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMAConfigurationTabBarService.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMADataDisplaySetupTabBarService.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMASearchSubscriptionsTabBarService.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kTabBarControllerScene = "QMANavigationTabBarController";

QMANavigationTabBarController::StateRestorationStartCheck& restorationStartCheck() {
    static QMANavigationTabBarController::StateRestorationStartCheck check = nullptr;
    return check;
}

}  // namespace

void registerQMANavigationTabBarStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kTabBarControllerScene);
        definition.scenes.emplace(std::string(kTabBarControllerScene),
                                  uikit::UIStoryboardScene::of<QMANavigationTabBarController>());
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMANavigationTabBarStoryboardName), std::move(definition));
    });
}

void QMANavigationTabBarController::setStateRestorationStartCheck(StateRestorationStartCheck check) {
    foundation::dispatchPreconditionOnMain("QMANavigationTabBarController.setStateRestorationStartCheck");
    restorationStartCheck() = check;
}

QMANavigationTabBarController::StateRestorationStartCheck QMANavigationTabBarController::stateRestorationStartCheck() {
    return restorationStartCheck();
}

const std::shared_ptr<QMAPluggableViewController>& QMANavigationTabBarController::pluggableControllers() {
    if (!pluggableControllers_) {
        auto self = std::static_pointer_cast<QMANavigationTabBarController>(sharedController());
        pluggableControllers_ = std::make_shared<QMAPluggableViewController>();
        pluggableControllers_->setServices({
            std::make_shared<QMAConfigurationTabBarService>(self),
            std::make_shared<QMASearchSubscriptionsTabBarService>(self),
            std::make_shared<QMADataDisplaySetupTabBarService>(self, stateRestorationStartCheck()),
        });
    }
    return pluggableControllers_;
}

void QMANavigationTabBarController::viewDidLoad() {
    uikit::UITabBarController::viewDidLoad();
    // The tabs themselves are the configuration service's.
    setDelegate(QMANavigationManager::shared());
    pluggableControllers()->viewDidLoad();
    if (auto alertsItem = tabBarItemAt(TabBarItemIndex::subscriptions)) {
        appBadgeCounter_ = AppBadgeCounter::create(
            std::make_shared<quelmodal::SubscriptionStore>(), std::make_shared<UITabBarItemBadge>(alertsItem),
            std::make_shared<UIApplicationIconBadge>(uikit::UIApplication::sharedApplication()));
    }
}

void QMANavigationTabBarController::viewWillAppear(bool animated) {
    uikit::UITabBarController::viewWillAppear(animated);
    pluggableControllers()->viewWillAppear();
}

void QMANavigationTabBarController::viewDidAppear(bool animated) {
    uikit::UITabBarController::viewDidAppear(animated);
    pluggableControllers()->viewDidAppear();
}

void QMANavigationTabBarController::viewDidLayoutSubviews() {
    uikit::UITabBarController::viewDidLayoutSubviews();
    // No size to invalidate: the tab layout sizes the bar from the safe area on every pass, and
    // asking for another pass from inside this one would never let the layout settle.
}

std::shared_ptr<uikit::UITabBarItem> QMANavigationTabBarController::tabBarItemAt(TabBarItemIndex index) const {
    const auto& items = tabBar()->items();
    const auto position = static_cast<std::size_t>(rawValue(index));
    return position < items.size() ? items[position] : nullptr;
}

std::optional<TabBarItemIndex> tabBarItemIndexFromRawValue(long value) {
    if (value < 0 || value > rawValue(TabBarItemIndex::more)) return std::nullopt;
    return static_cast<TabBarItemIndex>(value);
}

const QMAViewControllerClass& controllerType(TabBarItemIndex index) {
    switch (index) {
        case TabBarItemIndex::search:
            return viewControllerClass<QMASearchViewController>();
        case TabBarItemIndex::watchlist:
            return viewControllerClass<QMAWatchlistViewController>();
        case TabBarItemIndex::subscriptions:
            return viewControllerClass<AlertsViewController>();
        case TabBarItemIndex::insert:
            return viewControllerClass<InsertViewController>();
        case TabBarItemIndex::more:
            break;
    }
    return viewControllerClass<QMAMainMenuViewController>();
}

}  // namespace quelmoapp
