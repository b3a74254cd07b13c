#pragma once
// The application's frame: five tabs (search, watchlist, alerts, insertion,
// more), loaded from the storyboard "QMANavigationTabBarStoryboard". The tabs
// are built in code by three tab-bar services that run in this controller's
// view life cycle through its pluggable view controller. Main thread only.

#include <array>
#include <memory>
#include <optional>

#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

class AppBadgeCounter;

inline constexpr std::string_view QMANavigationTabBarStoryboardName = "QMANavigationTabBarStoryboard";

/// Registers the storyboard in the main bundle, its initial controller a QMANavigationTabBarController.
/// Safe to call more than once. Main thread.
void registerQMANavigationTabBarStoryboard();

class QMANavigationTabBarController : public uikit::UITabBarController {
public:
    /// The tabs' shared numbering, in tab order.
    enum class TabBarItemIndex : long { search = 0, watchlist = 1, subscriptions = 2, insert = 3, more = 4 };
    static constexpr std::array<TabBarItemIndex, 5> allTabBarItemIndexes{
        TabBarItemIndex::search, TabBarItemIndex::watchlist, TabBarItemIndex::subscriptions, TabBarItemIndex::insert,
        TabBarItemIndex::more};

    /// Whether the current start restored saved state; the start classification answers it.
    using StateRestorationStartCheck = bool (*)();

    QMANavigationTabBarController() = default;
    explicit QMANavigationTabBarController(uikit::UICoder& coder) : uikit::UITabBarController(coder) {}

    /// The check the first-appearance selection asks; none answers "no restoration".
    static void setStateRestorationStartCheck(StateRestorationStartCheck check);
    static StateRestorationStartCheck stateRestorationStartCheck();

    /// Made on first use with its three services, in order: configuration, alerts, data display.
    const std::shared_ptr<QMAPluggableViewController>& pluggableControllers();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    /// The page of the tab that holds a page of `type` (on a phone the first tab page of that class,
    /// else the tab whose first page's class is `type`); with `shouldSwitchToIt` that tab is selected and
    /// its stack popped to its first page, without animation. None when no tab gives one.
    uikit::UIViewControllerPtr controllerInstance(const QMAViewControllerClass& type, bool shouldSwitchToIt);

    /// The tab bar's item at the index; none when the bar has fewer items.
    std::shared_ptr<uikit::UITabBarItem> tabBarItemAt(TabBarItemIndex index) const;

    /// The alerts tab's badge counter, made when the view loads with an alerts item; else null.
    const std::shared_ptr<AppBadgeCounter>& appBadgeCounter() const { return appBadgeCounter_; }

private:
    std::shared_ptr<QMAPluggableViewController> pluggableControllers_;
    std::shared_ptr<AppBadgeCounter> appBadgeCounter_;
};

using TabBarItemIndex = QMANavigationTabBarController::TabBarItemIndex;

constexpr long rawValue(TabBarItemIndex index) { return static_cast<long>(index); }
/// None outside 0 to 4.
std::optional<TabBarItemIndex> tabBarItemIndexFromRawValue(long rawValue);
/// The class of the tab's first page, by which the navigation manager finds a tab. The search
/// tab's is always the legacy search page, also when it shows the new start screen.
const QMAViewControllerClass& controllerType(TabBarItemIndex index);

}  // namespace quelmoapp
