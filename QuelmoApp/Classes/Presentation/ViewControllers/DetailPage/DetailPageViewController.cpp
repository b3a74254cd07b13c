#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/Images/ImageServiceOutputSize.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionCells.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageWarningHeaderView/DetailPageWarningHeaderView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/CAGradientLayer+QMA.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr double detailPageGradientFadeDuration = 0.5;
constexpr uikit::CGFloat detailPageParallaxFactor = 50;

void registerDetailPageViewControllerNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(),
        std::string(DetailPageViewController::restorationIdentifierValue),
        [](const std::shared_ptr<foundation::NSObject>& owner) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto page = std::dynamic_pointer_cast<DetailPageViewController>(owner);
            auto view = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
            view->setBackgroundColor(quelmoWhite());
            auto table = uikit::UITableView::create(view->bounds(), uikit::UITableViewStyle::plain);
            table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                       uikit::UIViewAutoresizingFlexibleHeight);
            table->setBackgroundColor(quelmoWhite());
            view->addSubview(table);
            auto spinner = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::large);
            spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
            view->addSubview(spinner);
            uikit::NSLayoutConstraint::activateConstraints({
                spinner->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
                spinner->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
            });
            if (page) {
                page->setView(view);
                page->tableView = table;
                page->spinner = spinner;
            }
            return {view};
        });
}

// Restoration answers a page for a stored id; anything else restores nothing.
uikit::UIViewControllerPtr restoreDetailPage(const std::vector<std::string>&, foundation::NSKeyedUnarchiver& coder) {
    const auto advId = coder.decodeStringForKey("advId");
    if (!advId) return nullptr;
    return std::make_shared<DetailPageViewController>(*advId);
}

}  // namespace

void registerDetailPageNibs() {
    static const bool registered = [] {
        registerDetailPageViewControllerNib();
        registerDetailPageImageTableViewCellNib();
        registerDetailPageContactedTableViewCellNib();
        registerDetailPageMapTableViewCellNib();
        registerDetailPageMainInformationTableViewCellNib();
        registerDetailPageWarningHeaderViewNib();
        registerDetailPageSectionCellNibs();
        uikit::UIViewControllerRegisterRestorationClass(std::string(DetailPageViewController::restorationClassName),
                                                        restoreDetailPage);
        return true;
    }();
    (void)registered;
}

DetailPageViewController::DetailPageViewController(std::optional<std::string> advId,
                                                   std::shared_ptr<quelmodal::QMDEItem> listing,
                                                   std::shared_ptr<DetailPageDataSource> dataSource)
    : uikit::UIViewController((registerDetailPageNibs(), std::optional<std::string>(restorationIdentifierValue)),
                              nullptr),
      advId_(std::move(advId)),
      listing_(std::move(listing)),
      dataSource_(std::move(dataSource)) {
    // Read when the page is pushed, before its view loads.
    setHidesBottomBarWhenPushed(true);
}

DetailPageViewController::DetailPageViewController(std::shared_ptr<quelmodal::QMDEItem> listing)
    : DetailPageViewController(listing ? listing->advID() : std::nullopt, listing,
                               DetailPageDataSource::create(listing)) {}

DetailPageViewController::DetailPageViewController(std::string advId)
    : DetailPageViewController(advId, nullptr, DetailPageDataSource::create(advId)) {}

void DetailPageViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    dataSource_->setDelegate(uikit::weakAs<DetailPageDataSourceDelegate>(*this));
    setHidesBottomBarWhenPushed(true);
    setRestorationIdentifier(std::string(restorationIdentifierValue));
    setRestorationClass(std::string(restorationClassName));
    auto navigation = navigationController();
    wasTraslucent_ = navigation ? navigation->navigationBar()->isTranslucent() : true;
    auto table = this->table();
    table->setContentInsetAdjustmentBehavior(uikit::UIScrollViewContentInsetAdjustmentBehavior::never);
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::never);
    setupTableView();
    if (auto indicator = spinner.lock()) {
        indicator->setColor(uikit::UIColor::darkGrayColor());
        indicator->startAnimating();
    }
    dataSource_->downloadListingInformationIfNeeded();
    configureNavigationBar();
    table->setEstimatedSectionHeaderHeight(75);
    // The favourite state may change with the server's; the bar buttons follow it then.
    quelmodal::QMDServiceFactory::objectService()->syncronizeFavouritesWithCompletion(
        [weak = uikit::weakAs<DetailPageViewController>(*this)](std::vector<std::shared_ptr<quelmodal::QMDEItem>>,
                                                               foundation::ErrorPtr) {
            if (auto page = weak.lock()) page->configureNavigationBar();
        });
}

