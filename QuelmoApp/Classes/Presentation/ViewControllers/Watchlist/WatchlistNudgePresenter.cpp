#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIStoryboard+Storyboards.hpp"

namespace quelmoapp {

namespace {
constexpr uikit::CGFloat tooltipHeight = 100;

std::shared_ptr<uikit::UIStoryboard> watchlistStoryboard() {
    registerWatchlistNudgeStoryboard();
    return uikit::UIStoryboard::storyboardWithName(WatchlistStoryboardName, nullptr);
}
}  // namespace

std::shared_ptr<WatchlistNudgePresenter> WatchlistNudgePresenter::create() {
    return create(UserAccountStore(), foundation::NotificationCenter::defaultCenter());
}

std::shared_ptr<WatchlistNudgePresenter> WatchlistNudgePresenter::create(
    UserAccountStore userAccountStore, std::shared_ptr<foundation::NotificationCenter> center) {
    return std::make_shared<WatchlistNudgePresenter>(std::move(userAccountStore), std::move(center));
}

WatchlistNudgePresenter::WatchlistNudgePresenter(UserAccountStore userAccountStore,
                                                 std::shared_ptr<foundation::NotificationCenter> center)
    : userAccountStore_(std::move(userAccountStore)), notificationCenter_(std::move(center)) {}

const uikit::UIViewControllerPtr& WatchlistNudgePresenter::watchlistPopoverTipViewController() {
    if (!watchlistPopoverTipViewController_) {
        auto tip = watchlistStoryboard()->instantiateViewControllerWithIdentifier(WatchlistTipPopoverIdentifier);
        tip->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = tip->popoverPresentationController()) {
            popover->setPermittedArrowDirections(uikit::UIPopoverArrowDirectionUp);
            popover->setDelegate(uikit::weakAs<uikit::UIPopoverPresentationControllerDelegate>(*this));
        }
        watchlistPopoverTipViewController_ = std::move(tip);
    }
    return watchlistPopoverTipViewController_;
}

void WatchlistNudgePresenter::presentNoFavouritesNudgeIfNeededOn(
    const uikit::UIViewControllerPtr& viewController, const uikit::UIViewPtr& from,
    const std::shared_ptr<uikit::UIBarButtonItem>& barButtonItem) {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::presentNoFavouritesNudgeIfNeededOn");
    userAccountStore_.setDetailPageViewCount(userAccountStore_.detailPageViewCount() + 1);
    const bool due = !userAccountStore_.wasFavouritesTooltipPresented() && !userAccountStore_.hasEverFavourited() &&
                     userAccountStore_.detailPageViewCount() > 1;
    if (!due || !viewController) return;
    const auto& tip = watchlistPopoverTipViewController();
    tip->setPreferredContentSize({viewController->view()->bounds().width(), tooltipHeight});
    if (auto popover = tip->popoverPresentationController()) {
        if (from) {
            // The rectangle is in the source view's own coordinates: its bounds point at the view itself.
            popover->setSourceView(from);
            popover->setSourceRect(from->bounds());
        } else if (barButtonItem) {
            popover->setBarButtonItem(barButtonItem);
        }
    }
    viewController->present(tip, true);
    userAccountStore_.setWasFavouritesTooltipPresented(true);
}

void WatchlistNudgePresenter::itemAddedToWatchlist() {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::itemAddedToWatchlist");
    userAccountStore_.setHasEverFavourited(true);
    userAccountStore_.setFavouritedItemsCount(userAccountStore_.favouritedItemsCount() + 1);
}

bool WatchlistNudgePresenter::shouldShowWatchlistFooterViewNudge(long itemCount) {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::shouldShowWatchlistFooterViewNudge");
    if (itemCount == 0) return false;
    if (shouldPresentWatchlistFooterView_) return true;
    if (!userAccountStore_.wasFavouritesFooterViewNudgeWasShown() && itemCount >= watchlistCountLowerLimit &&
        itemCount < watchlistCountUpperLimit) {
        userAccountStore_.setWasFavouritesFooterViewNudgeWasShown(true);
        shouldPresentWatchlistFooterView_ = true;
        return true;
    }
    shouldPresentWatchlistFooterView_ = false;
    return false;
}

bool WatchlistNudgePresenter::wasAnyFavouritesNudgePresented() const {
    return userAccountStore_.wasFavouritesMailNudgeShown() || userAccountStore_.wasFavouritesPhoneNudgeShown();
}

