/*
 * Builds and runs the page of one listing: a table of sections with pictures on top, a contact bar
 * with two buttons, and a navigation bar whose look follows the scrolling. The view is laid out in
 * code and registered under the nib name; viewDidLoad then connects the data source and starts the
 * download. Each publication replaces the listing and the view models together, reloads the table
 * and rebuilds the contact data. Bar style, spinner and listing are shared by these steps, so
 * their order matters.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/Images/ImageServiceOutputSize.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionCells.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageWarningHeaderView/DetailPageWarningHeaderView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContainerViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/CAGradientLayer+QMA.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr double detailPageGradientFadeDuration = 0.5;
// How far below the bar the shade fades out.
constexpr uikit::CGFloat detailPageGradientFadeHeight = 48;
// Points by which the pictures lag behind once the table has scrolled by one full height of the
// carousel; scrollViewDidScroll scales it by the scrolled share.
constexpr uikit::CGFloat detailPageParallaxFactor = 50;

constexpr uikit::CGFloat contactBarMargin = 16;
constexpr uikit::CGFloat contactButtonHeight = 48;

// One button of the contact bar: white text on the call-to-action colour, which the offline state
// turns grey.
std::shared_ptr<uikit::UIButton> contactBarButton(const std::string& titleKey) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    button->setTitle(foundation::NSLocalizedString(titleKey), uikit::UIControlStateNormal);
    button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
    button->setTitleColor(quelmoGrey90(), uikit::UIControlStateDisabled);
    button->titleLabel()->setFont(qmuibase::quelmoFontSemiBold(17));
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // A long translation may shrink to 70 per cent, from 17 to 11.9 points, before it is cut off.
    button->titleLabel()->setMinimumScaleFactor(0.7);
    // The title colours above follow the enabled state by themselves, but the background has one
    // colour for both states, so setupListingViewState has to swap it by hand.
    button->setBackgroundColor(quelmoMagenta50CTA());
    button->layer()->setCornerRadius(4);
    return button;
}

// Registers a builder under the page's nib name. The builder gets the page as its owner, lays out
// table, contact bar and spinner, and hands them to the page as outlets.
void registerDetailPageViewControllerNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(),
        std::string(DetailPageViewController::restorationIdentifierValue),
        [](const std::shared_ptr<foundation::NSObject>& owner) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            // Null for any other owner; the view is still built then, but no outlets or button
            // targets are connected.
            auto page = std::dynamic_pointer_cast<DetailPageViewController>(owner);
            auto view = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
            view->setBackgroundColor(quelmoWhite());
            auto table = uikit::UITableView::create(view->bounds(), uikit::UITableViewStyle::plain);
            // The constraints below place the table; a translated autoresizing mask would add
            // constraints of its own and conflict with them.
            table->setTranslatesAutoresizingMaskIntoConstraints(false);
            table->setBackgroundColor(quelmoWhite());
            view->addSubview(table);
            // The contact bar: call, then e-mail; hidden until the listing's sections are shown.
            auto call = contactBarButton("detail.callAction.title");
            auto email = contactBarButton("contactform.message");
            auto bar = uikit::UIStackView::create({call, email});
            bar->setAxis(uikit::UILayoutConstraintAxis::horizontal);
            // A hidden button drops out of the stack's layout, so when setupContactData hides the
            // call button, the e-mail button takes the full width.
            bar->setDistribution(uikit::UIStackViewDistribution::fillEqually);
            bar->setSpacing(8);
            bar->setTranslatesAutoresizingMaskIntoConstraints(false);
            bar->setHidden(true);
            view->addSubview(bar);
            auto spinner = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::large);
            spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
            view->addSubview(spinner);
            auto guide = view->safeAreaLayoutGuide();
            // The table starts at the very top of the view, not at the safe area, so that the
            // pictures lie behind the navigation bar. The contact bar keeps inside the safe area.
            // It also keeps its height of 48 while hidden, so the table does not change size when
            // the bar appears.
            uikit::NSLayoutConstraint::activateConstraints({
                table->topAnchor().constraintEqualTo(view->topAnchor()),
                table->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
                table->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
                table->bottomAnchor().constraintEqualTo(bar->topAnchor(), -8),
                bar->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), contactBarMargin),
                bar->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -contactBarMargin),
                bar->heightAnchor().constraintEqualToConstant(contactButtonHeight),
                bar->bottomAnchor().constraintEqualTo(guide->bottomAnchor(), -8),
                spinner->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
                spinner->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
            });
            if (page) {
                // The view hierarchy keeps the subviews alive. The page reaches the spinner, the
                // bar and the call button through references that it must lock and test before
                // each use.
                page->setView(view);
                page->tableView = table;
                page->spinner = spinner;
                page->callButton = call;
                page->emailButton = email;
                page->contactButtonsHolderStackView = bar;
                call->addTarget(page, uikit::selector<&DetailPageViewController::didTapCallButton>("didTapCallButton:"),
                                uikit::UIControlEventTouchUpInside);
                email->addTarget(page,
                                 uikit::selector<&DetailPageViewController::didTapEmailButton>("didTapEmailButton:"),
                                 uikit::UIControlEventTouchUpInside);
            }
            return {view};
        });
}

// Restoration answers a page for a stored id; anything else restores nothing.
uikit::UIViewControllerPtr restoreDetailPage(const std::vector<std::string>&, foundation::NSKeyedUnarchiver& coder) {
    // The key must stay the one encodeRestorableState writes. Only the id is stored, so the page
    // is rebuilt without its listing and gets that later.
    const auto advId = coder.decodeStringForKey("advId");
    if (!advId) return nullptr;
    return std::make_shared<DetailPageViewController>(*advId);
}

// Whether a watchlist change names the page's listing; an entry without an id names a page without one.
bool watchlistItemsConcern(const WatchlistEntryChangedItems& items, const std::optional<std::string>& advId) {
    return std::any_of(items.begin(), items.end(), [&](const auto& entry) {
        const auto id = entry.find("advID");
        // For a page with the id 42, an entry with 42 matches, while an entry with 7 or without an
        // id does not. A page without an id matches only an entry without one.
        return id == entry.end() ? !advId : advId && id->second == *advId;
    });
}

}  // namespace

// Setting the query items replaces any query the listing's address already had. For the language
// code de the campaign reads l-de!s-qel!m1-ios!m2-sh!md-ow. An address that cannot be split into
// components gives no link.
std::optional<foundation::URL> detailPageShareURL(const foundation::URL& objectURL, const std::string& languageCode) {
    auto components = foundation::URLComponents::create(objectURL.absoluteString());
    if (!components) return std::nullopt;
    components->setQueryItems(std::vector<foundation::URLQueryItem>{
        {"utm_source", "qel"},
        {"utm_medium", "ios-sh"},
        {"utm_campaign", "l-" + languageCode + "!s-qel!m1-ios!m2-sh!md-ow"},
    });
    return components->url();
}

void registerDetailPageNibs() {
    // The initialiser of a local static runs once, even with several callers, so the registrations
    // are not repeated for later pages.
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

// The other two constructors end up here. The comma expression registers the nibs and the
// restoration class before the base is built with the nib's name, so a page never exists without
// them.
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

// The listing gives both the id and the data source, so the two agree from the start; a null
// listing makes a page without an id. It is copied rather than moved because the arguments are
// evaluated in no fixed order.
DetailPageViewController::DetailPageViewController(std::shared_ptr<quelmodal::QMDEItem> listing)
    : DetailPageViewController(listing ? listing->advID() : std::nullopt, listing,
                               DetailPageDataSource::create(listing)) {}

// The listing stays null until the data source publishes one, so the page's other methods have to
// test listing_ before they use it.
DetailPageViewController::DetailPageViewController(std::string advId)
    : DetailPageViewController(advId, nullptr, DetailPageDataSource::create(advId)) {}

void DetailPageViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // The delegate has to be in place before the download is started below; a publication made
    // earlier would not reach the page.
    dataSource_->setDelegate(uikit::weakAs<DetailPageDataSourceDelegate>(*this));
    setHidesBottomBarWhenPushed(true);
    setRestorationIdentifier(std::string(restorationIdentifierValue));
    setRestorationClass(std::string(restorationClassName));
    auto navigation = navigationController();
    // Read before this page restyles the bar, which it shares with the other pages of the stack;
    // viewWillDisappear puts the value back.
    wasTraslucent_ = navigation ? navigation->navigationBar()->isTranslucent() : true;
    auto table = this->table();
    // With the automatic behaviour the content would be pushed down by the safe area, and the
    // pictures would start below the navigation bar instead of behind it.
    table->setContentInsetAdjustmentBehavior(uikit::UIScrollViewContentInsetAdjustmentBehavior::never);
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::never);
    setupTableView();
    if (auto indicator = spinner.lock()) {
        indicator->setColor(uikit::UIColor::darkGrayColor());
        // The spinner is also the page's memory: while it turns, nothing has been published yet.
        // It must therefore start before the download, and dataSourceDidUpdateViewModels reads it
        // to recognise the first publication.
        indicator->startAnimating();
    }
    dataSource_->downloadListingInformationIfNeeded();
    configureNavigationBar();
    // Only a first guess for the scroll extent; the warning header gets its real height from its
    // own constraints.
    table->setEstimatedSectionHeaderHeight(75);
    // The favourite state may change with the server's; the bar buttons follow it then.
    quelmodal::QMDServiceFactory::objectService()->syncronizeFavouritesWithCompletion(
        [weak = uikit::weakAs<DetailPageViewController>(*this)](std::vector<std::shared_ptr<quelmodal::QMDEItem>>,
                                                                foundation::ErrorPtr) {
            if (auto page = weak.lock()) page->configureNavigationBar();
        });
    // No sender is named, so changes posted elsewhere arrive as well as the page's own. That is
    // also how a tap on the heart gets the table reloaded.
    watchlistObservation_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(QMANotificationWatchlistEntryChanged), nullptr, nullptr,
        [weak = uikit::weakAs<DetailPageViewController>(*this)](const foundation::Notification& notification) {
            if (auto page = weak.lock()) page->watchlistEntryChanged(notification);
        });
    configureContactButtons();
    // Without a listing this counts as online, so the buttons stay enabled; the bar is hidden
    // until the first publication anyway.
    setupListingViewState(listing_ && listing_->isOffline());
}

// Made on first use and then kept, because configureNavigationBar compares the items by identity
// and viewDidAppear hands the same button to the nudge. It has no action yet:
// configureNavigationBar sets one that fits the favourite state.
const std::shared_ptr<uikit::UIBarButtonItem>& DetailPageViewController::favBarButton() {
    if (!favBarButton_)
        favBarButton_ = uikit::UIBarButtonItem::withImage(icons::heartImage(), uikit::UIBarButtonItemStyle::plain,
                                                          uikit::weakAs<foundation::NSObject>(*this).lock());
    return favBarButton_;
}

// Kept for the same reason as the heart, but its action never changes. didTapShareButton also
// falls back on it as the anchor of the popover.
const std::shared_ptr<uikit::UIBarButtonItem>& DetailPageViewController::shareBarButton() {
    if (!shareBarButton_) {
        shareBarButton_ = uikit::UIBarButtonItem::withImage(
            icons::squareAndArrowUpImage(), uikit::UIBarButtonItemStyle::plain,
            uikit::weakAs<foundation::NSObject>(*this).lock(),
            uikit::selector<&DetailPageViewController::didTapShareButton>("didTapShareButton:"));
        shareBarButton_->setAccessibilityLabel(foundation::NSLocalizedString("detail.share"));
    }
    return shareBarButton_;
}

// Draws the buttons from the current listing_ and can be repeated at will, so it is called after
// anything that may change the favourite state or the listing. Without a listing it shows an empty
// heart and no share button.
void DetailPageViewController::configureNavigationBar() {
    auto heart = favBarButton();
    const bool favourited = listing_ && listing_->isFavourited();
    heart->setImage(favourited ? icons::heartFillImage() : icons::heartImage());
    heart->setAccessibilityLabel(favourited ? icons::heartFillImageAccessibilityLabel()
                                            : foundation::NSLocalizedString("preview.watchlist.add"));
    // Image, label and action all come from the same flag, so a tap reverses the state that is
    // shown.
    heart->setAction(favourited ? uikit::selector<&DetailPageViewController::didTapUnfavButton>("didTapUnfavButton:")
                                : uikit::selector<&DetailPageViewController::didTapFavButton>("didTapFavButton:"));
    std::vector<std::shared_ptr<uikit::UIBarButtonItem>> items{heart};
    if (listing_ && listing_->objectURL()) items.push_back(shareBarButton());
    // The comparison is between pointers, so a heart with a new image still counts as the same
    // item. The list is set again only when the share button comes or goes.
    if (navigationItem()->rightBarButtonItems() != items) navigationItem()->setRightBarButtonItems(items);
}

void DetailPageViewController::setupTableView() {
    auto table = this->table();
    table->setDataSource(uikit::weakAs<uikit::UITableViewDataSource>(*this));
    table->setDelegate(uikit::weakAs<uikit::UITableViewDelegate>(*this));
    // Cells and header are dequeued by type, so each type has to be registered before the first
    // reload asks for it.
    cellregistration::registerCell<DetailPageImageTableViewCell>(*table);
    cellregistration::registerCell<DetailPageContactedTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMapTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMainInformationTableViewCell>(*table);
    registerDetailPageSectionCells(*table);
    cellregistration::registerHeaderFooterView<DetailPageWarningHeaderView>(*table);
    // An empty plain table would draw separator lines behind the spinner. The first publication
    // brings the default colour back.
    table->setSeparatorColor(uikit::UIColor::clearColor());
}

// MARK: Publications and failures

void DetailPageViewController::dataSourceDidUpdateViewModels(DetailPageDataSource&,
                                                             const DetailPageSections& viewModels,
                                                             const std::shared_ptr<quelmodal::QMDEItem>& forListing) {
    // The method changes views and members that have no lock, so a call from another thread must
    // not get any further.
    foundation::dispatchPreconditionOnMain("DetailPageViewController::dataSourceDidUpdateViewModels");
    auto indicator = spinner.lock();
    // Read here because the spinner is stopped further down. The flag is needed twice, for the
    // page view and for the look of the bar.
    const bool first = indicator && indicator->isAnimating();
    if (first && forListing) {
        // The first publication of the page: the page view counts once.
        QMAnalytics::DetailPage::screen(*forListing, true).track();
        QMATrackingService::sharedInstance()->velmarTrackingTrackDetailpageForItem(forListing);
    }
    // Both members are replaced before the reload: the table takes its sections and rows from
    // cellViewModels_ and asks listing_ whether the offline header is due.
    listing_ = forListing;
    cellViewModels_ = viewModels;
    auto table = this->table();
    if (table) {
        table->reloadData();
        // No colour means the table's default, in place of the clear one from setupTableView.
        table->setSeparatorColor(std::nullopt);
    }
    if (indicator) indicator->stopAnimating();
    configureNavigationBar();
    // Has to follow the assignment of cellViewModels_, since it looks for the phone numbers there.
    setupContactData();
    // Until now there was no picture behind the bar: it takes the look the pictures give it.
    if (first && table && table->window() && storedBarStyle_ != uikit::UIStatusBarStyle::defaultStyle) {
        // The reload only marks the table as out of date. The layout creates the visible cells,
        // and scrollViewDidScroll searches those for the pictures; without them it would choose
        // the opaque bar.
        table->layoutIfNeeded();
        scrollViewDidScroll(*table);
    }
}

// Leaves without an alert, unlike a failed download, and does so for an offline listing too.
// Outside a navigation controller the page stays where it is.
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

// A presented page is dismissed first and the alert follows in the completion, because an alert
// shown during the dismissal would hang on a page that is going away. The completion captures
// nothing, as the page may be gone by then. A pushed page shows the alert and is then popped.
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
    // Has to come before the styles are set, because setBlackStyle fades the gradient in and can
    // only do so once it exists.
    createGradientIfNeeded();
    // A transparent bar needs the pictures behind it: while loading, the bar stays opaque.
    if (storedBarStyle_ != uikit::UIStatusBarStyle::defaultStyle && !cellViewModels_.empty())
        setBlackStyle();
    else
        setDefaultStyle();
}

void DetailPageViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    // The manager is shared, so the type is set at each appearance, also on the way back from a
    // page that covered this one.
    QMAGtmTrackingManager::sharedInstance()->setPageLeadType(QMAGtmTrackingManagerLeadType::stickyButtonPdp);
    nudgePresenter_->presentNoFavouritesNudgeIfNeededOn(uikit::weakAs<uikit::UIViewController>(*this).lock(), nullptr,
                                                        favBarButton());
}

void DetailPageViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // Saved before setDefaultStyle overwrites currentBarStyle_. A page left with the transparent
    // bar gets it back in viewWillAppear, and one left scrolled past the pictures stays opaque.
    storedBarStyle_ = currentBarStyle_;
    setDefaultStyle();
    // Has to follow setDefaultStyle, which turns translucency off when it makes the bar opaque.
    if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(wasTraslucent_);
    // True when the page is popped, but not when another page is pushed or presented over it, so
    // only a real step back is counted.
    if (isMovingFromParentViewController() && listing_) QMAnalytics::DetailPage::navigateBack(*listing_).track();
}

void DetailPageViewController::viewWillTransitionToSize(uikit::CGSize size,
                                                        uikit::UIViewControllerTransitionCoordinator& coordinator) {
    uikit::UIViewController::viewWillTransitionToSize(size, coordinator);
    // A plain sublayer does not grow with its view, so the new width is set by hand on rotation.
    // The height stays as it was made.
    if (!gradient_) return;
    auto frame = gradient_->frame();
    frame.size.width = size.width;
    gradient_->setFrame(frame);
}

// Runs at each appearance but builds the gradient once, and only inside a navigation controller,
// since its height depends on the bar's.
void DetailPageViewController::createGradientIfNeeded() {
    auto navigation = navigationController();
    if (gradient_ || !navigation) return;
    // White bar buttons over a light picture need the shade's half-dark colour behind the whole bar: it
    // holds down to the bar's bottom edge and fades out below it, over the picture.
    const auto barBottom = navigation->navigationBar()->frame().height() + qmuicontrols::statusBarHeight();
    // With a bar of 44 points and a status bar of 47, the shade holds down to 91 and ends at 91 +
    // 48 = 139.
    const uikit::CGSize size{view()->bounds().width(), barBottom + detailPageGradientFadeHeight};
    gradient_ = detailPageGradient(size, barBottom);
    // Starts invisible, because the page opens with an opaque bar while it loads; setBlackStyle
    // fades it in.
    gradient_->setOpacity(0);
    view()->layer()->addSublayer(gradient_);
}

// The back button seen on a page belongs to the navigation item of the page beneath, so its title
// has to be changed there. In a stack of A, B and this page the answer is B's item. The search
// starts at 1 because the first page has nothing beneath it; null also covers a page that is not
// itself in the stack.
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
    // scrollViewDidScroll calls this at each step of a scroll. Without the early return the bar
    // would be restyled and the fade would start over each time.
    if (currentBarStyle_ == uikit::UIStatusBarStyle::lightContent) return;
    if (auto back = backItemShownOnThisPage()) back->setBackButtonTitle(std::string());
    if (navigationController()) {
        applyTransparentBar();
        // Recorded only together with a real change of the bar, so without a navigation controller
        // a later call tries again.
        currentBarStyle_ = uikit::UIStatusBarStyle::lightContent;
        setNeedsStatusBarAppearanceUpdate();
    }
    if (gradient_) animateOpacity(*gradient_, 0, 1, detailPageGradientFadeDuration);
}

void DetailPageViewController::setDefaultStyle() {
    if (currentBarStyle_ == uikit::UIStatusBarStyle::defaultStyle) return;
    // The emptied title sits on the item of the page beneath, which lives on after this one, so it
    // has to be put back there.
    if (auto back = backItemShownOnThisPage()) back->setBackButtonTitle(foundation::NSLocalizedString("button.back"));
    if (navigationController()) {
        applyOpaqueBar();
        currentBarStyle_ = uikit::UIStatusBarStyle::defaultStyle;
        setNeedsStatusBarAppearanceUpdate();
    }
    if (gradient_) animateOpacity(*gradient_, 1, 0, detailPageGradientFadeDuration);
}

// Touches only the bar and leaves currentBarStyle_ alone, so applyCurrentBarStyle can use it to
// repeat a look that is already recorded.
void DetailPageViewController::applyTransparentBar() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    uikit::UINavigationBarAppearance appearance;
    appearance.configureWithTransparentBackground();
    // A bar tint would paint over the picture: it waits aside until the bar is opaque again.
    if (bar->barTintColor()) storedBarTintColor_ = bar->barTintColor();
    // Cleared only after it was saved. A second call in a row finds no tint and therefore leaves
    // the saved one as it is.
    bar->setBarTintColor(std::nullopt);
    // The bar picks one of the three appearances by its height and by the scroll position. If one
    // were left out, the bar would change its look in that situation.
    bar->setStandardAppearance(appearance);
    bar->setCompactAppearance(appearance);
    bar->setScrollEdgeAppearance(appearance);
    if (auto top = bar->topItem()) top->setBackButtonDisplayMode(uikit::UINavigationItemBackButtonDisplayMode::minimal);
    bar->setTranslucent(true);
    // White in either appearance: the buttons stand on the picture's dark gradient.
    bar->setTintColor(uikit::UIColor::whiteColor());
}

void DetailPageViewController::applyOpaqueBar() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    uikit::UINavigationBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    // Without a saved tint there is nothing to bring back, and the bar's present one is left
    // alone.
    if (storedBarTintColor_) bar->setBarTintColor(storedBarTintColor_);
    bar->setStandardAppearance(appearance);
    bar->setCompactAppearance(appearance);
    bar->setScrollEdgeAppearance(appearance);
    // Meant for the time this page is shown; viewWillDisappear restores the value found in
    // viewDidLoad.
    bar->setTranslucent(false);
    bar->setTintColor(quelmoBlue60());
}

// Unlike setBlackStyle and setDefaultStyle, this has no early return and no fade: it paints the
// recorded look again when something else has restyled the bar.
void DetailPageViewController::applyCurrentBarStyle() {
    if (currentBarStyle_ == uikit::UIStatusBarStyle::lightContent)
        applyTransparentBar();
    else
        applyOpaqueBar();
}

// MARK: The table

long DetailPageViewController::numberOfSectionsInTableView(uikit::UITableView&) {
    return static_cast<long>(cellViewModels_.size());
}

long DetailPageViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    // The range is tested before the cast, because a negative section would turn into a huge
    // index.
    if (section < 0 || section >= static_cast<long>(cellViewModels_.size())) return 0;
    return static_cast<long>(cellViewModels_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<uikit::UITableViewCell> DetailPageViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // A path outside the view models throws here, so cellViewModels_ must not change without a
    // reload of the table.
    const auto& viewModel =
        cellViewModels_.at(static_cast<std::size_t>(indexPath.section)).at(static_cast<std::size_t>(indexPath.row));
    auto cell = viewModel->tableViewCellForRowAt(tableView, indexPath);
    // Cells are reused, so the delegate is set each time. It comes before configureCell so that
    // the cell can already reach the page while it is being filled.
    cell->setDelegate(uikit::weakAs<DetailPageTableViewCellDelegate>(*this));
    cell->configureCell(viewModel);
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    return cell;
}

uikit::CGFloat DetailPageViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                                          const uikit::IndexPath& indexPath) {
    // Section 0 holds the pictures, whose height is calculated from the table's width and the size
    // classes. The other rows get their height from their own constraints.
    if (indexPath.section != 0) return uikit::UITableViewAutomaticDimension;
    const auto traits = traitCollection();
    return DetailPageDataSource::imageRowHeight(tableView.bounds().width(), traits.horizontalSizeClass,
                                                traits.verticalSizeClass);
}

uikit::CGFloat DetailPageViewController::tableViewHeightForHeaderInSection(uikit::UITableView&, long section) {
    // For an offline listing only section 1 gets a header, which puts the warning between the
    // pictures and the rest. The condition must match the one in tableViewViewForHeaderInSection,
    // or space and view would not go together.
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
    // The type of the view model decides, not the position: rows that are not the pictures give
    // null here and ignore the tap.
    auto pictures =
        std::dynamic_pointer_cast<DetailPageImageViewModel>(section[static_cast<std::size_t>(indexPath.row)]);
    if (!pictures || pictures->imagesCount() < 1) return;
    openImageGallery(*pictures);
}

void DetailPageViewController::openImageGallery(const DetailPageImageViewModel& viewModel) {
    // The callbacks below each keep this listing, so their events name the one whose pictures were
    // opened, even if listing_ is replaced meanwhile. It is dereferenced without a test, so the
    // view model must have a listing.
    const auto listing = viewModel.listing();
    QMAnalytics::DetailPage::openImageGallery(*listing).track();
    using qmuiviewcontrollers::QMUIVCImageGalleryViewController;
    // The current index makes the gallery open on the picture the carousel is showing.
    auto gallery = QMUIVCImageGalleryViewController::createImageGalleryWithPresentationMode(
        qmuiviewcontrollers::QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, viewModel.currentIndex(), {0, 0});
    // Addresses and titles are two lists that belong together by index, so each picture adds one
    // entry to both.
    for (const auto& picture : viewModel.images()) {
        gallery->imageURLs.push_back(imageURL(picture->url(), ImageServiceOutputSize::small));
        gallery->imageTitles.push_back(picture->title());
    }
    // Replaces the embedded mode that was given at creation.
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

// Moves the pictures against the scrolling and picks the bar's look: transparent while the picture
// cell is visible, opaque once it is gone. It is also called directly after the first publication,
// when nobody has scrolled yet.
void DetailPageViewController::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
    auto table = this->table();
    // Only the page's own table counts; the offset of another scroll view would shift the pictures
    // wrongly.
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
        // A height of 0, before the first layout, would divide by zero. With a height of 300 and a
        // row at 0, an offset of 150 gives 150 / 300 * 50 = 25 points down, and pulling down to
        // -60 gives -10.
        if (frame.height() > 0)
            frame.origin.y =
                (scrollView.contentOffset().y - pictures->frame().origin.y) / frame.height() * detailPageParallaxFactor;
        carousel->setFrame(frame);
    }
    setBlackStyle();
}

// MARK: Cell requests

void DetailPageViewController::cellDidChangeHeight(DetailPageTableViewCell&) {
    // An empty batch makes the table ask for the row heights again and animate the change, without
    // building the cells anew.
    if (auto table = this->table()) table->performBatchUpdates(nullptr, nullptr);
}

void DetailPageViewController::doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr&) {
    // A presented page may restyle the shared bar; the page's own look comes back once it shows.
    const bool isAlert = std::dynamic_pointer_cast<uikit::UIAlertController>(controller) != nullptr;
    // currentBarStyle_ still names the right look, so setBlackStyle or setDefaultStyle would
    // return at once; applyCurrentBarStyle paints regardless. An alert leaves the bar alone.
    present(controller, true, [weak = uikit::weakAs<DetailPageViewController>(*this), isAlert] {
        if (auto page = weak.lock(); page && !isAlert) page->applyCurrentBarStyle();
    });
}

void DetailPageViewController::advertiserCell(DetailPageTableViewCell&, DetailPageAdvertiserPhoneType didCallListing) {
    // There is no contact data before the first publication.
    if (!contactData_) return;
    const bool viewing = didCallListing == DetailPageAdvertiserPhoneType::viewing;
    // The contact data decides when this runs, and the page may be closed by then, hence the weak
    // reference and the test.
    auto completion = [weak = uikit::weakAs<DetailPageViewController>(*this), viewing] {
        auto page = weak.lock();
        if (!page) return;
        page->makePhoneContactedAndFavourited();
        // Tested only now, because the call above goes through the data source, which can publish
        // and so replace listing_.
        if (!page->listing_) return;
        (viewing ? QMAnalytics::DetailPage::viewingPhoneNumberCalled(*page->listing_, false)
                 : QMAnalytics::DetailPage::phoneNumberCalled(*page->listing_, false))
            .track();
    };
    if (viewing)
        contactData_->dialViewingPhoneNumber(completion);
    else
        contactData_->dialContactPhoneNumber(completion);
}

// MARK: Actions

void DetailPageViewController::favourite() {
    // Callers make sure that there is a listing. The data source changes the state first, so that
    // the heart drawn next already shows it.
    dataSource_->updateFavourited(true);
    configureNavigationBar();
    nudgePresenter_->itemAddedToWatchlist();
    foundation::Value::Dictionary payload;
    payload.set("addToWatchlist", foundation::Value("addObjectFromResultList"));
    QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("event", payload);
    // Comes back through the page's own observer, which reloads the table; this method does not do
    // so itself.
    postWatchlistEntryChanged("1");
}

void DetailPageViewController::didTapFavButton(const std::shared_ptr<foundation::NSObject>&) {
    if (!listing_) return;
    favourite();
    // Read again rather than kept from before, since updating the favourite can lead to a new
    // publication.
    if (listing_) QMAnalytics::DetailPage::listingFavourited(*listing_).track();
}

void DetailPageViewController::didTapUnfavButton(const std::shared_ptr<foundation::NSObject>&) {
    if (!listing_) return;
    // The counterpart of favourite, but without the nudge and without the tracking service's
    // event, which belong to adding only.
    dataSource_->updateFavourited(false);
    postWatchlistEntryChanged("0");
    configureNavigationBar();
    if (listing_) QMAnalytics::DetailPage::listingUnfavourited(*listing_).track();
}

// The status is 1 for added and 0 for removed. The list holds a single entry, in the form that
// watchlistEntryChanged reads.
void DetailPageViewController::postWatchlistEntryChanged(const std::string& status) {
    WatchlistEntryChangedItems items{{{"advID", advId_.value_or("")}, {"status", status}}};
    // A missing key, not an empty id, stands for a page without an id; watchlistItemsConcern tests
    // for exactly that.
    if (!advId_) items.front().erase("advID");
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(QMANotificationWatchlistEntryChanged),
        std::static_pointer_cast<DetailPageViewController>(sharedController()),
        foundation::NotificationUserInfo{{"items", items}});
}

void DetailPageViewController::watchlistEntryChanged(const foundation::Notification& notification) {
    // The value must have the very type that was posted; a notification without such a list is
    // ignored.
    const auto* items = notification.userInfoValue<WatchlistEntryChangedItems>("items");
    if (!items || !watchlistItemsConcern(*items, advId_)) return;
    configureNavigationBar();
    // The rows are built again from the view models the page already holds, with no new download.
    if (auto table = this->table()) table->reloadData();
}

void DetailPageViewController::didTapShareButton(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!listing_) return;
    const auto objectURL = listing_->objectURL();
    if (!objectURL) return;
    const auto link = detailPageShareURL(
        *objectURL, std::string(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current()))));
    if (!link) return;
    // The sheet gets the link as text, not as a URL object.
    auto sheet = std::make_shared<uikit::UIActivityViewController>(
        std::vector<foundation::Value>{foundation::Value(link->absoluteString())}, std::vector<uikit::UIActivity>{});
    // On an iPad the sheet is a popover, which UIKit refuses to present without an anchor. If the
    // sender is not a bar button, the page's share button serves as one.
    if (qmcore::isPad()) {
        sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = sheet->popoverPresentationController()) {
            auto item = std::dynamic_pointer_cast<uikit::UIBarButtonItem>(sender);
            popover->setBarButtonItem(item ? item : shareBarButton());
            popover->setPermittedArrowDirections(uikit::UIPopoverArrowDirectionUp);
        }
    }
    // Keeps the listing itself, so the event names what was shared even if the page has moved on
    // or closed.
    sheet->setCompletionWithItemsHandler([listing = listing_](std::optional<std::string>, bool completed,
                                                              const std::vector<foundation::Value>&,
                                                              const foundation::ErrorPtr&) {
        // A sheet that was cancelled counts as no share.
        if (!completed) return;
        foundation::Value::Dictionary payload;
        payload.set("action", foundation::Value("ObjectDetailSharing"));
        QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("event", payload);
        QMAnalytics::DetailPage::tapOnShare(*listing).track();
    });
    QMAnalytics::AppLifeCycle::suppressTracking();
    present(sheet, true);
}

void DetailPageViewController::didTapEmailButton(const std::shared_ptr<foundation::NSObject>&) {
    // The form needs the id and the event needs the listing, so without either of them the tap
    // does nothing.
    if (!advId_ || !listing_) return;
    // The form takes a list of ids; from this page it holds just the one.
    auto navigation = makeContactFormNavigationController({*advId_});
    if (!navigation) return;
    navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    present(navigation, true);
    QMAnalytics::DetailPage::tapOnMessage(*listing_).track();
}

void DetailPageViewController::didTapCallButton(const std::shared_ptr<foundation::NSObject>& sender) {
    if (!contactData_) return;
    // Set at each tap, because setupContactData makes new contact data with each publication and
    // does not give it a delegate.
    contactData_->delegate = uikit::weakAs<DetailPageTableViewCellDelegate>(*this);
    contactData_->callListingWithPhoneSelectionIfNeeded(std::dynamic_pointer_cast<uikit::UIView>(sender), listing_,
                                                        [weak = uikit::weakAs<DetailPageViewController>(*this)] {
                                                            if (auto page = weak.lock())
                                                                page->makePhoneContactedAndFavourited();
                                                        });
}

void DetailPageViewController::makePhoneContactedAndFavourited() {
    // Marked before the favourite is updated and the table reloaded, so that the rows drawn
    // afterwards find the new state.
    if (listing_) listing_->setContactedType(quelmodal::ListingContactedType::call);
    nudgePresenter_->presentPhoneNudgeIfNeededOn(uikit::weakAs<uikit::UIViewController>(*this).lock());
    // Also for a listing that is a favourite already: favourite does not test for that, so its
    // event and notification go out again.
    if (listing_) favourite();
    if (auto table = this->table()) table->reloadData();
}

// MARK: The contact bar

void DetailPageViewController::setupContactData() {
    std::shared_ptr<DetailPageAdvertiserViewModel> advertiser;
    // Taking the last section of an empty list would be undefined, so that case is left out and
    // the page has no phone numbers.
    if (!cellViewModels_.empty()) {
        for (const auto& model : cellViewModels_.back()) {
            advertiser = std::dynamic_pointer_cast<DetailPageAdvertiserViewModel>(model);
            if (advertiser) break;
        }
    }
    // The old contact data is thrown away whole. Without an advertiser row in the last section
    // both numbers are empty.
    contactData_.emplace(advertiser ? advertiser->contactPersonPhoneNumber() : std::nullopt,
                         advertiser ? advertiser->viewingContactPersonPhoneNumber() : std::nullopt);
    // The new contact data does not know the page's own handler, so it has to be handed over after
    // each rebuild.
    if (callHandler_) contactData_->callHandler = callHandler_;
    // Without a number to call only the e-mail button is left. A later publication with a number
    // shows the call button again.
    if (auto call = callButton.lock()) call->setHidden(!contactData_->canBeCalled());
    if (auto bar = contactButtonsHolderStackView.lock()) bar->setHidden(false);
}

// Runs once, when the view loads, and may swap the two contact buttons. A provider handed to the
// page goes before the one from Firebase; without a provider, or with the switch off, the order
// stays call, then e-mail.
void DetailPageViewController::configureContactButtons() {
    auto bar = contactButtonsHolderStackView.lock();
    if (!bar || bar->subviews().empty()) return;
    auto provider = remoteConfigProvider_ ? remoteConfigProvider_
                                          : RemoteConfigService().provider(RemoteConfigProviderType::firebase);
    if (!provider || !provider->isEnabled(RemoteConfigKeys::swapCallEmailButtonABTest)) return;
    // Adding a view that the stack already arranges moves it to the end instead of doubling it, so
    // call and e-mail become e-mail and call.
    bar->addArrangedSubview(bar->subviews().front());
}

// Walks through the bar's views instead of naming the buttons, so it works in either order. Both
// directions are handled, so a listing that is online again gets its colours back.
void DetailPageViewController::setupListingViewState(bool isOffline) {
    auto bar = contactButtonsHolderStackView.lock();
    if (!bar) return;
    for (const auto& subview : bar->subviews()) {
        auto button = std::dynamic_pointer_cast<uikit::UIButton>(subview);
        if (!button) continue;
        button->setEnabled(!isOffline);
        button->setBackgroundColor(isOffline ? quelmoGrey40() : quelmoMagenta50CTA());
    }
}

// MARK: Restoration

void DetailPageViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    // Only the id is written, not the listing. A page without an id writes nothing, and
    // restoreDetailPage then answers with no page.
    if (advId_) coder.encodeObject(foundation::Value(*advId_), "advId");
}

void DetailPageViewController::applicationFinishedRestoringState() {
    if (advId_) {
        // The restored page was built from its id alone, so the offline state comes from the
        // stored listing, not from listing_. If the store does not have it, the page depends on
        // the download.
        if (auto stored = quelmodal::ListingStore().listingWithID(*advId_)) {
            dataSource_->restoreListing(stored);
            setupListingViewState(stored->isOffline());
        }
    }
    // Done with or without a stored listing, so that the way back is there in both cases.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, true);
}

}  // namespace quelmoapp
