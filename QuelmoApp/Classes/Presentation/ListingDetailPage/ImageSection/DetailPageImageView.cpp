/*
 * Maps a page's state to its picture, content mode and spinner. setImageType is the single entry
 * point and calls startLoading or stopLoading, which find the spinner by its tag instead of
 * keeping a pointer to it.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageView.hpp"

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace quelmoapp {

void DetailPageImageView::setImageType(std::optional<DetailPageImageViewType> type) {
    imageType_ = std::move(type);
    if (!imageType_) {
        setContentMode(uikit::UIViewContentMode::center);
        return;
    }
    if (imageType_->isLoading()) {
        setContentMode(uikit::UIViewContentMode::center);
        startLoading(uikit::UIActivityIndicatorViewStyle::medium);
    } else if (imageType_->isLoaded()) {
        setContentMode(uikit::UIViewContentMode::scaleAspectFill);
        // Aspect fill lets a picture overflow its bounds; without clipping it would cover the
        // neighbouring pages.
        setClipsToBounds(true);
        setImage(imageType_->image());
        stopLoading();
    } else {
        setImage(uikit::UIImage::named("NoImage"));
        setContentMode(uikit::UIViewContentMode::center);
        stopLoading();
    }
}

void DetailPageImageView::startLoading(uikit::UIActivityIndicatorViewStyle style) {
    // Looking up the tag first keeps a repeated loading state from adding a second spinner.
    auto indicator = std::dynamic_pointer_cast<uikit::UIActivityIndicatorView>(viewWithTag(activityIndicatorTag));
    if (!indicator) indicator = std::make_shared<uikit::UIActivityIndicatorView>(style);
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    indicator->startAnimating();
    indicator->setHidesWhenStopped(true);
    indicator->setTag(activityIndicatorTag);
    addSubview(indicator);
    uikit::NSLayoutConstraint::activateConstraints({
        indicator->centerXAnchor().constraintEqualTo(centerXAnchor()),
        indicator->centerYAnchor().constraintEqualTo(centerYAnchor()),
    });
}

void DetailPageImageView::stopLoading() {
    // Does nothing without a spinner, as when a page goes straight to the placeholder. Removal
    // also takes away the centring constraints, so the next startLoading begins with a new
    // indicator.
    if (auto indicator = std::dynamic_pointer_cast<uikit::UIActivityIndicatorView>(viewWithTag(activityIndicatorTag))) {
        indicator->stopAnimating();
        indicator->removeFromSuperview();
    }
}

}  // namespace quelmoapp