const std::shared_ptr<uikit::UIBarButtonItem>& DetailPageViewController::favBarButton() {
    if (!favBarButton_)
        favBarButton_ = uikit::UIBarButtonItem::withImage(icons::heartImage(), uikit::UIBarButtonItemStyle::plain,
                                                          uikit::weakAs<foundation::NSObject>(*this).lock());
    return favBarButton_;
}

void DetailPageViewController::configureNavigationBar() {
    auto heart = favBarButton();
    const bool favourited = listing_ && listing_->isFavourited();
    heart->setImage(favourited ? icons::heartFillImage() : icons::heartImage());
    heart->setAccessibilityLabel(favourited ? icons::heartFillImageAccessibilityLabel()
                                            : foundation::NSLocalizedString("preview.watchlist.add"));
    if (navigationItem()->rightBarButtonItems() != std::vector<std::shared_ptr<uikit::UIBarButtonItem>>{heart})
        navigationItem()->setRightBarButtonItems({heart});
}

void DetailPageViewController::setupTableView() {
    auto table = this->table();
    table->setDataSource(uikit::weakAs<uikit::UITableViewDataSource>(*this));
    table->setDelegate(uikit::weakAs<uikit::UITableViewDelegate>(*this));
    cellregistration::registerCell<DetailPageImageTableViewCell>(*table);
    cellregistration::registerCell<DetailPageContactedTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMapTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMainInformationTableViewCell>(*table);
    registerDetailPageSectionCells(*table);
    cellregistration::registerHeaderFooterView<DetailPageWarningHeaderView>(*table);
    table->setSeparatorColor(uikit::UIColor::clearColor());
}

// MARK: Publications and failures

void DetailPageViewController::dataSourceDidUpdateViewModels(DetailPageDataSource&,
                                                             const DetailPageSections& viewModels,
                                                             const std::shared_ptr<quelmodal::QMDEItem>& forListing) {
    foundation::dispatchPreconditionOnMain("DetailPageViewController::dataSourceDidUpdateViewModels");
    auto indicator = spinner.lock();
    const bool first = indicator && indicator->isAnimating();
    if (first && forListing) {
        // The first publication of the page: the page view counts once.
        QMAnalytics::DetailPage::screen(*forListing, true).track();
        QMATrackingService::sharedInstance()->velmarTrackingTrackDetailpageForItem(forListing);
    }
    listing_ = forListing;
    cellViewModels_ = viewModels;
    auto table = this->table();
    if (table) {
        table->reloadData();
        table->setSeparatorColor(std::nullopt);
    }
    if (indicator) indicator->stopAnimating();
    configureNavigationBar();
    // Until now there was no picture behind the bar: it takes the look the pictures give it.
    if (first && table && table->window() && storedBarStyle_ != uikit::UIStatusBarStyle::defaultStyle) {
        table->layoutIfNeeded();
        scrollViewDidScroll(*table);
    }
}

void DetailPageViewController::dataSourceDidFailWithServerError(DetailPageDataSource&) {
    if (auto indicator = spinner.lock()) indicator->stopAnimating();
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void DetailPageViewController::dataSourceDownloadDidFailWithError(DetailPageDataSource&, DetailPageDataSourceError) {
    if (auto indicator = spinner.lock()) indicator->stopAnimating();
    // An offline listing keeps showing its stored data.
    if (listing_ && listing_->isOffline()) return;
    leaveAfterFailure();
}

void DetailPageViewController::leaveAfterFailure() {
    if (auto presenting = presentingViewController()) {
        presenting->dismiss(true, [] { qmuiviewcontrollers::QMUIAlerts::showDetailpageNotInDBAlert(); });
        return;
    }
    qmuiviewcontrollers::QMUIAlerts::showDetailpageNotInDBAlert();
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// MARK: Appearance

void DetailPageViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    createGradientIfNeeded();
    // A transparent bar needs the pictures behind it: while loading, the bar stays opaque.
    if (storedBarStyle_ != uikit::UIStatusBarStyle::defaultStyle && !cellViewModels_.empty())
        setBlackStyle();
    else
        setDefaultStyle();
}

void DetailPageViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    QMAGtmTrackingManager::sharedInstance()->setPageLeadType(QMAGtmTrackingManagerLeadType::stickyButtonPdp);
    nudgePresenter_->presentNoFavouritesNudgeIfNeededOn(uikit::weakAs<uikit::UIViewController>(*this).lock(),
                                                        nullptr, favBarButton());
}

void DetailPageViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    storedBarStyle_ = currentBarStyle_;
    setDefaultStyle();
    if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(wasTraslucent_);
    if (isMovingFromParentViewController() && listing_) QMAnalytics::DetailPage::navigateBack(*listing_).track();
}

