#pragma once
// The place-an-ad promotion: a text for buyers or tenants and a button to the
// ad-insertion page of the product website, opened inside the application.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPagePPAViewModel final : public DetailPageViewModel {
public:
    /// None for the parking and industrial categories ("PARK", "INDUS", spelt exactly so).
    static std::shared_ptr<DetailPagePPAViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing);
    explicit DetailPagePPAViewModel(std::shared_ptr<quelmodal::QMDEItem> listing) : listing_(std::move(listing)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    /// The buyers' text, or the tenants' text with the first occurrence of its bold part emphasised.
    std::optional<foundation::NSAttributedString> marketingText() const;
    std::optional<std::string> buttonText() const;
    /// The insertion page of the website of the selected environment, with the campaign items.
    std::optional<foundation::URL> marketingURL() const;

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

}  // namespace quelmoapp
