#pragma once
// The spotlight row: the remote promotion cards as a horizontal carousel. The
// row is on every detail page, with no cards when the remote list is missing
// or does not decode; its content does not depend on the listing.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/Service/SpotlightItem.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class DetailPageSpotlightViewModelDelegate {
public:
    virtual ~DetailPageSpotlightViewModelDelegate() = default;
    /// The cards were replaced.
    virtual void detailPageSpotlightViewModelDidLoadItems() = 0;
};

/// One card: its item, its picture and where the carousel last showed it.
class DetailPageSpotlightCollectionViewModel {
public:
    /// `imageDownloader` is a new simple downloader unless given (all share one cache and queue).
    explicit DetailPageSpotlightCollectionViewModel(SpotlightItem item,
                                                    std::shared_ptr<ImageDownloader> imageDownloader = nullptr);

    const std::shared_ptr<ImageDownloader>& imageDownloader() const { return imageDownloader_; }
    const SpotlightItem& item() const { return item_; }
    SpotlightItem& item() { return item_; }
    const std::optional<uikit::IndexPath>& index() const { return index_; }
    void setIndex(std::optional<uikit::IndexPath> index) { index_ = std::move(index); }

    /// The card's picture, unchanged in size, at high priority; the completion gets the picture or
    /// none. A picture address that forms no URL requests nothing and never calls the completion.
    void downloadImage(ImageDownloader::Completion completion);

private:
    std::shared_ptr<ImageDownloader> imageDownloader_;
    SpotlightItem item_;
    std::optional<uikit::IndexPath> index_;
};

class DetailPageSpotlightViewModel final : public DetailPageViewModel,
                                           public std::enable_shared_from_this<DetailPageSpotlightViewModel> {
public:
    using DataProvider = FirebaseDataProvider<std::vector<SpotlightItem>, std::vector<SpotlightItem>>;

    /// Always made: the row stands on every page. `dataStore` is the shared remote configuration
    /// unless given.
    static std::shared_ptr<DetailPageSpotlightViewModel> create(
        std::shared_ptr<quelmodal::QMDEItem> listing,
        std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore = nullptr);
    DetailPageSpotlightViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                 std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    const std::vector<std::shared_ptr<DetailPageSpotlightCollectionViewModel>>& models() const { return models_; }
    std::shared_ptr<DetailPageSpotlightViewModelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DetailPageSpotlightViewModelDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Reads the remote list again: on success the cards are replaced and the delegate told; a
    /// missing or undecodable list leaves the cards as they are, silently.
    void loadItems();

    /// Opens `link` outside the application when it is a web address; any other text does nothing.
    static void openSpotlightLink(const std::string& link);

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::unique_ptr<DataProvider> dataProvider_;
    std::vector<std::shared_ptr<DetailPageSpotlightCollectionViewModel>> models_;
    std::weak_ptr<DetailPageSpotlightViewModelDelegate> delegate_;
};

}  // namespace quelmoapp
