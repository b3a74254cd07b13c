/*
 * Builds the spotlight row's cards from the remote list and turns card taps into links opened
 * outside the application. A view model from create fetches nothing until loadItems runs; the
 * fetched items are then given their tap action, wrapped one by one in card models, and announced
 * to the delegate. Setting the delegate before loadItems matters, since cards that arrive without
 * one are stored but announced to nobody. Card models fetch their own pictures on request,
 * independently of the list.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightViewModel.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightTableViewCell.hpp"

namespace quelmoapp {

DetailPageSpotlightCollectionViewModel::DetailPageSpotlightCollectionViewModel(
    SpotlightItem item, std::shared_ptr<ImageDownloader> imageDownloader)
    : imageDownloader_(imageDownloader ? std::move(imageDownloader) : std::make_shared<SimpleImageDownloader>()),
      item_(std::move(item)) {}

void DetailPageSpotlightCollectionViewModel::downloadImage(ImageDownloader::Completion completion) {
    auto url = foundation::URL::create(item_.image);
    if (!url) return;
    imageDownloader_->downloadImage(*url, ImageServiceOutputSize::original, ImageDownloader::Priority::high,
                                    std::move(completion));
}

namespace {
// Links come from the remote configuration: only web addresses leave the application.
void openSpotlightURL(const std::optional<foundation::URL>& url) {
    // The empty check comes first because the address is dereferenced right after it; a link that
    // formed no URL ends here, as does one with a non-web scheme.
    if (!url || !detailpagelinks::isWebURL(*url)) return;
    uikit::UIApplication::sharedApplication()->open(*url, {}, nullptr);
}
}  // namespace

void DetailPageSpotlightViewModel::openSpotlightLink(const std::string& link) {
    openSpotlightURL(foundation::URL::create(link));
}

std::shared_ptr<DetailPageSpotlightViewModel> DetailPageSpotlightViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore) {
    // The shared configuration is filled in here, not in the constructor, which passes on whatever
    // store it is given.
    if (!dataStore) dataStore = QMAFirebase::sharedInstance();
    return std::make_shared<DetailPageSpotlightViewModel>(std::move(listing), std::move(dataStore));
}

DetailPageSpotlightViewModel::DetailPageSpotlightViewModel(
    std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore)
    : listing_(std::move(listing)),
      dataProvider_(std::make_unique<FirebaseDataService<std::vector<SpotlightItem>, std::vector<SpotlightItem>>>(
          std::move(dataStore), &quelmodal::QMDFirebaseServiceInterface::HomefeedSpotlightItems,
          [](std::vector<SpotlightItem> items) {
              for (auto& item : items) {
                  // The link is formed once, as the list is read.
                  item.action = [url = foundation::URL::create(item.externalURL)] { openSpotlightURL(url); };
              }
              return items;
          })) {}

std::shared_ptr<DetailPageTableViewCell> DetailPageSpotlightViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // The cell is only dequeued here; it gets its view model through configureCell.
    return cellregistration::dequeueReusableCell<DetailPageSpotlightTableViewCell>(tableView, indexPath);
}

void DetailPageSpotlightViewModel::loadItems() {
    // The card list is replaced without a lock and the delegate updates views, so loading is bound
    // to the main thread.
    foundation::dispatchPreconditionOnMain("DetailPageSpotlightViewModel::loadItems");
    // The completion holds the view model weakly, so a pending fetch does not keep it alive. This
    // needs an owning shared_ptr, as create provides: without one the weak pointer is empty and
    // the result is dropped.
    std::weak_ptr<DetailPageSpotlightViewModel> weakSelf = weak_from_this();
    dataProvider_->fetchItems([weakSelf](foundation::Result<std::vector<SpotlightItem>> fetched) {
        if (!fetched) return;
        auto items = std::move(fetched).value();
        // The link is formed when the card is tapped.
        for (auto& item : items) {
            // The action captures its own copy of the link and calls a static function, so it
            // stays valid after the item is moved into its card and after this view model is gone.
            item.action = [link = item.externalURL] { openSpotlightLink(link); };
        }
        auto self = weakSelf.lock();
        if (!self) return;
        std::vector<std::shared_ptr<DetailPageSpotlightCollectionViewModel>> models;
        models.reserve(items.size());
        for (auto& item : items)
            models.push_back(std::make_shared<DetailPageSpotlightCollectionViewModel>(std::move(item)));
        // The new list is stored before the delegate is told, so models() already returns the new
        // cards inside the callback. A successful but empty list also gets here: it clears the row
        // and still notifies.
        self->models_ = std::move(models);
        if (auto delegate = self->delegate()) delegate->detailPageSpotlightViewModelDidLoadItems();
    });
}

}  // namespace quelmoapp
