#pragma once
// What a listing row of a result list shows of one stored listing: the price,
// rooms and floor space, the address, the favourite button, the badges, and
// its pictures and agency logo at the small size with the priority the caller
// chooses. The row's item identifier: equal only to itself.
// Main thread only; downloads complete on the main queue (a cached picture
// before the call returns).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

class SearchResultPageCellViewModel : public std::enable_shared_from_this<SearchResultPageCellViewModel> {
public:
    using ImageCompletion = std::function<void(uikit::UIImagePtr image)>;
    using Priority = ImageDownloader::Priority;

    /// `imageDownloader` defaults to a new downloader over the shared cache and queue.
    SearchResultPageCellViewModel(std::shared_ptr<quelmodal::QMDEItem> listing, bool seenIndicatorEnabled,
                                  std::shared_ptr<ImageDownloader> imageDownloader = nullptr);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const { return listing_; }
    bool seenIndicatorEnabled() const { return seenIndicatorEnabled_; }
    /// Counted once, at creation.
    long numberOfImages() const { return numberOfImages_; }
    /// The first picture once prefetched, while something else holds it.
    uikit::UIImagePtr firstImage() const { return firstImage_.lock(); }

    std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> images() const;
    foundation::NSAttributedString priceText() const;
    std::optional<foundation::NSAttributedString> roomsAndLivingSpaceAttributedString() const;
    std::optional<std::string> addressString() const;
    uikit::UIImagePtr favouriteButtonImage() const;
    std::optional<std::string> favouriteButtonAccessibilityLabel() const;
    bool hasRemoteViewing() const;
    bool isContacted() const;
    quelmodal::QMDETopListingType listingType() const;
    bool hasVirtualTour() const;
    bool isQualityPartner() const;
    /// A top or premium listing with a logo address.
    bool shouldShowAgencyImage() const;
    std::optional<std::string> accessibilityIdentifier() const;
    bool isSeenIndicatorHidden() const;

    /// Sends the watchlist event for the change, flips the flag and saves the listing's context.
    void favouriteTapped();
    /// The picture at `index`; none at once past the last one.
    void downloadImage(std::size_t index, Priority priority, ImageCompletion completion);
    /// The logo scaled into `size` (its width no wider than the logo's own); none when not shown.
    void downloadAgencyImage(uikit::CGSize size, ImageCompletion completion);
    void prefetchFirstImageIfNeeded();
    void cancelPrefetchingFirstImage();

private:
    std::shared_ptr<ImageDownloader> imageDownloader_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::weak_ptr<const uikit::UIImage> firstImage_;
    std::weak_ptr<const uikit::UIImage> agencyImage_;
    long numberOfImages_ = 0;
    bool seenIndicatorEnabled_ = false;
};

using SearchResultPageCellViewModelPtr = std::shared_ptr<SearchResultPageCellViewModel>;

}  // namespace quelmoapp
