#pragma once
// A listing's detail page: its sections in a table under a transparent bar
// over the picture carousel, an opaque bar once the carousel has scrolled
// away, a spinner while loading, the full-screen gallery from the pictures,
// and an alert when the listing cannot be shown. Opened with a stored listing
// or a listing id. The two class methods that open it from a link and close
// it again live with the navigation shell
// (DetailPageViewController+DeepLinkPresenter.cpp).

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"

namespace quelmoapp {

class DetailPageImageViewModel;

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

    std::weak_ptr<uikit::UITableView> tableView;
    std::weak_ptr<uikit::UIButton> callButton;
    std::weak_ptr<uikit::UIStackView> contactButtonsHolderStackView;
    std::weak_ptr<uikit::UIActivityIndicatorView> spinner;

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
    void configureNavigationBar();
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
    std::shared_ptr<quartzcore::CAGradientLayer> gradient_;
    uikit::UIStatusBarStyle storedBarStyle_ = uikit::UIStatusBarStyle::lightContent;
    uikit::UIStatusBarStyle currentBarStyle_ = uikit::UIStatusBarStyle::defaultStyle;
    bool wasTraslucent_ = false;
    std::optional<uikit::UIColor> storedBarTintColor_;
};

/// Registers the page's nib and its cells' nibs with the main bundle; once per process.
void registerDetailPageNibs();

}  // namespace quelmoapp
