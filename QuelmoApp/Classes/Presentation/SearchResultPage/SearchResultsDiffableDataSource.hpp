#pragma once
// The result list's rows: one section of listing items, with banner items
// placed between them by the total number of hits. A new list replaces
// everything; a further page is appended behind what is shown, and the banner
// rhythm goes on across pages because the placement counts the banners
// already shown.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UITableViewDiffableDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCellViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageCellViewModel.hpp"

namespace quelmoapp {

class SearchResultPageBannerCellDelegate;

struct AdsConfig {
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam;
    /// The user allows tracking, so banners may carry targeting.
    bool allowsTargeting = false;
};

class SearchResultsDiffableDataSource : public uikit::UITableViewDiffableDataSource {
public:
    enum class GenerationType { replace = 0, append = 1 };

    /// Becomes the table's data source; `viewController` is the banner cells' delegate.
    static std::shared_ptr<SearchResultsDiffableDataSource> create(
        const std::shared_ptr<uikit::UITableView>& tableView,
        const std::shared_ptr<SearchResultPageBannerCellDelegate>& viewController);

    SearchResultsDiffableDataSource(const std::shared_ptr<uikit::UITableView>& tableView, CellProvider cellProvider)
        : UITableViewDiffableDataSource(tableView, std::move(cellProvider)) {}

    /// The snapshot to apply: new listing items for `listings` behind the current ones (or alone),
    /// with banners when there is an ads configuration.
    foundation::NSDiffableDataSourceSnapshot snapshot(GenerationType generation,
                                                      const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings,
                                                      long total, const std::optional<AdsConfig>& adsConfig) const;
    using UITableViewDiffableDataSource::snapshot;

    /// The listing items of the current snapshot, in order.
    std::vector<SearchResultPageCellViewModelPtr> listingItems() const;
    long bannerCount() const;
};

/// Appends `newItems` to section 0 of `snapshot`, with the banners their positions call for at `total` hits.
void appendWithAdPlacement(const std::vector<SearchResultPageCellViewModelPtr>& newItems, long total,
                           foundation::NSDiffableDataSourceSnapshot& snapshot,
                           const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam, bool allowsTargeting);

/// The banner item for `index`: page type "srp", the search's offer type, the application language.
SearchResultPageBannerCellViewModel bannerModel(long index,
                                                const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam,
                                                bool allowsTargeting);

}  // namespace quelmoapp
