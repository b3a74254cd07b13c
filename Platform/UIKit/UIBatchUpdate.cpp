#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIBatchUpdateInternal.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit::detail {

void finishBatchUpdate(foundation::UniqueFunction<void(bool)> completion, bool nested, bool animated) {
    if (!completion) return;
    if (nested) {
        foundation::RunLoop::main().perform([completion = std::move(completion)]() mutable { completion(true); });
        return;
    }
    beginUIWork();
    auto finish = [completion = std::move(completion)]() mutable {
        completion(true);
        endUIWork();
    };
    if (animated)
        foundation::RunLoop::main().performAfter(UIKitTimings::batch, std::move(finish));
    else
        foundation::RunLoop::main().perform(std::move(finish));
}

std::optional<foundation::AnyHashable> snapshotSectionAt(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                                         long index) {
    auto sections = snapshot.sectionIdentifiers();
    if (index < 0 || index >= static_cast<long>(sections.size())) return std::nullopt;
    return sections[index];
}

std::optional<foundation::AnyHashable> snapshotItemAt(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                                      const IndexPath& indexPath) {
    auto section = snapshotSectionAt(snapshot, indexPath.section);
    if (!section) return std::nullopt;
    auto items = snapshot.itemIdentifiersInSection(*section);
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(items.size())) return std::nullopt;
    return items[indexPath.row];
}

std::optional<IndexPath> snapshotIndexPathOf(const foundation::NSDiffableDataSourceSnapshot& snapshot,
                                             const foundation::AnyHashable& item) {
    auto position = snapshot.positionOfItem(item);
    if (!position) return std::nullopt;
    return IndexPath{position->first, position->second};
}

std::optional<IndexPath> BatchUpdateMapping::newIndexPath(const IndexPath& path) const {
    const auto& update = *update_;
    auto section = sections_.find(path.section);
    if (section == sections_.end() || update.reloadedSections.contains(path.section)) return std::nullopt;
    if (update.deletedRows.contains(path)) return std::nullopt;
    for (const auto& [from, to] : update.moves)
        if (from == path) return to;
    long row = path.row;
    for (const auto& d : update.deletedRows)
        if (d.section == path.section && d.row < path.row) --row;
    for (const auto& [from, to] : update.moves)
        if (from.section == path.section && from.row < path.row) --row;
    std::set<long> arriving;
    for (const auto& p : update.insertedRows)
        if (p.section == section->second) arriving.insert(p.row);
    for (const auto& [from, to] : update.moves)
        if (to.section == section->second) arriving.insert(to.row);
    for (long a : arriving)
        if (a <= row) ++row;
    return IndexPath{section->second, row};
}

BatchUpdateMapping checkBatchUpdateCounts(const BatchUpdate& update, long newSections,
                                          const std::function<long(long)>& rowsInNewSection,
                                          BatchUpdateWording wording) {
    const std::string view(wording.view), elements(wording.elements);
    long oldSections = static_cast<long>(update.oldRowCounts.size());
    long inserted = static_cast<long>(update.insertedSections.size());
    long deleted = static_cast<long>(update.deletedSections.size());
    if (newSections != oldSections + inserted - deleted) {
        foundation::NSException::raise(
            std::string(foundation::NSInternalInconsistencyException),
            "Invalid update: invalid number of sections. The number of sections contained in the " + view +
                " after the update (" + std::to_string(newSections) +
                ") must be equal to the number of sections contained in the " + view + " before the update (" +
                std::to_string(oldSections) + "), plus or minus the number of sections inserted or deleted (" +
                std::to_string(inserted) + " inserted, " + std::to_string(deleted) + " deleted).");
    }
    // Old section → new section, for the sections that stay.
    std::map<long, long> sectionMap;
    {
        std::vector<long> kept;
        for (long s = 0; s < oldSections; ++s)
            if (!update.deletedSections.contains(s)) kept.push_back(s);
        long k = 0;
        for (long n = 0; n < newSections; ++n) {
            if (update.insertedSections.contains(n)) continue;
            if (k < static_cast<long>(kept.size())) sectionMap[kept[k++]] = n;
        }
    }
    for (const auto& [oldSection, newSection] : sectionMap) {
        if (update.reloadedSections.contains(oldSection)) continue;
        long before = update.oldRowCounts[oldSection];
        long after = std::max(0L, rowsInNewSection(newSection));
        long ins = 0, del = 0, movedIn = 0, movedOut = 0;
        for (const auto& p : update.insertedRows) ins += p.section == newSection;
        for (const auto& p : update.deletedRows) del += p.section == oldSection;
        for (const auto& [from, to] : update.moves) {
            movedOut += from.section == oldSection && to.section != newSection;
            movedIn += to.section == newSection && from.section != oldSection;
        }
        if (after != before + ins - del + movedIn - movedOut) {
            foundation::NSException::raise(
                std::string(foundation::NSInternalInconsistencyException),
                "Invalid update: invalid number of " + elements + " in section " + std::to_string(newSection) +
                    ". The number of " + elements + " contained in an existing section after the update (" +
                    std::to_string(after) + ") must be equal to the number of " + elements +
                    " contained in that section before the update (" + std::to_string(before) +
                    "), plus or minus the number of " + elements + " inserted or deleted from that section (" +
                    std::to_string(ins) + " inserted, " + std::to_string(del) +
                    " deleted) and plus or minus the number of " + elements + " moved into or out of that section (" +
                    std::to_string(movedIn) + " moved in, " + std::to_string(movedOut) + " moved out).");
        }
    }
    return BatchUpdateMapping(update, std::move(sectionMap));
}

