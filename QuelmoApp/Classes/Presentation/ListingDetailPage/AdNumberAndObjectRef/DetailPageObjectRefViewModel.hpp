/*
 * Hands one listing to the reference row and supplies the two values shown there. Both getters
 * read through the shared listing on each call instead of keeping copies, so a later change to the
 * listing shows at the next read.
 */
#pragma once
// The last section of the page: the advertisement number and the advertiser's
// own object reference.

#include <memory>
#include <optional>
#include <string>

#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageObjectRefViewModel final : public DetailPageViewModel {
public:
    explicit DetailPageObjectRefViewModel(std::shared_ptr<quelmodal::QMDEItem> listing) : listing_(std::move(listing)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    std::optional<std::string> advertisementId() const { return listing_->advID(); }
    std::optional<std::string> objectReferenceNumber() const { return listing_->objectReferenceDisplay(); }

private:
    // Must not be null: the getters go through it without a check, and the constructor takes
    // whatever it is given.
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

}  // namespace quelmoapp