void DetailPageViewController::viewWillTransitionToSize(uikit::CGSize size,
                                                        uikit::UIViewControllerTransitionCoordinator& coordinator) {
    uikit::UIViewController::viewWillTransitionToSize(size, coordinator);
    if (!gradient_) return;
    auto frame = gradient_->frame();
    frame.size.width = size.width;
    gradient_->setFrame(frame);
}

void DetailPageViewController::createGradientIfNeeded() {
    auto navigation = navigationController();
    if (gradient_ || !navigation) return;
    const uikit::CGSize size{view()->bounds().width(),
                             navigation->navigationBar()->frame().height() + qmuicontrols::statusBarHeight()};
    gradient_ = detailPageGradient(size);
    gradient_->setOpacity(0);
    view()->layer()->addSublayer(gradient_);
}

std::shared_ptr<uikit::UINavigationItem> DetailPageViewController::backItemShownOnThisPage() const {
    auto navigation = navigationController();
    if (!navigation) return nullptr;
    const auto& stack = navigation->viewControllers();
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i].get() == this) return stack[i - 1]->navigationItem();
    }
    return nullptr;
}

void DetailPageViewController::setBlackStyle() {
    if (currentBarStyle_ == uikit::UIStatusBarStyle::lightContent) return;
    if (auto back = backItemShownOnThisPage()) back->setBackButtonTitle(std::string());
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        uikit::UINavigationBarAppearance appearance;
        appearance.configureWithTransparentBackground();
        // A bar tint would paint over the picture: it waits aside until the bar is opaque again.
        if (bar->barTintColor()) storedBarTintColor_ = bar->barTintColor();
        bar->setBarTintColor(std::nullopt);
        bar->setStandardAppearance(appearance);
        bar->setCompactAppearance(appearance);
        bar->setScrollEdgeAppearance(appearance);
        if (auto top = bar->topItem())
            top->setBackButtonDisplayMode(uikit::UINavigationItemBackButtonDisplayMode::minimal);
        bar->setTranslucent(true);
        // White in either appearance: the buttons stand on the picture's dark gradient.
        bar->setTintColor(uikit::UIColor::whiteColor());
        currentBarStyle_ = uikit::UIStatusBarStyle::lightContent;
        setNeedsStatusBarAppearanceUpdate();
    }
    if (gradient_) animateOpacity(*gradient_, 0, 1, detailPageGradientFadeDuration);
}

void DetailPageViewController::setDefaultStyle() {
    if (currentBarStyle_ == uikit::UIStatusBarStyle::defaultStyle) return;
    if (auto back = backItemShownOnThisPage()) back->setBackButtonTitle(foundation::NSLocalizedString("button.back"));
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        uikit::UINavigationBarAppearance appearance;
        appearance.configureWithOpaqueBackground();
        if (storedBarTintColor_) bar->setBarTintColor(storedBarTintColor_);
        bar->setStandardAppearance(appearance);
        bar->setCompactAppearance(appearance);
        bar->setScrollEdgeAppearance(appearance);
        bar->setTranslucent(false);
        bar->setTintColor(quelmoBlue60());
        currentBarStyle_ = uikit::UIStatusBarStyle::defaultStyle;
        setNeedsStatusBarAppearanceUpdate();
    }
    if (gradient_) animateOpacity(*gradient_, 1, 0, detailPageGradientFadeDuration);
}

// MARK: The table

long DetailPageViewController::numberOfSectionsInTableView(uikit::UITableView&) {
    return static_cast<long>(cellViewModels_.size());
}

long DetailPageViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    if (section < 0 || section >= static_cast<long>(cellViewModels_.size())) return 0;
    return static_cast<long>(cellViewModels_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<uikit::UITableViewCell> DetailPageViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    const auto& viewModel =
        cellViewModels_.at(static_cast<std::size_t>(indexPath.section)).at(static_cast<std::size_t>(indexPath.row));
    auto cell = viewModel->tableViewCellForRowAt(tableView, indexPath);
    cell->setDelegate(uikit::weakAs<DetailPageTableViewCellDelegate>(*this));
    cell->configureCell(viewModel);
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    return cell;
}

uikit::CGFloat DetailPageViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                                          const uikit::IndexPath& indexPath) {
    if (indexPath.section != 0) return uikit::UITableViewAutomaticDimension;
    const auto traits = traitCollection();
    return DetailPageDataSource::imageRowHeight(tableView.bounds().width(), traits.horizontalSizeClass,
                                                traits.verticalSizeClass);
}

