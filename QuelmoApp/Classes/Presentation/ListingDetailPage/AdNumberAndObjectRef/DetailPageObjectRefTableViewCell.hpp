#pragma once
// The reference row: two captioned values.

#include <memory>

#include "Platform/UIKit/UILabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageObjectRefTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    /// An absent value empties its label; both rows stay.
    void configureCell(const DetailPageViewModelPtr& with) override;

    std::weak_ptr<uikit::UILabel> advertisementNumberValueLabel;
    std::weak_ptr<uikit::UILabel> objectRefValueLabel;
    std::weak_ptr<uikit::UILabel> adNumberLabel;
    std::weak_ptr<uikit::UILabel> objectRefLabel;
};

void registerDetailPageObjectRefTableViewCellNib();

}  // namespace quelmoapp
