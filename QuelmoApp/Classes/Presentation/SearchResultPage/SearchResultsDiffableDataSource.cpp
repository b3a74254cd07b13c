/*
 * Builds the row snapshots of the result table and the provider that turns their items into cells.
 * snapshot wraps listings into row items, starts from the current rows or a fresh section, and
 * lets appendWithAdPlacement mix in banners when there is an ads configuration. It changes nothing
 * on screen: the caller applies the result, and the next append relies on that, since banner
 * positions follow from the rows already applied.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultsDiffableDataSource.hpp"

#include <any>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCell.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/TableView/TableViewCellProviding.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {

// The section's identity, used both to add the section and to append items to it; allocated once
// and left alive, so no destructor runs at exit.
const foundation::AnyHashable& resultSection() {
    static const auto* section = new foundation::AnyHashable(0L);
    return *section;
}

// Every banner stands behind the fifth listing of its block of ten.
constexpr long firstBannerPosition = 5;
constexpr long bannerSpacing = 10;

}  // namespace

SearchResultPageBannerCellViewModel bannerModel(long index,
                                                const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam,
                                                bool allowsTargeting) {
    // A snapshot needs distinct items; for the same search, language and targeting, banners differ
    // only in their index.
    Banner banner{.index = index,
                  .offerType = searchParam ? searchParam->offertype() : std::nullopt,
                  .publisher = qmutils::currentLanguageCode(),
                  .pageType = "srp"};
    return SearchResultPageBannerCellViewModel(std::move(banner), searchParam, allowsTargeting);
}

// The total picks the rule: up to 9 hits no banner, 10 to 19 one at most, from 20 on a repeating
// one. The section must already be in the snapshot.
void appendWithAdPlacement(const std::vector<SearchResultPageCellViewModelPtr>& newItems, long total,
                           foundation::NSDiffableDataSourceSnapshot& snapshot,
                           const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam, bool allowsTargeting) {
    const long existing = snapshot.numberOfItems();
    std::vector<foundation::AnyHashable> items;
    items.reserve(newItems.size() + newItems.size() / bannerSpacing + 1);
    if (total <= 9) {
        for (const auto& item : newItems) items.emplace_back(item);
    } else if (total <= 19) {
        // One banner at most, and only while the fifth position is still to come.
        const long count = static_cast<long>(newItems.size());
        // existing counts rows, banners included, so a banner already at row 5 (counted from 0)
        // makes it at least 6 and blocks a second one. With no rows and 15 new items the banner
        // goes in before offset 5; with 3 rows and 10 new items, before offset 2.
        const bool placeBanner = existing <= firstBannerPosition && existing + count >= firstBannerPosition;
        for (long offset = 0; offset < count; ++offset) {
            if (placeBanner && offset == firstBannerPosition - existing)
                items.emplace_back(bannerModel(0, searchParam, allowsTargeting));
            items.emplace_back(newItems[static_cast<std::size_t>(offset)]);
        }
        // The loop stops at its last item, so with no rows and exactly 5 new items the banner is
        // added here.
        if (placeBanner && count == firstBannerPosition - existing)
            items.emplace_back(bannerModel(0, searchParam, allowsTargeting));
    } else {
        long inserted = 0;
        for (std::size_t offset = 0; offset < newItems.size(); ++offset) {
            items.emplace_back(newItems[offset]);
            // The row, counted from 0, of the listing just added. Banners follow rows 4, 14 and
            // 24, which in a new list are listings 5, 14 and 23. A first page of 50 ends with
            // banner 5 at row 55, so the next page starts at row 56 and its first banner is number
            // 6, at row 65.
            const long position = existing + static_cast<long>(offset) + inserted;
            const long fromFirst = position - (firstBannerPosition - 1);
            if (fromFirst >= 0 && fromFirst % bannerSpacing == 0) {
                items.emplace_back(bannerModel(fromFirst / bannerSpacing, searchParam, allowsTargeting));
                ++inserted;
            }
        }
    }
    snapshot.appendItems(items, resultSection());
}

std::shared_ptr<SearchResultsDiffableDataSource> SearchResultsDiffableDataSource::create(
    const std::shared_ptr<uikit::UITableView>& tableView,
    const std::shared_ptr<SearchResultPageBannerCellDelegate>& viewController) {
    registerSearchResultPageTableViewCellNibs();
    registerSearchResultPageBannerCellNib();
    auto composite = AnyTableViewCellProvider::composite({
        AnyTableViewCellProvider::selfConfiguredNibLoaded<SearchResultPageTableViewCell>(
            SearchResultPageTableViewCell::Context()),
        AnyTableViewCellProvider::selfConfiguredNibLoaded<SearchResultPageBannerCell>(
            SearchResultPageBannerCell::Context(viewController)),
    });
    // The identifier is unwrapped first: the composite chooses by the item's own type.
    auto provider = mapItems<foundation::AnyHashable>(
        composite, std::function<std::any(const foundation::AnyHashable&)>([](const foundation::AnyHashable& item) {
            // Listings are stored as shared pointers and banners as values, so each is asked for
            // under that type.
            if (const auto* listing = item.as<SearchResultPageCellViewModelPtr>()) return std::any(*listing);
            if (const auto* banner = item.as<SearchResultPageBannerCellViewModel>()) return std::any(*banner);
            return std::any(item);
        }));
    auto source = std::make_shared<SearchResultsDiffableDataSource>(
        tableView, [provider](uikit::UITableView& table, const uikit::IndexPath& path,
                              const foundation::AnyHashable& item) { return provider->cell(table, path, item); });
    if (tableView) tableView->setDataSource(source);
    return source;
}

foundation::NSDiffableDataSourceSnapshot SearchResultsDiffableDataSource::snapshot(
    GenerationType generation, const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings, long total,
    const std::optional<AdsConfig>& adsConfig) const {
    std::vector<SearchResultPageCellViewModelPtr> newItems;
    newItems.reserve(listings.size());
    for (const auto& listing : listings)
        newItems.push_back(std::make_shared<SearchResultPageCellViewModel>(listing, false));

    auto next = snapshot();
    // Before anything was applied there is no section, so an append then starts a fresh list as
    // well.
    if (next.numberOfSections() == 0 || generation == GenerationType::replace) {
        next = foundation::NSDiffableDataSourceSnapshot();
        next.appendSections({resultSection()});
    }
    if (adsConfig) {
        appendWithAdPlacement(newItems, total, next, adsConfig->searchParam, adsConfig->allowsTargeting);
    } else {
        std::vector<foundation::AnyHashable> items(newItems.begin(), newItems.end());
        next.appendItems(items, resultSection());
    }
    return next;
}

std::vector<SearchResultPageCellViewModelPtr> SearchResultsDiffableDataSource::listingItems() const {
    std::vector<SearchResultPageCellViewModelPtr> listings;
    // Banners are skipped, so an entry's index is not its row: with a banner at row 5, the listing
    // at row 6 is entry 5.
    for (const auto& item : snapshot().itemIdentifiers())
        if (const auto* listing = item.as<SearchResultPageCellViewModelPtr>()) listings.push_back(*listing);
    return listings;
}

long SearchResultsDiffableDataSource::bannerCount() const {
    long count = 0;
    for (const auto& item : snapshot().itemIdentifiers())
        if (item.as<SearchResultPageBannerCellViewModel>()) ++count;
    return count;
}

}  // namespace quelmoapp
