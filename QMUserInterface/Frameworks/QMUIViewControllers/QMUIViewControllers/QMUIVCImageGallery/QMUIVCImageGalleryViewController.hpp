#pragma once
// A horizontally paging viewer of a listing's pictures, one page per image,
// from the interface file "QMUIVCImageGalleryViewController" of the
// view-controllers resource bundle. Embedded (modes 0 to 3) it reports page
// changes by notifications; in fullscreen (mode 4) through optional blocks,
// with a close button and zooming. Apart from the first page, which a jump may
// leave in place, only the current page and its neighbours stay attached.
// Pages are kept by index, so a picture that repeats still has its own page.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICLinearGradientView/QMUICLinearGradientView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryPageViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCImageGalleryNibName = "QMUIVCImageGalleryViewController";

inline constexpr std::string_view QMUIVCImageGalleryEmbeddedObjectListNextPageNotification =
    "QMUIVCImageGalleryEmbeddedObjectListNextPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedObjectListPreviousPageNotification =
    "QMUIVCImageGalleryEmbeddedObjectListPreviousPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedGalleryListNextPageNotification =
    "QMUIVCImageGalleryEmbeddedGalleryListNextPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedGalleryListPreviousPageNotification =
    "QMUIVCImageGalleryEmbeddedGalleryListPreviousPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedWatchListNextPageNotification =
    "QMUIVCImageGalleryEmbeddedWatchListNextPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedWatchListPreviousPageNotification =
    "QMUIVCImageGalleryEmbeddedWatchListPreviousPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedDetailPageNextPageNotification =
    "QMUIVCImageGalleryEmbeddedDetailPageNextPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEmbeddedDetailPagePreviousPageNotification =
    "QMUIVCImageGalleryEmbeddedDetailPagePreviousPageNotification";
inline constexpr std::string_view QMUIVCImageGalleryEnterFullscreenNotification =
    "QMUIVCImageGalleryEnterFullscreenNotification";
inline constexpr std::string_view QMUIVCImageGalleryExitFullscreenNotification =
    "QMUIVCImageGalleryExitFullscreenNotification";
inline constexpr std::string_view QMUIVCImageGalleryUserInfoKeyPresentationMode =
    "QMUIVCImageGalleryUserInfoKeyPresentationMode";
inline constexpr std::string_view QMUIVCImageGalleryUserInfoKeyCurrentPage = "QMUIVCImageGalleryUserInfoKeyCurrentPage";

/// The presentation modes.
inline constexpr unsigned long QMUIVCImageGalleryPresentationModeEmbeddedObjectList = 0;
inline constexpr unsigned long QMUIVCImageGalleryPresentationModeEmbeddedGalleryList = 1;
inline constexpr unsigned long QMUIVCImageGalleryPresentationModeEmbeddedWatchList = 2;
inline constexpr unsigned long QMUIVCImageGalleryPresentationModeEmbeddedDetailPage = 3;
inline constexpr unsigned long QMUIVCImageGalleryPresentationModeFullscreen = 4;

class QMUIVCImageGalleryViewController;

class QMUIVCImageGalleryDelegate {
public:
    virtual ~QMUIVCImageGalleryDelegate() = default;
    virtual void closeFullscreenGallery(QMUIVCImageGalleryViewController& gallery) = 0;
};

