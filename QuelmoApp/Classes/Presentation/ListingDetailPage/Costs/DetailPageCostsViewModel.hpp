#pragma once
// The costs section: net rent, additional expenses and gross rent, shown only
// for a listing with additional expenses.

#include <memory>
#include <optional>
#include <string>

#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"

namespace quelmoapp {

class DetailPageCostsViewModel final : public DetailPageViewModel {
public:
    /// None unless the listing's additional expenses are a whole amount above 0.
    static std::shared_ptr<DetailPageCostsViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    std::optional<std::string> netRent();
    std::optional<std::string> additionalExpenses();
    /// The selling price, which is the gross rent of a rental listing.
    std::optional<std::string> grossRent();

    explicit DetailPageCostsViewModel(std::shared_ptr<quelmodal::QMDEItem> listing);

private:
    std::optional<std::string> priceText(std::optional<std::int64_t> amount);

    PriceFormatter priceFormatter_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

}  // namespace quelmoapp
