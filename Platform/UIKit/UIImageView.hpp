#pragma once
// An image view: its layer shows the image (a template drawn in the tint
// colour), placed by the content mode; its intrinsic size is the image's.

#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UIImageView : public UIView {
public:
    UIImageView() : UIImageView(CGRect{}) {}
    explicit UIImageView(CGRect frame);
    explicit UIImageView(UIImagePtr image);
    static std::shared_ptr<UIImageView> create(UIImagePtr image = nullptr) {
        return std::make_shared<UIImageView>(std::move(image));
    }

    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    const UIImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(UIImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize size) const override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override;

protected:
    void contentModeDidChange() override { updateContents(); }

private:
    void updateContents();
    UIImagePtr image_;
    UIImagePtr highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace uikit
