#include "Platform/UIKit/UICollectionViewDiffableDataSource.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIBatchUpdateInternal.hpp"

namespace uikit {

UICollectionViewDiffableDataSource::UICollectionViewDiffableDataSource(
    const std::shared_ptr<UICollectionView>& collectionView, CellProvider cellProvider)
    : collectionView_(collectionView), cellProvider_(std::move(cellProvider)) {}

std::shared_ptr<UICollectionViewDiffableDataSource> UICollectionViewDiffableDataSource::create(
    const std::shared_ptr<UICollectionView>& collectionView, CellProvider cellProvider) {
    auto source = std::make_shared<UICollectionViewDiffableDataSource>(collectionView, std::move(cellProvider));
    if (collectionView) collectionView->setDataSource(source);
    return source;
}

long UICollectionViewDiffableDataSource::collectionViewNumberOfItemsInSection(UICollectionView&, long section) {
    auto id = sectionIdentifierForIndex(section);
    return id ? snapshot_.numberOfItemsInSection(*id) : 0;
}

std::shared_ptr<UICollectionViewCell> UICollectionViewDiffableDataSource::collectionViewCellForItemAtIndexPath(
    UICollectionView& collectionView, const IndexPath& indexPath) {
    auto item = itemIdentifierForIndexPath(indexPath);
    if (!item || !cellProvider_) return nullptr;
    return cellProvider_(collectionView, indexPath, *item);
}

std::optional<foundation::AnyHashable> UICollectionViewDiffableDataSource::sectionIdentifierForIndex(long index) const {
    return detail::snapshotSectionAt(snapshot_, index);
}

std::optional<long> UICollectionViewDiffableDataSource::indexForSectionIdentifier(
    const foundation::AnyHashable& section) const {
    return snapshot_.indexOfSection(section);
}

std::optional<foundation::AnyHashable> UICollectionViewDiffableDataSource::itemIdentifierForIndexPath(
    const IndexPath& indexPath) const {
    return detail::snapshotItemAt(snapshot_, indexPath);
}

std::optional<IndexPath> UICollectionViewDiffableDataSource::indexPathForItemIdentifier(
    const foundation::AnyHashable& item) const {
    return detail::snapshotIndexPathOf(snapshot_, item);
}

void UICollectionViewDiffableDataSource::applySnapshotUsingReloadData(
    const foundation::NSDiffableDataSourceSnapshot& snapshot, foundation::UniqueFunction<void()> completion) {
    foundation::dispatchPreconditionOnMain("UICollectionViewDiffableDataSource.applySnapshotUsingReloadData");
    snapshot_ = snapshot;
    snapshot_.clearReloadMarks();
    if (auto view = collectionView_.lock()) view->reloadData();
    if (completion) completion();
}

void UICollectionViewDiffableDataSource::apply(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                               bool animatingDifferences,
                                               foundation::UniqueFunction<void()> completion) {
    foundation::dispatchPreconditionOnMain("UICollectionViewDiffableDataSource.apply");
    auto view = collectionView_.lock();
    auto old = snapshot_;
    // The collection view counts the old snapshot first: the batch checks the new counts against it.
    if (view) view->numberOfSections();
    snapshot_ = snapshot;
    snapshot_.clearReloadMarks();
    if (!view) {
        if (completion) completion();
        return;
    }
    auto difference = detail::differenceOfSnapshots(old, snapshot);
    auto run = [&] {
        if (!difference.deletedSections.empty()) view->deleteSections(difference.deletedSections);
        if (!difference.insertedSections.empty()) view->insertSections(difference.insertedSections);
        for (const auto& [from, to] : difference.moves) view->moveItem(from, to);
        if (!difference.deletedItems.empty()) view->deleteItems(difference.deletedItems);
        if (!difference.insertedItems.empty()) view->insertItems(difference.insertedItems);
        if (!difference.reloadedItems.empty()) view->reloadItems(difference.reloadedItems);
    };
    auto finish = [completion = std::move(completion)](bool) mutable {
        if (completion) completion();
    };
    if (animatingDifferences) {
        view->performBatchUpdates(run, std::move(finish));
    } else {
        UIView::performWithoutAnimation([&] { view->performBatchUpdates(run, std::move(finish)); });
    }
    // Reconfigured items keep their cells: the provider configures them again where they now are.
    std::vector<IndexPath> reconfigured;
    for (const auto& item : snapshot.reconfiguredItemIdentifiers())
        if (auto path = indexPathForItemIdentifier(item)) reconfigured.push_back(*path);
    if (!reconfigured.empty()) view->reconfigureItems(reconfigured);
}

}  // namespace uikit