uikit::CGFloat DetailPageViewController::tableViewHeightForHeaderInSection(uikit::UITableView&, long section) {
    if (section == 1 && listing_ && listing_->isOffline()) return uikit::UITableViewAutomaticDimension;
    return 0;
}

uikit::UIViewPtr DetailPageViewController::tableViewViewForHeaderInSection(uikit::UITableView& tableView,
                                                                           long section) {
    if (section != 1 || !listing_ || !listing_->isOffline()) return nullptr;
    return cellregistration::dequeueReusableHeaderFooterView<DetailPageWarningHeaderView>(tableView);
}

void DetailPageViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView&,
                                                                const uikit::IndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(cellViewModels_.size())) return;
    const auto& section = cellViewModels_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(section.size())) return;
    auto pictures =
        std::dynamic_pointer_cast<DetailPageImageViewModel>(section[static_cast<std::size_t>(indexPath.row)]);
    if (!pictures || pictures->imagesCount() < 1) return;
    openImageGallery(*pictures);
}

void DetailPageViewController::openImageGallery(const DetailPageImageViewModel& viewModel) {
    const auto listing = viewModel.listing();
    QMAnalytics::DetailPage::openImageGallery(*listing).track();
    using qmuiviewcontrollers::QMUIVCImageGalleryViewController;
    auto gallery = QMUIVCImageGalleryViewController::createImageGalleryWithPresentationMode(
        qmuiviewcontrollers::QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, viewModel.currentIndex(), {0, 0});
    for (const auto& picture : viewModel.images()) {
        gallery->imageURLs.push_back(imageURL(picture->url(), ImageServiceOutputSize::small));
        gallery->imageTitles.push_back(picture->title());
    }
    gallery->setPresentationMode(qmuiviewcontrollers::QMUIVCImageGalleryPresentationModeFullscreen);
    gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    using Event = AnalyticsEvent;
    gallery->willExitGallery = [listing] { QMAnalytics::DetailPage::closeImageGallery(*listing).track(); };
    gallery->didSwipeNextImage = [listing] {
        QMAnalytics::DetailPage::swipeImage(*listing, Event::InteractionContainer::imageGalleryFullScreen,
                                            Event::InteractionGoal::openNextImage,
                                            Event::InteractionElement::swipeImageLeft)
            .track();
    };
    gallery->didSwipePreviousImage = [listing] {
        QMAnalytics::DetailPage::swipeImage(*listing, Event::InteractionContainer::imageGalleryFullScreen,
                                            Event::InteractionGoal::openPreviousImage,
                                            Event::InteractionElement::swipeImageRight)
            .track();
    };
    gallery->willChangeOrientation = [listing] {
        // Face up, face down and unknown say nothing about how the pictures are shown.
        switch (uikit::UIDevice::currentDevice().orientation()) {
            case uikit::UIDeviceOrientation::portrait:
                QMAnalytics::DetailPage::rotateGallery(*listing, Event::InteractionElement::rotateToPortrait).track();
                break;
            case uikit::UIDeviceOrientation::landscapeLeft:
            case uikit::UIDeviceOrientation::landscapeRight:
                QMAnalytics::DetailPage::rotateGallery(*listing, Event::InteractionElement::rotateToLandscape).track();
                break;
            default:
                break;
        }
    };
    present(gallery, true);
}

void DetailPageViewController::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
    auto table = this->table();
    if (!table || &scrollView != table.get()) return;
    std::shared_ptr<DetailPageImageTableViewCell> pictures;
    for (const auto& cell : table->visibleCells()) {
        pictures = std::dynamic_pointer_cast<DetailPageImageTableViewCell>(cell);
        if (pictures) break;
    }
    if (!pictures) {
        setDefaultStyle();
        return;
    }
    if (auto carousel = pictures->gallery.lock()) {
        auto frame = carousel->frame();
        if (frame.height() > 0)
            frame.origin.y =
                (scrollView.contentOffset().y - pictures->frame().origin.y) / frame.height() * detailPageParallaxFactor;
        carousel->setFrame(frame);
    }
    setBlackStyle();
}

// MARK: Cell requests

void DetailPageViewController::cellDidChangeHeight(DetailPageTableViewCell&) {
    if (auto table = this->table()) table->performBatchUpdates(nullptr, nullptr);
}

void DetailPageViewController::doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr&) {
    present(controller, true);
}

// MARK: Restoration

void DetailPageViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    if (advId_) coder.encodeObject(foundation::Value(*advId_), "advId");
}

void DetailPageViewController::applicationFinishedRestoringState() {
    if (advId_) {
        if (auto stored = quelmodal::ListingStore().listingWithID(*advId_)) dataSource_->restoreListing(stored);
    }
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, true);
}

}  // namespace quelmoapp
