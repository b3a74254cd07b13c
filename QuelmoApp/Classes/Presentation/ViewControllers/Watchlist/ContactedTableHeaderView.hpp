#pragma once
// A coloured banner with an icon and one text: that (and when) a listing was
// contacted, or that a listing is paused or offers a remote viewing. Loaded
// from the nib "ContactedTableHeaderView"; hidden until it is configured.

#include <memory>
#include <optional>

#include "Platform/Foundation/Date.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedDateFormatter.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/NibLoadedView.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

class ContactedTableHeaderView : public uikit::UIView, public NibLoadedView {
public:
    /// The raw values matter: the contact form computes them (2 for one listing, 3 for several).
    enum class HeaderType : long {
        listingPaused = 0,
        remoteViewing = 1,
        contactFormPausedSingle = 2,
        contactFormPausedMultiple = 3,
    };
    static std::optional<HeaderType> headerTypeFromRawValue(long raw);

    using UIView::UIView;

    void awakeFromNib() override;
    void layoutSubviews() override;
    /// The banner's height for a width: the text's lines within the insets, at least the icon's height.
    uikit::CGSize sizeThatFits(uikit::CGSize size) const override;
    using UIView::systemLayoutSizeFittingSize;
    uikit::CGSize systemLayoutSizeFittingSize(uikit::CGSize targetSize,
                                              uikit::UILayoutPriority horizontalFittingPriority,
                                              uikit::UILayoutPriority verticalFittingPriority) const override;

    /// Shows the banner of a header type: its bold title, then its description, in its colours.
    void configure(HeaderType headerType);
    /// The contacted state: hidden for none, else the call or mail icon and the contacted line.
    void setContactedType(quelmodal::ListingContactedType type, std::optional<foundation::Date> contactedDate,
                          bool isContactedMultipleTimes);

    uikit::CGFloat labelPreferredMaxLayoutWidth() const { return labelPreferredMaxLayoutWidth_; }
    void setLabelPreferredMaxLayoutWidth(uikit::CGFloat width);

    std::shared_ptr<uikit::UIStackView> containerStackView() const { return containerStackView_.lock(); }
    std::shared_ptr<uikit::UIImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<uikit::UILabel> contactedLabel() const { return contactedLabel_.lock(); }
    const ContactedDateFormatter& dateFormatter() const { return dateFormatter_; }

    static constexpr uikit::CGFloat iconSide = 20;

private:
    friend struct ContactedTableHeaderViewNibBuilder;
    uikit::CGFloat labelPreferredMaxLayoutWidth_ = 0;
    std::weak_ptr<uikit::UIStackView> containerStackView_;
    std::weak_ptr<uikit::UIImageView> imageView_;
    std::weak_ptr<uikit::UILabel> contactedLabel_;
    ContactedDateFormatter dateFormatter_;
};

/// Registers the nib "ContactedTableHeaderView" with the main bundle (once).
void registerContactedTableHeaderViewNib();

}  // namespace quelmoapp