class QMUIVCImageGalleryViewController : public uikit::UIViewController,
                                         public QMUIVCImageGalleryDelegate,
                                         public uikit::UIScrollViewDelegate {
public:
    using Block = std::function<void()>;

    /// A gallery from its interface file; null when the resource bundle is missing.
    static std::shared_ptr<QMUIVCImageGalleryViewController> createImageGalleryWithPresentationMode(
        unsigned long presentationMode, long startAtPageIndex, uikit::CGSize cropSize);
    static std::shared_ptr<QMUIVCImageGalleryViewController> imageGalleryWithPresentationMode(
        unsigned long presentationMode, long startAtPageIndex);

    QMUIVCImageGalleryViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }
    bool canAutoRotate() const { return true; }
    void viewWillTransitionToSize(uikit::CGSize size,
                                  uikit::UIViewControllerTransitionCoordinator& coordinator) override;

    /// Moves the current page, reporting the direction; nothing without images.
    void setCurrentPageIndex(long index);
    long currentPageIndex() const { return currentPageIndex_; }
    /// A tap on the images: a fullscreen gallery (detail page), the owner's block (object and
    /// watch lists), or nothing.
    void fullscreenAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// Closes a fullscreen gallery.
    void closeAction(const std::shared_ptr<foundation::NSObject>& sender);
    void postGalleryNextPageNotification();
    void postGalleryPreviousPageNotification();
    void postGalleryEnterFullscreenNotification();
    void postGalleryExitFullscreenNotification();
    /// Detaches and clears every page and lays out again from the start page.
    void resetUI();
    uikit::UIImagePtr currentImage() const;
    void setupUI();
    void prepareScrollView();
    void layoutPages();
    void showPageAtIndex(long index);
    void closeFullscreenGallery(QMUIVCImageGalleryViewController& gallery) override;
    void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;

    void insertPageForIndex(long index);
    void removePageForIndex(long index);
    std::shared_ptr<QMUIVCImageGalleryPageViewController> pageControllerForPageIndex(long index) const;
    void updateLabelsForPage(long index);
    long pageIndexWithScrollView(const uikit::UIScrollView& scrollView) const;
    uikit::CGPoint contentOffsetForPageIndex(long index) const;
    /// Asks the image service for the picture (nothing before the application made the service).
    void loadImageAtURL(const std::optional<foundation::URL>& url);
    /// Gives the answer to every page of that picture; without an image, the not-found image.
    void providePageControllerForImageURL(const std::optional<foundation::URL>& url, uikit::UIImagePtr image);

    /// The user's caches directory; not used by the gallery itself.
    std::optional<foundation::URL> cacheDirectoryURL() const;

    unsigned long presentationMode() const { return presentationMode_; }
    void setPresentationMode(unsigned long mode) { presentationMode_ = mode; }
    long startPageIndex() const { return startPageIndex_; }
    void setStartPageIndex(long index) { startPageIndex_ = index; }
    uikit::CGSize cropSize() const { return cropSize_; }
    void setCropSize(uikit::CGSize size) { cropSize_ = size; }
    bool suppressNextPreviousPageNotification() const { return suppressNextPreviousPageNotification_; }
    void setSuppressNextPreviousPageNotification(bool suppress) { suppressNextPreviousPageNotification_ = suppress; }
    std::shared_ptr<QMUIVCImageGalleryDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMUIVCImageGalleryDelegate> delegate) { delegate_ = std::move(delegate); }
    /// The pages made so far, by index.
    const std::map<long, std::shared_ptr<QMUIVCImageGalleryPageViewController>>& pageControllers() const {
        return pageControllers_;
    }

    std::vector<foundation::URL> imageURLs;
    std::vector<std::string> imageTitles;
    Block uiAdjustments;
    Block pageIndexSync;
    Block pushToDetailPageBlock;
    Block willExitGallery;
    Block didSwipeNextImage;
    Block didSwipePreviousImage;
    Block willChangeOrientation;

    // Outlets.
    std::weak_ptr<uikit::UIScrollView> scrollView;
    std::weak_ptr<uikit::UIButton> closeButton;
    std::weak_ptr<uikit::UILabel> currentImageTitleLabel;
    std::weak_ptr<uikit::UILabel> currentImageIndexLabel;
    std::weak_ptr<qmuicontrols::QMUICLinearGradientView> gradientView;
    std::weak_ptr<qmuicontrols::QMUICLinearGradientView> gradientViewTop;
    std::weak_ptr<uikit::NSLayoutConstraint> currentImageIndexBottomDistance;

private:
    void postGalleryPageNotification(bool next);
    long imageCount() const { return static_cast<long>(imageURLs.size()); }

    std::map<long, std::shared_ptr<QMUIVCImageGalleryPageViewController>> pageControllers_;
    long currentPageIndex_ = 0;
    bool suppressNextPreviousPageNotification_ = false;
    std::weak_ptr<QMUIVCImageGalleryDelegate> delegate_;
    unsigned long presentationMode_ = 0;
    long startPageIndex_ = 0;
    uikit::CGSize cropSize_{};
    // While the pages are laid out again the offset is reset and restored: no page changes then.
    bool layingOutPages_ = false;
    std::optional<uikit::CGSize> laidOutSize_;
    long laidOutCount_ = 0;
    bool pagesNeedLayout_ = false;
};

}  // namespace qmuiviewcontrollers
