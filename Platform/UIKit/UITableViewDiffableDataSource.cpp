#include "Platform/UIKit/UITableViewDiffableDataSource.hpp"

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/UIBatchUpdateInternal.hpp"

namespace uikit {

UITableViewDiffableDataSource::UITableViewDiffableDataSource(const std::shared_ptr<UITableView>& tableView,
                                                             CellProvider cellProvider)
    : tableView_(tableView), cellProvider_(std::move(cellProvider)) {}

std::shared_ptr<UITableViewDiffableDataSource> UITableViewDiffableDataSource::create(
    const std::shared_ptr<UITableView>& tableView, CellProvider cellProvider) {
    auto source = std::make_shared<UITableViewDiffableDataSource>(tableView, std::move(cellProvider));
    if (tableView) tableView->setDataSource(source);
    return source;
}

long UITableViewDiffableDataSource::tableViewNumberOfRowsInSection(UITableView&, long section) {
    auto id = sectionIdentifierForIndex(section);
    return id ? snapshot_.numberOfItemsInSection(*id) : 0;
}

std::shared_ptr<UITableViewCell> UITableViewDiffableDataSource::tableViewCellForRowAtIndexPath(
    UITableView& tableView, const IndexPath& indexPath) {
    auto item = itemIdentifierForIndexPath(indexPath);
    if (!item || !cellProvider_) return nullptr;
    return cellProvider_(tableView, indexPath, *item);
}

std::optional<foundation::AnyHashable> UITableViewDiffableDataSource::sectionIdentifierForIndex(long index) const {
    return detail::snapshotSectionAt(snapshot_, index);
}

std::optional<foundation::AnyHashable> UITableViewDiffableDataSource::itemIdentifierForIndexPath(
    const IndexPath& indexPath) const {
    return detail::snapshotItemAt(snapshot_, indexPath);
}

std::optional<IndexPath> UITableViewDiffableDataSource::indexPathForItemIdentifier(
    const foundation::AnyHashable& item) const {
    return detail::snapshotIndexPathOf(snapshot_, item);
}

void UITableViewDiffableDataSource::applySnapshotUsingReloadData(
    const foundation::NSDiffableDataSourceSnapshot& snapshot, foundation::UniqueFunction<void()> completion) {
    snapshot_ = snapshot;
    snapshot_.clearReloadMarks();
    if (auto table = tableView_.lock()) table->reloadData();
    if (completion) completion();
}

void UITableViewDiffableDataSource::apply(const foundation::NSDiffableDataSourceSnapshot& snapshot, bool animated,
                                          foundation::UniqueFunction<void()> completion) {
    auto table = tableView_.lock();
    auto old = snapshot_;
    // The table counts the old snapshot first: the batch checks the new counts against it.
    if (table) table->numberOfSections();
    snapshot_ = snapshot;
    snapshot_.clearReloadMarks();
    if (!table) {
        if (completion) completion();
        return;
    }
    auto difference = detail::differenceOfSnapshots(old, snapshot);
    auto animation = animated ? animation_ : UITableViewRowAnimation::none;
    auto run = [&] {
        if (!difference.deletedSections.empty()) table->deleteSections(difference.deletedSections, animation);
        if (!difference.insertedSections.empty()) table->insertSections(difference.insertedSections, animation);
        for (const auto& [from, to] : difference.moves) table->moveRow(from, to);
        if (!difference.deletedItems.empty()) table->deleteRows(difference.deletedItems, animation);
        if (!difference.insertedItems.empty()) table->insertRows(difference.insertedItems, animation);
        const auto& reloaded = difference.reloadedItems;
        if (!reloaded.empty()) table->reloadRows(reloaded, animation);
    };
    auto finish = [completion = std::move(completion)](bool) mutable {
        if (completion) completion();
    };
    if (animated) {
        table->performBatchUpdates(run, std::move(finish));
    } else {
        UIView::performWithoutAnimation([&] { table->performBatchUpdates(run, std::move(finish)); });
    }
    // Reconfigured items keep their cells: the provider sees them again in place.
    std::vector<IndexPath> reconfigured;
    for (const auto& item : snapshot.reconfiguredItemIdentifiers())
        if (old.positionOfItem(item))
            if (auto to = snapshot_.positionOfItem(item)) reconfigured.push_back({to->first, to->second});
    if (!reconfigured.empty()) table->reconfigureRows(reconfigured);
}

}  // namespace uikit
