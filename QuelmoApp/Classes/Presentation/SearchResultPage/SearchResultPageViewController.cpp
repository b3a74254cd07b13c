/*
 * Runs the result list of one search, from the first request to sorting, map updates and state
 * restoration. The hit count and the first page are requested side by side and may arrive in
 * either order, so each answer updates the header, and a late count places the banners again.
 * Further pages are requested when the table prefetches the last listing's row. A generation
 * number, raised by each fresh load and each finished sort, lets page answers for an older list be
 * dropped. The buttons, the toast and the table share the screen through layoutFloatingViews,
 * which has to run after one of them is shown or hidden.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"

#include <algorithm>

#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/UIViewController+QMUIVCFlapViewControllerSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAObjectlistMapSearchCoordinator.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr double errorToastDuration = 4.0;
constexpr long resultSectionIndex = 0;

// Takes the listings out of the view models in the same order; each item must be non-null.
std::vector<std::shared_ptr<quelmodal::QMDEItem>> listingsOfItems(
    const std::vector<SearchResultPageCellViewModelPtr>& items) {
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> listings;
    listings.reserve(items.size());
    for (const auto& item : items) listings.push_back(item->listing());
    return listings;
}

}  // namespace

// One factory for the whole process, handed out as a reference that can be assigned to. A
// replacement changes what showDetails pushes on each result page, and an empty function makes it
// push nothing. It is never freed, so it can be used until the process ends.
SearchResultPageViewController::DetailPageFactory& SearchResultPageViewController::detailPageFactory() {
    // Until the detail page is built, its placeholder for the listing's id.
    static auto* factory = new DetailPageFactory([](const std::shared_ptr<quelmodal::QMDEItem>& listing) {
        return std::make_shared<DetailPageViewController>(listing->advID().value_or(""));
    });
    return *factory;
}

// Starts out empty. While it is, viewWillAppear hides the alert button and createAlertButtonTapped
// presents nothing.
SearchResultPageViewController::CreateAlertFactory& SearchResultPageViewController::createAlertFactory() {
    static auto* factory = new CreateAlertFactory();
    return *factory;
}

SearchResultPageViewController::MapNavigation& SearchResultPageViewController::mapNavigation() {
    // The count is signed and the result page takes an unsigned number, so a negative count is
    // raised to 0 first; the cast alone would turn -1 into a huge total.
    static auto* navigation = new MapNavigation([](SearchResultPageViewController& page) {
        QMAObjectlistMapSearchCoordinator(
            page.sharedController(), page.searchParam(), page.shownListings(),
            std::make_shared<quelmodal::QMDTResultPage>(
                static_cast<std::uint64_t>(std::max<std::int64_t>(page.resultCount(), 0)), 0))
            .navigate();
    });
    return *navigation;
}

// Looks the search up by its object ID. If it is not found or is of another type, the page has no
// search, and the methods that need one return early.
SearchResultPageViewController::SearchResultPageViewController(const coredata::NSManagedObjectID& searchParamObjectID)
    : UIViewController(std::string("SearchResultPageViewController"), nullptr) {
    makeServices();
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    if (auto found = context->existingObjectWithID(searchParamObjectID))
        searchParam_ = std::dynamic_pointer_cast<quelmodal::QMDESearchParameter>(found.value());
}

// Starts without a search; applicationFinishedRestoringState can supply one later.
SearchResultPageViewController::SearchResultPageViewController(const foundation::URL&)
    : UIViewController(std::string("SearchResultPageViewController"), nullptr) {
    makeServices();
}

void SearchResultPageViewController::makeServices() {
    // The base class builds the view from the nib of this name, so the builders have to be
    // registered before the view is first loaded.
    registerSearchResultPageNibs();
    searchApiService_ = quelmodal::SearchApiServiceObjc().service();
    listingChangeObserver_ =
        quelmodal::ListingDatabaseChangeObserver::create(std::make_shared<quelmodal::ListingStore>());
    stateRestorationClass_ = std::make_shared<SearchResultPageViewControllerRestorationClass>();
    resultSorter_ = std::make_shared<QMAResultSorter>();
}

// Worked out on the first call and then kept, so the answer cannot change during the page's life.
// A run under UI tests shows no ads.
bool SearchResultPageViewController::shouldIncludeAds() const {
    if (!shouldIncludeAds_) shouldIncludeAds_ = !isRunningUITests(foundation::ProcessInfo::processInfo());
    return *shouldIncludeAds_;
}

// No value means a list without ads. The tracking permission is read on each call, so a changed
// permission counts from the next snapshot on.
std::optional<AdsConfig> SearchResultPageViewController::adsConfig() const {
    if (!shouldIncludeAds()) return std::nullopt;
    const bool authorized = apptrackingtransparency::ATTrackingManager::trackingAuthorizationStatus() ==
                            apptrackingtransparency::ATTrackingManager::AuthorizationStatus::authorized;
    return AdsConfig{searchParam_, authorized};
}

bool SearchResultPageViewController::hasFlapController() const {
    return qmuiviewcontrollers::flapViewController(*this) != nullptr;
}

// Creates the data source on first use. The view is loaded first because the table outlet is empty
// until the nib builder has run.
const std::shared_ptr<SearchResultsDiffableDataSource>& SearchResultPageViewController::diffableDataSource() {
    if (!diffableDataSource_) {
        loadViewIfNeeded();
        diffableDataSource_ = SearchResultsDiffableDataSource::create(
            tableView.lock(), std::dynamic_pointer_cast<SearchResultPageBannerCellDelegate>(sharedController()));
    }
    return diffableDataSource_;
}

// Built from its nib on the first error and then reused, so the retry button gets its target just
// once. If the nib yields no such view, the result is null and the next call tries again.
const std::shared_ptr<TableViewErrorView>& SearchResultPageViewController::errorView() {
    if (!errorView_) {
        registerTableViewStateNibs();
        for (const auto& object :
             uikit::UINib::nibWithName("TableViewErrorView", nullptr)->instantiateWithOwner(nullptr))
            if (auto view = std::dynamic_pointer_cast<TableViewErrorView>(object)) errorView_ = view;
        if (errorView_)
            errorView_->addRetryTarget(
                sharedController(),
                uikit::selector<&SearchResultPageViewController::retryButtonTapped>("retryButtonTapped:"),
                uikit::UIControlEventTouchUpInside);
    }
    return errorView_;
}

// Goes through diffableDataSource(), so a call can load the view if that has not happened yet.
std::vector<std::shared_ptr<quelmodal::QMDEItem>> SearchResultPageViewController::shownListings() {
    return listingsOfItems(diffableDataSource()->listingItems());
}

void SearchResultPageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::never);
    setRestorationIdentifier(std::string(SearchResultPageViewControllerRestorationClass::restorationIdentifier));
    setRestorationClass(std::string("SearchResultPageViewControllerRestorationClass"));
    // The button bar stays hidden until there is a list to act on; showFirstPage and the state
    // restoration bring it back.
    if (auto pill = clippingView.lock()) pill->setHidden(true);

    if (auto table = tableView.lock()) {
        table->registerNibForHeaderFooterViewReuseIdentifier(cellregistration::nib<SearchResultPageOrderHeaderView>(),
                                                             "SearchResultPageOrderHeaderView");
        // Rows and headers size themselves. The estimates stand in until the real heights are
        // measured.
        table->setSectionHeaderHeight(uikit::UITableViewAutomaticDimension);
        table->setEstimatedSectionHeaderHeight(30);
        table->setRowHeight(uikit::UITableViewAutomaticDimension);
        table->setEstimatedRowHeight(400);
        // Makes sure the data source exists before the table starts to ask for rows and headers.
        diffableDataSource();
        auto self = std::dynamic_pointer_cast<SearchResultPageViewController>(sharedController());
        table->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(self));
        table->setPrefetchDataSource(std::static_pointer_cast<uikit::UITableViewDataSourcePrefetching>(self));
    }

    filtersBarButton_ = uikit::UIBarButtonItem::withTitle(
        foundation::NSLocalizedString("search.result.button.filter"), uikit::UIBarButtonItemStyle::plain,
        sharedController(),
        uikit::selector<&SearchResultPageViewController::didTapFiltersButton>("didTapFiltersButton:"));
    navigationItem()->setRightBarButtonItems({filtersBarButton_});

    // Without a search nothing is requested and no tracking handler exists, which is why later
    // code checks the handler before each use.
    if (searchParam_) {
        trackingHandler_ = std::make_shared<SRPTrackingHandler>(searchParam_, resultSorter_, shouldIncludeAds());
        requestCount();
        loadSearchResults(true);
    }
    // The automatic alert waits for the alert creator and the notification check of the saved-search screens.

    if (QMAFirebase::sharedInstance()->newStartScreenEnabled()) {
        navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withImage(
            uikit::UIImage::named("back_button_white"), uikit::UIBarButtonItemStyle::plain, sharedController(),
            uikit::selector<&SearchResultPageViewController::onBack>("onBack")));
    }
}

// Asks for the total number of hits, separately from the pages. The callback holds the page
// weakly, so a page closed in the meantime is not kept alive.
void SearchResultPageViewController::requestCount() {
    if (!searchParam_) return;
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    searchApiService_->countSearchResults(*searchParam_, [weakSelf](std::int64_t count, foundation::ErrorPtr error) {
        auto self = weakSelf.lock();
        if (!self) return;
        // A failed count is stored as 0. That also stops paging, because more is requested only
        // while fewer listings are shown than the count says.
        self->resultCount_ = error ? 0 : count;
        if (self->trackingHandler_) self->trackingHandler_->trackScreenEventIfNeeded(self->resultCount_);
        self->placeBannersForCount();
        // The count may come after the first page: the header shows it when it does.
        self->reconfigureHeader();
    });
}

// Starts the list anew at page 0. The flag is true for the opening load and for a retry, and false
// for a new map area. It chooses between the full-screen error and the toast, and is passed on to
// the map as its area update.
void SearchResultPageViewController::loadSearchResults(bool firstLoad) {
    if (!searchParam_) return;
    // The observer is silent while the page loads, so changes stored in the meantime do not reload
    // rows of the old list. showFirstPage connects it again.
    listingChangeObserver_->setDelegate({});
    ++listGeneration_;
    // Answers of the older generation return before they clear this themselves, so it is cleared
    // here; otherwise the new list could never request a second page.
    pageInFlight_.reset();
    pagingExhausted_ = false;
    const auto generation = listGeneration_;
    const auto order = resultSorter_->mostRecentSortOption();
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    searchApiService_->loadSearchResults(
        *searchParam_, 0, pageSize, isAscending(order) ? quelmodal::SortDirection::asc : quelmodal::SortDirection::desc,
        sortType(order, searchParam_->offertype().value_or("RENT")),
        [weakSelf, generation, firstLoad](quelmodal::SearchItems listings, foundation::ErrorPtr error) {
            auto self = weakSelf.lock();
            // If this load began as generation 3 and a newer load has raised the number to 4, the
            // answer belongs to a list that is no longer wanted and is dropped.
            if (!self || generation != self->listGeneration_) return;
            if (error) {
                self->showGenericError(firstLoad);
                return;
            }
            self->showFirstPage(listings, firstLoad);
        });
}

// Replaces the whole list with the first page. Order matters: the premium count reads the data
// source, so it comes after the snapshot is applied, and the header comes after the count has its
// final value.
void SearchResultPageViewController::showFirstPage(const quelmodal::SearchItems& listings, bool firstLoad) {
    listingChangeObserver_->setDelegate(
        std::dynamic_pointer_cast<quelmodal::ListingDatabaseChangeObserverDelegate>(sharedController()));
    const auto& source = diffableDataSource();
    source->apply(
        source->snapshot(SearchResultsDiffableDataSource::GenerationType::replace, listings, resultCount_, adsConfig()),
        false);
    updatePremiumCount();
    // Outside area searches the number of listings received becomes the count here: 12 listings
    // give a count of 12, so no further page is requested. A count answer that arrives later
    // replaces it.
    if (searchParam_->searchType() != quelmodal::QMDESearchTypeArea)
        resultCount_ = static_cast<std::int64_t>(listings.size());
    reconfigureHeader();
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    // Waits for the next turn of the main queue, so that the applied snapshot has become rows
    // before the visible ones are read for tracking.
    foundation::DispatchQueue::main()->async([weakSelf, firstLoad] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->showTable();
        if (auto pill = self->clippingView.lock()) pill->setHidden(false);
        self->layoutFloatingViews();
        self->tellMapAboutListings({}, firstLoad);
        auto table = self->tableView.lock();
        // The listings visible at the start are tracked for area searches only. The map has been
        // told by then in either case.
        if (!table || !self->searchParam_ || self->searchParam_->searchType() != quelmodal::QMDESearchTypeArea ||
            !self->trackingHandler_)
            return;
        // No scrolling has happened yet, so these rows are recorded here and sent at once instead
        // of waiting for scrollViewDidEndDecelerating.
        for (const auto& path : table->indexPathsForVisibleRows())
            if (auto item = self->listingItemAt(path))
                self->trackingHandler_->recordDisplayedListing(item->listing(), path);
        self->trackingHandler_->trackRecordedVisibleListings(self->resultCount_, self->numberOfPremiumItems_);
    });
}

void SearchResultPageViewController::placeBannersForCount() {
    // A first page that came before the count was placed for no hits, so without banners; the
    // list is still at its first page, so it is placed again for the count.
    const auto& source = diffableDataSource();
    const auto listings = shownListings();
    // Nothing to do while no page has arrived, when banners are already in place, or when later
    // pages were appended, because replacing the list would then rearrange rows the user may have
    // scrolled through.
    if (listings.empty() || source->bannerCount() > 0 || static_cast<std::int64_t>(listings.size()) > pageSize) return;
    auto placed =
        source->snapshot(SearchResultsDiffableDataSource::GenerationType::replace, listings, resultCount_, adsConfig());
    // The same number of items means that the count brought no banner, so the table is left as it
    // is.
    if (placed.numberOfItems() == source->snapshot().numberOfItems()) return;
    source->apply(placed, false);
}

// Ends each waiting state: it takes away the error view, uncovers the table and stops the spinner,
// which hides itself when stopped. Error handling calls it too, before it shows its own view.
void SearchResultPageViewController::showTable() {
    if (auto table = tableView.lock()) {
        table->setBackgroundView(nullptr);
        table->setHidden(false);
    }
    if (auto indicator = activityIndicatorView.lock()) indicator->stopAnimating();
}

// Gives null for a path outside the list and for a row that holds something other than a listing,
// such as a banner. Callers rely on this to pass over banner rows.
std::shared_ptr<SearchResultPageCellViewModel> SearchResultPageViewController::listingItemAt(
    const uikit::IndexPath& indexPath) {
    auto item = diffableDataSource()->itemIdentifierForIndexPath(indexPath);
    if (!item) return nullptr;
    const auto* listing = item->as<SearchResultPageCellViewModelPtr>();
    return listing ? *listing : nullptr;
}

// Counts the listings of each type other than standard. It reads the shown list, so it has to be
// called again after each change of the data source.
void SearchResultPageViewController::updatePremiumCount() {
    const auto listings = shownListings();
    numberOfPremiumItems_ = std::count_if(listings.begin(), listings.end(), [](const auto& listing) {
        return listing->topListingType() != quelmodal::QMDETopListingType::standard;
    });
}

// Does two jobs: it requests the next page when the trigger row comes up, and it loads the first
// picture of each listing in the paths.
void SearchResultPageViewController::tableViewPrefetchRowsAtIndexPaths(uikit::UITableView& table,
                                                                       const std::vector<uikit::IndexPath>& paths) {
    const auto& source = diffableDataSource();
    const long lastSection = table.numberOfSections() - 1;
    if (lastSection >= 0) {
        const long banners = source->bannerCount();
        // The last row's index less the number of banners. With a page size of 20 and 2 banners,
        // 22 rows give trigger row 19, so the request starts before the very end is reached. An
        // empty table gives -1, which matches no path.
        const long triggerRow = table.numberOfRowsInSection(lastSection) - 1 - banners;
        const long listingCount = source->snapshot().numberOfItems() - banners;
        for (const auto& path : paths) {
            if (path.section != lastSection || path.row != triggerRow) continue;
            // Three conditions stop a request: the count is reached, a page is already on its way,
            // or an empty page has marked the end. Pages count from 0, so with a page size of 20
            // trigger row 19 asks for page 19 / 20 + 1 = 1.
            if (listingCount < resultCount_ && !pageInFlight_ && !pagingExhausted_)
                requestPage(triggerRow / pageSize + 1);
            // One matching row is enough, as there is just one trigger row.
            break;
        }
    }
    for (const auto& path : paths)
        if (auto item = listingItemAt(path)) item->prefetchFirstImageIfNeeded();
}

// Requests one later page and appends it. Unlike loadSearchResults it keeps the generation,
// because it extends the current list.
void SearchResultPageViewController::requestPage(std::int64_t pageIndex) {
    if (!searchParam_) return;
    // Set before the request, so that the trigger row coming up again while the answer is pending
    // does not ask twice.
    pageInFlight_ = pageIndex;
    const auto generation = listGeneration_;
    // Later pages follow the order the list shows, so that pages never overlap or skip.
    const auto order = resultSorter_->mostRecentSortOption();
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    searchApiService_->loadSearchResults(
        *searchParam_, pageIndex, pageSize,
        isAscending(order) ? quelmodal::SortDirection::asc : quelmodal::SortDirection::desc,
        sortType(order, searchParam_->offertype().value_or("RENT")),
        [weakSelf, generation, pageIndex](quelmodal::SearchItems listings, foundation::ErrorPtr error) {
            auto self = weakSelf.lock();
            // This test has to come before pageInFlight_ is cleared: an answer for an older list
            // must not clear the mark of a request that belongs to the new one.
            if (!self || generation != self->listGeneration_) return;
            self->pageInFlight_.reset();
            if (error) return;  // the next prefetch of the trigger row asks again
            const auto& source = self->diffableDataSource();
            const long shown = source->snapshot().numberOfItems() - source->bannerCount();
            // The page must follow directly after what is shown, that is, its index must equal the
            // shown listings divided by the page size, rounded up. With a page size of 20, 40
            // listings expect page 2 and 45 expect page 3; another index would leave a gap or
            // repeat listings.
            if (pageIndex != shown / pageSize + (shown % pageSize ? 1 : 0)) return;
            // An empty page means the end, even if the count promises more. Without this mark the
            // trigger row would ask for the same page again and again.
            if (listings.empty()) {
                self->pagingExhausted_ = true;
                return;
            }
            source->apply(source->snapshot(SearchResultsDiffableDataSource::GenerationType::append, listings,
                                           self->resultCount_, self->adsConfig()),
                          true);
            self->updatePremiumCount();
            // The new listings go along separately from the full list, which tellMapAboutListings
            // reads itself. It therefore has to follow the apply.
            self->tellMapAboutListings(listings, true);
        });
}

// Reports just when this page is the list registered with the synchronizer, which viewWillAppear
// takes care of. A page that another list has replaced there stays silent.
void SearchResultPageViewController::tellMapAboutListings(const quelmodal::SearchItems& added, bool updateMapArea) {
    auto synchronizer = QMAMapListSynchronizer::sharedInstance();
    auto me = sharedController();
    if (!searchParam_ || synchronizer->list().get() != static_cast<QMASynchronizableList*>(this)) return;
    synchronizer->resultListUpdatedWithConfiguration(nullptr, searchParam_, shownListings(), added, updateMapArea, me);
}

// Stops the picture requests of rows that will not appear after all. A page already requested by
// the trigger row is still awaited.
void SearchResultPageViewController::tableViewCancelPrefetchingForRowsAtIndexPaths(
    uikit::UITableView&, const std::vector<uikit::IndexPath>& paths) {
    for (const auto& path : paths)
        if (auto item = listingItemAt(path)) item->cancelPrefetchingFirstImage();
}

void SearchResultPageViewController::tableViewWillDisplayCell(uikit::UITableView&, uikit::UITableViewCell& cell,
                                                              const uikit::IndexPath& indexPath) {
    // Second step after configure: the cell learns its row and fills its picture strip, which
    // would otherwise stay hidden. Cells of another type, such as banners, fail the cast and are
    // left alone.
    if (auto* listingCell = dynamic_cast<SearchResultPageTableViewCell*>(&cell))
        listingCell->willDisplayCell(indexPath);
    // Just records the listing. The records are sent when scrolling comes to rest, not row by row.
    if (auto item = listingItemAt(indexPath); item && trackingHandler_)
        trackingHandler_->recordDisplayedListing(item->listing(), indexPath);
}

// The table's own scrolling has come to rest. The visible rows load their second picture now, so
// that the first sideways swipe can find it ready, and the listings recorded on the way are sent.
void SearchResultPageViewController::scrollViewDidEndDecelerating(uikit::UIScrollView&) {
    if (auto table = tableView.lock())
        for (const auto& cell : table->visibleCells())
            if (auto listingCell = std::dynamic_pointer_cast<SearchResultPageTableViewCell>(cell))
                listingCell->prefetchSecondImage();
    if (trackingHandler_) trackingHandler_->trackRecordedVisibleListings(resultCount_, numberOfPremiumItems_);
}

// A dequeued header may carry old values, so count, order and delegate are set each time. Null is
// returned if the dequeued view is not of the expected type.
uikit::UIViewPtr SearchResultPageViewController::tableViewViewForHeaderInSection(uikit::UITableView& table, long) {
    auto header = std::dynamic_pointer_cast<SearchResultPageOrderHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier("SearchResultPageOrderHeaderView"));
    if (!header) return nullptr;
    header->configureHeader(resultCount_, resultSorter_->mostRecentSortOption());
    header->delegate = std::dynamic_pointer_cast<SearchResultPageOrderHeaderViewDelegate>(sharedController());
    return header;
}

// Updates a header that is on screen without reloading the section. If none is shown, nothing is
// lost, since the next one is configured when it is dequeued.
void SearchResultPageViewController::reconfigureHeader() {
    auto table = tableView.lock();
    if (!table) return;
    if (auto header =
            std::dynamic_pointer_cast<SearchResultPageOrderHeaderView>(table->headerViewForSection(resultSectionIndex)))
        header->configureHeader(resultCount_, resultSorter_->mostRecentSortOption());
}

void SearchResultPageViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView&,
                                                                      const uikit::IndexPath& indexPath) {
    auto item = listingItemAt(indexPath);
    if (!item) return;
    QMAnalytics::ResultsList::listingSelectedInList(
        *item->listing(), resultCount_, static_cast<std::size_t>(indexPath.row), searchParam_,
        resultSorter_->urlSortParameter(), resultSorter_->isAscending(), AnalyticsEvent::ListName::results)
        .track();
    showDetails(item->listing());
}

// Needs both a factory that returns a page and a navigation controller; if either is missing, the
// tap has no visible effect.
void SearchResultPageViewController::showDetails(const std::shared_ptr<quelmodal::QMDEItem>& listing) {
    const auto& factory = detailPageFactory();
    auto page = factory ? factory(listing) : nullptr;
    if (!page) return;
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

// Shows a failed load either as a full-screen view with a retry button or as a toast that leaves
// the current list in place.
void SearchResultPageViewController::showGenericError(bool fullScreen) {
    // Comes first because it removes the table's background view; called afterwards it would take
    // the error view away again.
    showTable();
    auto table = tableView.lock();
    if (fullScreen) {
        if (table) {
            table->setBackgroundView(errorView());
            // Scrolls to the resting top, which lies above the content's origin by the inset: an
            // inset of 100 gives an offset of -100.
            table->setContentOffset({0, -table->adjustedContentInset().top}, true);
        }
        return;
    }
    auto toast = errorToastView.lock();
    if (!toast) return;
    toast->setHidden(false);
    layoutFloatingViews();
    // Each toast gets its own number, and just the newest timer may hide it. If a second error
    // comes after 3 seconds, the first timer finds 2 instead of its 1 at second 4 and does
    // nothing; the toast then goes at second 7.
    const auto shown = ++toastGeneration_;
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    foundation::DispatchQueue::main()->asyncAfter(errorToastDuration, [weakSelf, shown] {
        auto self = weakSelf.lock();
        if (!self || shown != self->toastGeneration_) return;
        if (auto view = self->errorToastView.lock()) view->setHidden(true);
        // The table was shortened to end above the toast and gets its full height back here.
        self->layoutFloatingViews();
    });
}

// Swaps the error view for the spinner and loads as on opening, so that another failure shows the
// full-screen error again. The spinner hides when stopped, so it has to be made visible before it
// starts.
void SearchResultPageViewController::retryButtonTapped() {
    if (auto table = tableView.lock()) table->setBackgroundView(nullptr);
    if (auto indicator = activityIndicatorView.lock()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
    loadSearchResults(true);
}

void SearchResultPageViewController::headerViewDidTapSortButton(SearchResultPageOrderHeaderView&) {
    // The page becomes the sorter's delegate before the sheet opens, because the choice made there
    // comes back through resultSorterDidStartSorting and resultSorterDidFinishSorting.
    resultSorter_->setDelegate(std::dynamic_pointer_cast<QMAResultSorterDelegate>(sharedController()));
    if (auto sheet = resultSorter_->sortingController(view(), nullptr, searchParam_)) present(sheet, true);
}

// Covers the list while the new order is fetched. A cancelled choice leaves everything as it is.
void SearchResultPageViewController::resultSorterDidStartSorting(QMAResultSorter& sorter, bool cancelled) {
    if (cancelled) return;
    if (auto indicator = activityIndicatorView.lock()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
    if (auto table = tableView.lock()) table->setHidden(true);
    const auto listings = shownListings();
    // A refusal brings the unchanged list back at once; otherwise the table would stay hidden
    // behind the spinner.
    if (!sorter.requestSortedItems(listings, listings.size())) showTable();
}

void SearchResultPageViewController::resultSorterDidFinishSorting(
    QMAResultSorter&, const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& results) {
    // Pages asked for in the old order no longer fit behind the new one.
    ++listGeneration_;
    // Late page answers now fail the generation test and no longer clear this mark, and an end
    // found in the old order says nothing about the new one. Both are reset so that paging can
    // start again.
    pageInFlight_.reset();
    pagingExhausted_ = false;
    reconfigureHeader();
    auto table = tableView.lock();
    // The list's top rests below the bars, where its inset puts it, not at the content's origin.
    if (table) table->setContentOffset({0, -table->adjustedContentInset().top}, false);
    const auto& source = diffableDataSource();
    source->apply(
        source->snapshot(SearchResultsDiffableDataSource::GenerationType::replace, results, resultCount_, adsConfig()),
        false);
    // Reads the new list, so it follows the apply.
    updatePremiumCount();
    showTable();
    if (trackingHandler_) {
        // Arms the screen event again, so that a list in a new order is tracked like a newly
        // opened one.
        trackingHandler_->setShouldTrackScreenEvent(true);
        trackingHandler_->trackScreenEventIfNeeded(resultCount_);
    }
    QMAnalytics::ResultsList::sortingChanged(searchParam_, resultSorter_->mostRecentSortOption()).track();
}

std::shared_ptr<uikit::UIViewController> SearchResultPageViewController::viewcontrollerToPresentAd(
    SearchResultPageBannerCell&) {
    return sharedController();
}

// Called by the change observer with the listings that changed. It reloads just the rows on screen
// that show one of them and keeps the order and length of the list.
void SearchResultPageViewController::listingObserver(
    quelmodal::ListingDatabaseChangeObserver&, const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) {
    auto table = tableView.lock();
    if (!table) return;
    const auto visible = table->indexPathsForVisibleRows();
    if (visible.empty()) return;
    auto snapshot = diffableDataSource()->snapshot();
    std::vector<foundation::AnyHashable> changed;
    for (const auto& path : visible) {
        if (path.section != resultSectionIndex) continue;
        auto item = listingItemAt(path);
        // Compares pointers, so a row matches only if it holds the very same listing object.
        // Banner rows give no item and are passed over.
        if (item && std::find(listings.begin(), listings.end(), item->listing()) != listings.end())
            changed.emplace_back(item);
    }
    // Without a match the table is left alone, which saves applying an unchanged snapshot.
    if (changed.empty()) return;
    snapshot.reloadItems(changed);
    diffableDataSource()->apply(snapshot, false);
}

// Needs at least two areas; a search without an area list counts as a single location. The map's
// polygon search is unavailable while this is true.
bool SearchResultPageViewController::isMultipleLocationSearchActive() const {
    if (!searchParam_) return false;
    const auto areas = searchParam_->geoLocationAreas();
    return areas && areas->size() > 1;
}

bool SearchResultPageViewController::isPolygonSearchSupported() const { return !isMultipleLocationSearchActive(); }

// Turns the visible map rectangle into a four-corner path and searches inside it. The corners run
// around the edge: from (52, 13) and (53, 14) come (52, 13), (52, 14), (53, 14) and (53, 13).
// Another order could make the sides cross.
void SearchResultPageViewController::loadResultsForAreaWithCoordinateBounds(
    const maps::CoordinateBounds& bounds, const std::shared_ptr<foundation::NSObject>& sender) {
    if (!searchParam_ || isMultipleLocationSearchActive()) return;
    maps::Path path;
    const auto sw = bounds.southWest();
    const auto ne = bounds.northEast();
    path.addLatitudeLongitude(sw.latitude, sw.longitude);
    path.addLatitudeLongitude(sw.latitude, ne.longitude);
    path.addLatitudeLongitude(ne.latitude, ne.longitude);
    path.addLatitudeLongitude(ne.latitude, sw.longitude);
    loadResultsForPolygonPath(path.encodedPath(), sender);
    // Has to follow the call, which sets the type to polygon itself and would overwrite a value
    // set earlier.
    searchParam_->setSearchType(quelmodal::QMDESearchTypeRadius);
}

void SearchResultPageViewController::loadResultsForPolygonPath(const std::optional<std::string>& path,
                                                               const std::shared_ptr<foundation::NSObject>&) {
    if (!searchParam_) return;
    // Type and path are stored before the load and the count, because both requests are made from
    // this search object.
    searchParam_->setSearchType(quelmodal::QMDESearchTypePolygon);
    searchParam_->setPolygonPath(path);
    // Passing false makes a failure show the toast over the existing list, and tells the map not
    // to update its area.
    loadSearchResults(false);
    if (auto flap = qmuiviewcontrollers::flapViewController(*this)) flap->showFlap(true, true);
    requestCount();
    reconfigureHeader();
}

void SearchResultPageViewController::didTapFiltersButton() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
    QMAnalytics::ResultsList::tapOnFilterButton().track();
}

// The click is tracked first, even if no sheet can be shown. The two callbacks hide the alert
// button and close the sheet; they hold the page weakly, since the sheet may keep them longer than
// the page lives.
void SearchResultPageViewController::createAlertButtonTapped() {
    QMAGtmTrackingManager::sharedInstance()->fastlaneButtonClick(
        "adhoc_alert_create_result",
        std::map<std::string, std::string>{{"event_label", "alert_create_result"},
                                           {"resultsCount", std::to_string(resultCount_)}});
    const auto& factory = createAlertFactory();
    if (!factory || !searchParam_) return;
    std::weak_ptr<SearchResultPageViewController> weakSelf =
        std::static_pointer_cast<SearchResultPageViewController>(sharedController());
    auto sheet = factory(
        searchParam_,
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->hideCreateAlertButton();
        },
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->dismiss(true);
        });
    if (sheet) present(uikit::UINavigationController::create(sheet), true);
}

void SearchResultPageViewController::hideCreateAlertButton() {
    if (auto button = createAlertButton.lock()) button->setHidden(true);
    auto map = mapButton.lock();
    if (auto divider = dividerView.lock()) divider->setHidden(!map || map->isHidden());
    // Shrinks the button bar to what is left: from 301 to 150 if the map button remains, or to
    // nothing, in which case the bar is hidden.
    layoutFloatingViews();
}

void SearchResultPageViewController::mapButtonTapped() {
    if (const auto& navigate = mapNavigation()) navigate(*this);
    QMAnalytics::ResultsList::tapOnMapButton().track();
}

void SearchResultPageViewController::onBack() {
    if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

// The buttons are checked on each appearance, since an alert for this search may have been saved
// or deleted while the page was covered.
void SearchResultPageViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!searchParam_) return;
    auto create = createAlertButton.lock();
    auto map = mapButton.lock();
    // A button whose screen is not there yet is not offered.
    if (create)
        create->setHidden(quelmodal::QMDServiceFactory::objectService()->existsAlertWithParameter(searchParam_) ||
                          !createAlertFactory());
    if (map) map->setHidden(hasFlapController() || !mapNavigation());
    // The divider belongs between two buttons, so it goes as soon as one of them is hidden.
    if (auto divider = dividerView.lock())
        divider->setHidden((create && create->isHidden()) || (map && map->isHidden()));
    layoutFloatingViews();
    // Registers the page as the list that goes with the map. Until then tellMapAboutListings sends
    // nothing for it.
    QMAMapListSynchronizer::sharedInstance()->setList(
        std::dynamic_pointer_cast<QMASynchronizableList>(sharedController()));
}

void SearchResultPageViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (trackingHandler_) trackingHandler_->trackScreenEventIfNeeded(resultCount_);
}

void SearchResultPageViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Arms the screen event again, so that coming back to the page is tracked as a new view.
    if (trackingHandler_) trackingHandler_->setShouldTrackScreenEvent(true);
}

void SearchResultPageViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    layoutFloatingViews();
}

// Places the button bar, the toast, the table and the spinner from the current bounds. It runs on
// each layout and after each change of visibility, and returns if the view is not loaded, so
// calling it early does not force a load.
void SearchResultPageViewController::layoutFloatingViews() {
    auto root = viewIfLoaded();
    if (!root) return;
    const auto bounds = root->bounds();
    const auto insets = root->safeAreaInsets();
    auto create = createAlertButton.lock();
    auto map = mapButton.lock();
    auto divider = dividerView.lock();
    auto pill = clippingView.lock();
    const bool showsCreate = create && !create->isHidden();
    const bool showsMap = map && !map->isHidden();
    constexpr uikit::CGFloat buttonWidth = 150, pillHeight = 44;
    // Both buttons with the divider take 150 + 150 + 1 = 301, one takes 150 and none takes 0.
    const uikit::CGFloat width =
        (showsCreate ? buttonWidth : 0) + (showsMap ? buttonWidth : 0) + (showsCreate && showsMap ? 1 : 0);
    // Lower edge of the bar, 16 above the safe area. With a height of 667 and a bottom inset of 34
    // it is 617, so the bar spans 573 to 617.
    const uikit::CGFloat bottom = bounds.height() - insets.bottom - 16;
    if (pill) {
        pill->setFrame({(bounds.width() - width) / 2, bottom - pillHeight, width, pillHeight});
        pill->layer()->setCornerRadius(pillHeight / 2);
        // An empty bar is hidden but never shown again from here; that is left to showFirstPage
        // and the state restoration.
        if (width <= 0) pill->setHidden(true);
        // Running position from the left: with both buttons the first starts at 0, the divider at
        // 150 and the map button at 151. A lone button starts at 0.
        uikit::CGFloat x = 0;
        if (showsCreate) {
            create->setFrame({x, 0, buttonWidth, pillHeight});
            x += buttonWidth;
        }
        if (divider && showsCreate && showsMap) {
            divider->setFrame({x, 10, 1, pillHeight - 20});
            x += 1;
        }
        if (showsMap) map->setFrame({x, 0, buttonWidth, pillHeight});
    }
    auto table = tableView.lock();
    if (table) {
        // Back to full height first, because an earlier pass may have shortened the table for a
        // toast; the toast part below shortens it again if needed.
        table->setFrame(bounds);
        auto inset = table->contentInset();
        // Lets the last rows scroll clear of the floating bar: 44 for the bar, 16 below it and 8
        // above it make 68. Just the bottom is changed, so the other insets are kept.
        inset.bottom = pill && !pill->isHidden() && width > 0 ? pillHeight + 16 + 8 : 0;
        table->setContentInset(inset);
    }
    if (auto toast = errorToastView.lock()) {
        // The toast sits 12 above the bar, or takes its place when the bar is hidden. With a
        // bottom of 617 and the bar shown it spans 505 to 561.
        const uikit::CGFloat toastBottom = (pill && !pill->isHidden()) ? bottom - pillHeight - 12 : bottom;
        toast->setFrame({16, toastBottom - 56, bounds.width() - 32, 56});
        if (!toast->subviews().empty()) toast->subviews().front()->setFrame({12, 0, bounds.width() - 56, 56});
        // While the toast shows, the list ends above it rather than running under its text.
        if (table && !toast->isHidden())
            table->setFrame({0, 0, bounds.width(), std::max<uikit::CGFloat>(0, toast->frame().minY() - 8)});
    }
    if (auto indicator = activityIndicatorView.lock()) indicator->setCenter({bounds.midX(), bounds.midY()});
}

void SearchResultPageViewController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
    SimpleImageDownloader().deleteCachedImages();
}

// Saves what is needed to rebuild the page without a request: the search, the listings, the count,
// the order and the scroll position. Without a table the position is stored as the origin.
void SearchResultPageViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    UIViewController::encodeRestorableState(coder);
    auto table = tableView.lock();
    stateRestorationClass_->encodeRestorableState(searchParam_, shownListings(), resultCount_,
                                                  resultSorter_->mostRecentSortOption(),
                                                  table ? table->contentOffset() : uikit::CGPoint{0, 0}, coder);
}

// Takes over just the count and the order. The list itself is rebuilt in
// applicationFinishedRestoringState, which already needs both for the snapshot and the tracking
// handler.
void SearchResultPageViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    UIViewController::decodeRestorableState(coder);
    stateRestorationClass_->decodeRestorableState(coder);
    resultCount_ = stateRestorationClass_->restoredResultCount;
    resultSorter_->setMostRecentSortOption(stateRestorationClass_->restoredSortOption);
}

void SearchResultPageViewController::applicationFinishedRestoringState() {
    UIViewController::applicationFinishedRestoringState();
    stateRestorationClass_->applicationFinishedRestoringState();
    // Without its search the page has nothing to show, so it removes itself from the navigation
    // stack.
    if (!stateRestorationClass_->restoredSearchParam) {
        if (auto navigation = navigationController()) navigation->popViewController(true);
        return;
    }
    searchParam_ = stateRestorationClass_->restoredSearchParam;
    trackingHandler_ = std::make_shared<SRPTrackingHandler>(searchParam_, resultSorter_, shouldIncludeAds());
    loadViewIfNeeded();
    const auto& source = diffableDataSource();
    source->apply(source->snapshot(SearchResultsDiffableDataSource::GenerationType::append,
                                   stateRestorationClass_->restoredListings, resultCount_, adsConfig()),
                  true);
    updatePremiumCount();
    showTable();
    if (auto pill = clippingView.lock()) pill->setHidden(false);
    if (auto table = tableView.lock()) {
        // The rows have to be laid out before the offset is set. Until then the content has no
        // real height, and a position far down the list could not be kept.
        table->layoutIfNeeded();
        table->setContentOffset(stateRestorationClass_->restoredContentOffset, false);
    }
}

// Registers the nibs of the page and of everything in it, with the page's own view built in code.
// The views are added from back to front, so the bar and the toast lie over the table.
void registerSearchResultPageNibs() {
    registerSearchResultPageTableViewCellNibs();
    registerSearchResultPageBannerCellNib();
    registerSearchResultPageOrderHeaderViewNib();
    registerTableViewStateNibs();
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "SearchResultPageViewController",
        [](const std::shared_ptr<foundation::NSObject>& owner) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            // The owner is the page that loads its view. If it is of another type, the view tree
            // is still returned, but without outlets and button targets.
            auto page = std::dynamic_pointer_cast<SearchResultPageViewController>(owner);
            auto root = uikit::UIView::create(uikit::CGRect{0, 0, 375, 667});
            root->setBackgroundColor(quelmoWhite());
            auto table = uikit::UITableView::create(root->bounds(), uikit::UITableViewStyle::plain);
            table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                       uikit::UIViewAutoresizingFlexibleHeight);
            table->setSeparatorStyle(uikit::UITableViewCellSeparatorStyle::none);
            table->setBackgroundColor(quelmoWhite());
            // The spinner runs alone at first; showTable uncovers the table when there is a list
            // or an error to show.
            table->setHidden(true);
            root->addSubview(table);

            auto indicator = uikit::UIActivityIndicatorView::create(uikit::UIActivityIndicatorViewStyle::large);
            indicator->setHidesWhenStopped(true);
            indicator->startAnimating();
            root->addSubview(indicator);

            auto pill = uikit::UIView::create(uikit::CGRect{0, 0, 301, 44});
            pill->setBackgroundColor(quelmoBlue60());
            // The bar's rounded ends come from a corner radius set in layoutFloatingViews, and the
            // buttons inside would stick out of them without clipping.
            pill->setClipsToBounds(true);
            // The buttons float over the list, whose last rows scroll clear of them.
            pill->setFloatsOverContent(true);
            auto button = [](const std::string& key) {
                auto made = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
                made->setTitle(foundation::NSLocalizedString(key), uikit::UIControlStateNormal);
                made->setTitleColor(quelmoWhite(), uikit::UIControlStateNormal);
                made->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
                return made;
            };
            auto create = button("searchResult.button.createAlert");
            auto map = button("searchResult.button.map");
            auto divider = uikit::UIView::create(uikit::CGRect{150, 10, 1, 24});
            divider->setBackgroundColor(quelmoWhite());
            for (const uikit::UIViewPtr& view : std::initializer_list<uikit::UIViewPtr>{create, divider, map})
                pill->addSubview(view);
            root->addSubview(pill);

            auto toast = uikit::UIView::create(uikit::CGRect{16, 540, 343, 56});
            toast->setBackgroundColor(quelmoGrey90());
            toast->layer()->setCornerRadius(8);
            toast->setHidden(true);
            auto toastText = std::make_shared<uikit::UILabel>(uikit::CGRect{12, 0, 319, 56});
            toastText->setText(foundation::NSLocalizedString("searchResult.errorToast"));
            toastText->setTextColor(quelmoWhite());
            toastText->setNumberOfLines(2);
            toastText->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::footnote));
            // The label has to stay the toast's first subview, because layoutFloatingViews finds
            // it by that position to resize it.
            toast->addSubview(toastText);
            root->addSubview(toast);

            if (page) {
                // The page takes the root before the outlets are filled. They are weak, and the
                // views behind them live through their parents up to this root.
                page->setView(root);
                page->tableView = table;
                page->activityIndicatorView = indicator;
                page->createAlertButton = create;
                page->mapButton = map;
                page->dividerView = divider;
                page->errorToastView = toast;
                page->clippingView = pill;
                create->addTarget(page,
                                  uikit::selector<&SearchResultPageViewController::createAlertButtonTapped>(
                                      "createAlertButtonTapped:"),
                                  uikit::UIControlEventTouchUpInside);
                map->addTarget(page,
                               uikit::selector<&SearchResultPageViewController::mapButtonTapped>("mapButtonTapped:"),
                               uikit::UIControlEventTouchUpInside);
            }
            return {root};
        });
}

}  // namespace quelmoapp
