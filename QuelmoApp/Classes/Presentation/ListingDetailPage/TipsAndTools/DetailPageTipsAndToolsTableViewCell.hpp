#pragma once
// The tips-and-tools row: one block (title, description, button) per tool.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsViewModel.hpp"

namespace quelmoapp {

class DetailPageTipsAndToolsTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;

    void municipalityGuideButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void rentalDepositButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void movingHelpButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void debtCollectionButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void propertyValuationButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);
    void moneyParkComparisonButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    std::weak_ptr<uikit::UIView> municipalityGuideView;
    std::weak_ptr<uikit::UIView> rentalDepositView;
    std::weak_ptr<uikit::UIView> movingHelpView;
    std::weak_ptr<uikit::UIView> debtCollectionView;
    std::weak_ptr<uikit::UIView> propertyValuationView;
    std::weak_ptr<uikit::UIView> moneyParkView;
    std::weak_ptr<uikit::UILabel> tipAndToolsLabel;
    std::vector<std::weak_ptr<uikit::UIButton>> buttonsCollection;
    std::vector<std::weak_ptr<uikit::UILabel>> labelsCollection;
    std::vector<std::weak_ptr<uikit::UILabel>> descriptionCollection;
    const std::shared_ptr<DetailPageTipsAndToolsViewModel>& model() const { return model_; }

private:
    using TrackingFunction = AnalyticsEvent (*)(const quelmodal::QMDEItem&);
    /// Tracks the tool's event, then has the page present the link in the in-app browser;
    /// whether the system can open it is not asked.
    void tipsAndToolsButtonTapped(const std::optional<foundation::URL>& url, const AnalyticsEvent& event,
                                  const std::shared_ptr<foundation::NSObject>& sender);

    std::shared_ptr<DetailPageTipsAndToolsViewModel> model_;
};

void registerDetailPageTipsAndToolsTableViewCellNib();

}  // namespace quelmoapp
