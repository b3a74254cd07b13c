#pragma once
// The fraud-report row: a title, four bullet warnings and the report button.

#include <memory>
#include <string>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FraudDetection/DetailPageFraudDetectionViewModel.hpp"

namespace quelmoapp {

class DetailPageFraudDetectionTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    void fraudButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    std::weak_ptr<uikit::UIButton> fraudDetectionButton;
    std::weak_ptr<uikit::UILabel> fraudDetectionTitle;
    std::weak_ptr<uikit::UILabel> fraudDetectionInfo;
    const std::shared_ptr<DetailPageFraudDetectionViewModel>& model() const { return model_; }

    /// The four warnings, each "•" and three blanks before its text, one per line.
    static std::string descriptionText();

private:
    std::shared_ptr<DetailPageFraudDetectionViewModel> model_;
};

void registerDetailPageFraudDetectionTableViewCellNib();

}  // namespace quelmoapp
