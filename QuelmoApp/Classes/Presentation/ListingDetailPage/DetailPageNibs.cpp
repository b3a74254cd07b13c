/*
 * Builds the labels, stacks and icons from which the detail page's cells are laid out, and pins
 * content into its container. Labels and stacks start with an empty frame, as Auto Layout is
 * expected to size them.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace quelmoapp::detailpagenibs {

std::shared_ptr<uikit::UILabel> label(uikit::UIFontTextStyle style, const uikit::UIColor& color,
                                      std::optional<std::string> key) {
    auto made = std::make_shared<uikit::UILabel>(uikit::CGRect{});
    made->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    made->setTextColor(color);
    // Zero means no limit in UIKit, so long or enlarged text wraps instead of being cut off.
    made->setNumberOfLines(0);
    if (key) made->setText(foundation::NSLocalizedString(*key));
    return made;
}

std::shared_ptr<uikit::UIStackView> stack(uikit::UILayoutConstraintAxis axis, uikit::CGFloat spacing,
                                          std::initializer_list<uikit::UIViewPtr> views) {
    auto made = std::make_shared<uikit::UIStackView>(uikit::CGRect{});
    made->setAxis(axis);
    made->setSpacing(spacing);
    for (const auto& view : views) made->addArrangedSubview(view);
    return made;
}

void pin(const uikit::UIViewPtr& view, const uikit::UIViewPtr& container, uikit::UIEdgeInsets insets) {
    // Otherwise the view's autoresizing mask would be turned into constraints that conflict with
    // the four below.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Has to come before activation: constraints between views without a common ancestor raise an
    // exception.
    container->addSubview(view);
    // The trailing and bottom constants are negated because insets point inwards. With 16 on each
    // side of a container 375 wide, the view runs from 16 to 359.
    uikit::NSLayoutConstraint::activateConstraints({
        view->leadingAnchor().constraintEqualTo(container->leadingAnchor(), insets.left),
        view->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -insets.right),
        view->topAnchor().constraintEqualTo(container->topAnchor(), insets.top),
        view->bottomAnchor().constraintEqualTo(container->bottomAnchor(), -insets.bottom),
    });
}

std::shared_ptr<uikit::UIImageView> icon(const std::string& imageName, uikit::CGFloat size) {
    auto made = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, size, size});
    made->setImage(uikit::UIImage::named(imageName));
    made->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The frame alone would not last once a stack or other constraints lay the icon out; these two
    // keep it square at the given size.
    uikit::NSLayoutConstraint::activateConstraints({
        made->widthAnchor().constraintEqualToConstant(size),
        made->heightAnchor().constraintEqualToConstant(size),
    });
    return made;
}

}  // namespace quelmoapp::detailpagenibs
