#pragma once
// A collection data source driven by snapshots. apply() diffs the current
// snapshot against the new one by identity into one batch update, so kept
// items keep their cells and only inserted or reloaded items are asked for;
// reconfigured items have their cells configured again in place.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"
#include "Platform/UIKit/UICollectionView.hpp"

namespace uikit {

class UICollectionViewDiffableDataSource : public UICollectionViewDataSource,
                                           public std::enable_shared_from_this<UICollectionViewDiffableDataSource> {
public:
    using CellProvider = std::function<std::shared_ptr<UICollectionViewCell>(UICollectionView&, const IndexPath&,
                                                                             const foundation::AnyHashable& item)>;

    UICollectionViewDiffableDataSource(const std::shared_ptr<UICollectionView>& collectionView,
                                       CellProvider cellProvider);
    /// Makes the data source and becomes the collection view's data source.
    static std::shared_ptr<UICollectionViewDiffableDataSource> create(
        const std::shared_ptr<UICollectionView>& collectionView, CellProvider cellProvider);

    foundation::NSDiffableDataSourceSnapshot snapshot() const { return snapshot_; }
    /// Diffs into one batch update (without animation when not `animatingDifferences`).
    void apply(const foundation::NSDiffableDataSourceSnapshot& snapshot, bool animatingDifferences = true,
               foundation::UniqueFunction<void()> completion = nullptr);
    /// Takes the snapshot and reloads the collection view without diffing.
    void applySnapshotUsingReloadData(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                      foundation::UniqueFunction<void()> completion = nullptr);
    std::optional<foundation::AnyHashable> itemIdentifierForIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForItemIdentifier(const foundation::AnyHashable& item) const;
    std::optional<foundation::AnyHashable> sectionIdentifierForIndex(long index) const;
    std::optional<long> indexForSectionIdentifier(const foundation::AnyHashable& section) const;

    long numberOfSectionsInCollectionView(UICollectionView&) override { return snapshot_.numberOfSections(); }
    long collectionViewNumberOfItemsInSection(UICollectionView&, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                               const IndexPath& indexPath) override;

private:
    std::weak_ptr<UICollectionView> collectionView_;
    CellProvider cellProvider_;
    foundation::NSDiffableDataSourceSnapshot snapshot_;
};

}  // namespace uikit
