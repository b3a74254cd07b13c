#pragma once
// The attachments section: up to four link rows (document, the advertiser's
// page, movie, YouTube video), opened by the system when tapped.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

struct DetailPageAttachmentItemModel {
    std::string imageName;
    std::string title;
    foundation::URL url;
    std::shared_ptr<URLOpener> urlOpener;

    /// Opens `url` when it is a web address the opener can open; otherwise nothing happens.
    void openURL() const;
};

class DetailPageAttachmentsViewModel final : public DetailPageViewModel {
public:
    /// None without a document, a movie and an advertiser's page: a YouTube link alone makes no section.
    static std::shared_ptr<DetailPageAttachmentsViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                                  std::shared_ptr<URLOpener> urlOpener = nullptr);
    DetailPageAttachmentsViewModel(std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<URLOpener> urlOpener)
        : listing_(std::move(listing)), urlOpener_(std::move(urlOpener)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    // Each built anew on every read.
    std::optional<DetailPageAttachmentItemModel> documentItemModel() const;
    std::optional<DetailPageAttachmentItemModel> adItemModel() const;
    std::optional<DetailPageAttachmentItemModel> movieItemModel() const;
    std::optional<DetailPageAttachmentItemModel> youtubeItemModel() const;

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::shared_ptr<URLOpener> urlOpener_;
};

}  // namespace quelmoapp
