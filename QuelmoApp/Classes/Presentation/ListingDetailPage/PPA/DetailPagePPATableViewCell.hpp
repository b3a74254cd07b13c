#pragma once
// The place-an-ad row: the promotion text and the button to the insertion page.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPAViewModel.hpp"

namespace quelmoapp {

class DetailPagePPATableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    /// Opens the insertion page in the in-app browser, or logs why it cannot.
    void listWithUsButtonPressed(const std::shared_ptr<foundation::NSObject>& sender);

    std::weak_ptr<uikit::UILabel> textInfoLabel;
    std::weak_ptr<uikit::UIButton> actionButton;
    const std::shared_ptr<DetailPagePPAViewModel>& model() const { return model_; }

private:
    std::shared_ptr<DetailPagePPAViewModel> model_;
};

void registerDetailPagePPATableViewCellNib();

}  // namespace quelmoapp
