#pragma once
// The picture carousel's section: the listing's pictures, loaded lazily, and
// the page last shown, where the full-screen gallery starts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"

namespace quelmoapp {

class DetailPageImageViewModel final : public DetailPageViewModel {
public:
    explicit DetailPageImageViewModel(
        std::shared_ptr<quelmodal::QMDEItem> listing,
        std::shared_ptr<ImageDownloader> imageDownloader = std::make_shared<SimpleImageDownloader>());

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    const std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>>& images() const { return images_; }
    long imagesCount() const { return static_cast<long>(images_.size()); }
    /// Opened only with an http or https scheme: any other link counts as none.
    std::optional<foundation::URL> virtualTourUrl() const;
    std::optional<std::string> imageTitle(long at) const;
    long currentIndex() const { return currentIndex_; }
    void setCurrentIndex(long index) { currentIndex_ = index; }

    /// The picture at `at` in the small size, or none at once for an index out of range.
    void downloadImage(long at, std::function<void(uikit::UIImagePtr)> completion);

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::shared_ptr<ImageDownloader> imageDownloader_;
    std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> images_;
    long currentIndex_ = 0;
};

}  // namespace quelmoapp
