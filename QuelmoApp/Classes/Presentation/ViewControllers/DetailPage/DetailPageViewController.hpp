#pragma once
// A listing's detail page: its sections in a table under a transparent bar
// over the picture carousel, an opaque bar once the carousel has scrolled
// away, a spinner while loading, the full-screen gallery from the pictures,
// and an alert when the listing cannot be shown. Opened with a stored listing
// or a listing id. The two class methods that open it from a link and close
// it again live with the navigation shell
// (DetailPageViewController+DeepLinkPresenter.cpp).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/RemoteConfigService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageContactData.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"

namespace quelmoapp {

class DetailPageImageViewModel;

/// Posted when a listing joins or leaves the watchlist. The object is the posting screen; the user
/// info's "items" holds `WatchlistEntryChangedItems`, each entry with "advID" and "status"
/// ("1" favourited, "0" removed).
inline constexpr std::string_view QMANotificationWatchlistEntryChanged = "QMANotificationWatchlistEntryChanged";
using WatchlistEntryChangedItems = std::vector<std::map<std::string, std::string>>;

/// The link a listing's page shares: the object URL with its query replaced by the campaign
/// items of the share action in `languageCode`; none when the URL cannot be rebuilt.
std::optional<foundation::URL> detailPageShareURL(const foundation::URL& objectURL, const std::string& languageCode);

class DetailPageViewController final : public uikit::UIViewController,
                                       public DetailPageDataSourceDelegate,
                                       public DetailPageTableViewCellDelegate,
                                       public uikit::UITableViewDataSource,
                                       public uikit::UITableViewDelegate {
public:
    /// The restoration identifier, and the nib's name.
    static constexpr std::string_view restorationIdentifierValue = "DetailPageViewController";
    static constexpr std::string_view restorationClassName = "DetailPageViewControllerRestorationClass";

    /// A page for a stored listing, which must have an id: it shows at once while the details load.
    explicit DetailPageViewController(std::shared_ptr<quelmodal::QMDEItem> listing);
    /// A page for the listing with this id; the page loads the listing itself.
    explicit DetailPageViewController(std::string advId);

    const std::optional<std::string>& advId() const { return advId_; }
    void setAdvId(std::optional<std::string> advId) { advId_ = std::move(advId); }
    const std::shared_ptr<quelmodal::QMDEItem>& listing() const { return listing_; }
    const DetailPageSections& cellViewModels() const { return cellViewModels_; }
    const std::shared_ptr<DetailPageDataSource>& dataSource() const { return dataSource_; }
    uikit::UIStatusBarStyle currentBarStyle() const { return currentBarStyle_; }
    const std::shared_ptr<quartzcore::CAGradientLayer>& gradient() const { return gradient_; }
    const std::shared_ptr<WatchlistNudgePresenter>& nudgePresenter() const { return nudgePresenter_; }
    /// The heart of the bar, made on first use; the favourite nudge's tooltip points at it.
    const std::shared_ptr<uikit::UIBarButtonItem>& favBarButton();
    /// The share button of the bar, made on first use; shown only for a listing with an object URL.
    const std::shared_ptr<uikit::UIBarButtonItem>& shareBarButton();
    /// Built at each publication from the advertiser section's numbers.
    const std::optional<DetailPageContactData>& contactData() const { return contactData_; }
    /// Where the contact bar's swap flag is read; the shared remote configuration unless replaced
    /// before the view loads.
    void setRemoteConfigProvider(std::shared_ptr<RemoteConfigProviding> provider) {
        remoteConfigProvider_ = std::move(provider);
    }
    /// What dials the advertiser; the shared application unless replaced.
    void setCallHandler(std::shared_ptr<URLOpener> handler) { callHandler_ = std::move(handler); }

    std::weak_ptr<uikit::UITableView> tableView;
    std::weak_ptr<uikit::UIButton> callButton;
    std::weak_ptr<uikit::UIButton> emailButton;
    std::weak_ptr<uikit::UIStackView> contactButtonsHolderStackView;
    std::weak_ptr<uikit::UIActivityIndicatorView> spinner;

    // The user's actions.
    void didTapFavButton(const std::shared_ptr<foundation::NSObject>& sender);
    void didTapUnfavButton(const std::shared_ptr<foundation::NSObject>& sender);
    void didTapShareButton(const std::shared_ptr<foundation::NSObject>& sender);
    void didTapCallButton(const std::shared_ptr<foundation::NSObject>& sender);
    void didTapEmailButton(const std::shared_ptr<foundation::NSObject>& sender);

    /// The heart follows the favourite state; the share button joins it when there is an object URL.
    void configureNavigationBar();
    /// With the swap flag on, the contact bar's first button moves to its end.
    void configureContactButtons();
    /// Offline, the contact bar's buttons are disabled and grey.
    void setupListingViewState(bool isOffline);
    /// What a started call leaves: contacted by phone, the phone nudge, favourited, the table reloaded.
    void makePhoneContactedAndFavourited();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(uikit::CGSize size,
                                  uikit::UIViewControllerTransitionCoordinator& coordinator) override;
    uikit::UIStatusBarStyle preferredStatusBarStyle() const override { return currentBarStyle_; }
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void applicationFinishedRestoringState() override;

    // The data source's reports.
    void dataSourceDidUpdateViewModels(DetailPageDataSource& dataSource, const DetailPageSections& viewModels,
                                       const std::shared_ptr<quelmodal::QMDEItem>& forListing) override;
    void dataSourceDownloadDidFailWithError(DetailPageDataSource& dataSource, DetailPageDataSourceError error) override;
    void dataSourceDidFailWithServerError(DetailPageDataSource& dataSource) override;

    // What the section cells ask.
    void cellDidChangeHeight(DetailPageTableViewCell& cell) override;
    void doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr& sender) override;
    void advertiserCell(DetailPageTableViewCell& cell, DetailPageAdvertiserPhoneType didCallListing) override;

