#pragma once
// The row of one banner ad: a 300 × 250 banner view centred in the row, which
// asks the ad server only when its unit path changes, presents the ad's screen
// from the controller its delegate names, and reports failed and closed ads.
// Main thread only.

#include <memory>

#include "Platform/SDKs/Ads/BannerView.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCellViewModel.hpp"

namespace quelmoapp {

class SearchResultPageBannerCell;

class SearchResultPageBannerCellDelegate {
public:
    virtual ~SearchResultPageBannerCellDelegate() = default;
    /// The controller the ad presents its screen from.
    virtual std::shared_ptr<uikit::UIViewController> viewcontrollerToPresentAd(SearchResultPageBannerCell& cell) = 0;
};

class SearchResultPageBannerCell : public uikit::UITableViewCell,
                                   public cellregistration::NibReusable,
                                   public ads::BannerViewDelegate {
public:
    using ItemType = SearchResultPageBannerCellViewModel;
    using Context = std::weak_ptr<SearchResultPageBannerCellDelegate>;

    using UITableViewCell::UITableViewCell;

    void awakeFromNib() override;
    void configure(const ItemType& viewModel, const Context& context, const uikit::IndexPath& indexPath,
                   uikit::UITableView& tableView);

    /// Made on first use: 300 × 250, valid at 300 × 250 and 320 × 416.
    const std::shared_ptr<ads::BannerView>& bannerView();

    void bannerViewDidFailToReceiveAdWithError(ads::BannerView&, const foundation::Error& error) override;
    void bannerViewDidDismissScreen(ads::BannerView&) override;
    void bannerViewWillPresentScreen(ads::BannerView&) override;
    void bannerViewDidRecordImpression(ads::BannerView&) override;

private:
    void addBannerViewToContentView();

    std::shared_ptr<ads::BannerView> bannerView_;
};

/// Registers the nib "SearchResultPageBannerCell" with the main bundle.
void registerSearchResultPageBannerCellNib();

}  // namespace quelmoapp
