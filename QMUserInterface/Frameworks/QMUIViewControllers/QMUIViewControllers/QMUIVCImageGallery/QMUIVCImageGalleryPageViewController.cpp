/*
 * Builds a gallery page's views in code, registers that builder as an interface file, and then
 * feeds the page its pictures. The root view holds the scroll view and the spinner, the scroll
 * view holds the image view, and the page refers to the three weakly, so its methods check each
 * outlet before use. A caller loads and sizes the view, calls preparePage, then useImage, where
 * null means loading. preparePage swaps in a new image view but carries the picture over. Zooming
 * scales that image view, and the end of a zoom recentres it through the content insets.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryPageViewController.hpp"

#include <mutex>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr unsigned long galleryPageFullscreenMode = 4;
constexpr unsigned long galleryPageObjectListMode = 0;
// The object list's pictures keep a gap to the leading edge.
constexpr uikit::CGFloat galleryPageObjectListLeadingGap = 14;

// The system's lightest grey (grey 6) of the light appearance.
uikit::UIColor galleryPageLoadingIndicatorColor() { return uikit::UIColor(242 / 255.0, 242 / 255.0, 247 / 255.0, 1); }

std::vector<std::shared_ptr<foundation::NSObject>> buildGalleryPageNib(
    const std::shared_ptr<foundation::NSObject>& owner) {
    const auto bounds = uikit::UIScreen::mainScreen().bounds();
    auto root = uikit::UIView::create(bounds);
    root->setBackgroundColor(uikit::UIColor::clearColor());
    auto zoom = uikit::UIScrollView::create(bounds);
    zoom->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    zoom->setShowsHorizontalScrollIndicator(false);
    zoom->setShowsVerticalScrollIndicator(false);
    auto picture = uikit::UIImageView::create();
    picture->setFrame(bounds);
    picture->setHidden(true);
    zoom->addSubview(picture);
    auto indicator = uikit::UIActivityIndicatorView::create(uikit::UIActivityIndicatorViewStyle::large);
    indicator->setCenter({bounds.size.width / 2, bounds.size.height / 2});
    indicator->setAutoresizingMask(
        uikit::UIViewAutoresizingFlexibleLeftMargin | uikit::UIViewAutoresizingFlexibleRightMargin |
        uikit::UIViewAutoresizingFlexibleTopMargin | uikit::UIViewAutoresizingFlexibleBottomMargin);
    indicator->setHidesWhenStopped(true);
    root->addSubview(zoom);
    root->addSubview(indicator);
    // An owner of another type still gets the view tree, but no outlets are connected. The local
    // pointers keep the views alive while the weak outlets are set; afterwards they live as
    // subviews of the root.
    if (auto page = std::dynamic_pointer_cast<QMUIVCImageGalleryPageViewController>(owner)) {
        page->setView(root);
        page->scrollView = zoom;
        page->activityIndicator = indicator;
        page->imageView = picture;
        zoom->setDelegate(std::static_pointer_cast<uikit::UIScrollViewDelegate>(page));
    }
    return {root};
}

}  // namespace

QMUIVCImageGalleryPageViewController::QMUIVCImageGalleryPageViewController(std::optional<std::string> nibName,
                                                                           std::shared_ptr<foundation::Bundle> bundle)
    : uikit::UIViewController(std::move(nibName), std::move(bundle)) {}

std::shared_ptr<QMUIVCImageGalleryPageViewController> QMUIVCImageGalleryPageViewController::createWithPresentationMode(
    unsigned long mode) {
    static std::once_flag registered;
    // The builder must be registered before a page loads its view. Once per process is enough,
    // because each load passes its own owner to the same builder.
    std::call_once(registered, [] {
        uikit::UINib::registerNib(viewControllersInterfaceBundlePath(), std::string(QMUIVCImageGalleryPageNibName),
                                  buildGalleryPageNib);
    });
    auto page = std::make_shared<QMUIVCImageGalleryPageViewController>(std::string(QMUIVCImageGalleryPageNibName),
                                                                       viewControllersInterfaceBundle());
    // The mode has to be in place before the view loads: viewDidLoad runs setupUI, which reads it
    // for the zoom limit. Changing it later leaves that limit as it was until setupUI runs again.
    page->setPresentationMode(mode);
    return page;
}

void QMUIVCImageGalleryPageViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    setupUI();
}

void QMUIVCImageGalleryPageViewController::setupUI() {
    auto zoom = scrollView.lock();
    if (!zoom) return;
    const bool fullscreen = presentationMode_ == galleryPageFullscreenMode;
    zoom->setMaximumZoomScale(fullscreen ? 1.75 : 1.0);
    zoom->setBounces(fullscreen);
}

// Call it with the page's view loaded and already sized. Before loading, the scroll view outlet is
// empty and the call does nothing; the frames below are taken from the page's current bounds.
void QMUIVCImageGalleryPageViewController::preparePage() {
    prepareScrollView();
    auto zoom = scrollView.lock();
    if (!zoom) return;
    auto old = imageView.lock();
    if (old) old->removeFromSuperview();
    const auto size = zoom->bounds().size;
    // In the object list a page 320 wide gives x = 14 and a picture width of 306; in other modes
    // the picture starts at 0 and fills the width.
    const uikit::CGFloat x = presentationMode_ == galleryPageObjectListMode ? galleryPageObjectListLeadingGap : 0;
    // A new image view carries none of the scale that a zoom leaves on the old one, so its frame
    // is in plain page coordinates.
    auto fresh = uikit::UIImageView::create();
    fresh->setFrame({x, 0, size.width - x, size.height});
    fresh->setContentMode(presentationMode_ == galleryPageFullscreenMode ? uikit::UIViewContentMode::scaleAspectFit
                                                                         : uikit::UIViewContentMode::scaleAspectFill);
    if (old) {
        fresh->setImage(old->image());
        old->setImage(nullptr);
    }
    // Until its picture arrives the page shows only the spinner.
    fresh->setHidden(!fresh->image());
    // The outlet is weak, so until addSubview hands the view to the scroll view, the local pointer
    // alone keeps it alive.
    imageView = fresh;
    zoom->addSubview(fresh);
    zoom->setZoomScale(1.0, true);
    zoom->setContentInsetAdjustmentBehavior(uikit::UIScrollViewContentInsetAdjustmentBehavior::never);
}

void QMUIVCImageGalleryPageViewController::useImage(uikit::UIImagePtr image) {
    // On the main thread the change is complete on return, so a caller can set the loading state
    // and then start a request without the two getting out of order. From another thread it is
    // queued with a weak reference, and a page released in the meantime drops the picture.
    if (foundation::isMainThread()) return applyImage(image);
    std::weak_ptr<QMUIVCImageGalleryPageViewController> weakPage =
        std::static_pointer_cast<QMUIVCImageGalleryPageViewController>(sharedController());
    foundation::DispatchQueue::main()->async([weakPage, image = std::move(image)] {
        if (auto page = weakPage.lock()) page->applyImage(image);
    });
}

void QMUIVCImageGalleryPageViewController::applyImage(const uikit::UIImagePtr& image) {
    // The outlets are empty until the view is loaded, so a picture that arrived earlier would
    // otherwise be lost.
    loadViewIfNeeded();
    auto picture = imageView.lock();
    auto indicator = activityIndicator.lock();
    if (image) {
        if (picture) {
            picture->setImage(image);
            picture->setHidden(false);
        }
        if (indicator) indicator->stopAnimating();
        if (auto zoom = scrollView.lock()) zoom->setZoomScale(1.0, true);
        return;
    }
    if (picture) {
        picture->setImage(nullptr);
        picture->setHidden(true);
    }
    if (indicator) {
        indicator->startAnimating();
        indicator->setColor(galleryPageLoadingIndicatorColor());
    }
}

// Unlike useImage with null, this neither loads the view nor starts the spinner, which suits pages
// that are being put aside.
void QMUIVCImageGalleryPageViewController::clearImage() {
    if (auto picture = imageView.lock()) {
        picture->setImage(nullptr);
        picture->setHidden(true);
    }
}

uikit::UIImagePtr QMUIVCImageGalleryPageViewController::currentImage() const {
    auto picture = imageView.lock();
    return picture ? picture->image() : nullptr;
}

void QMUIVCImageGalleryPageViewController::prepareScrollView() {
    auto zoom = scrollView.lock();
    if (!zoom) return;
    const auto bounds = view()->bounds();
    zoom->setFrame(bounds);
    // A scroll view's bounds origin is its scroll position, so resetting it, the inset and the
    // offset undoes earlier scrolling and centring.
    zoom->setBounds({{0, 0}, bounds.size});
    zoom->setContentInset({});
    zoom->setContentOffset({0, 0});
}

// The picture's frame includes the zoom scale. On a portrait screen with a page 800 high, a scale
// of 1.5 makes the picture 1200 high and the inset (800 - 1200) / 2 = -200 at top and bottom,
// which leaves 200, the centre, as the resting vertical offset. A square screen counts as
// portrait.
void QMUIVCImageGalleryPageViewController::adjustContentInset() {
    auto zoom = scrollView.lock();
    auto picture = imageView.lock();
    if (!zoom || !picture) return;
    const auto area = zoom->bounds().size;
    const auto image = picture->frame().size;
    const auto screen = uikit::UIScreen::mainScreen().bounds().size;
    if (screen.height >= screen.width) {
        const auto vertical = (area.height - image.height) / 2;
        zoom->setContentInset({vertical, 0, vertical, 0});
    } else {
        const auto horizontal = (area.width - image.width) / 2;
        zoom->setContentInset({0, horizontal, 0, horizontal});
    }
}

// The scroll view scales the view returned here, so it must be the current image view, which
// preparePage replaces; the weak outlet follows that change.
uikit::UIViewPtr QMUIVCImageGalleryPageViewController::viewForZoomingInScrollView(uikit::UIScrollView&) {
    return imageView.lock();
}

void QMUIVCImageGalleryPageViewController::scrollViewDidEndZooming(uikit::UIScrollView&, const uikit::UIViewPtr&,
                                                                   uikit::CGFloat) {
    adjustContentInset();
}

}  // namespace qmuiviewcontrollers
