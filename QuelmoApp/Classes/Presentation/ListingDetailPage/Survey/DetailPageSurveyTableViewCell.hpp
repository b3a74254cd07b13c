/*
 * Declares the table cell that shows the survey invitation and passes a button tap on to the
 * survey address of its view model.
 */
#pragma once
// The survey row: its invitation and button come from the layout.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Survey/DetailPageSurveyViewModel.hpp"

namespace quelmoapp {

class DetailPageSurveyTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    void fillOutSurveyButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    // Weak, because the content view owns the button; lock it before use.
    std::weak_ptr<uikit::UIButton> fillOutSurveyButton;
    const std::shared_ptr<DetailPageSurveyViewModel>& model() const { return model_; }

private:
    // Null until configureCell, then shared with whoever else holds the view model.
    std::shared_ptr<DetailPageSurveyViewModel> model_;
};

void registerDetailPageSurveyTableViewCellNib();

}  // namespace quelmoapp
