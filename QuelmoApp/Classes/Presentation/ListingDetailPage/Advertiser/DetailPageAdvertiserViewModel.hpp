#pragma once
// The advertiser section: who offers the listing, the viewing and the contact
// person with their numbers. Absent for an offline listing or one without any
// of these data.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageAdvertiserViewModel final : public DetailPageViewModel {
public:
    /// `imageDownloader` is a new simple downloader unless given.
    static std::shared_ptr<DetailPageAdvertiserViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                                 std::shared_ptr<ImageDownloader> imageDownloader = nullptr);
    DetailPageAdvertiserViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                  std::shared_ptr<ImageDownloader> imageDownloader)
        : imageDownloader_(std::move(imageDownloader)), listing_(std::move(listing)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    std::optional<std::string> advertiserName() const { return listing_->agencyName(); }
    std::optional<std::string> advertiserLegalName() const { return listing_->agencyLegalName(); }
    std::optional<std::string> street() const { return listing_->agencyStreet(); }
    std::optional<std::string> postcodeAndCity() const;
    std::optional<std::string> viewingNote() const { return listing_->viewingNote(); }
    std::optional<std::string> viewingContactPersonName() const { return listing_->viewingPerson(); }
    /// The viewing number, unless it is the contact number again (blanks aside).
    std::optional<std::string> viewingContactPersonPhoneNumber() const;
    std::optional<std::string> contactPersonName() const { return listing_->contactPerson(); }
    /// The first of the contact phone, the agency's mobile and its day phone.
    std::optional<std::string> contactPersonPhoneNumber() const;
    bool isQualityPartner() const { return listing_->isQualityPartner(); }
    /// No logo, no quality badge and no agency name, legal name or street.
    bool shouldHideAdvertiserSection() const;

    /// The logo fitted into `size`, scaled off the main thread and delivered on the main queue;
    /// none at once without a logo address.
    void downloadAgencyImage(uikit::CGSize size, foundation::UniqueFunction<void(uikit::UIImagePtr)> completion);

private:
    bool shouldShowAdvertiserCell() const;

    std::shared_ptr<ImageDownloader> imageDownloader_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

}  // namespace quelmoapp
