#pragma once
// The survey invitation, present only while the remote flag asks for it.

#include <memory>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class QMAFirebase;

class DetailPageSurveyViewModel final : public DetailPageViewModel {
public:
    /// None while "ndpSurveyEnabled" is off or when the localized survey address forms no URL.
    /// `firebase` is the shared remote configuration unless given.
    static std::shared_ptr<DetailPageSurveyViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                             std::shared_ptr<QMAFirebase> firebase = nullptr);
    DetailPageSurveyViewModel(std::shared_ptr<quelmodal::QMDEItem> listing, foundation::URL surveyURL)
        : listing_(std::move(listing)), surveyURL_(std::move(surveyURL)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;
    const foundation::URL& surveyURL() const { return surveyURL_; }

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    foundation::URL surveyURL_;
};

}  // namespace quelmoapp
