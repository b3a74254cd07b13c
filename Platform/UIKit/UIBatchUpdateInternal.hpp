#pragma once
// What tables and collections share of their updates: the bookkeeping of one
// batch with its consistency check and the old-to-new mapping of index paths,
// the walk that finds the paths to prefetch, and the diff of two snapshots by
// identity.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"
#include "Platform/UIKit/IndexPath.hpp"

namespace uikit::detail {

/// The changes recorded inside one batch, in the index paths the platform
/// expects: deletions and reloads in the old numbering, insertions in the new.
/// "Rows" are a collection's items.
struct BatchUpdate {
    std::vector<long> oldRowCounts;
    std::set<long> deletedSections, insertedSections, reloadedSections;
    std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    bool animated = false;
    int depth = 0;
};

/// Runs a batch's completion: a nested batch's on the next turn of the main
/// queue (it joins the outer batch), the outermost one's once the batch
/// animation is over when `animated`, else on the next turn; the interface
/// stays busy until then, so settling waits for it.
void finishBatchUpdate(foundation::UniqueFunction<void(bool)> completion, bool nested, bool animated);

/// A diffable source's look-ups in its snapshot; none out of range.
std::optional<foundation::AnyHashable> snapshotSectionAt(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                                         long index);
std::optional<foundation::AnyHashable> snapshotItemAt(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                                      const IndexPath& indexPath);
std::optional<IndexPath> snapshotIndexPathOf(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                             const foundation::AnyHashable& item);

/// The words of a view's inconsistency messages: "table view" and "rows", or
/// "collection view" and "items".
struct BatchUpdateWording {
    std::string_view view;
    std::string_view elements;
};

/// Where the paths of before a checked batch are after it.
class BatchUpdateMapping {
public:
    BatchUpdateMapping(const BatchUpdate& update, std::map<long, long> sections)
        : update_(&update), sections_(std::move(sections)) {}
    /// The new path of an old one; none when its row or section was deleted or
    /// its section reloaded. Reloaded rows keep a path (their selection stays).
    std::optional<IndexPath> newIndexPath(const IndexPath& old) const;
    const std::map<long, long>& sectionMap() const { return sections_; }

private:
    const BatchUpdate* update_;
    std::map<long, long> sections_;
};

/// Checks the counts after `update` against the counts before it and the
/// recorded changes; raises NSInternalInconsistencyException with the
/// platform's message when they differ.
BatchUpdateMapping checkBatchUpdateCounts(const BatchUpdate& update, long newSections,
                                          const std::function<long(long)>& rowsInNewSection,
                                          BatchUpdateWording wording);

/// What a table or a collection answers the batch spine they share.
class BatchUpdateParticipant {
public:
    virtual ~BatchUpdateParticipant() = default;
    /// The outermost batch begins: the counts shown now go into `update`.
    virtual void beginBatch(BatchUpdate& update) = 0;
    /// The data source's counts once the block has run.
    virtual long sectionsAfterBatch() = 0;
    virtual long rowsAfterBatch(long section) = 0;
    virtual BatchUpdateWording batchWording() const = 0;
    /// The counts added up: cells, selection and layout follow `mapping`.
    virtual void applyBatch(const BatchUpdate& update, const BatchUpdateMapping& mapping) = 0;
    /// The counts did not add up: what is shown no longer matches the data
    /// source, so the next layout pass starts over from it.
    virtual void discardShownAfterFailedBatch() = 0;
    /// Whether the batch's animation plays (animations on, in a window).
    virtual bool batchAnimationPlays() const = 0;
};

/// The spine of performBatchUpdates. `current` is the batch being recorded
/// (null outside one); a nested call joins it, and the outermost one checks
/// the counts, applies the batch and schedules `completion`. When the block
/// throws, the batch is dropped at the outermost level, so the view is as
/// before the call and the next batch starts afresh; its completion never runs.
void performBatchUpdate(std::unique_ptr<BatchUpdate>& current, BatchUpdateParticipant& participant,
                        foundation::UniqueFunction<void()> updates, foundation::UniqueFunction<void(bool)> completion);

/// The paths the next `distance` places past the visible ones (before them,
/// when `backwards`), over sections of `rowCounts` rows.
std::set<IndexPath> prefetchRangeBeyondVisible(const std::set<IndexPath>& visible, bool backwards,
                                               const std::vector<long>& rowCounts, long distance);

/// Moves `outstanding` to the new range: the paths that left it unseen (to
/// cancel) and the new ones (to ask for, nearest first). Visible paths leave
/// without a cancel, as they were seen.
std::pair<std::vector<IndexPath>, std::vector<IndexPath>> advancePrefetchRange(std::set<IndexPath>& outstanding,
                                                                               const std::set<IndexPath>& visible,
                                                                               std::set<IndexPath> range,
                                                                               bool backwards);

/// Two snapshots' difference by identity, as one batch states it: section
/// changes, a move for every kept item whose place changed (so its cell
/// follows it), deletions and reloads in the old numbering, insertions in the
/// new; reconfigured items in the old numbering too.
struct SnapshotDifference {
    std::set<long> deletedSections, insertedSections;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::vector<IndexPath> deletedItems, insertedItems, reloadedItems, reconfiguredItems;
};
SnapshotDifference differenceOfSnapshots(const foundation::NSDiffableDataSourceSnapshot& old,
                                         const foundation::NSDiffableDataSourceSnapshot& now);

}  // namespace uikit::detail
