/*
 * Shows a UIImage by handing its rendered pixels to the view's layer. Changes to the image,
 * highlight, tint or traits all lead to updateContents, which picks the image to show and sets the
 * layer's gravity, contents and scale. Layout sizes come from the normal image alone, so only
 * setImage invalidates the intrinsic size.
 */
#include "Platform/UIKit/UIImageView.hpp"

namespace uikit {

namespace {
std::string gravityOf(UIViewContentMode mode) {
    switch (mode) {
        case UIViewContentMode::scaleAspectFit:
            return std::string(quartzcore::kCAGravityResizeAspect);
        case UIViewContentMode::scaleAspectFill:
            return std::string(quartzcore::kCAGravityResizeAspectFill);
        case UIViewContentMode::center:
            return std::string(quartzcore::kCAGravityCenter);
        case UIViewContentMode::top:
            return std::string(quartzcore::kCAGravityTop);
        case UIViewContentMode::bottom:
            return std::string(quartzcore::kCAGravityBottom);
        case UIViewContentMode::left:
            return std::string(quartzcore::kCAGravityLeft);
        case UIViewContentMode::right:
            return std::string(quartzcore::kCAGravityRight);
        case UIViewContentMode::topLeft:
            return std::string(quartzcore::kCAGravityTopLeft);
        case UIViewContentMode::topRight:
            return std::string(quartzcore::kCAGravityTopRight);
        case UIViewContentMode::bottomLeft:
            return std::string(quartzcore::kCAGravityBottomLeft);
        case UIViewContentMode::bottomRight:
            return std::string(quartzcore::kCAGravityBottomRight);
        default:
            // Modes without a case above stretch the image to fill the layer.
            return std::string(quartzcore::kCAGravityResize);
    }
}
}  // namespace

UIImageView::UIImageView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(UIImagePtr image) : UIImageView(CGRect{}) {
    // The size is in points: 200 x 100 pixels at scale 2 give a 100 x 50 frame. A null image
    // leaves the frame zero.
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    setImage(std::move(image));
}

void UIImageView::setImage(UIImagePtr image) {
    // Compares the pointers, not the pixels; an equal image in another object still updates the
    // layer.
    if (image == image_) return;
    image_ = std::move(image);
    updateContents();
    invalidateIntrinsicContentSize();
}

void UIImageView::setHighlightedImage(UIImagePtr image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void UIImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateContents();
}

void UIImageView::updateContents() {
    // A highlighted view without a highlighted image falls back to the normal one.
    const auto& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    layer()->setContentsGravity(gravityOf(contentMode()));
    if (!shown) {
        layer()->setContents(nullptr);
        return;
    }
    // Must be in place before renderedImage, which resolves the tint in the current traits.
    UITraitCollectionCurrentScope traits(traitCollection());
    // Drawn when the layer is first drawn: a view whose tint or traits change before it is
    // shown, or that is never shown, costs no pass over its pixels.
    layer()->setContents(shown->renderedImage(tintColor()));
    layer()->setContentsScale(shown->scale());
}

CGSize UIImageView::intrinsicContentSize() const {
    if (!image_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    return image_->size();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSize{}; }

// The layer's contents hold a colour already resolved, so a new tint needs a new rendered image.
void UIImageView::tintColorDidChange() { updateContents(); }

void UIImageView::traitCollectionDidChange(const std::optional<UITraitCollection>&) { updateContents(); }

}  // namespace uikit
