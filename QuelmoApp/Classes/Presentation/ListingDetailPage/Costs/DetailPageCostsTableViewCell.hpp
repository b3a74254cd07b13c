/*
 * Ties a costs row's labels to the view model that fills them: the registered builder sets the
 * outlets, then configureCell writes through them.
 */
#pragma once
// The costs row: a heading and three captioned amounts.

#include <memory>

#include "Platform/UIKit/UILabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageCostsTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;

    // Weak, because the cell only refers to its labels and does not keep them alive.
    std::weak_ptr<uikit::UILabel> netRentValueLabel;
    std::weak_ptr<uikit::UILabel> additionalExpensesValueLabel;
    std::weak_ptr<uikit::UILabel> grossRentValueLabel;
    std::weak_ptr<uikit::UILabel> costsLabel;
};

void registerDetailPageCostsTableViewCellNib();

}  // namespace quelmoapp
