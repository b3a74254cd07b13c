/*
 * Declares a cell whose single status box is used for paused, remote-viewing and contacted
 * listings. configureCell is the entry point that picks the state; the two narrower methods only
 * fill the box and do not choose which stack is visible.
 */
#pragma once
// The price and contacted row: type and price, then one coloured status box.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedDateFormatter.hpp"

namespace quelmoapp {

class DetailPageContactedTableViewCell final : public DetailPageTableViewCell {
public:
    // Both types are drawn in the paused views and differ in text, icon and colours.
    enum class HeaderType { pausedListing, remoteViewingOffered };

    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    void configureHeaderType(HeaderType headerType);
    // The type none hides the whole cell; other types fill in the icon and the date line.
    void setContactedType(quelmodal::ListingContactedType type, std::optional<foundation::Date> contactedDate,
                          bool isContactedMultipleTimes);

    // The outlets are weak because the view hierarchy owns the views.
    std::weak_ptr<uikit::UILabel> typeLabel;
    std::weak_ptr<uikit::UILabel> priceLabel;
    std::weak_ptr<uikit::UIView> contactedBackgroundView;
    std::weak_ptr<uikit::UIImageView> contactedImageView;
    std::weak_ptr<uikit::UILabel> contactedLabel;
    std::weak_ptr<uikit::UIStackView> contactedStackView;
    std::weak_ptr<uikit::UIImageView> pausedImageView;
    std::weak_ptr<uikit::UIStackView> pausedStackView;
    std::weak_ptr<QMLabel> pausedLabel;
    std::weak_ptr<uikit::UIView> infoStackViewSpacer;

    const ContactedDateFormatter& dateFormatter() const { return dateFormatter_; }

private:
    // Its flags persist across reuse, so setContactedType sets them before each formatting.
    ContactedDateFormatter dateFormatter_;
};

void registerDetailPageContactedTableViewCellNib();

}  // namespace quelmoapp