std::shared_ptr<WatchlistNudgeViewController> WatchlistNudgePresenter::nudgeViewController() {
    if (auto existing = watchlistNudgeViewController_.lock()) return existing;
    auto nudge = qmuibase::instantiateViewController<WatchlistNudgeViewController>(*watchlistStoryboard());
    nudge->setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
    nudge->setTransitioningDelegate(uikit::weakAs<uikit::UIViewControllerTransitioningDelegate>(*this));
    nudge->setDelegate(uikit::weakAs<WatchlistNudgeViewControllerDelegate>(*this));
    watchlistNudgeViewController_ = nudge;
    return nudge;
}

void WatchlistNudgePresenter::presentMailNudgeIfNeededOn(const uikit::UIViewControllerPtr& viewController) {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::presentMailNudgeIfNeededOn");
    if (wasAnyFavouritesNudgePresented() || !viewController) return;
    auto nudge = nudgeViewController();
    presentingViewController_ = viewController;
    nudge->setNudgeType(WatchlistNudgeViewController::NudgeType::mail);
    dimBackground();
    viewController->present(nudge, true);
    userAccountStore_.setWasFavouritesMailNudgeShown(true);
}

void WatchlistNudgePresenter::presentPhoneNudgeIfNeededOn(const uikit::UIViewControllerPtr& viewController) {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::presentPhoneNudgeIfNeededOn");
    if (wasAnyFavouritesNudgePresented()) return;
    // Held until the check below presents it.
    auto nudge = nudgeViewController();
    notificationCenter_->addObserver(shared_from_this(), &WatchlistNudgePresenter::applicationDidBecomeActive,
                                     std::string(uikit::UIApplicationDidBecomeActiveNotification));
    phoneCallStartTime_ = foundation::Date::now();
    maxPhoneCallEndTime_ = phoneCallStartTime_->addingTimeInterval(halfAnHour);
    presentingViewController_ = viewController;
    applicationDidBecomeActive();
}

void WatchlistNudgePresenter::applicationDidBecomeActive() {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::applicationDidBecomeActive");
    notificationCenter_->removeObserver(this, std::string(uikit::UIApplicationDidBecomeActiveNotification), nullptr);
    auto presenting = presentingViewController_.lock();
    if (!presenting) return;
    if (!maxPhoneCallEndTime_ || !(foundation::Date::now() < *maxPhoneCallEndTime_)) return;
    auto nudge = nudgeViewController();
    userAccountStore_.setWasFavouritesPhoneNudgeShown(true);
    nudge->setNudgeType(WatchlistNudgeViewController::NudgeType::phone);
    dimBackground();
    presenting->present(nudge, true);
}

void WatchlistNudgePresenter::dimBackground() {
    auto presenting = presentingViewController_.lock();
    if (!presenting) return;
    uikit::UIViewPtr host;
    if (auto tabs = presenting->tabBarController()) {
        host = tabs->view();
    } else if (auto navigation = presenting->navigationController()) {
        host = navigation->view();
    }
    if (!host) return;
    auto dimming = uikit::UIView::create(host->bounds());
    dimming->setBackgroundColor(uikit::UIColor::blackColor());
    dimming->setAlpha(backgroundAlpha);
    dimming->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(dimming);
    uikit::NSLayoutConstraint::activateConstraints({
        dimming->topAnchor().constraintEqualTo(host->topAnchor(), 0),
        dimming->bottomAnchor().constraintEqualTo(host->bottomAnchor(), 0),
        dimming->leadingAnchor().constraintEqualTo(host->leadingAnchor(), 0),
        dimming->trailingAnchor().constraintEqualTo(host->trailingAnchor(), 0),
    });
    backgroundView_ = dimming;
}

void WatchlistNudgePresenter::controllerDidTapOnClose(WatchlistNudgeViewController&) {
    foundation::dispatchPreconditionOnMain("WatchlistNudgePresenter::controllerDidTapOnClose");
    if (completion_) completion_();
    if (auto dimming = backgroundView_) {
        std::weak_ptr<WatchlistNudgePresenter> weakSelf = shared_from_this();
        uikit::UIView::animate(
            closingDuration, [dimming] { dimming->setAlpha(0); },
            [weakSelf, dimming](bool) {
                dimming->removeFromSuperview();
                if (auto self = weakSelf.lock(); self && self->backgroundView_ == dimming)
                    self->backgroundView_.reset();
            });
    }
    if (auto presenting = presentingViewController_.lock()) presenting->dismiss(true);
}

std::shared_ptr<uikit::UIPresentationController> WatchlistNudgePresenter::presentationControllerForPresented(
    const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
    const uikit::UIViewControllerPtr&) {
    return std::make_shared<NudgePresentationController>(presented, presenting);
}

uikit::UIModalPresentationStyle WatchlistNudgePresenter::adaptivePresentationStyleForPresentationController(
    uikit::UIPresentationController&, const uikit::UITraitCollection&) {
    return uikit::UIModalPresentationStyle::none;
}

}  // namespace quelmoapp
