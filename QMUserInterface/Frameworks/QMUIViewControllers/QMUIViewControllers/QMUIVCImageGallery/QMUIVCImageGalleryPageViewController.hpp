#pragma once
// One page of the image gallery: a zooming scroll view with the image and a
// loading indicator, from the interface file
// "QMUIVCImageGalleryPageViewController" of the view-controllers resource
// bundle. Only its view joins the gallery. Main thread, except useImage.

#include <memory>

#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCImageGalleryPageNibName = "QMUIVCImageGalleryPageViewController";

class QMUIVCImageGalleryPageViewController : public uikit::UIViewController, public uikit::UIScrollViewDelegate {
public:
    QMUIVCImageGalleryPageViewController(std::optional<std::string> nibName,
                                         std::shared_ptr<foundation::Bundle> bundle);
    /// A page from its interface file; null when the resource bundle is missing.
    static std::shared_ptr<QMUIVCImageGalleryPageViewController> createWithPresentationMode(unsigned long mode);

    void viewDidLoad() override;
    /// Zoom up to 1.75 with bouncing in fullscreen, no zoom elsewhere.
    void setupUI();
    /// Lays the zoom area and a fresh image view (keeping the image) out in the page's bounds.
    void preparePage();
    /// With an image: shows it, stops the indicator and zooms back to 1. Without: the loading state.
    /// Any thread; the work runs on the main thread.
    void useImage(uikit::UIImagePtr image);
    void clearImage();
    uikit::UIImagePtr currentImage() const;
    void prepareScrollView();
    /// Centres the zoomed image along the screen's longer axis.
    void adjustContentInset();

    uikit::UIViewPtr viewForZoomingInScrollView(uikit::UIScrollView& scrollView) override;
    void scrollViewDidEndZooming(uikit::UIScrollView& scrollView, const uikit::UIViewPtr& view,
                                 uikit::CGFloat scale) override;

    unsigned long presentationMode() const { return presentationMode_; }
    void setPresentationMode(unsigned long mode) { presentationMode_ = mode; }

    // Outlets.
    std::weak_ptr<uikit::UIScrollView> scrollView;
    std::weak_ptr<uikit::UIActivityIndicatorView> activityIndicator;
    std::weak_ptr<uikit::UIImageView> imageView;

private:
    void applyImage(const uikit::UIImagePtr& image);
    unsigned long presentationMode_ = 0;
};

}  // namespace qmuiviewcontrollers
