#pragma once
// The result list of one stored search: counts the hits, loads them in pages
// of 50 (one page request at a time; an answer for a page that is no longer
// next is dropped; an empty page ends paging), shows listing rows with banner
// rows between them under the count-and-order header, re-sorts through the
// sorter (later pages then follow the shown order), and is the list side of
// the map coupling. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/SDKs/Maps/MapGeometry.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Analytics/ListingsDisplayedTracking.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCell.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageOrderHeaderView.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewControllerRestorationClass.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultsDiffableDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoDAL/Classes/ListingDatabaseChangeObserver.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

namespace quelmoapp {

class SearchResultPageViewController : public uikit::UIViewController,
                                       public QMASynchronizableList,
                                       public QMAResultSorterDelegate,
                                       public quelmodal::ListingDatabaseChangeObserverDelegate,
                                       public SearchResultPageOrderHeaderViewDelegate,
                                       public SearchResultPageBannerCellDelegate,
                                       public uikit::UITableViewDelegate,
                                       public uikit::UITableViewDataSourcePrefetching {
public:
    /// Opens a listing; the detail-page subsystem may replace it.
    using DetailPageFactory = std::function<uikit::UIViewControllerPtr(const std::shared_ptr<quelmodal::QMDEItem>&)>;
    /// The sheet that saves the search as an alert, or none; `onCreate` hides the button, `onClose` dismisses.
    using CreateAlertFactory = std::function<uikit::UIViewControllerPtr(
        const std::shared_ptr<quelmodal::QMDESearchParameter>&, std::function<void()> onCreate,
        std::function<void()> onClose)>;
    /// Shows the listings on the map, or none.
    using MapNavigation = std::function<void(SearchResultPageViewController&)>;
    static DetailPageFactory& detailPageFactory();
    static CreateAlertFactory& createAlertFactory();
    static MapNavigation& mapNavigation();

    static constexpr std::int64_t pageSize = 50;

    /// The stored search parameter with that object ID, if it is one.
    explicit SearchResultPageViewController(const coredata::NSManagedObjectID& searchParamObjectID);
    /// No search parameter yet: restoration sets it.
    explicit SearchResultPageViewController(const foundation::URL& searchParamURL);

    std::string className() const override { return "SearchResultPageViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;
    void applicationFinishedRestoringState() override;

    // The table.
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;
    void tableViewWillDisplayCell(uikit::UITableView&, uikit::UITableViewCell& cell,
                                  const uikit::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath& indexPath) override;
    void tableViewPrefetchRowsAtIndexPaths(uikit::UITableView& tableView,
                                           const std::vector<uikit::IndexPath>& paths) override;
    void tableViewCancelPrefetchingForRowsAtIndexPaths(uikit::UITableView&,
                                                       const std::vector<uikit::IndexPath>& paths) override;
    void scrollViewDidEndDecelerating(uikit::UIScrollView&) override;

    // Actions.
    void didTapFiltersButton();
    void createAlertButtonTapped();
    void mapButtonTapped();
    void retryButtonTapped();
    void onBack();

    void resultSorterDidStartSorting(QMAResultSorter& sorter, bool cancelled) override;
    void resultSorterDidFinishSorting(QMAResultSorter& sorter,
                                      const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& results) override;
    void headerViewDidTapSortButton(SearchResultPageOrderHeaderView& header) override;
    std::shared_ptr<uikit::UIViewController> viewcontrollerToPresentAd(SearchResultPageBannerCell& cell) override;
    void listingObserver(quelmodal::ListingDatabaseChangeObserver& observer,
                         const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) override;

    void scrollItemToTop(const std::shared_ptr<quelmodal::QMDEItem>&, const std::shared_ptr<foundation::NSObject>&) override {}
    bool isPolygonSearchSupported() const override;
    bool isMultipleLocationSearchActive() const override;
    bool implementsLoadResultsForAreaWithCoordinateBounds() const override { return true; }
    bool implementsLoadResultsForPolygonPath() const override { return true; }
    void loadResultsForAreaWithCoordinateBounds(const maps::CoordinateBounds& bounds,
                                                const std::shared_ptr<foundation::NSObject>& sender) override;
    void loadResultsForPolygonPath(const std::optional<std::string>& path,
                                   const std::shared_ptr<foundation::NSObject>& sender) override;

    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam() const { return searchParam_; }
    std::int64_t resultCount() const { return resultCount_; }
    std::int64_t numberOfPremiumItems() const { return numberOfPremiumItems_; }
    const std::shared_ptr<QMAResultSorter>& resultSorter() const { return resultSorter_; }
    const std::shared_ptr<SRPTrackingHandler>& trackingHandler() const { return trackingHandler_; }
    const std::shared_ptr<SearchResultPageViewControllerRestorationClass>& stateRestorationClass() const {
        return stateRestorationClass_;
    }
    /// Made on first use.
    const std::shared_ptr<SearchResultsDiffableDataSource>& diffableDataSource();
    const std::shared_ptr<TableViewErrorView>& errorView();
    /// The listings of the current snapshot, in order.
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> shownListings();
    /// The page index of the request in flight, if any.
    std::optional<std::int64_t> pageRequestInFlight() const { return pageInFlight_; }
    /// Whether paging has ended before the count was reached (an empty page).
    bool isPagingExhausted() const { return pagingExhausted_; }

    std::weak_ptr<uikit::UITableView> tableView;
    std::weak_ptr<uikit::UIActivityIndicatorView> activityIndicatorView;
    std::weak_ptr<uikit::UIButton> createAlertButton;
    std::weak_ptr<uikit::UIView> dividerView;
    std::weak_ptr<uikit::UIButton> mapButton;
    std::weak_ptr<uikit::UIView> errorToastView;
    std::weak_ptr<uikit::UIView> clippingView;

private:
    void makeServices();
    void requestCount();
    void loadSearchResults(bool firstLoad);
    void showFirstPage(const quelmodal::SearchItems& listings, bool firstLoad);
    /// When this list is the coupled one: the map gets every shown listing.
    void tellMapAboutListings(const quelmodal::SearchItems& added, bool updateMapArea);
    void requestPage(std::int64_t pageIndex);
    void showGenericError(bool fullScreen);
    void showTable();
    void placeBannersForCount();
    void hideCreateAlertButton();
    void reconfigureHeader();
    std::optional<AdsConfig> adsConfig() const;
    bool isStateRestoration() const { return !searchParam_; }
    bool shouldIncludeAds() const;
    bool hasFlapController() const;
    std::shared_ptr<SearchResultPageCellViewModel> listingItemAt(const uikit::IndexPath& indexPath);
    void updatePremiumCount();
    void showDetails(const std::shared_ptr<quelmodal::QMDEItem>& listing);
    void layoutFloatingViews();

    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
    std::shared_ptr<quelmodal::SearchApiService> searchApiService_;
    std::shared_ptr<quelmodal::ListingDatabaseChangeObserver> listingChangeObserver_;
    std::shared_ptr<SearchResultsDiffableDataSource> diffableDataSource_;
    std::shared_ptr<TableViewErrorView> errorView_;
    std::shared_ptr<SearchResultPageViewControllerRestorationClass> stateRestorationClass_;
    std::shared_ptr<QMAResultSorter> resultSorter_;
    std::shared_ptr<SRPTrackingHandler> trackingHandler_;
    std::shared_ptr<uikit::UIBarButtonItem> filtersBarButton_;
    std::int64_t resultCount_ = 0;
    std::int64_t numberOfPremiumItems_ = 0;
    mutable std::optional<bool> shouldIncludeAds_;
    // One page request at a time: its index, and the generation of the list it was asked for, so
    // that an answer for a list that was replaced meanwhile is dropped.
    std::optional<std::int64_t> pageInFlight_;
    std::uint64_t listGeneration_ = 0;
    bool pagingExhausted_ = false;
    std::uint64_t toastGeneration_ = 0;
};

/// Registers the nib "SearchResultPageViewController" and the nibs of its rows and header with the main bundle.
void registerSearchResultPageNibs();

}  // namespace quelmoapp
