#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCell.hpp"

#include <cstdio>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

const std::shared_ptr<ads::BannerView>& SearchResultPageBannerCell::bannerView() {
    if (!bannerView_) {
        bannerView_ = ads::BannerView::create(ads::AdSizeMediumRectangle());
        bannerView_->setValidAdSizes({ads::AdSizeMediumRectangle(), ads::AdSizeFromCGSize({320, 416})});
    }
    return bannerView_;
}

void SearchResultPageBannerCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    addBannerViewToContentView();
}

void SearchResultPageBannerCell::addBannerViewToContentView() {
    const auto& banner = bannerView();
    auto content = contentView();
    banner->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(banner);
    // The banner's own size gives the row its height.
    uikit::NSLayoutConstraint::activateConstraints({
        banner->topAnchor().constraintEqualTo(content->topAnchor()),
        banner->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
        banner->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
    });
}

void SearchResultPageBannerCell::configure(const ItemType& viewModel, const Context& context, const uikit::IndexPath&,
                                           uikit::UITableView&) {
    foundation::dispatchPreconditionOnMain("SearchResultPageBannerCell::configure");
    const auto& banner = bannerView();
    const auto unitPath = viewModel.banner().unitPath();
    // A row reused for the same ad unit keeps the ad it shows.
    if (banner->adUnitID() != unitPath) {
        banner->setAdUnitID(unitPath);
        ads::AdRequest request;
        auto targeting = viewModel.customTargeting();
        if (targeting) request.setCustomTargeting(targeting.value());
        banner->loadRequest(request);
    }
    auto delegate = context.lock();
    banner->setRootViewController(delegate ? delegate->viewcontrollerToPresentAd(*this) : nullptr);
    banner->setDelegate(std::dynamic_pointer_cast<ads::BannerViewDelegate>(sharedView()));
}

void SearchResultPageBannerCell::bannerViewDidFailToReceiveAdWithError(ads::BannerView&, const foundation::Error& error) {
    QMAnalytics::ResultsList::adFailed(error).track();
}

void SearchResultPageBannerCell::bannerViewDidDismissScreen(ads::BannerView&) {
    QMAnalytics::ResultsList::adClosed().track();
}

void SearchResultPageBannerCell::bannerViewWillPresentScreen(ads::BannerView&) {
    std::puts("bannerViewWillPresentScreen(_:)");
}

void SearchResultPageBannerCell::bannerViewDidRecordImpression(ads::BannerView&) {
    std::puts("bannerViewDidRecordImpression(_:)");
}

void registerSearchResultPageBannerCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "SearchResultPageBannerCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<SearchResultPageBannerCell>("SearchResultPageBannerCell");
            cell->setFrame({0, 0, 375, 250});
            cell->contentView()->setBackgroundColor(quelmoGrey0());
            return {cell};
        });
}

}  // namespace quelmoapp