void performBatchUpdate(std::unique_ptr<BatchUpdate>& current, BatchUpdateParticipant& participant,
                        foundation::UniqueFunction<void()> updates, foundation::UniqueFunction<void(bool)> completion) {
    if (!current) {
        auto update = std::make_unique<BatchUpdate>();
        participant.beginBatch(*update);
        current = std::move(update);
    }
    ++current->depth;
    if (updates) {
        try {
            updates();
        } catch (...) {
            if (--current->depth == 0) current.reset();
            throw;
        }
    }
    if (--current->depth > 0) {
        // A nested batch joins the outer one, and so does its completion.
        finishBatchUpdate(std::move(completion), true, false);
        return;
    }
    auto update = std::move(current);
    auto mapping = [&] {
        try {
            return checkBatchUpdateCounts(
                *update, std::max(0L, participant.sectionsAfterBatch()),
                [&](long section) { return participant.rowsAfterBatch(section); }, participant.batchWording());
        } catch (...) {
            participant.discardShownAfterFailedBatch();
            throw;
        }
    }();
    participant.applyBatch(*update, mapping);
    finishBatchUpdate(std::move(completion), false, update->animated && participant.batchAnimationPlays());
}

std::set<IndexPath> prefetchRangeBeyondVisible(const std::set<IndexPath>& visible, bool backwards,
                                               const std::vector<long>& rowCounts, long distance) {
    std::set<IndexPath> range;
    if (visible.empty()) return range;
    const long sections = static_cast<long>(rowCounts.size());
    IndexPath path = backwards ? *visible.begin() : *visible.rbegin();
    for (long n = 0; n < distance; ++n) {
        if (backwards) {
            while (path.row == 0) {
                if (--path.section < 0) break;
                path.row = rowCounts[path.section];
            }
            if (path.section < 0) break;
            --path.row;
        } else {
            ++path.row;
            while (path.section < sections && path.row >= rowCounts[path.section]) {
                ++path.section;
                path.row = 0;
            }
            if (path.section >= sections) break;
        }
        if (!visible.contains(path)) range.insert(path);
    }
    return range;
}

std::pair<std::vector<IndexPath>, std::vector<IndexPath>> advancePrefetchRange(std::set<IndexPath>& outstanding,
                                                                               const std::set<IndexPath>& visible,
                                                                               std::set<IndexPath> range,
                                                                               bool backwards) {
    for (const auto& path : visible) outstanding.erase(path);
    std::vector<IndexPath> cancelled, asked;
    for (const auto& path : outstanding)
        if (!range.contains(path)) cancelled.push_back(path);
    for (const auto& path : range)
        if (!outstanding.contains(path)) asked.push_back(path);
    if (backwards) std::reverse(asked.begin(), asked.end());
    outstanding = std::move(range);
    return {std::move(cancelled), std::move(asked)};
}

SnapshotDifference differenceOfSnapshots(const foundation::NSDiffableDataSourceSnapshot& old,
                                         const foundation::NSDiffableDataSourceSnapshot& now) {
    using Positions = std::unordered_map<foundation::AnyHashable, IndexPath, foundation::AnyHashableHasher>;
    using Identifiers = std::unordered_set<foundation::AnyHashable, foundation::AnyHashableHasher>;
    auto positionsOfSnapshotItems = [](const foundation::NSDiffableDataSourceSnapshot& snapshot) {
        Positions positions;
        auto sections = snapshot.sectionIdentifiers();
        for (long s = 0; s < static_cast<long>(sections.size()); ++s) {
            auto items = snapshot.itemIdentifiersInSection(sections[s]);
            for (long i = 0; i < static_cast<long>(items.size()); ++i) positions.emplace(items[i], IndexPath{s, i});
        }
        return positions;
    };
    SnapshotDifference difference;
    auto oldSections = old.sectionIdentifiers(), newSections = now.sectionIdentifiers();
    Identifiers oldSectionSet(oldSections.begin(), oldSections.end());
    Identifiers newSectionSet(newSections.begin(), newSections.end());
    for (long i = 0; i < static_cast<long>(oldSections.size()); ++i)
        if (!newSectionSet.contains(oldSections[i])) difference.deletedSections.insert(i);
    for (long i = 0; i < static_cast<long>(newSections.size()); ++i)
        if (!oldSectionSet.contains(newSections[i])) difference.insertedSections.insert(i);
    auto oldPositions = positionsOfSnapshotItems(old), newPositions = positionsOfSnapshotItems(now);
    for (const auto& item : old.itemIdentifiers()) {
        auto from = oldPositions.at(item);
        if (!newSectionSet.contains(oldSections[from.section])) continue;
        auto to = newPositions.find(item);
        if (to == newPositions.end() || difference.insertedSections.contains(to->second.section)) {
            difference.deletedItems.push_back(from);
        } else if (from != to->second || oldSections[from.section] != newSections[to->second.section]) {
            difference.moves.emplace_back(from, to->second);
        }
    }
    for (const auto& item : now.itemIdentifiers()) {
        auto to = newPositions.at(item);
        if (difference.insertedSections.contains(to.section)) continue;
        auto from = oldPositions.find(item);
        if (from == oldPositions.end() || !newSectionSet.contains(oldSections[from->second.section]) ||
            !oldSectionSet.contains(newSections[to.section]))
            difference.insertedItems.push_back(to);
    }
    for (const auto& item : now.reloadedItemIdentifiers())
        if (auto from = oldPositions.find(item); from != oldPositions.end())
            difference.reloadedItems.push_back(from->second);
    for (const auto& item : now.reconfiguredItemIdentifiers())
        if (auto from = oldPositions.find(item); from != oldPositions.end())
            difference.reconfiguredItems.push_back(from->second);
    return difference;
}

}  // namespace uikit::detail
