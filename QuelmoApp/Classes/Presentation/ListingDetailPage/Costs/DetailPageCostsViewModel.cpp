/*
 * Decides whether a listing gets a costs row and turns its rent amounts into display text. create
 * lets through only a listing with positive extra rent; the getters then pass their amounts
 * through priceText, which reads unit and currency from the listing on each call.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsViewModel.hpp"

#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsTableViewCell.hpp"

namespace quelmoapp {

DetailPageCostsViewModel::DetailPageCostsViewModel(std::shared_ptr<quelmodal::QMDEItem> listing)
    : listing_(std::move(listing)) {}

std::shared_ptr<DetailPageCostsViewModel> DetailPageCostsViewModel::create(std::shared_ptr<quelmodal::QMDEItem> listing) {
    if (!listing) return nullptr;
    // Read before the listing is moved into the model. A missing amount, 0 or a negative one gives
    // no row; 150 does.
    const auto extra = listing->rentExtra();
    if (!extra || *extra <= 0) return nullptr;
    return std::make_shared<DetailPageCostsViewModel>(std::move(listing));
}

std::shared_ptr<DetailPageTableViewCell> DetailPageCostsViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageCostsTableViewCell>(tableView, indexPath);
}

std::optional<std::string> DetailPageCostsViewModel::priceText(std::optional<std::int64_t> amount) {
    // One formatter serves the three reads: unit and currency are set before each.
    priceFormatter_.priceUnit = listing_->priceUnit();
    priceFormatter_.currency = listing_->currency();
    // A missing amount reaches the formatter as none and not as 0, so the two stay distinct.
    return priceFormatter_.string(amount ? std::optional<double>(static_cast<double>(*amount)) : std::nullopt);
}

std::optional<std::string> DetailPageCostsViewModel::netRent() { return priceText(listing_->rentNet()); }
std::optional<std::string> DetailPageCostsViewModel::additionalExpenses() { return priceText(listing_->rentExtra()); }
// Taken from the listing and not added up: net 800, extra 150 and a selling price of 1000 show
// 1000, not 950.
std::optional<std::string> DetailPageCostsViewModel::grossRent() { return priceText(listing_->sellingPrice()); }

}  // namespace quelmoapp
