/*
 * Shows pictures as side-by-side pages in a paging scroll view, embedded in another screen or
 * fullscreen. A layout pass creates a page controller per URL, and showPageAtIndex attaches the
 * current page and its neighbours. Scrolling moves that window along; attaching a page requests
 * its picture, and the answer finds its page by URL. Index changes go through setCurrentPageIndex,
 * which tells the outside by notification when embedded and by callback in fullscreen. A tap on
 * the embedded detail page opens a second gallery that hands its index back when it disappears.
 * Fill imageURLs before the view loads, or call resetUI afterwards.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr std::size_t galleryListCapacity = 13;
constexpr std::string_view galleryCloseImageName = "close_white";
constexpr std::string_view galleryNotFoundImageName = "documentNotFound";
constexpr long galleryPortraitOrientation = 1;

// Modes without a pair of their own, fullscreen among them, give no name;
// postGalleryPageNotification then turns to the fullscreen callbacks.
std::optional<std::string_view> galleryPageNotificationName(unsigned long mode, bool next) {
    switch (mode) {
        case QMUIVCImageGalleryPresentationModeEmbeddedObjectList:
            return next ? QMUIVCImageGalleryEmbeddedObjectListNextPageNotification
                        : QMUIVCImageGalleryEmbeddedObjectListPreviousPageNotification;
        case QMUIVCImageGalleryPresentationModeEmbeddedGalleryList:
            return next ? QMUIVCImageGalleryEmbeddedGalleryListNextPageNotification
                        : QMUIVCImageGalleryEmbeddedGalleryListPreviousPageNotification;
        case QMUIVCImageGalleryPresentationModeEmbeddedWatchList:
            return next ? QMUIVCImageGalleryEmbeddedWatchListNextPageNotification
                        : QMUIVCImageGalleryEmbeddedWatchListPreviousPageNotification;
        case QMUIVCImageGalleryPresentationModeEmbeddedDetailPage:
            return next ? QMUIVCImageGalleryEmbeddedDetailPageNextPageNotification
                        : QMUIVCImageGalleryEmbeddedDetailPagePreviousPageNotification;
        default:
            return std::nullopt;
    }
}

// The gallery's interface file: the paging area over the whole view, shades at the top (behind
// the close button) and at the bottom (behind the title and the counter).
std::vector<std::shared_ptr<foundation::NSObject>> buildImageGalleryNib(
    const std::shared_ptr<foundation::NSObject>& owner) {
    const auto bounds = uikit::UIScreen::mainScreen().bounds();
    const auto width = bounds.size.width;
    const auto height = bounds.size.height;
    auto root = uikit::UIView::create(bounds);
    root->setBackgroundColor(uikit::UIColor::blackColor());
    auto paging = uikit::UIScrollView::create(bounds);
    paging->setPagingEnabled(true);
    paging->setShowsHorizontalScrollIndicator(false);
    paging->setShowsVerticalScrollIndicator(false);
    auto top = qmuicontrols::QMUICLinearGradientView::create({0, 0, width, 80});
    top->setHidden(true);
    auto bottom = qmuicontrols::QMUICLinearGradientView::create({0, height - 90, width, 90});
    // The texts sit in the shade's lower half, dark enough for white text over a white picture.
    bottom->setEndColor(uikit::UIColor(0, 0, 0, 0.8));
    auto close = uikit::UIButton::create({width - 56, 24, 44, 44});
    close->setHidden(true);
    auto title = uikit::UILabel::create({16, height - 76, width - 96, 40});
    title->setTextColor(uikit::UIColor::whiteColor());
    auto counter = uikit::UILabel::create({width - 72, height - 36, 56, 20});
    counter->setTextColor(uikit::UIColor::whiteColor());
    counter->setTextAlignment(uikit::NSTextAlignment::right);
    paging->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    // The paging area goes in first so that the shades, the button and the texts lie above the
    // pictures.
    root->addSubview(paging);
    // These views are placed by constraints, so their autoresizing masks must not be turned into
    // constraints that would compete with them. They also have to be in the root before
    // activation, since a constraint needs a common ancestor of both its views.
    for (const auto& view : std::vector<uikit::UIViewPtr>{top, bottom, close, title, counter}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // The shades reach the screen's edges; the button and the texts stay clear of the status bar,
    // the sensor housing and the home indicator.
    auto safe = root->safeAreaLayoutGuide();
    // The shades grow with the safe area: with a top inset of 47 the upper one is 47 + 80 = 127
    // high, and with a bottom inset of 34 the lower one is 34 + 90 = 124. The counter takes 16 +
    // 56 = 72 points from the trailing safe edge, and the title stops at 80, which leaves a gap of
    // 8.
    uikit::NSLayoutConstraint::activateConstraints({
        top->topAnchor().constraintEqualTo(root->topAnchor()),
        top->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        top->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        top->bottomAnchor().constraintEqualTo(safe->topAnchor(), 80),
        bottom->topAnchor().constraintEqualTo(safe->bottomAnchor(), -90),
        bottom->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bottom->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottom->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        close->topAnchor().constraintEqualTo(safe->topAnchor(), 8),
        close->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -12),
        close->widthAnchor().constraintEqualToConstant(44),
        close->heightAnchor().constraintEqualToConstant(44),
        title->bottomAnchor().constraintEqualTo(safe->bottomAnchor(), -8),
        title->leadingAnchor().constraintEqualTo(safe->leadingAnchor(), 16),
        title->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -80),
        title->heightAnchor().constraintEqualToConstant(28),
        counter->centerYAnchor().constraintEqualTo(title->centerYAnchor()),
        counter->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -16),
        counter->widthAnchor().constraintEqualToConstant(56),
        counter->heightAnchor().constraintEqualToConstant(20),
    });
    // Connects the outlets and the events: the scroll view reports to the gallery, the button
    // calls closeAction, and a tap anywhere on the pictures calls fullscreenAction, which decides
    // by mode. The close button and the top shade are still hidden at this point; setupUI reveals
    // the button in fullscreen, and fullscreenAction's adjustments reveal the shade.
    if (auto gallery = std::dynamic_pointer_cast<QMUIVCImageGalleryViewController>(owner)) {
        gallery->setView(root);
        gallery->scrollView = paging;
        gallery->closeButton = close;
        gallery->currentImageTitleLabel = title;
        gallery->currentImageIndexLabel = counter;
        gallery->gradientView = bottom;
        gallery->gradientViewTop = top;
        paging->setDelegate(std::static_pointer_cast<uikit::UIScrollViewDelegate>(gallery));
        close->addTarget(gallery, uikit::selector<&QMUIVCImageGalleryViewController::closeAction>("closeAction:"),
                         uikit::UIControlEventTouchUpInside);
        paging->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
            gallery, uikit::selector<&QMUIVCImageGalleryViewController::fullscreenAction>("fullscreenAction:")));
    }
    return {root};
}

}  // namespace

std::shared_ptr<QMUIVCImageGalleryViewController>
QMUIVCImageGalleryViewController::createImageGalleryWithPresentationMode(unsigned long presentationMode,
                                                                         long startAtPageIndex,
                                                                         uikit::CGSize cropSize) {
    // The gallery must be created on the main thread.
    foundation::dispatchPreconditionOnMain("QMUIVCImageGalleryViewController::create");
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UINib::registerNib(viewControllersInterfaceBundlePath(), std::string(QMUIVCImageGalleryNibName),
                                  buildImageGalleryNib);
    });
    auto gallery = std::make_shared<QMUIVCImageGalleryViewController>(std::string(QMUIVCImageGalleryNibName),
                                                                      viewControllersInterfaceBundle());
    // These values are set before the view loads because viewDidLoad reads the start index and the
    // mode. The caller still has to fill imageURLs, since an index set while the list is empty is
    // ignored.
    gallery->setPresentationMode(presentationMode);
    gallery->setStartPageIndex(startAtPageIndex);
    gallery->setCropSize(cropSize);
    return gallery;
}

std::shared_ptr<QMUIVCImageGalleryViewController> QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
    unsigned long presentationMode, long startAtPageIndex) {
    return createImageGalleryWithPresentationMode(presentationMode, startAtPageIndex, {});
}

QMUIVCImageGalleryViewController::QMUIVCImageGalleryViewController(std::optional<std::string> nibName,
                                                                   std::shared_ptr<foundation::Bundle> bundle)
    : uikit::UIViewController(std::move(nibName), std::move(bundle)) {
    // This reserves room and sets no limit; longer lists simply grow.
    imageURLs.reserve(galleryListCapacity);
    imageTitles.reserve(galleryListCapacity);
}

void QMUIVCImageGalleryViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // With a start index other than the current one this counts as a page change, so it can post a
    // next or previous notification before anything is on screen.
    setCurrentPageIndex(startPageIndex_);
    setupUI();
    // The adjustments run last, when the outlets exist and setupUI has applied its defaults, so
    // they can override what is hidden or shown.
    if (uiAdjustments) uiAdjustments();
}

void QMUIVCImageGalleryViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // The fullscreen gallery uses this to pass its page back to the embedded one, however it is
    // dismissed.
    if (pageIndexSync) pageIndexSync();
}

void QMUIVCImageGalleryViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    auto paging = scrollView.lock();
    // While the user drags or the pages still glide, scrollViewDidScroll manages the pages. Laying
    // out now would reset the offset in the middle of the gesture.
    if (paging && (paging->isDragging() || paging->isTracking() || paging->isDecelerating())) {
        suppressNextPreviousPageNotification_ = false;
        return;
    }
    // Laying the pages out moves views, which asks for another layout pass: lay them out again
    // only when the area or the pictures changed, or a reset asked for it.
    const auto area = paging ? paging->bounds().size : uikit::CGSize{};
    const auto viewSize = view()->bounds().size;
    // The pass is skipped when the view's size and the number of pictures match the last layout
    // and the paging area fills the view. Only the number is compared: new URLs in a list of the
    // same length need resetUI, which sets pagesNeedLayout_.
    if (!pagesNeedLayout_ && laidOutSize_ && *laidOutSize_ == viewSize && laidOutCount_ == imageCount() &&
        area == viewSize) {
        return;
    }
    // The new state is recorded before the layout, so a further pass caused by moving the views
    // finds nothing changed and returns.
    pagesNeedLayout_ = false;
    laidOutSize_ = viewSize;
    laidOutCount_ = imageCount();
    // layoutPages scrolls back to 0. The flag makes scrollViewDidScroll ignore that, which would
    // otherwise be taken for a swipe to the first page and announced as one. The remembered index
    // is then restored and scrolled to again.
    const long remembered = currentPageIndex_;
    layingOutPages_ = true;
    layoutPages();
    layingOutPages_ = false;
    setCurrentPageIndex(remembered);
    showPageAtIndex(currentPageIndex_);
}

void QMUIVCImageGalleryViewController::viewWillTransitionToSize(
    uikit::CGSize size, uikit::UIViewControllerTransitionCoordinator& coordinator) {
    uikit::UIViewController::viewWillTransitionToSize(size, coordinator);
    if (presentationMode_ == QMUIVCImageGalleryPresentationModeFullscreen && willChangeOrientation) {
        willChangeOrientation();
    }
}

// Announces a change of page and then stores it, so a listener that reads the index during the
// notification still sees the old page. A jump from 0 to 5 is announced once, as "next". Setting
// the same index, or any index while there are no pictures, does nothing. The index is not clamped
// here, so callers pass one within the list.
void QMUIVCImageGalleryViewController::setCurrentPageIndex(long index) {
    if (index == currentPageIndex_ || imageURLs.empty()) return;
    if (currentPageIndex_ < index) {
        postGalleryNextPageNotification();
    } else {
        postGalleryPreviousPageNotification();
    }
    currentPageIndex_ = index;
}

// What a tap does depends on the mode: the detail page opens a fullscreen copy, the object list
// and the watch list call pushToDetailPageBlock, and in the other modes the tap has no effect.
void QMUIVCImageGalleryViewController::fullscreenAction(const std::shared_ptr<foundation::NSObject>&) {
    switch (presentationMode_) {
        case QMUIVCImageGalleryPresentationModeEmbeddedDetailPage: {
            auto fullscreen = createImageGalleryWithPresentationMode(QMUIVCImageGalleryPresentationModeFullscreen,
                                                                     currentPageIndex_, {});
            if (!fullscreen) return;
            // The lists are copied before the gallery is presented, because its viewDidLoad needs
            // them to accept the start index. Later changes to the embedded lists do not reach the
            // copy.
            fullscreen->imageURLs.insert(fullscreen->imageURLs.end(), imageURLs.begin(), imageURLs.end());
            fullscreen->imageTitles.insert(fullscreen->imageTitles.end(), imageTitles.begin(), imageTitles.end());
            auto self = std::static_pointer_cast<QMUIVCImageGalleryViewController>(sharedController());
            fullscreen->setDelegate(std::static_pointer_cast<QMUIVCImageGalleryDelegate>(self));
            // The fullscreen gallery stores both callbacks below. A strong reference to itself in
            // them would form a cycle and keep it alive for good, and a strong one to the embedded
            // gallery would prolong that one's life.
            std::weak_ptr<QMUIVCImageGalleryViewController> weakEmbedded = self;
            std::weak_ptr<QMUIVCImageGalleryViewController> weakFullscreen = fullscreen;
            fullscreen->uiAdjustments = [weakEmbedded, weakFullscreen] {
                auto embedded = weakEmbedded.lock();
                auto shown = weakFullscreen.lock();
                if (!embedded || !shown) return;
                // Takes over whether a label or shade is hidden, so a caption that the embedding
                // screen switched off stays off in fullscreen. A missing view on either side
                // changes nothing.
                auto copyHidden = [](const auto& from, const auto& to) {
                    auto source = from.lock();
                    auto target = to.lock();
                    if (source && target) target->setHidden(source->isHidden());
                };
                copyHidden(embedded->currentImageTitleLabel, shown->currentImageTitleLabel);
                copyHidden(embedded->currentImageIndexLabel, shown->currentImageIndexLabel);
                copyHidden(embedded->gradientView, shown->gradientView);
                if (auto top = shown->gradientViewTop.lock()) top->setHidden(false);
            };
            fullscreen->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
            fullscreen->pageIndexSync = [weakEmbedded, weakFullscreen] {
                auto embedded = weakEmbedded.lock();
                auto shown = weakFullscreen.lock();
                // This goes through the embedded gallery's setter, so its listeners get a page
                // notification if the user moved on in fullscreen. Having swiped from 2 to 4, they
                // hear "next" once.
                if (embedded && shown) embedded->setCurrentPageIndex(shown->currentPageIndex());
            };
            postGalleryEnterFullscreenNotification();
            present(fullscreen, true);
            return;
        }
        case QMUIVCImageGalleryPresentationModeEmbeddedObjectList:
        case QMUIVCImageGalleryPresentationModeEmbeddedWatchList:
            if (pushToDetailPageBlock) pushToDetailPageBlock();
            return;
        default:
            return;
    }
}

// The order matters to observers: the exit notification goes out first, then the rotation is
// requested and the dismissal started, and willExitGallery is called last, without waiting for the
// dismissal animation.
void QMUIVCImageGalleryViewController::closeAction(const std::shared_ptr<foundation::NSObject>&) {
    if (presentationMode_ != QMUIVCImageGalleryPresentationModeFullscreen) return;
    postGalleryExitFullscreenNotification();
    // Back to portrait: the device is asked to turn the interface, as the system does when told
    // the device's orientation.
    uikit::UIApplicationDriver(uikit::UIApplication::sharedApplication())
        .rotateToInterfaceOrientation(galleryPortraitOrientation);
    closeFullscreenGallery(*this);
    if (willExitGallery) willExitGallery();
}

void QMUIVCImageGalleryViewController::postGalleryNextPageNotification() { postGalleryPageNotification(true); }

void QMUIVCImageGalleryViewController::postGalleryPreviousPageNotification() { postGalleryPageNotification(false); }

void QMUIVCImageGalleryViewController::postGalleryPageNotification(bool next) {
    // Suppression is used up by the first change it swallows, so one that is set and not cleared
    // hides a single page change and no more.
    if (suppressNextPreviousPageNotification_) {
        suppressNextPreviousPageNotification_ = false;
        return;
    }
    // Embedded modes post with this gallery as the sender and the mode in the user info, so that a
    // listener can tell several galleries apart. Fullscreen has no such name and calls its swipe
    // callbacks instead.
    if (auto name = galleryPageNotificationName(presentationMode_, next)) {
        foundation::NotificationUserInfo info{
            {std::string(QMUIVCImageGalleryUserInfoKeyPresentationMode), presentationMode_}};
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(*name), std::static_pointer_cast<QMUIVCImageGalleryViewController>(sharedController()),
            std::move(info));
        return;
    }
    if (presentationMode_ == QMUIVCImageGalleryPresentationModeFullscreen) {
        auto& block = next ? didSwipeNextImage : didSwipePreviousImage;
        if (block) block();
    }
}

void QMUIVCImageGalleryViewController::postGalleryEnterFullscreenNotification() {
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(QMUIVCImageGalleryEnterFullscreenNotification),
        std::static_pointer_cast<QMUIVCImageGalleryViewController>(sharedController()));
}

void QMUIVCImageGalleryViewController::postGalleryExitFullscreenNotification() {
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(QMUIVCImageGalleryExitFullscreenNotification),
        std::static_pointer_cast<QMUIVCImageGalleryViewController>(sharedController()));
}

// Use this after changing the pictures. Detaching the pages matters as much as clearing them:
// insertPageForIndex requests a picture only for a page without a superview, so an attached page
// would keep its old content.
void QMUIVCImageGalleryViewController::resetUI() {
    setCurrentPageIndex(startPageIndex_);
    // Pages are kept by index: each stays at its place, detached and cleared.
    for (const auto& [index, page] : pageControllers_) {
        if (auto pageView = page->viewIfLoaded()) pageView->removeFromSuperview();
        page->clearImage();
    }
    pagesNeedLayout_ = true;
    // The view is not loaded just for this; if it does not exist yet, the flag alone makes its
    // first layout pass do the work.
    if (isViewLoaded()) view()->setNeedsLayout();
}

// Null while the current page is still loading or has not been created yet; after a failed load it
// is the placeholder picture.
uikit::UIImagePtr QMUIVCImageGalleryViewController::currentImage() const {
    auto page = pageControllerForPageIndex(currentPageIndex_);
    return page ? page->currentImage() : nullptr;
}

void QMUIVCImageGalleryViewController::setupUI() {
    prepareScrollView();
    if (presentationMode_ == QMUIVCImageGalleryPresentationModeFullscreen) {
        if (auto close = closeButton.lock()) {
            // Without the resource bundle's picture the close button still shows a cross.
            auto image = viewControllersResourceImage(galleryCloseImageName);
            if (!image) {
                image = uikit::UIImage::systemName("xmark");
                close->setTintColor(uikit::UIColor::whiteColor());
            }
            close->setImage(image, uikit::UIControlStateNormal);
            auto main = foundation::Bundle::mainBundle();
            close->setAccessibilityLabel(main ? main->localizedStringForKey("button.close", "")
                                              : std::string("button.close"));
            close->setHidden(false);
        }
    }
    if (auto title = currentImageTitleLabel.lock()) title->setNumberOfLines(0);
}

void QMUIVCImageGalleryViewController::prepareScrollView() {
    if (auto paging = scrollView.lock()) {
        const auto bounds = view()->bounds();
        paging->setFrame(bounds);
        paging->setBounds({{0, 0}, bounds.size});
        paging->setContentInset({});
        // Whoever calls this during a layout has to scroll back to the current page afterwards, as
        // viewDidLayoutSubviews does through showPageAtIndex.
        paging->setContentOffset({0, 0});
    }
    suppressNextPreviousPageNotification_ = false;
}

// Creates the missing page controllers and gives each page its place, without attaching new ones.
// With a width of 390, page 2 starts at x = 780 and five pages make the content 1950 wide.
// Existing controllers are reused together with their pictures.
void QMUIVCImageGalleryViewController::layoutPages() {
    prepareScrollView();
    auto paging = scrollView.lock();
    if (!paging) return;
    const auto size = paging->bounds().size;
    for (long i = 0; i < imageCount(); ++i) {
        auto& page = pageControllers_[i];
        if (!page) page = QMUIVCImageGalleryPageViewController::createWithPresentationMode(presentationMode_);
        if (!page) continue;
        // Asking for the view loads it and connects the page's outlets, and the frame must be set
        // before preparePage, which sizes its contents from the page's bounds.
        page->view()->setFrame({size.width * static_cast<double>(i), 0, size.width, size.height});
        page->preparePage();
    }
    paging->setContentSize({size.width * static_cast<double>(imageCount()), size.height});
}

// Jumps to a page without animation. The page itself is attached first, so its picture is
// requested ahead of its neighbours'. With nine pages and index 5, pages 5, 6 and 4 are attached,
// and the loops detach 7 and 8, then 3, 2 and 1. Neighbours beyond either end are ignored by
// pageControllerForPageIndex.
void QMUIVCImageGalleryViewController::showPageAtIndex(long index) {
    insertPageForIndex(index);
    insertPageForIndex(index + 1);
    insertPageForIndex(index - 1);
    for (long i = index + 2; i < imageCount(); ++i) removePageForIndex(i);
    // The first page stays where a jump leaves it.
    if (index >= 3) {
        for (long i = index - 2; i >= 1; --i) removePageForIndex(i);
    }
    if (auto paging = scrollView.lock()) paging->setContentOffset(contentOffsetForPageIndex(index), false);
    updateLabelsForPage(index);
}

void QMUIVCImageGalleryViewController::closeFullscreenGallery(QMUIVCImageGalleryViewController& gallery) {
    // Realigning the scroll view can report a page change that the user did not make. The flag
    // swallows it and is cleared right after, in case no change came to use it up.
    suppressNextPreviousPageNotification_ = true;
    showPageAtIndex(gallery.currentPageIndex());
    suppressNextPreviousPageNotification_ = false;
    dismiss(true);
}

// Runs for each movement of the scroll view and keeps the attached pages close to the visible one.
// Going from page 3 to 4 detaches 2 and 6 and attaches 5, while 3 is still in place. The index
// switches once a page is more than half in view, and repeated calls for the same page change
// nothing.
void QMUIVCImageGalleryViewController::scrollViewDidScroll(uikit::UIScrollView& paging) {
    if (layingOutPages_) return;
    const long page = pageIndexWithScrollView(paging);
    setCurrentPageIndex(page);
    removePageForIndex(page - 2);
    removePageForIndex(page + 2);
    insertPageForIndex(page - 1);
    insertPageForIndex(page + 1);
    updateLabelsForPage(page);
}

void QMUIVCImageGalleryViewController::insertPageForIndex(long index) {
    auto page = pageControllerForPageIndex(index);
    // A superview marks a page as already attached, so the many calls made while scrolling do not
    // request its picture again. The null check also covers an index outside the list, which makes
    // the access to imageURLs below valid.
    if (!page || page->view()->superview()) return;
    // The loading state comes before the request, so that a picture delivered at once is not wiped
    // out by it.
    page->useImage(nullptr);
    loadImageAtURL(imageURLs[static_cast<std::size_t>(index)]);
    if (auto paging = scrollView.lock()) paging->addSubview(page->view());
}

// Detaches the view only: the controller stays in pageControllers_ with its picture, and
// viewIfLoaded avoids building a view just to remove it. When the page is attached again, its
// picture is requested anew.
void QMUIVCImageGalleryViewController::removePageForIndex(long index) {
    auto page = pageControllerForPageIndex(index);
    if (!page) return;
    if (auto pageView = page->viewIfLoaded(); pageView && pageView->superview()) pageView->removeFromSuperview();
}

std::shared_ptr<QMUIVCImageGalleryPageViewController> QMUIVCImageGalleryViewController::pageControllerForPageIndex(
    long index) const {
    // The map can hold pages of an earlier, longer list. Checking against the present count hides
    // them and keeps a found index valid for imageURLs.
    if (index < 0 || index >= imageCount()) return nullptr;
    auto found = pageControllers_.find(index);
    return found == pageControllers_.end() ? nullptr : found->second;
}

void QMUIVCImageGalleryViewController::updateLabelsForPage(long index) {
    if (imageURLs.empty()) return;
    const long page = std::clamp(index, 0L, imageCount() - 1);
    if (auto counter = currentImageIndexLabel.lock()) {
        // Indices start at 0 and the counter at 1: index 2 of 12 pictures reads "3/12". Two 64-bit
        // numbers of up to 20 characters, the slash and the end mark take 42 of the 48 bytes.
        char text[48];
        std::snprintf(text, sizeof text, "%li/%li", page + 1, imageCount());
        counter->setText(std::string(text));
    }
    if (auto title = currentImageTitleLabel.lock()) {
        // Titles are matched to pictures by position, so they are used only when both lists have
        // the same length; otherwise a caption could belong to another picture.
        const bool titled = !imageTitles.empty() && imageTitles.size() == imageURLs.size() &&
                            static_cast<std::size_t>(page) < imageTitles.size();
        // A picture without its title has no caption: its file name means nothing to a person.
        title->setText(titled ? imageTitles[static_cast<std::size_t>(page)] : std::string());
    }
}

// Rounds to the nearest page: with a width of 390, an offset of 500 is 1.28 and gives page 1,
// while 600 is 1.54 and gives page 2. The clamp holds the index at the ends while the scroll view
// bounces past them. An empty list or a width of 0 gives 0, which also avoids dividing by zero.
long QMUIVCImageGalleryViewController::pageIndexWithScrollView(const uikit::UIScrollView& paging) const {
    const auto width = paging.bounds().size.width;
    if (imageURLs.empty() || width <= 0) return 0;
    const auto nearest = static_cast<long>(std::round(paging.contentOffset().x / width));
    return std::clamp(nearest, 0L, imageCount() - 1);
}

// The inverse of pageIndexWithScrollView: page 3 at a width of 390 lies at x = 1170. Without a
// scroll view the offset is 0.
uikit::CGPoint QMUIVCImageGalleryViewController::contentOffsetForPageIndex(long index) const {
    auto paging = scrollView.lock();
    const auto width = paging ? paging->bounds().size.width : 0;
    return {width * static_cast<double>(index), 0};
}

void QMUIVCImageGalleryViewController::loadImageAtURL(const std::optional<foundation::URL>& url) {
    // Without a URL no request is made, and the page stays in its loading state.
    if (!url) return;
    auto service = qmuibase::QMUIImageService::sharedInstance();
    if (!service) return;
    const auto size = presentationMode_ == QMUIVCImageGalleryPresentationModeFullscreen
                          ? qmuibase::QMUIImageServiceOutputSize::large
                          : qmuibase::QMUIImageServiceOutputSize::medium;
    // The request may outlast the gallery, so its answer holds the gallery weakly and is dropped
    // if the gallery is gone.
    std::weak_ptr<QMUIVCImageGalleryViewController> weakSelf =
        std::static_pointer_cast<QMUIVCImageGalleryViewController>(sharedController());
    service->imageAtURL(url, size, true,
                        [weakSelf](uikit::UIImagePtr image, const std::optional<foundation::URL>& answered) {
                            if (auto self = weakSelf.lock()) self->providePageControllerForImageURL(answered, image);
                        });
}

// Delivers an answer to the pages by URL, not by index, so it still fits after the user has
// scrolled on. A picture that occurs twice in the list reaches both pages, and an answer whose URL
// has left the list reaches none.
void QMUIVCImageGalleryViewController::providePageControllerForImageURL(const std::optional<foundation::URL>& url,
                                                                        uikit::UIImagePtr image) {
    if (!url) return;
    // A failed load must not pass null on, because useImage would show the spinner again. The
    // bundle's picture is tried first, then a system symbol.
    if (!image) image = viewControllersResourceImage(galleryNotFoundImageName);
    if (!image) image = uikit::UIImage::systemName("exclamationmark.triangle");
    for (const auto& [index, page] : pageControllers_) {
        // The index is compared with the count before imageURLs is read, since the map may still
        // hold pages from a longer list.
        if (index < imageCount() && imageURLs[static_cast<std::size_t>(index)] == *url) page->useImage(image);
    }
}

std::optional<foundation::URL> QMUIVCImageGalleryViewController::cacheDirectoryURL() const {
    return qmcore::QMCUtilities::cacheDirectoryURL();
}

}  // namespace qmuiviewcontrollers
