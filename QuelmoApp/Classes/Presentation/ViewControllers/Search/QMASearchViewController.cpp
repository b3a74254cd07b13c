/*
 * Builds the search tab's page for the device, forwards outside requests to the search container
 * embedded in it, and sets the page's frames itself. The link to the container is made in
 * viewDidLoad from the first child view controller; until then, and when that child is of another
 * type, forwarded requests pass without effect. A stored search arrives through prepareForUse as a
 * deferred action, which picks the rent or buy side and calls the same activation methods other
 * callers use. On each layout pass the height constraint is updated first, because the frame
 * calculation that follows reads its constant.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCGCD.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

// Must run on the main thread, which the first statement checks. The two branches return different
// things: the tablet gets whatever controller its storyboard starts with, the phone a new
// navigation controller around a page titled here.
uikit::UIViewControllerPtr QMASearchViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMASearchViewController.instance");
    if (!qmcore::isPhone()) {
        // The tablet's tab is the map search, whose set-up pane makes the search page itself.
        registerSearchStoryboardPad();
        return uikit::UIStoryboard::storyboardWithName(std::string(QMASearchStoryboardPadName), nullptr)
            ->instantiateInitialViewController();
    }
    auto storyboard = searchStoryboard();
    auto page = storyboard->instantiateViewControllerWithIdentifier(std::string(searchViewControllerScene));
    page->setTitle(tabBarItemTitle("search.tab.explore.short"));
    return uikit::UINavigationController::create(page);
}

void QMASearchViewController::prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) {
    if (!parameters) return;
    auto parameter = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(parameters->data());
    if (!parameter) return;
    // The action is stored in the parameters and may run much later. Weak references keep it from
    // prolonging the life of the page or the search, so both are locked and tested again when it
    // runs.
    std::weak_ptr<QMASearchViewController> weakPage =
        std::static_pointer_cast<QMASearchViewController>(sharedController());
    std::weak_ptr<quelmodal::QMDESearchParameter> weakParameter = parameter;
    parameters->setAction([weakPage, weakParameter] {
        auto page = weakPage.lock();
        auto search = weakParameter.lock();
        if (!page || !search) return;
        auto choice = search->choosetype();
        if (!choice) return;
        // The test is case-sensitive and looks anywhere in the code: "rentflat" goes to the rent
        // side, while "purchflat" and any other code without "rent" go to the buy side.
        if (choice->find("rent") != std::string::npos) {
            page->activateRentTabWithSearchParameter(search);
        } else {
            page->activateBuyTabWithSearchParameter(search);
        }
    });
}

QMAChooseType QMASearchViewController::currentChooseType() const {
    return searchContainerController_ ? searchContainerController_->currentChooseType() : QMAChooseType{0};
}

void QMASearchViewController::resetSearchMask() {
    if (searchContainerController_) searchContainerController_->resetSearchMask();
}

void QMASearchViewController::activateRentTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    // The side is recorded whether or not a container exists, but the search itself reaches the
    // mask only through the container, so the view has to be loaded before a search is activated.
    activatedSide_ = SearchSide::rent;
    if (searchContainerController_) searchContainerController_->activateRentTabWithSearchParameter(parameter);
    resetToolbar();
}

void QMASearchViewController::activateBuyTabWithSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    activatedSide_ = SearchSide::buy;
    if (searchContainerController_) searchContainerController_->activateBuyTabWithSearchParameter(parameter);
    resetToolbar();
}

void QMASearchViewController::resetToolbar() {
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, true);
}

std::string QMASearchViewController::searchScreenTitleDebugExtention() {
    return SearchMaskViewController::searchScreenTitleDebugExtention();
}

void QMASearchViewController::buildUpUniversalDeepLinkSweepstakeForWarmstart() {
    // The call is synchronous, so both steps are done when it returns. The tab is switched before
    // the link is cleaned up, the same order as in the cold start.
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([] {
        QMANavigationManager::shared()->switchToSearchViewControllerWith(nullptr);
        QMADeepLinkSweepstake::sharedInstance().cleanUpSweepstake();
    });
}

void QMASearchViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    foundation::dispatchPreconditionOnMain("QMASearchViewController");
    view()->setBackgroundColor(quelmoWhite());
    // An empty child list has no front element, hence the test before the cast. A child of another
    // type also gives null, and the wiring below is then skipped.
    searchContainerController_ =
        children().empty() ? nullptr : std::dynamic_pointer_cast<QMASearchContainerViewController>(children().front());
    if (searchContainerController_) {
        searchMaskViewController_ = searchContainerController_->searchMaskController();
        navigationItem()->setRightBarButtonItem(searchContainerController_->resetButton());
    }
    // A block set before the view loaded is kept; the default only fills the gap.
    if (!showSearch_) showSearch_ = [] { QMANavigationManager::shared()->switchToSearchController(); };

    auto& links = QMADeepLinkManager::sharedInstance();
    auto& sweepstake = QMADeepLinkSweepstake::sharedInstance();
    // All three conditions must hold: the app was started by a link, that link is a sweepstake,
    // and a block is waiting. This comes last so that the block meets a page whose container and
    // mask are already connected.
    if (links.deepLinkColdstartFlag() && links.deepLinkCurrentType() == QMADeepLinkType::sweepstake &&
        sweepstake.hasSweepstakePhoneColdstartBlock()) {
        sweepstake.runSweepstakePhoneColdstartBlock();
        sweepstake.cleanUpSweepstake();
    }
}

void QMASearchViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    // Pairs with viewWillDisappear, which shows the bar again for the page that follows. Both
    // changes are made without animation.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    quelmodal::QMDServiceFactory::objectService()->syncronizeFavouritesWithCompletion(nullptr);
}

void QMASearchViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    // Pushed pages show the back arrow alone.
    navigationItem()->setBackBarButtonItem(uikit::UIBarButtonItem::withTitle("", uikit::UIBarButtonItemStyle::plain));
}

void QMASearchViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void QMASearchViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    auto height = containerHeightConstraint.lock();
    auto bottom = containerBottomConstraint.lock();
    if (qmcore::isPhone()) {
        // Without a key window or a window of its own, the page counts the inset as 0. With a
        // bottom constant of 8 and an inset of 34 the height constant becomes -42, so the
        // container ends 42 points above the end of the scroll view.
        uikit::CGFloat inset = 0;
        auto window = uikit::UIApplication::sharedApplication()->keyWindow();
        if (!window) window = view()->window();
        if (window) inset = window->safeAreaInsets().bottom;
        if (height) height->setConstant(-((bottom ? bottom->constant() : 0) + inset));
    } else {
        // Off the phone the container fills the scroll view's full height. The bottom constraint
        // is switched off on every pass, which changes nothing once it is inactive.
        if (height) height->setConstant(0);
        if (bottom) uikit::NSLayoutConstraint::deactivateConstraints({bottom});
    }
    layoutContainer();
}

void QMASearchViewController::layoutContainer() {
    auto scroll = tabScrollView.lock();
    auto container = containerView.lock();
    if (!scroll || !container) return;
    // The scroll view ends where the tab bar begins; the container, shorter by the height
    // constant, ends at the top of the tab bar's own content on a phone.
    const auto bounds = view()->bounds();
    const auto safe = view()->safeAreaInsets();
    uikit::CGFloat windowBottom = 0;
    if (auto window = view()->window()) windowBottom = window->safeAreaInsets().bottom;
    // On a phone this leaves the part of the safe area that exceeds the window's own. With a
    // height of 844, a top inset of 47, a bottom inset of 83 and a window inset of 34, it is 49
    // and the scroll view is 748 high. A height constant of -34 makes the container 714 high, so
    // it ends at 761, which is 844 - 83.
    const auto below = qmcore::isPhone() ? std::max<uikit::CGFloat>(0, safe.bottom - windowBottom) : safe.bottom;
    scroll->setFrame({0, safe.top, bounds.width(), std::max<uikit::CGFloat>(0, bounds.height() - safe.top - below)});
    uikit::CGFloat constant = 0;
    if (auto height = containerHeightConstraint.lock()) constant = height->constant();
    // The constant is zero or negative in the usual case, so the sum can fall below zero in a very
    // small view; the limit keeps the frame valid.
    const auto height = std::max<uikit::CGFloat>(0, scroll->bounds().height() + constant);
    container->setFrame({0, 0, bounds.width(), height});
    // The content is exactly as large as the container, so there is nothing to scroll beyond it.
    scroll->setContentSize({bounds.width(), height});
}

}  // namespace quelmoapp
