#pragma once
// The price and contacted section: the kind of property with its offer, the
// price in large type, and one status box (paused, remote viewing offered, or
// how the user contacted the advertiser).

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"

namespace quelmoapp {

class DetailPageContactedViewModel final : public DetailPageViewModel {
public:
    explicit DetailPageContactedViewModel(std::shared_ptr<quelmodal::QMDEItem> listing);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    bool isPaused() const { return listing_->paused(); }
    bool offersRemoteViewing() const { return listing_->offersRemoteViewing(); }
    quelmodal::ListingContactedType contactedType() const { return listing_->contactedType(); }
    std::optional<foundation::Date> contactedDate() const { return listing_->contactedTime(); }
    bool isContactedMultipleTimes() const { return listing_->isContactedMultipleTimes(); }
    bool shouldHidePausedState() const { return !isPaused() && !offersRemoteViewing(); }
    bool shouldHideContactedState() const;
    /// Neither a rooms nor a living-area text.
    bool shouldHideCellSeparator() const;
    /// The localized property kind and offer; none for an unknown category (logged to the
    /// crash reporter) or without a secondary category.
    std::optional<std::string> listingType() const;
    /// The price alone without a positive price; the currency and price in one line for a
    /// unit that is not monthly; else a small currency before the amount in large type.
    foundation::NSAttributedString priceText() const;

private:
    std::optional<std::string> currency() const;
    std::string price() const;

    std::shared_ptr<quelmodal::QMDEItem> listing_;
    // The unit is set before each use.
    mutable PriceFormatter priceFormatter_;
};

}  // namespace quelmoapp
