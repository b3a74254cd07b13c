#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMAPresentationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"

namespace quelmoapp {

namespace {

constexpr std::int64_t kControllersCacheCountLimit = 17;

QMAViewControlerInstantiableParametersPtr instantiableParameters(const std::shared_ptr<foundation::NSObject>& value) {
    return std::dynamic_pointer_cast<QMAViewControlerInstantiableParameters>(value);
}

uikit::UIViewControllerPtr makePage(const QMAViewControllerClass& type) {
    auto page = type.instance ? type.instance() : nullptr;
    if (!page) foundation::fatalError("QMANavigationManager: the page type " + type.name + " makes no page");
    return page;
}

}  // namespace

const std::shared_ptr<QMANavigationManager>& QMANavigationManager::shared() {
    static const auto* const manager = [] {
        auto* made = new std::shared_ptr<QMANavigationManager>(std::make_shared<QMANavigationManager>());
        (*made)->notificationCenter_->addObserver(*made, &QMANavigationManager::switchToAlerts,
                                                  std::string(kPushNotificationActionSwitchToAlerts));
        return made;
    }();
    return *manager;
}

QMANavigationManager::QMANavigationManager()
    : notificationCenter_(foundation::NotificationCenter::defaultCenter()),
      controllersCache_(std::make_shared<qmcore::QMCTSCache<uikit::UIViewController>>()) {
    controllersCache_->setCountLimit(kControllersCacheCountLimit);
}

std::shared_ptr<QMANavigationManager> QMANavigationManager::self() const {
    // The manager is only ever used through its shared instance.
    return shared();
}

uikit::UIViewControllerPtr QMANavigationManager::rootViewController() const {
    auto window = uikit::UIWindow::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

std::shared_ptr<QMANavigationTabBarController> QMANavigationManager::tabBarViewController() const {
    return std::dynamic_pointer_cast<QMANavigationTabBarController>(rootViewController());
}

void QMANavigationManager::dismissPresentedPages() {
    auto root = rootViewController();
    if (!root || !root->presentedViewController()) return;
    root->dismiss(false, [] {
        auto top = qmuiviewcontrollers::QMUIAlerts::topViewController();
        if (top && !std::dynamic_pointer_cast<QMANavigationTabBarController>(top)) {
            qmuiviewcontrollers::QMUIAlerts::unwindViewControllerHierarchy();
        }
    });
}

void QMANavigationManager::switchToSearchViewControllerWith(
    const QMAViewControlerInstantiableParametersPtr& parameters) {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchToSearchViewControllerWith");
    dismissPresentedPages();
    if (parameters) {
        if (auto page = viewControler<SearchHostingController>()) page->loadViewIfNeeded();
    }
    switchTo<SearchHostingController>(parameters);
}

void QMANavigationManager::switchToSearchSubscriptionsViewControllerWith(
    const QMAViewControlerInstantiableParametersPtr& parameters) {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchToSearchSubscriptionsViewControllerWith");
    dismissPresentedPages();
    switchTo<AlertsViewController>(parameters);
}

void QMANavigationManager::switchToSearchWatchlistViewControllerWith(
    const QMAViewControlerInstantiableParametersPtr& parameters) {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchToSearchWatchlistViewControllerWith");
    dismissPresentedPages();
    switchTo<QMAWatchlistViewController>(parameters);
}

void QMANavigationManager::switchToSearchController() {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchToSearchController");
    dismissPresentedPages();
    switchTo<QMASearchViewController>();
}

void QMANavigationManager::switchToAlerts() {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchToAlerts");
    qmuiviewcontrollers::QMUIAlerts::unwindViewControllerHierarchy();
    switchTo<AlertsViewController>();
}

uikit::UIViewControllerPtr QMANavigationManager::viewControler(const QMAViewControllerClass& type) {
    if (auto tabs = tabBarViewController()) {
        if (auto page = tabs->controllerInstance(type, false)) return page;
    }
    if (auto cached = (*controllersCache_)[type.name]) return cached;
    auto page = makePage(type);
    controllersCache_->set(type.name, page);
    return page;
}

uikit::UIViewControllerPtr QMANavigationManager::viewControllerForClass(const std::string& className) {
    const auto* type = viewControllerClassNamed(className);
    if (type) {
        if (auto tabs = tabBarViewController()) return tabs->controllerInstance(*type, false);
    }
    return (*controllersCache_)[className];
}

void QMANavigationManager::switchTo(const QMAViewControllerClass& type, QMANavigationPageGroup group,
                                    const std::shared_ptr<foundation::NSObject>& parameterValue) {
    foundation::dispatchPreconditionOnMain("QMANavigationManager::switchTo");
    const auto parameters = instantiableParameters(parameterValue);
    auto page = viewControler(type);
    modalContainer_.reset();
    switch (group) {
        case QMANavigationPageGroup::tabPage: {
            auto tabs = tabBarViewController();
            if (!tabs) return;
            tabs->setDelegate(self());
            auto tabPage = tabs->controllerInstance(type, true);
            if (!tabPage) return;
            if (auto navigation = tabPage->navigationController()) navigation->popToRootViewController(false);
            if (adoptsViewControlerInstantiable(*tabPage)) prepareForUse(*tabPage, parameters);
            if (parameters && parameters->action()) parameters->action()();
            return;
        }
        case QMANavigationPageGroup::inAppBrowser: {
            page = makePage(type);
            prepareForUse(*page, parameters);
            if (auto browser = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(page)) {
                browser->reloadData();
            }
            presentModally(type, page, parameters, true);
            return;
        }
        case QMANavigationPageGroup::containerPage:
            presentModally(type, page, parameters, true);
            return;
        case QMANavigationPageGroup::shareSheet: {
            auto tabs = std::dynamic_pointer_cast<uikit::UITabBarController>(rootViewController());
            auto selected = tabs ? tabs->selectedViewController() : nullptr;
            if (selected) selected->present(page, true);
            return;
        }
        case QMANavigationPageGroup::feedbackMail: {
            // A new composer each time; it configures itself and then asks the manager to show it.
            auto composer = std::dynamic_pointer_cast<FeedbackViewController>(makePage(type));
            if (!composer) return;
            composer->setViewControllerDelegate(self());
            composer->prepareForUse(parameters);
            return;
        }
        case QMANavigationPageGroup::other:
            presentModally(type, page, nullptr, false);
            return;
    }
}

void QMANavigationManager::didConfigureViewController(FeedbackViewController& controller) { controller.present(); }

void QMANavigationManager::presentModally(const QMAViewControllerClass& type,
                                          const uikit::UIViewControllerPtr& foundPage,
                                          const QMAViewControlerInstantiableParametersPtr& parameters,
                                          bool inContainer) {
    // A page found in a tab stays there: taking it would leave the tab without its page.
    auto page = foundPage->tabBarController() ? makePage(type) : foundPage;
    uikit::UIViewControllerPtr root = page;
    if (inContainer) {
        if (auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(page)) {
            navigation->popToRootViewController(false);
        }
        if (adoptsViewControlerInstantiable(*page)) {
            prepareForUse(*page, parameters);
        } else if (!page->children().empty() && adoptsViewControlerInstantiable(*page->children().front())) {
            prepareForUse(*page->children().front(), parameters);
        }
        auto container =
            std::dynamic_pointer_cast<QMAModalContainerViewController>(QMAModalContainerViewController::instance());
        if (!container) foundation::fatalError("QMANavigationManager: the modal container storyboard is missing");
        modalContainer_ = container;
        root = container;
    }
    // A page that comes in its own navigation controller is presented in that one, not nested in another.
    auto ownNavigation = inContainer ? nullptr : std::dynamic_pointer_cast<uikit::UINavigationController>(page);
    auto navigation = ownNavigation ? ownNavigation : uikit::UINavigationController::create(root);
    // A card over the current screen; the platform holds the transitioning delegate weakly, so the
    // manager keeps it.
    if (!presentationManager_) presentationManager_ = std::make_shared<QMAPresentationManager>();
    navigation->setTransitioningDelegate(presentationManager_);
    navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
    navigation->setNavigationBarHidden(true);

    auto tabs = std::dynamic_pointer_cast<uikit::UITabBarController>(rootViewController());
    auto selected = tabs ? tabs->selectedViewController() : nullptr;
    if (!selected) return;
    std::weak_ptr<uikit::UINavigationController> weakNavigation = navigation;
    // The page waits in the completion until the container embeds it; nothing else may hold it.
    const auto* presentedType = &type;
    selected->present(navigation, true, [this, weakNavigation, page, presentedType] {
        auto presented = weakNavigation.lock();
        auto container =
            presented && !presented->viewControllers().empty()
                ? std::dynamic_pointer_cast<QMAModalContainerViewController>(presented->viewControllers().front())
                : nullptr;
        if (container) {
            container->embedViewController(page);
            container->setTitle(presentedType->pageBarTitle());
        }
        if (auto completion = std::exchange(completion_, nullptr)) completion();
    });
}

bool QMANavigationManager::tabBarControllerShouldSelect(uikit::UITabBarController&, const uikit::UIViewControllerPtr&) {
    return true;
}

void QMANavigationManager::tabBarControllerDidSelect(uikit::UITabBarController& tabBarController,
                                                     const uikit::UIViewControllerPtr&) {
    if (selectedTabBarIndex(tabBarController) != TabBarItemIndex::subscriptions) return;
    if (!qmcore::isPhone()) return;  // The tablet's alerts live in the map-search container's flap area.
    auto navigation =
        std::dynamic_pointer_cast<uikit::UINavigationController>(tabBarController.selectedViewController());
    if (navigation && navigation->topViewController()) navigation->popToRootViewController(false);
}

std::optional<TabBarItemIndex> selectedTabBarIndex(const uikit::UITabBarController& tabBarController) {
    const auto index = tabBarController.selectedIndex();
    if (index == uikit::UITabBarController::NSNotFound) return std::nullopt;
    return tabBarItemIndexFromRawValue(static_cast<long>(index));
}

void setSelectedTabBarIndex(uikit::UITabBarController& tabBarController, TabBarItemIndex index) {
    tabBarController.setSelectedIndex(static_cast<std::size_t>(rawValue(index)));
}

}  // namespace quelmoapp
