#pragma once
// A table data source driven by snapshots. apply() diffs the current snapshot
// against the new one by identity into one batch update, so kept rows keep
// their cells and only inserted or reloaded rows are asked for.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikit {

class UITableViewDiffableDataSource : public UITableViewDataSource,
                                      public std::enable_shared_from_this<UITableViewDiffableDataSource> {
public:
    using CellProvider = std::function<std::shared_ptr<UITableViewCell>(
        UITableView&, const IndexPath&, const foundation::AnyHashable& item)>;

    UITableViewDiffableDataSource(const std::shared_ptr<UITableView>& tableView, CellProvider cellProvider);
    /// Makes the data source and becomes the table's data source.
    static std::shared_ptr<UITableViewDiffableDataSource> create(const std::shared_ptr<UITableView>& tableView,
                                                                 CellProvider cellProvider);

    foundation::NSDiffableDataSourceSnapshot snapshot() const { return snapshot_; }
    UITableViewRowAnimation defaultRowAnimation() const { return animation_; }
    void setDefaultRowAnimation(UITableViewRowAnimation animation) { animation_ = animation; }
    /// Diffs into one batch update (without animation when not `animated`).
    void apply(const foundation::NSDiffableDataSourceSnapshot& snapshot, bool animated = true,
               foundation::UniqueFunction<void()> completion = nullptr);
    /// Takes the snapshot and reloads the table without diffing.
    void applySnapshotUsingReloadData(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                      foundation::UniqueFunction<void()> completion = nullptr);
    std::optional<foundation::AnyHashable> itemIdentifierForIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForItemIdentifier(const foundation::AnyHashable& item) const;
    std::optional<foundation::AnyHashable> sectionIdentifierForIndex(long index) const;

    long numberOfSectionsInTableView(UITableView&) override { return snapshot_.numberOfSections(); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                    const IndexPath& indexPath) override;
    /// Rows are not editable unless a subclass says so.
    bool tableViewCanEditRowAtIndexPath(UITableView&, const IndexPath&) override { return false; }

private:
    std::weak_ptr<UITableView> tableView_;
    CellProvider cellProvider_;
    foundation::NSDiffableDataSourceSnapshot snapshot_;
    UITableViewRowAnimation animation_ = UITableViewRowAnimation::automatic;
};

}  // namespace uikit
