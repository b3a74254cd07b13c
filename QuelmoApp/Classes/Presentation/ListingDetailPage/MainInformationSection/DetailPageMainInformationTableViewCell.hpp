#pragma once
// The key facts as caption and value rows, and the mortgage-comparison link.

#include <array>
#include <memory>
#include <vector>

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationViewModel.hpp"

namespace quelmoapp {

class DetailPageMainInformationTableViewCell final : public DetailPageTableViewCell, public uikit::UITextViewDelegate {
public:
    /// The 22 fact rows, in the order of configuration: rooms, apartments, toilets, guest
    /// toilets, bathrooms, showers, floor, floors, living space, total and single floor space,
    /// lot, cubage, ceiling and hall height, floor load, elevator and crane capacity, gross
    /// premium, year renovated, year built, availability.
    static constexpr std::size_t factRowCount = 22;

    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    /// Tracks the tap and lets the text view open the link outside the application.
    bool textViewShouldInteractWithURL(uikit::UITextView& textView, const foundation::URL& url,
                                       foundation::NSRange range, uikit::UITextItemInteraction interaction) override;

    std::weak_ptr<QMLabel> mainInformationLabel;
    std::array<std::weak_ptr<uikit::UIStackView>, factRowCount> factStackViews;
    std::array<std::weak_ptr<uikit::UILabel>, factRowCount> factValueLabels;
    std::vector<std::weak_ptr<QMLabel>> informationLabels;
    std::weak_ptr<uikit::UITextView> moneyParkTextView;
    std::weak_ptr<uikit::UIView> moneyParkContainerView;
    const std::shared_ptr<DetailPageMainInformationViewModel>& model() const { return model_; }

private:
    std::shared_ptr<DetailPageMainInformationViewModel> model_;
};

void registerDetailPageMainInformationTableViewCellNib();

}  // namespace quelmoapp
