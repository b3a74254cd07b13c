#pragma once
// The card over the result map that shows the chosen listing: its picture,
// a top or premium badge, address, price, rooms and surface, and a heart that
// adds it to or removes it from the watchlist. The stored listing is shown at
// once; another is asked of the listing service, and an answer that arrives
// after the card moved on to another listing is dropped. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmodal {
class ListingStore;
class ListingsServiceProtocol;
class QMDEItem;
}  // namespace quelmodal

namespace quelmoapp {

/// "CHF 1'250'000.–": the currency, a blank and the price with "'" between thousands and ".–" after;
/// none without a positive price or a currency.
std::optional<std::string> previewPriceText(const quelmodal::QMDEItem& item);

class QMAObjectPreviewViewController : public uikit::UIViewController {
public:
    using Block = std::function<void()>;
    /// Makes the listings client of a request that the store cannot answer.
    using ListingsServiceFactory = std::function<std::shared_ptr<quelmodal::ListingsServiceProtocol>()>;

    QMAObjectPreviewViewController(std::string advId, Block trackingBlock, Block detailActionBlock,
                                   Block closeActionBlock);
    std::string className() const override { return "QMAObjectPreviewViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void loadItem(std::string advID, Block trackingBlock, Block detailActionBlock, Block closeActionBlock);
    void previewTracking();
    void detailAction(const std::shared_ptr<foundation::NSObject>& sender);
    void didTapFavButton(const std::shared_ptr<foundation::NSObject>& sender);
    void postFavoritedNotification(bool favorited);

    const std::string& advID() const { return advID_; }
    const std::shared_ptr<quelmodal::QMDEItem>& item() const { return item_; }
    const Block& closeActionBlock() const { return closeActionBlock_; }
    /// The client for one request (a new listings service over a new session by default).
    void setListingsServiceFactory(ListingsServiceFactory factory) { listingsServiceFactory_ = std::move(factory); }

    std::shared_ptr<uikit::UIImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<uikit::UILabel> valueAddedService() const { return valueAddedService_.lock(); }
    std::shared_ptr<uikit::UIView> valueAddedServiceSpacing() const { return valueAddedServiceSpacing_.lock(); }
    std::shared_ptr<uikit::UILabel> addressLabel() const { return addressLabel_.lock(); }
    std::shared_ptr<uikit::UILabel> priceValueLabel() const { return priceValueLabel_.lock(); }
    std::shared_ptr<uikit::UILabel> informationLabel() const { return informationLabel_.lock(); }
    std::shared_ptr<uikit::UIButton> watchlistButton() const { return watchlistButton_.lock(); }
    std::shared_ptr<uikit::UIActivityIndicatorView> activityIndicator() const { return activityIndicator_.lock(); }

private:
    void resetCard();
    void fillWithItem(const std::shared_ptr<quelmodal::QMDEItem>& item);
    void updateHeart();

    std::string advID_;
    std::shared_ptr<quelmodal::QMDEItem> item_;
    Block trackingBlock_, detailActionBlock_, closeActionBlock_;
    std::shared_ptr<quelmodal::ListingStore> listingStore_;
    ListingsServiceFactory listingsServiceFactory_;
    std::weak_ptr<uikit::UIImageView> imageView_;
    std::weak_ptr<uikit::UILabel> valueAddedService_;
    std::weak_ptr<uikit::UIView> valueAddedServiceSpacing_;
    std::weak_ptr<uikit::UILabel> addressLabel_;
    std::weak_ptr<uikit::UILabel> priceValueLabel_;
    std::weak_ptr<uikit::UILabel> informationLabel_;
    std::weak_ptr<uikit::UIButton> watchlistButton_;
    std::weak_ptr<uikit::UIActivityIndicatorView> activityIndicator_;
};

}  // namespace quelmoapp
