#pragma once
// The features and furnishing section: the listing's features as a bulleted
// list, collapsed with a show-more button from 8 features on.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingFeature.hpp"

namespace quelmoapp {

class DetailPageFeaturesAndFurnishingViewModel final : public DetailPageViewModel {
public:
    /// From this many features on the list collapses behind the button.
    static constexpr std::size_t collapsingFeatureCount = 8;
    static constexpr long collapsedNumberOfLines = 6;

    /// None for a listing without features.
    static std::shared_ptr<DetailPageFeaturesAndFurnishingViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing);
    explicit DetailPageFeaturesAndFurnishingViewModel(std::shared_ptr<quelmodal::QMDEItem> listing)
        : listing_(std::move(listing)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    /// One "•  feature" line per feature, in the listing's order; none without features.
    std::optional<foundation::NSAttributedString> allFeaturesText() const;
    bool shouldHideShowMoreButton() const { return listing_->features().size() < collapsingFeatureCount; }

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

/// The feature's display text (its insertion-form label).
std::string localizedString(quelmodal::QMDEListingFeature feature);

}  // namespace quelmoapp
