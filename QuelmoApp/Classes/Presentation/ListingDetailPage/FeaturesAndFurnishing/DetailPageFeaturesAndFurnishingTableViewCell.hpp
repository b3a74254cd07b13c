#pragma once
// The features row: the heading, the bulleted list and, for long lists, the
// show-more button. The expanded or collapsed state lives as long as the cell.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingViewModel.hpp"

namespace quelmoapp {

class DetailPageFeaturesAndFurnishingTableViewCell final : public DetailPageTableViewCell {
public:
    enum class CellState { collapsed, expanded };

    using DetailPageTableViewCell::DetailPageTableViewCell;

    /// Shows the list with the line count and button of the current state.
    void configureCell(const DetailPageViewModelPtr& with) override;
    void expandCollapseButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    std::weak_ptr<uikit::UIStackView> featuresAndFurnishingStackView;
    std::weak_ptr<uikit::UILabel> firstFeatureLabel;
    std::weak_ptr<uikit::UIButton> showMoreButton;
    std::weak_ptr<uikit::UILabel> featuresAndFurnishingLabel;
    CellState state() const { return state_; }
    const std::shared_ptr<DetailPageFeaturesAndFurnishingViewModel>& item() const { return item_; }

private:
    void expandCell();
    void compressCell();
    void applyState();

    CellState state_ = CellState::collapsed;
    std::shared_ptr<DetailPageFeaturesAndFurnishingViewModel> item_;
};

void registerDetailPageFeaturesAndFurnishingTableViewCellNib();

}  // namespace quelmoapp
