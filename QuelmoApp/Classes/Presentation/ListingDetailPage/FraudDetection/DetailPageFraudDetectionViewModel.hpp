#pragma once
// The fraud report: four warnings and a button to the listing's web page in
// its report mode.

#include <memory>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageFraudDetectionViewModel final : public DetailPageViewModel {
public:
    /// None without the listing's web page or when the report address forms no URL.
    static std::shared_ptr<DetailPageFraudDetectionViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing);
    DetailPageFraudDetectionViewModel(std::shared_ptr<quelmodal::QMDEItem> listing, foundation::URL fraudDetectionURL)
        : listing_(std::move(listing)), fraudDetectionURL_(std::move(fraudDetectionURL)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;
    const foundation::URL& fraudDetectionURL() const { return fraudDetectionURL_; }

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    foundation::URL fraudDetectionURL_;
};

}  // namespace quelmoapp
