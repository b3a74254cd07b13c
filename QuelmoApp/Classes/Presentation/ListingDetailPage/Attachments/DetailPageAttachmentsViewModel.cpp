/*
 * Turns a listing's links into items with icon, title and address, and opens them on request.
 * create refuses listings that do not qualify for a section and otherwise supplies an opener,
 * which is copied into each item so that the item can open itself later. The item getters return
 * nothing for a missing link, and the cell skips those.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsViewModel.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"

namespace quelmoapp {

void DetailPageAttachmentItemModel::openURL() const {
    // Addresses from listing data open only as web pages.
    if (!urlOpener || !detailpagelinks::isWebURL(url) || !urlOpener->canOpenURL(url)) return;
    urlOpener->open(url, {}, nullptr);
}

std::shared_ptr<DetailPageAttachmentsViewModel> DetailPageAttachmentsViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<URLOpener> urlOpener) {
    // The listing is tested first because the other tests read from it. Any one of the three
    // sources is enough.
    if (!listing || (!listing->adUrl() && !listing->documentAttachment() && !listing->movieAttachment())) return nullptr;
    // A passed opener replaces the system one, for instance to observe what would be opened.
    if (!urlOpener) urlOpener = std::make_shared<UIApplicationURLOpener>(uikit::UIApplication::sharedApplication());
    return std::make_shared<DetailPageAttachmentsViewModel>(std::move(listing), std::move(urlOpener));
}

std::shared_ptr<DetailPageTableViewCell> DetailPageAttachmentsViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageAttachmentsTableViewCell>(tableView, indexPath);
}

namespace {
// Shared by the document and the movie. The icon name is left empty for the caller to fill in, so
// a new caller has to set it too. The fallback title applies only when the attachment has no title
// at all; an empty one is kept.
std::optional<DetailPageAttachmentItemModel> attachmentItem(const std::shared_ptr<const quelmodal::QMDEAttachment>& attachment,
                                                            const char* fallbackTitleKey,
                                                            const std::shared_ptr<URLOpener>& opener) {
    if (!attachment || !attachment->url()) return std::nullopt;
    return DetailPageAttachmentItemModel{"",
                                         attachment->title().value_or(foundation::NSLocalizedString(fallbackTitleKey)),
                                         *attachment->url(), opener};
}
}  // namespace

std::optional<DetailPageAttachmentItemModel> DetailPageAttachmentsViewModel::documentItemModel() const {
    auto item = attachmentItem(listing_->documentAttachment(), "detail.document.outlet.name", urlOpener_);
    // Guarded because there may be no item to write to.
    if (item) item->imageName = "attach";
    return item;
}

std::optional<DetailPageAttachmentItemModel> DetailPageAttachmentsViewModel::adItemModel() const {
    // The advertiser's page is stored as text, unlike the attachments, which hold a ready URL. It
    // has to be parsed first, and without a resulting URL there is no row.
    const auto url = foundation::URL::create(listing_->adUrl().value_or(""));
    if (!url) return std::nullopt;
    return DetailPageAttachmentItemModel{
        "Link", listing_->adUrlTitle().value_or(foundation::NSLocalizedString("detail.description.link.screen")), *url,
        urlOpener_};
}

std::optional<DetailPageAttachmentItemModel> DetailPageAttachmentsViewModel::movieItemModel() const {
    auto item = attachmentItem(listing_->movieAttachment(), "detail.movie.outlet.name", urlOpener_);
    if (item) item->imageName = "video";
    return item;
}

std::optional<DetailPageAttachmentItemModel> DetailPageAttachmentsViewModel::youtubeItemModel() const {
    // Not considered by create, so this item appears only beside a section that exists for another
    // reason. Its title is fixed and it shares the movie's icon.
    const auto url = listing_->youtubeUrl();
    if (!url) return std::nullopt;
    return DetailPageAttachmentItemModel{"video", "YouTube", *url, urlOpener_};
}

}  // namespace quelmoapp