    // The table.
    long numberOfSectionsInTableView(uikit::UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(uikit::UITableView& tableView, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                    const uikit::IndexPath& indexPath) override;
    bool implementsHeightForHeaderInSection() const override { return true; }
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView& tableView, long section) override;
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;
    void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;

    /// Closes whatever the root presents, then queues the page for `advId` as the link's operation of the
    /// launch queue, behind its switch to the start-screen tab: full screen in its own navigation controller
    /// (portrait only on a phone) with a Done button. Once the page shows, the link's campaign parameters
    /// go to the detail page's tag parameters and the link's state is cleaned up. Main thread.
    static void presentDeepLinkPage(const std::string& advId);
    /// What the Done button sends: events flow again and the top-most presented page closes. Main thread.
    static void doneAction(const std::shared_ptr<uikit::UIBarButtonItem>& sender);
    /// The object that stands for the class as the Done button's target.
    static std::shared_ptr<foundation::NSObject> deepLinkDoneTarget();

private:
    DetailPageViewController(std::optional<std::string> advId, std::shared_ptr<quelmodal::QMDEItem> listing,
                             std::shared_ptr<DetailPageDataSource> dataSource);

    void setupTableView();
    void setupContactData();
    void favourite();
    void postWatchlistEntryChanged(const std::string& status);
    void watchlistEntryChanged(const foundation::Notification& notification);
    void applyCurrentBarStyle();
    void applyTransparentBar();
    void applyOpaqueBar();
    void createGradientIfNeeded();
    void setBlackStyle();
    void setDefaultStyle();
    std::shared_ptr<uikit::UINavigationItem> backItemShownOnThisPage() const;
    void openImageGallery(const DetailPageImageViewModel& viewModel);
    void leaveAfterFailure();
    std::shared_ptr<uikit::UITableView> table() const { return tableView.lock(); }

    std::optional<std::string> advId_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    DetailPageSections cellViewModels_;
    std::shared_ptr<DetailPageDataSource> dataSource_;
    std::shared_ptr<WatchlistNudgePresenter> nudgePresenter_ = WatchlistNudgePresenter::create();
    std::shared_ptr<uikit::UIBarButtonItem> favBarButton_;
    std::shared_ptr<uikit::UIBarButtonItem> shareBarButton_;
    std::optional<DetailPageContactData> contactData_;
    std::shared_ptr<RemoteConfigProviding> remoteConfigProvider_;
    std::shared_ptr<URLOpener> callHandler_;
    std::shared_ptr<foundation::NotificationObserverToken> watchlistObservation_;
    std::shared_ptr<quartzcore::CAGradientLayer> gradient_;
    uikit::UIStatusBarStyle storedBarStyle_ = uikit::UIStatusBarStyle::lightContent;
    uikit::UIStatusBarStyle currentBarStyle_ = uikit::UIStatusBarStyle::defaultStyle;
    bool wasTraslucent_ = false;
    std::optional<uikit::UIColor> storedBarTintColor_;
};

/// Registers the page's nib and its cells' nibs with the main bundle; once per process.
void registerDetailPageNibs();

}  // namespace quelmoapp
