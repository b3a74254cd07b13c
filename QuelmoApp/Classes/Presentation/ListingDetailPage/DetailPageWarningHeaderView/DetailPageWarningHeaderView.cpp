/*
 * Builds the offline notice in code and registers it as a nib under the view's class name. When
 * the nib is instantiated, the registered function makes a new header with a rounded, coloured box
 * around a localized label. awakeFromNib then sets the backgrounds behind that box.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageWarningHeaderView/DetailPageWarningHeaderView.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

void DetailPageWarningHeaderView::awakeFromNib() {
    uikit::UITableViewHeaderFooterView::awakeFromNib();
    // A header has a background view only when one was set, hence the check; the content view lies
    // above it and needs the colour as well.
    if (auto background = backgroundView()) background->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    contentView()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
}

void registerDetailPageWarningHeaderViewNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "DetailPageWarningHeaderView",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            // The name given here must stay equal to the nib's name above, as the view is
            // registered and reused under one name.
            auto header = std::make_shared<DetailPageWarningHeaderView>(std::string("DetailPageWarningHeaderView"));
            header->setFrame({0, 0, nibs::nibWidth, 64});
            auto box = uikit::UIView::create(uikit::CGRect{});
            box->setBackgroundColor(quelmoOrange0());
            box->layer()->setCornerRadius(6);
            nibs::pin(nibs::label(uikit::UIFontTextStyle::subheadline, quelmoOrange90(), "detail.offline.warning"), box,
                      {10, 12, 10, 12});
            // The box stands in from the content view's edges, so the system background shows
            // around it as a border.
            nibs::pin(box, header->contentView(), {8, nibs::margin, 8, nibs::margin});
            return {header};
        });
}

}  // namespace quelmoapp
