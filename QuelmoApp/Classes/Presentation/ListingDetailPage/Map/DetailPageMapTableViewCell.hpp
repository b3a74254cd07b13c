#pragma once
// The map row: rooms and living space, the address, a map picture and the
// directions button.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapViewModel.hpp"

namespace quelmoapp {

class DetailPageMapTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    /// Asks for the map application when there is a choice, else opens the system's; tracked
    /// whatever the choice.
    void showOnMapButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    std::weak_ptr<uikit::UILabel> roomsValueLabel;
    std::weak_ptr<uikit::UILabel> streetLabel;
    std::vector<std::weak_ptr<uikit::UILabel>> roomLabels;
    std::weak_ptr<uikit::UIStackView> roomsAndSpaceStackView;
    std::weak_ptr<uikit::UIImageView> mapImageView;
    std::weak_ptr<uikit::UIView> mapContainerView;
    std::weak_ptr<uikit::UIButton> showOnMapButton;
    const std::shared_ptr<DetailPageMapViewModel>& item() const { return item_; }

private:
    std::shared_ptr<DetailPageMapViewModel> item_;
};

/// The choice between the two map applications, with a cancel action.
std::shared_ptr<uikit::UIAlertController> mapSelectionActionSheet(uikit::UIAlertAction::Handler appleMapHandler,
                                                                  uikit::UIAlertAction::Handler googleMaphandler);

void registerDetailPageMapTableViewCellNib();

}  // namespace quelmoapp
