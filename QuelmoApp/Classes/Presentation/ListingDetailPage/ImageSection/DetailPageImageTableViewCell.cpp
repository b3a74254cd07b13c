/*
 * Runs a horizontally paged picture row whose downloads keep one page ahead of the scrolling. The
 * nib closure at the end builds the views and connects the weak outlets; awakeFromNib hands the
 * scroll view's drag to the content view, and configureCell adds one empty page view per picture.
 * After that layoutSubviews places the pages, while scrollViewDidScroll turns the offset into a
 * page number, stores it in the view model and requests the following picture. The order of the
 * page views inside the scroll view ties it together: page i shows picture i of the view model.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Outlets are weak because the view hierarchy owns the views. Use this where the cell can't work
// without the view; methods that may run without a carousel lock `gallery` themselves and return.
template <class T>
std::shared_ptr<T> imageCellOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("DetailPageImageTableViewCell: an outlet is not connected");
    return view;
}

/// The virtual-tour badge: drawn as a small pill, but a finger's tap just beside it still opens the tour.
class VirtualTourBadge final : public uikit::UIView {
public:
    using uikit::UIView::UIView;

    // Widens only the touch area, never the drawn pill. A badge of 80 by 24 gets dx = 0 and dy =
    // (44 - 24) / 2 = 10, so it accepts touches in an area of 80 by 44. The max with 0 keeps a
    // side longer than 44 from shrinking.
    bool pointInside(uikit::CGPoint point) const override {
        const auto b = bounds();
        const auto dx = std::max<uikit::CGFloat>(0, (minimumTouchSide - b.width()) / 2);
        const auto dy = std::max<uikit::CGFloat>(0, (minimumTouchSide - b.height()) / 2);
        return uikit::CGRect{b.minX() - dx, b.minY() - dy, b.width() + 2 * dx, b.height() + 2 * dy}.contains(point);
    }

private:
    static constexpr uikit::CGFloat minimumTouchSide = 44;
};
}  // namespace

void DetailPageImageTableViewCell::awakeFromNib() {
    DetailPageTableViewCell::awakeFromNib();
    // A drag anywhere on the row pages the carousel, while a tap selects the row.
    auto carousel = imageCellOutlet(gallery);
    // With interaction on, the scroll view would take the touches itself and a tap would not reach
    // the row. Its pan recognizer works from the content view instead.
    carousel->setUserInteractionEnabled(false);
    contentView()->addGestureRecognizer(carousel->panGestureRecognizer());
}

// Collects the pages in subview order, which is the order configureCell added them in, so a
// position here is also a picture index. The cast skips other subviews, such as scroll indicators.
// Without a carousel the result is empty.
std::vector<std::shared_ptr<DetailPageImageView>> DetailPageImageTableViewCell::imageViews() const {
    std::vector<std::shared_ptr<DetailPageImageView>> views;
    if (auto carousel = gallery.lock()) {
        for (const auto& subview : carousel->subviews()) {
            if (auto image = std::dynamic_pointer_cast<DetailPageImageView>(subview)) views.push_back(image);
        }
    }
    return views;
}

void DetailPageImageTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageImageViewModel>(with);
    // The set-up below must run once per cell: a second pass would throw away loaded pages, jump
    // back to the first picture and add another tap recognizer to the tour badge.
    if (model_) return;
    model_ = model;
    auto carousel = imageCellOutlet(gallery);
    // imageViews returns its own vector, so removing subviews does not disturb this loop.
    for (const auto& image : imageViews()) image->removeFromSuperview();
    carousel->setContentOffset({0, 0}, false);
    hideSeparator();
    imageCellOutlet(pageView)->setHidden(true);
    auto tour = imageCellOutlet(virtualTourView);
    tour->setHidden(true);
    if (model_->imagesCount() < 1) {
        imageCellOutlet(noImageLabel)->setHidden(false);
        // The placeholder is a page view too, so imageViews counts one page and layoutSubviews
        // turns scrolling off.
        auto placeholder = std::make_shared<DetailPageImageView>(uikit::CGRect{});
        placeholder->setImageType(DetailPageImageView::DetailPageImageViewType::noImage());
        carousel->addSubview(placeholder);
    } else {
        imageCellOutlet(noImageLabel)->setHidden(true);
        // Every page is added now, still without an image type, so that the page count and the
        // indices are fixed before the first download.
        for (long index = 0; index < model_->imagesCount(); ++index) {
            auto image = std::make_shared<DetailPageImageView>(uikit::CGRect{});
            image->setAccessibilityLabel(model_->imageTitle(index));
            carousel->addSubview(image);
        }
        // Has to follow the loop, since loadImage finds its page through imageViews. Only the
        // first two pictures are requested here; scrollViewDidScroll asks for the others.
        loadImage(0);
        if (model_->imagesCount() > 1) {
            loadImage(1);
            imageCellOutlet(pageView)->setHidden(false);
            setPageNumber(0);
        }
    }
    if (model_->virtualTourUrl()) {
        tour->setHidden(false);
        tour->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
            std::static_pointer_cast<foundation::NSObject>(sharedView()),
            uikit::selector<&DetailPageImageTableViewCell::clickVirtualTour>("clickVirtualTour:")));
    }
    // The pages were created with empty frames and get their real ones in layoutSubviews.
    setNeedsLayout();
}

void DetailPageImageTableViewCell::layoutSubviews() {
    DetailPageTableViewCell::layoutSubviews();
    auto carousel = gallery.lock();
    if (!carousel) return;
    const auto frame = contentView()->frame();
    const auto images = imageViews();
    // A single page, be it a picture or the placeholder, has nowhere to scroll to.
    carousel->setScrollEnabled(images.size() >= 2);
    const auto width = frame.width();
    if (!std::isfinite(width)) return;
    // The height of 0 rules out vertical scrolling. The width is cut to whole points per page,
    // while the frames below use the exact width: three pages of 390.5 give a content width of
    // 1170 and start at 0, 390.5 and 781.
    carousel->setContentSize({static_cast<double>(images.size()) * std::trunc(width), 0});
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i]->setFrame({frame.origin.x + static_cast<double>(i) * width, frame.origin.y, width, frame.height()});
}

// An index outside the pages is ignored, so callers may ask for the page after the last one.
void DetailPageImageTableViewCell::loadImage(long at) {
    const auto images = imageViews();
    if (at < 0 || at >= static_cast<long>(images.size()) || !model_) return;
    auto image = images[static_cast<std::size_t>(at)];
    // A set type means the picture is loading, loaded or known to be missing. A failed download is
    // therefore not tried again for this page.
    if (image->imageType()) return;
    // Set before the request, because a completion that runs at once would otherwise have its
    // result replaced by the spinner.
    image->setImageType(DetailPageImageView::DetailPageImageViewType::loading());
    // The completion keeps the page's view alive, even when the cell has gone.
    model_->downloadImage(at, [image](uikit::UIImagePtr downloaded) {
        image->setImageType(downloaded ? DetailPageImageView::DetailPageImageViewType::loaded(std::move(downloaded))
                                       : DetailPageImageView::DetailPageImageViewType::noImage());
    });
}

// Takes an index from zero and shows it from one: index 0 of five pages reads "1/5".
void DetailPageImageTableViewCell::setPageNumber(long at) {
    imageCellOutlet(pageViewLabel)
        ->setText(std::to_string(at + 1) + "/" + std::to_string(static_cast<long>(imageViews().size())));
}

void DetailPageImageTableViewCell::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
    // A frame without width yields infinity or NaN here, and casting that to long would be
    // undefined.
    const auto quotient = scrollView.contentOffset().x / scrollView.frame().width();
    if (!std::isfinite(quotient)) return;
    // Truncation counts a page only once it is reached in full. At a width of 400, offset 399 is
    // still page 0 and 400 is page 1; on the way back, 399 is page 0 again. A pull past the start,
    // say -50, gives -0.125 and so stays page 0.
    const auto page = static_cast<long>(std::trunc(quotient));
    setPageNumber(page);
    // Scrolling reports many offsets per swipe. Comparing with the stored index tracks a page
    // change once, so the index may be updated only after this block.
    if (model_ && page != model_->currentIndex()) {
        if (page < model_->currentIndex())
            QMAnalytics::DetailPage::swipePreviousImage(*model_->listing(), page + 1, model_->imagesCount()).track();
        else
            QMAnalytics::DetailPage::swipeNextImage(*model_->listing(), page + 1, model_->imagesCount()).track();
    }
    if (model_) model_->setCurrentIndex(page);
    // Fetches one page ahead, so the next picture is already requested before the user swipes to
    // it.
    loadImage(page + 1);
}

void DetailPageImageTableViewCell::clickVirtualTour(const std::shared_ptr<foundation::NSObject>&) {
    if (!model_) return;
    const auto url = model_->virtualTourUrl();
    if (!url) return;
    auto listing = model_->listing();
    // The callback captures the listing and the address text rather than the cell, so the tap can
    // still be tracked after the cell has gone. A link that fails to open is not tracked.
    uikit::UIApplication::sharedApplication()->open(*url, {}, [listing, text = url->absoluteString()](bool opened) {
        if (opened) QMAnalytics::DetailPage::tapOnVirtualTour(*listing, text).track();
    });
}

void registerDetailPageImageTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "DetailPageImageTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageImageTableViewCell>("DetailPageImageTableViewCell");
            cell->setFrame({0, 0, nibs::nibWidth, 281.25});
            auto content = cell->contentView();
            // The placeholder stands where a picture would: dark enough for the bar's white buttons and the
            // white "No pictures" in either appearance, so the grey does not turn light in dark mode.
            content->setBackgroundColor(quelmoGrey60().resolvedColor({.userInterfaceStyle = uikit::UIUserInterfaceStyle::light}));
            content->setClipsToBounds(true);
            auto carousel = std::make_shared<uikit::UIScrollView>(content->bounds());
            // The carousel follows the content view's size through its autoresizing mask, whereas
            // the label and both badges use constraints.
            carousel->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                          uikit::UIViewAutoresizingFlexibleHeight);
            carousel->setPagingEnabled(true);
            // The row lies under the transparent bar: its pages must not move down by the bar's height.
            carousel->setContentInsetAdjustmentBehavior(uikit::UIScrollViewContentInsetAdjustmentBehavior::never);
            carousel->setShowsHorizontalScrollIndicator(false);
            carousel->setShowsVerticalScrollIndicator(false);
            content->addSubview(carousel);
            // The delegate is held weakly: the cell owns the carousel through its content view,
            // and a strong reference back would keep both alive for good.
            carousel->setDelegate(uikit::weakAs<uikit::UIScrollViewDelegate>(*cell));

            auto noImage =
                nibs::label(uikit::UIFontTextStyle::subheadline, uikit::UIColor::whiteColor(), "detail.noImage");
            noImage->setTextAlignment(uikit::NSTextAlignment::center);
            noImage->setTranslatesAutoresizingMaskIntoConstraints(false);
            content->addSubview(noImage);

            // The counter: light text on a dark rounded badge at the bottom right.
            auto badge = uikit::UIView::create(uikit::CGRect{});
            badge->setBackgroundColor(uikit::UIColor::colorWithWhite(0, 0.6));
            badge->layer()->setCornerRadius(12);
            auto counter = nibs::label(uikit::UIFontTextStyle::footnote, uikit::UIColor::whiteColor());
            nibs::pin(counter, badge, {4, 10, 4, 10});
            badge->setTranslatesAutoresizingMaskIntoConstraints(false);
            content->addSubview(badge);

            auto tour = std::make_shared<VirtualTourBadge>(uikit::CGRect{});
            tour->setBackgroundColor(uikit::UIColor::colorWithWhite(0, 0.6));
            tour->layer()->setCornerRadius(12);
            auto tourText =
                nibs::label(uikit::UIFontTextStyle::footnote, uikit::UIColor::whiteColor(), "detail.virtualTour");
            nibs::pin(tourText, tour, {4, 10, 4, 10});
            tour->setTranslatesAutoresizingMaskIntoConstraints(false);
            tour->setAccessibilityLabel(foundation::NSLocalizedString("detail.virtualTour"));
            // Makes the whole pill one accessibility element, read with the label set above.
            tour->setIsAccessibilityElement(true);
            content->addSubview(tour);

            // The badges are fixed to a corner only and take their size from the text pinned
            // inside them. The "No pictures" label spans the row's width, which its centred text
            // needs.
            uikit::NSLayoutConstraint::activateConstraints({
                noImage->leadingAnchor().constraintEqualTo(content->leadingAnchor(), nibs::margin),
                noImage->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -nibs::margin),
                noImage->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -16),
                badge->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -12),
                badge->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -12),
                tour->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 12),
                tour->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -12),
            });
            // Connect the outlets only to views already placed under the content view; the weak
            // pointers would not keep a loose view alive after this closure returns.
            cell->gallery = carousel;
            cell->noImageLabel = noImage;
            cell->pageView = badge;
            cell->pageViewLabel = counter;
            cell->virtualTourView = tour;
            cell->view = content;
            return {cell};
        });
}

}  // namespace quelmoapp
