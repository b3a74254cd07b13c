#pragma once
// Moves the user between the five tabs and the application-wide pages. Given a
// page type it either selects the tab that holds the page (its stack back at
// the first page, the page handed its parameters), or presents the page in
// the modal container or on its own. It is the delegate of the root tab bar
// and opens the alerts tab when a push action asks for it. One shared
// instance; main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QMCore/Classes/Collections/QMCTSCache.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ModalContainer/QMAModalContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/QMAShareAppUIActivityViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"

namespace qmuiviewcontrollers {
class QMUIVCBrowserViewController;
class QMUIVCAffordabilityCalculatorFormContainerViewController;
}  // namespace qmuiviewcontrollers

namespace quelmoapp {

class QMAPresentationManager;
class QMARemoteConfigOverrideViewController;
class LocalConfigOverrideViewController;

/// The notification of a push action that leads to the alerts list.
inline constexpr std::string_view kPushNotificationActionSwitchToAlerts = "pushNotificationActionSwitchToAlerts";

/// How the manager opens a page type, tested in this order.
enum class QMANavigationPageGroup { tabPage, inAppBrowser, containerPage, shareSheet, feedbackMail, other };

/// The group of `T` ("is" also matches subclasses).
template <class T>
constexpr QMANavigationPageGroup navigationPageGroup() {
    if constexpr (std::is_base_of_v<QMAWatchlistViewController, T> || std::is_base_of_v<AlertsViewController, T> ||
                  std::is_base_of_v<QMAMainMenuViewController, T> || std::is_base_of_v<SearchHostingController, T>) {
        return QMANavigationPageGroup::tabPage;
    } else if constexpr (std::is_base_of_v<qmuiviewcontrollers::QMUIVCBrowserViewController, T>) {
        return QMANavigationPageGroup::inAppBrowser;
    } else if constexpr (std::is_base_of_v<
                             qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController, T> ||
                         std::is_base_of_v<QMARemoteConfigOverrideViewController, T> ||
                         std::is_base_of_v<LocalConfigOverrideViewController, T>) {
        return QMANavigationPageGroup::containerPage;
    } else if constexpr (std::is_base_of_v<QMAShareAppUIActivityViewController, T>) {
        return QMANavigationPageGroup::shareSheet;
    } else if constexpr (std::is_base_of_v<FeedbackViewController, T>) {
        return QMANavigationPageGroup::feedbackMail;
    } else {
        return QMANavigationPageGroup::other;
    }
}

class QMANavigationManager : public foundation::NSObject,
                             public uikit::UITabBarControllerDelegate,
                             public FeedbackViewControllerDelegate {
public:
    /// The manager, made on first use (observing the push action from then on) and kept.
    static const std::shared_ptr<QMANavigationManager>& shared();

    QMANavigationManager();

    /// Switches to or presents the page of type `T`; parameters of another class count as none.
    template <class T>
    void switchTo(const std::shared_ptr<foundation::NSObject>& parameters = nullptr) {
        switchTo(viewControllerClass<T>(), navigationPageGroup<T>(), parameters);
    }
    void switchTo(const QMAViewControllerClass& type, QMANavigationPageGroup group,
                  const std::shared_ptr<foundation::NSObject>& parameters);

    /// The start-screen tab; with parameters its page's view is loaded first.
    void switchToSearchViewControllerWith(const QMAViewControlerInstantiableParametersPtr& parameters);
    /// The alerts tab.
    void switchToSearchSubscriptionsViewControllerWith(const QMAViewControlerInstantiableParametersPtr& parameters);
    /// The watchlist tab.
    void switchToSearchWatchlistViewControllerWith(const QMAViewControlerInstantiableParametersPtr& parameters);
    /// The legacy search page, presented on its own (it is no tab page here).
    void switchToSearchController();
    /// The push action's observer: unwinds every presented page and opens the alerts tab.
    void switchToAlerts();

    /// The page of a type: the tab's, else the cached one, else a new one (kept in the cache).
    uikit::UIViewControllerPtr viewControler(const QMAViewControllerClass& type);
    template <class T>
    uikit::UIViewControllerPtr viewControler() {
        return viewControler(viewControllerClass<T>());
    }

    /// The page of a class named as the runtime names it (module-qualified), if one exists; never makes one.
    uikit::UIViewControllerPtr viewControllerForClass(const std::string& className);

    /// The key window's root view controller.
    uikit::UIViewControllerPtr rootViewController() const;
    /// The root when it is the application's tab bar controller.
    std::shared_ptr<QMANavigationTabBarController> tabBarViewController() const;

    /// The container of the page last presented through the container path.
    std::shared_ptr<QMAModalContainerViewController> modalContainer() const { return modalContainer_.lock(); }
    /// Runs once after the next presentation through the container or plain modal path has finished.
    const std::function<void()>& completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    const std::shared_ptr<qmcore::QMCTSCache<uikit::UIViewController>>& controllersCache() const {
        return controllersCache_;
    }

    bool tabBarControllerShouldSelect(uikit::UITabBarController& tabBarController,
                                      const uikit::UIViewControllerPtr& viewController) override;
    /// A configured feedback mail presents itself.
    void didConfigureViewController(FeedbackViewController& controller) override;
    void tabBarControllerDidSelect(uikit::UITabBarController& tabBarController,
                                   const uikit::UIViewControllerPtr& viewController) override;

private:
    void dismissPresentedPages();
    void presentModally(const QMAViewControllerClass& type, const uikit::UIViewControllerPtr& page,
                        const QMAViewControlerInstantiableParametersPtr& parameters, bool inContainer);
    std::shared_ptr<QMANavigationManager> self() const;

    std::shared_ptr<foundation::NotificationCenter> notificationCenter_;
    std::shared_ptr<qmcore::QMCTSCache<uikit::UIViewController>> controllersCache_;
    std::weak_ptr<QMAModalContainerViewController> modalContainer_;
    std::shared_ptr<QMAPresentationManager> presentationManager_;
    std::function<void()> completion_;
};

/// The selected tab of any tab bar controller; none for an index outside 0 to 4.
std::optional<TabBarItemIndex> selectedTabBarIndex(const uikit::UITabBarController& tabBarController);
void setSelectedTabBarIndex(uikit::UITabBarController& tabBarController, TabBarItemIndex index);

}  // namespace quelmoapp
