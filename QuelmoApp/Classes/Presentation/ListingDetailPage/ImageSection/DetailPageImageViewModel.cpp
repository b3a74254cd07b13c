/*
 * Supplies the carousel cell with titles, downloads and the tour link, all read from one listing.
 * Indices are checked here, so a bad one yields an empty result instead of reading past the
 * pictures.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageViewModel.hpp"

#include <cctype>

#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"

namespace quelmoapp {

// The pictures are read through listing_, as the parameter has already been moved from. This
// relies on listing_ being declared before images_, and the listing must not be null.
DetailPageImageViewModel::DetailPageImageViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                   std::shared_ptr<ImageDownloader> imageDownloader)
    : listing_(std::move(listing)), imageDownloader_(std::move(imageDownloader)), images_(listing_->images()) {}

std::shared_ptr<DetailPageTableViewCell> DetailPageImageViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageImageTableViewCell>(tableView, indexPath);
}

std::optional<foundation::URL> DetailPageImageViewModel::virtualTourUrl() const {
    auto url = listing_->virtualTourUrl();
    // The link comes from the listing document: only web pages are opened.
    if (!url) return std::nullopt;
    // A link without a scheme becomes "" and is refused below. Lowercasing lets "HTTPS" pass; the
    // cast to unsigned char is needed because tolower is undefined for negative values.
    auto scheme = url->scheme().value_or("");
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return url;
}

std::optional<std::string> DetailPageImageViewModel::imageTitle(long at) const {
    if (at < 0 || at >= imagesCount()) return std::nullopt;
    return images_[static_cast<std::size_t>(at)]->title();
}

void DetailPageImageViewModel::downloadImage(long at, std::function<void(uikit::UIImagePtr)> completion) {
    if (at < 0 || at >= imagesCount()) {
        // Runs before this method returns, so callers must be ready for an immediate answer.
        completion(nullptr);
        return;
    }
    imageDownloader_->downloadImage(images_[static_cast<std::size_t>(at)]->url(), ImageServiceOutputSize::small,
                                    std::move(completion));
}

}  // namespace quelmoapp
