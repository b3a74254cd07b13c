/*
 * Decides whether a listing gets an advertiser section and prepares the texts, numbers and logo
 * for it. create builds the model first and then asks it whether there is anything to show, so
 * callers receive either a usable model or null. The cell reads the getters while it is configured
 * and fetches the logo through downloadAgencyImage, which scales it on a global queue and returns
 * to the main queue.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserViewModel.hpp"

#include <algorithm>
#include <memory>

#include "Platform/Foundation/Dispatch.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"

namespace quelmoapp {

namespace {
// Takes its argument by value, so the caller's number keeps its blanks for display. Only spaces
// are removed; "030-1234" and "0301234" still differ.
std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}
}  // namespace

std::shared_ptr<DetailPageAdvertiserViewModel> DetailPageAdvertiserViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<ImageDownloader> imageDownloader) {
    if (!listing) return nullptr;
    // Models made here thus have a downloader; the public constructor accepts null, which
    // downloadAgencyImage checks for.
    if (!imageDownloader) imageDownloader = std::make_shared<SimpleImageDownloader>();
    auto model = std::make_shared<DetailPageAdvertiserViewModel>(std::move(listing), std::move(imageDownloader));
    return model->shouldShowAdvertiserCell() ? model : nullptr;
}

std::shared_ptr<DetailPageTableViewCell> DetailPageAdvertiserViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageAdvertiserTableViewCell>(tableView, indexPath);
}

std::optional<std::string> DetailPageAdvertiserViewModel::postcodeAndCity() const {
    const auto zip = listing_->agencyZip().value_or("");
    const auto city = listing_->agencyCityname().value_or("");
    // With "10115" and "Berlin" this gives "10115 Berlin"; with one part missing or empty, the
    // other stands alone without a stray blank.
    if (!zip.empty() && !city.empty()) return zip + " " + city;
    if (!zip.empty()) return zip;
    if (!city.empty()) return city;
    return std::nullopt;
}

std::optional<std::string> DetailPageAdvertiserViewModel::contactPersonPhoneNumber() const {
    if (auto phone = listing_->contactPhone()) return phone;
    if (auto mobile = listing_->agencyMobile()) return mobile;
    return listing_->agencyPhoneDay();
}

std::optional<std::string> DetailPageAdvertiserViewModel::viewingContactPersonPhoneNumber() const {
    const auto viewing = listing_->viewingPhone();
    if (!viewing) return std::nullopt;
    const auto contact = contactPersonPhoneNumber();
    // For example, "030 12 34" and "0301234" count as the same number, so only the contact button
    // shows it.
    if (contact && withoutBlanks(*viewing) == withoutBlanks(*contact)) return std::nullopt;
    return viewing;
}

bool DetailPageAdvertiserViewModel::shouldShowAdvertiserCell() const {
    // An offline listing has no section, whatever data it carries.
    if (listing_->isOffline()) return false;
    return advertiserName() || advertiserLegalName() || street() || postcodeAndCity() || viewingNote() ||
           viewingContactPersonName() || viewingContactPersonPhoneNumber() || contactPersonName() ||
           contactPersonPhoneNumber();
}

bool DetailPageAdvertiserViewModel::shouldHideAdvertiserSection() const {
    // Postcode and city are not counted here, though they are enough for the cell itself to
    // appear.
    return !listing_->agencyLogoUrl() && !isQualityPartner() && !listing_->agencyLegalName() && !listing_->agencyName() &&
           !listing_->agencyStreet();
}

void DetailPageAdvertiserViewModel::downloadAgencyImage(uikit::CGSize size,
                                                        foundation::UniqueFunction<void(uikit::UIImagePtr)> completion) {
    const auto logo = listing_->agencyLogoUrl();
    if (!logo || !imageDownloader_) {
        completion(nullptr);
        return;
    }
    // The callback is moved into shared ownership so that the nested lambdas can pass it along
    // from queue to queue.
    auto shared = std::make_shared<foundation::UniqueFunction<void(uikit::UIImagePtr)>>(std::move(completion));
    imageDownloader_->downloadImage(*logo, ImageServiceOutputSize::small, [shared, size](uikit::UIImagePtr image) {
        if (!image) {
            (*shared)(nullptr);
            return;
        }
        // A large logo is resized away from the main thread, once.
        foundation::DispatchQueue::global(foundation::QualityOfService::default_)->async([shared, size, image] {
            // The width is capped at the image's own: in an 86 by 48 box, an image 40 wide is
            // fitted into 40 by 48, one 200 wide into 86 by 48.
            auto scaled = aspectFitImage(*image, {std::min(size.width, image->size().width), size.height});
            foundation::DispatchQueue::main()->async([shared, scaled] { (*shared)(scaled); });
        });
    });
}

}  // namespace quelmoapp
