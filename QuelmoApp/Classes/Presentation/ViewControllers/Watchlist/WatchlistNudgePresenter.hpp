#pragma once
// When the application nudges the user towards the watchlist, and the nudges
// themselves: a tooltip at the detail page's favourite button for someone who
// never favourited, a mail nudge after a contact form was sent, a phone nudge
// after a call was started, and the footer rule of short watchlists. Each is
// shown at most once per installation; the flags and counters live in the user
// defaults (UserAccountStore), so they hold across launches. Main thread only.

#include <memory>
#include <optional>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgeViewController.hpp"

namespace quelmoapp {

class WatchlistNudgePresenter : public foundation::NSObject,
                                public std::enable_shared_from_this<WatchlistNudgePresenter>,
                                public uikit::UIViewControllerTransitioningDelegate,
                                public uikit::UIPopoverPresentationControllerDelegate,
                                public WatchlistNudgeViewControllerDelegate {
public:
    static constexpr foundation::TimeInterval halfAnHour = 1800;
    static constexpr long watchlistCountUpperLimit = 7;
    static constexpr long watchlistCountLowerLimit = 2;
    /// The dimming behind a nudge and how long it takes to clear.
    static constexpr double backgroundAlpha = 0.4;
    static constexpr foundation::TimeInterval closingDuration = 0.3;

    /// A presenter over the standard user defaults and the default notification centre.
    static std::shared_ptr<WatchlistNudgePresenter> create();
    static std::shared_ptr<WatchlistNudgePresenter> create(UserAccountStore userAccountStore,
                                                           std::shared_ptr<foundation::NotificationCenter> center);

    std::string className() const override { return "WatchlistNudgePresenter"; }

    /// Counts a detail-page view and shows the tooltip from the second one on, once, unless the user
    /// ever favourited. Anchored to `from` when given, else to `barButtonItem`.
    void presentNoFavouritesNudgeIfNeededOn(const uikit::UIViewControllerPtr& viewController,
                                            const uikit::UIViewPtr& from,
                                            const std::shared_ptr<uikit::UIBarButtonItem>& barButtonItem);
    void itemAddedToWatchlist();
    /// True once per installation, from the first time the watchlist holds 2 to 6 listings, for as long
    /// as this presenter lives and the list is not empty.
    bool shouldShowWatchlistFooterViewNudge(long itemCount);

    bool wasAnyFavouritesNudgePresented() const;
    bool shouldPresentMailNudge() const { return !wasAnyFavouritesNudgePresented(); }
    bool shouldPresentPhoneNudge() const { return !wasAnyFavouritesNudgePresented(); }

    void presentMailNudgeIfNeededOn(const uikit::UIViewControllerPtr& viewController);
    /// Opens the half-hour window after a call and checks it at once.
    void presentPhoneNudgeIfNeededOn(const uikit::UIViewControllerPtr& viewController);
    /// The phone-nudge check, also run when the application becomes active again.
    void applicationDidBecomeActive();

    /// Called whenever a nudge is closed.
    void setCompletion(foundation::UniqueFunction<void()> completion) { completion_ = std::move(completion); }

    void controllerDidTapOnClose(WatchlistNudgeViewController& controller) override;

    std::shared_ptr<uikit::UIPresentationController> presentationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    /// None: the tooltip stays a popover on a phone.
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController& controller, const uikit::UITraitCollection& traits) override;
    bool implementsAdaptivePresentationStyle() const override { return true; }

    const UserAccountStore& userAccountStore() const { return userAccountStore_; }
    bool shouldPresentWatchlistFooterView() const { return shouldPresentWatchlistFooterView_; }
    std::optional<foundation::Date> phoneCallStartTime() const { return phoneCallStartTime_; }
    std::optional<foundation::Date> maxPhoneCallEndTime() const { return maxPhoneCallEndTime_; }
    uikit::UIViewPtr backgroundView() const { return backgroundView_; }
    std::shared_ptr<WatchlistNudgeViewController> watchlistNudgeViewController() const {
        return watchlistNudgeViewController_.lock();
    }
    /// The tooltip screen, made on first use.
    const uikit::UIViewControllerPtr& watchlistPopoverTipViewController();

    WatchlistNudgePresenter(UserAccountStore userAccountStore, std::shared_ptr<foundation::NotificationCenter> center);

private:
    std::shared_ptr<WatchlistNudgeViewController> nudgeViewController();
    void dimBackground();

    UserAccountStore userAccountStore_;
    foundation::UniqueFunction<void()> completion_;
    std::shared_ptr<foundation::NotificationCenter> notificationCenter_;
    bool shouldPresentWatchlistFooterView_ = false;
    std::optional<foundation::Date> maxPhoneCallEndTime_;
    std::weak_ptr<uikit::UIViewController> presentingViewController_;
    std::weak_ptr<WatchlistNudgeViewController> watchlistNudgeViewController_;
    uikit::UIViewPtr backgroundView_;
    uikit::UIViewControllerPtr watchlistPopoverTipViewController_;
    std::optional<foundation::Date> phoneCallStartTime_;
};

}  // namespace quelmoapp
