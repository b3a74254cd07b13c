#include "Platform/UIKit/UITableView.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"

namespace uikit {

namespace {
constexpr CGFloat tableDefaultRowHeight = 44;
constexpr long tablePrefetchDistance = 10;

void requireTableMain(const char* what) {
    if (!foundation::isMainThread()) foundation::dispatchPreconditionOnMain(std::string("UITableView.") + what);
}

std::string tableIndexPathText(const IndexPath& path) {
    return std::to_string(path.section) + "." + std::to_string(path.row);
}

const char* tableRowAnimationName(UITableViewRowAnimation animation) {
    switch (animation) {
        case UITableViewRowAnimation::fade: return "fade";
        case UITableViewRowAnimation::right: return "right";
        case UITableViewRowAnimation::left: return "left";
        case UITableViewRowAnimation::top: return "top";
        case UITableViewRowAnimation::bottom: return "bottom";
        case UITableViewRowAnimation::none: return "none";
        case UITableViewRowAnimation::middle: return "middle";
        case UITableViewRowAnimation::automatic: return "automatic";
    }
    return "automatic";
}
}  // namespace

/// The changes recorded inside one batch, in the index paths the platform
/// expects: deletions and reloads in the old numbering, insertions in the new.
struct UITableView::Update {
    std::vector<long> oldRowCounts;
    std::set<long> deletedSections, insertedSections, reloadedSections;
    std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    bool animated = false;
    int depth = 0;
};

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    tableDelegate_ = std::move(delegate);
    modelValid_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    modelValid_ = false;
    setNeedsLayout();
}

void UITableView::registerCellFactory(CellFactory factory, const std::string& reuseIdentifier) {
    registrations_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    requireTableMain("dequeueReusableCell");
    auto pool = pools_.find(reuseIdentifier);
    if (pool != pools_.end() && !pool->second.empty()) {
        auto cell = pool->second.back();
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto registration = registrations_.find(reuseIdentifier);
    if (registration == registrations_.end()) return nullptr;
    auto cell = registration->second(reuseIdentifier);
    if (cell) {
        cell->reuseIdentifier_ = reuseIdentifier;
        if (!cell->builtHeight_) cell->builtHeight_ = cell->frame().height();
    }
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                  const IndexPath&) {
    if (!registrations_.contains(reuseIdentifier) &&
        (!pools_.contains(reuseIdentifier) || pools_[reuseIdentifier].empty())) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "unable to dequeue a cell with identifier " + reuseIdentifier +
                                           " - must register a nib or a class for the identifier or connect a "
                                           "prototype cell in a storyboard");
    }
    return dequeueReusableCell(reuseIdentifier);
}

void UITableView::enqueueCell(const std::shared_ptr<UITableViewCell>& cell, const IndexPath& indexPath,
                              bool tellDelegate) {
    cell->removeFromSuperview();
    cell->selected_ = false;
    cell->highlighted_ = false;
    if (tellDelegate)
        if (auto d = tableDelegate_.lock()) d->tableViewDidEndDisplayingCell(*this, *cell, indexPath);
    pools_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::reloadData() {
    requireTableMain("reloadData");
    // The visible cells go back to their pools; nothing is asked until the next layout.
    auto leaving = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : leaving) enqueueCell(cell, path, true);
    prefetched_.clear();
    modelValid_ = false;
    setNeedsLayout();
}

CGFloat UITableView::heightForRow(const IndexPath& indexPath) {
    auto d = tableDelegate_.lock();
    if (d && d->implementsHeightForRowAtIndexPath()) {
        auto h = d->tableViewHeightForRowAtIndexPath(*this, indexPath);
        if (h >= 0) return h;
    } else if (rowHeight_ >= 0) {
        return rowHeight_;
    }
    return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : tableDefaultRowHeight;
}

void UITableView::ensureLayoutModel() {
    if (modelValid_) return;
    modelValid_ = true;
    rowTops_.clear();
    rowHeights_.clear();
    auto source = dataSource_.lock();
    if (!source) {
        setContentSize({bounds().width(), 0});
        return;
    }
    long sections = std::max(0L, source->numberOfSectionsInTableView(*this));
    CGFloat y = 0;
    for (long s = 0; s < sections; ++s) {
        long rows = std::max(0L, source->tableViewNumberOfRowsInSection(*this, s));
        rowTops_.emplace_back();
        rowHeights_.emplace_back();
        for (long r = 0; r < rows; ++r) {
            auto h = heightForRow({s, r});
            rowTops_.back().push_back(y);
            rowHeights_.back().push_back(h);
            y += h;
        }
    }
    setContentSize({bounds().width(), y});
}

long UITableView::numberOfSections() {
    ensureLayoutModel();
    return static_cast<long>(rowTops_.size());
}

long UITableView::numberOfRowsInSection(long section) {
    ensureLayoutModel();
    if (section < 0 || section >= static_cast<long>(rowTops_.size())) return 0;
    return static_cast<long>(rowTops_[section].size());
}

CGRect UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLayoutModel();
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(rowTops_.size())) return CGRect::zero();
    const auto& tops = rowTops_[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(tops.size())) return CGRect::zero();
    return {0, tops[indexPath.row], bounds().width(), rowHeights_[indexPath.section][indexPath.row]};
}

std::optional<IndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    ensureLayoutModel();
    for (long s = 0; s < static_cast<long>(rowTops_.size()); ++s) {
        const auto& tops = rowTops_[s];
        auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        if (it == tops.begin()) continue;
        long r = static_cast<long>(it - tops.begin()) - 1;
        if (point.y < tops[r] + rowHeights_[s][r]) return IndexPath{s, r};
    }
    return std::nullopt;
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    layoutVisibleRows();
}

void UITableView::contentOffsetDidChange() {
    if (modelValid_) layoutVisibleRows();
}

void UITableView::layoutVisibleRows() {
    if (layingOut_) return;
    layingOut_ = true;
    ensureLayoutModel();
    auto source = dataSource_.lock();
    auto b = bounds();
    std::set<IndexPath> wanted;
    for (long s = 0; s < static_cast<long>(rowTops_.size()); ++s) {
        const auto& tops = rowTops_[s];
        auto first = std::upper_bound(tops.begin(), tops.end(), b.minY());
        long r = first == tops.begin() ? 0 : static_cast<long>(first - tops.begin()) - 1;
        for (; r < static_cast<long>(tops.size()) && tops[r] < b.maxY(); ++r)
            if (tops[r] + rowHeights_[s][r] > b.minY()) wanted.insert({s, r});
    }
    // Leaving rows first, so their cells can serve the arriving ones.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        auto cell = it->second;
        auto path = it->first;
        it = visible_.erase(it);
        enqueueCell(cell, path, true);
    }
    for (const auto& path : wanted) {
        auto found = visible_.find(path);
        std::shared_ptr<UITableViewCell> cell;
        if (found != visible_.end()) {
            cell = found->second;
        } else {
            if (!source) break;
            cell = source->tableViewCellForRowAtIndexPath(*this, path);
            if (!cell) {
                foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                               "UITableView dataSource returned a nil cell for row at index path: " +
                                                   tableIndexPathText(path));
            }
            visible_[path] = cell;
            if (cell->isSelected() != selected_.contains(path)) cell->setSelected(selected_.contains(path), false);
            if (auto d = tableDelegate_.lock()) d->tableViewWillDisplayCell(*this, *cell, path);
        }
        cell->setFrame(rectForRowAtIndexPath(path));
        if (cell->superview().get() != this) addSubview(cell);
    }
    updatePrefetching(wanted);
    layingOut_ = false;
}

void UITableView::updatePrefetching(const std::set<IndexPath>& visible) {
    auto prefetcher = prefetchDataSource_.lock();
    if (!prefetcher || !prefetchingEnabled_) return;
    auto offsetY = contentOffset().y;
    if (offsetY != lastLayoutOffsetY_) scrollingUp_ = offsetY < lastLayoutOffsetY_;
    lastLayoutOffsetY_ = offsetY;
    // Rows shown were seen: they leave the outstanding set without a cancel.
    for (const auto& path : visible) prefetched_.erase(path);
    std::set<IndexPath> range;
    if (!visible.empty()) {
        IndexPath edge = scrollingUp_ ? *visible.begin() : *visible.rbegin();
        IndexPath path = edge;
        for (long n = 0; n < tablePrefetchDistance; ++n) {
            if (scrollingUp_) {
                while (path.row == 0) {
                    if (--path.section < 0) break;
                    path.row = static_cast<long>(rowTops_[path.section].size());
                }
                if (path.section < 0) break;
                --path.row;
            } else {
                ++path.row;
                while (path.section < static_cast<long>(rowTops_.size()) &&
                       path.row >= static_cast<long>(rowTops_[path.section].size())) {
                    ++path.section;
                    path.row = 0;
                }
                if (path.section >= static_cast<long>(rowTops_.size())) break;
            }
            if (!visible.contains(path)) range.insert(path);
        }
    }
    std::vector<IndexPath> cancelled, asked;
    for (const auto& path : prefetched_)
        if (!range.contains(path)) cancelled.push_back(path);
    for (const auto& path : range)
        if (!prefetched_.contains(path)) asked.push_back(path);
    if (scrollingUp_) std::reverse(asked.begin(), asked.end());
    prefetched_ = std::move(range);
    if (!cancelled.empty()) prefetcher->tableViewCancelPrefetchingForRowsAtIndexPaths(*this, cancelled);
    if (!asked.empty()) prefetcher->tableViewPrefetchRowsAtIndexPaths(*this, asked);
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
    for (const auto& [path, shown] : visible_)
        if (shown.get() == &cell) return path;
    return std::nullopt;
}

void UITableView::scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    requireTableMain("scrollToRow");
    auto rect = rectForRowAtIndexPath(indexPath);
    auto inset = adjustedContentInset();
    CGFloat visibleHeight = bounds().height() - inset.top - inset.bottom;
    CGPoint offset = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::none:
            scrollRectToVisible(rect, animated);
            return;
        case UITableViewScrollPosition::top:
            offset.y = rect.minY() - inset.top;
            break;
        case UITableViewScrollPosition::middle:
            offset.y = rect.midY() - inset.top - visibleHeight / 2;
            break;
        case UITableViewScrollPosition::bottom:
            offset.y = rect.maxY() - inset.top - visibleHeight;
            break;
    }
    auto low = minimumContentOffset(), high = maximumContentOffset();
    offset.y = std::clamp(offset.y, low.y, high.y);
    setContentOffset(offset, animated);
}

// ---- updates ----

void UITableView::recordUpdate(std::string kind, const std::string& what, UITableViewRowAnimation animation) {
    recordedAnimations_.push_back(kind + " " + what + " " + tableRowAnimationName(animation));
}

void UITableView::performBatchUpdates(foundation::UniqueFunction<void()> updates,
                                      foundation::UniqueFunction<void(bool)> completion) {
    requireTableMain("performBatchUpdates");
    bool outermost = !update_;
    if (outermost) {
        ensureLayoutModel();
        update_ = std::make_unique<Update>();
        for (const auto& rows : rowTops_) update_->oldRowCounts.push_back(static_cast<long>(rows.size()));
        recordedAnimations_.clear();
    }
    ++update_->depth;
    if (updates) updates();
    if (--update_->depth > 0) {
        // A nested batch joins the outer one, and so does its completion.
        if (completion) {
            foundation::RunLoop::main().perform([completion = std::move(completion)]() mutable { completion(true); });
        }
        return;
    }
    auto update = std::move(update_);
    applyUpdate(*update);
    bool animated = update->animated && UIView::areAnimationsEnabled() && window();
    if (!completion) return;
    detail::beginUIWork();
    auto finish = [completion = std::move(completion)]() mutable {
        completion(true);
        detail::endUIWork();
    };
    if (animated)
        foundation::RunLoop::main().performAfter(UIKitTimings::batch, std::move(finish));
    else
        foundation::RunLoop::main().perform(std::move(finish));
}

void UITableView::applyUpdate(Update& update) {
    auto source = dataSource_.lock();
    long oldSections = static_cast<long>(update.oldRowCounts.size());
    long newSections = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
    long inserted = static_cast<long>(update.insertedSections.size());
    long deleted = static_cast<long>(update.deletedSections.size());
    if (newSections != oldSections + inserted - deleted) {
        modelValid_ = false;
        foundation::NSException::raise(
            std::string(foundation::NSInternalInconsistencyException),
            "Invalid update: invalid number of sections. The number of sections contained in the table view after "
            "the update (" +
                std::to_string(newSections) +
                ") must be equal to the number of sections contained in the table view before the update (" +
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
        long after = std::max(0L, source->tableViewNumberOfRowsInSection(*this, newSection));
        long ins = 0, del = 0, movedIn = 0, movedOut = 0;
        for (const auto& p : update.insertedRows) ins += p.section == newSection;
        for (const auto& p : update.deletedRows) del += p.section == oldSection;
        for (const auto& [from, to] : update.moves) {
            movedOut += from.section == oldSection && to.section != newSection;
            movedIn += to.section == newSection && from.section != oldSection;
        }
        if (after != before + ins - del + movedIn - movedOut) {
            modelValid_ = false;
            foundation::NSException::raise(
                std::string(foundation::NSInternalInconsistencyException),
                "Invalid update: invalid number of rows in section " + std::to_string(newSection) +
                    ". The number of rows contained in an existing section after the update (" +
                    std::to_string(after) +
                    ") must be equal to the number of rows contained in that section before the update (" +
                    std::to_string(before) +
                    "), plus or minus the number of rows inserted or deleted from that section (" +
                    std::to_string(ins) + " inserted, " + std::to_string(del) +
                    " deleted) and plus or minus the number of rows moved into or out of that section (" +
                    std::to_string(movedIn) + " moved in, " + std::to_string(movedOut) + " moved out).");
        }
    }
    // Kept cells follow their rows; deleted and reloaded ones go back to the pools.
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> remapped;
    std::set<IndexPath> movedFrom;
    for (const auto& [from, to] : update.moves) movedFrom.insert(from);
    auto oldSelected = std::move(selected_);
    selected_.clear();
    auto mapPath = [&](const IndexPath& path) -> std::optional<IndexPath> {
        auto section = sectionMap.find(path.section);
        if (section == sectionMap.end() || update.reloadedSections.contains(path.section)) return std::nullopt;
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
    };
    for (auto& [path, cell] : visible_) {
        auto to = update.reloadedRows.contains(path) ? std::nullopt : mapPath(path);
        if (to)
            remapped[*to] = cell;
        else
            enqueueCell(cell, path, true);
    }
    for (const auto& path : oldSelected)
        if (auto to = mapPath(path)) selected_.insert(*to);
    visible_ = std::move(remapped);
    modelValid_ = false;
    ensureLayoutModel();
    layoutVisibleRows();
}

void UITableView::insertRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (const auto& p : indexPaths) {
            update_->insertedRows.insert(p);
            recordUpdate("insert", tableIndexPathText(p), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

void UITableView::deleteRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (const auto& p : indexPaths) {
            update_->deletedRows.insert(p);
            recordUpdate("delete", tableIndexPathText(p), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

void UITableView::reloadRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (const auto& p : indexPaths) {
            update_->reloadedRows.insert(p);
            recordUpdate("reload", tableIndexPathText(p), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

void UITableView::moveRow(const IndexPath& from, const IndexPath& to) {
    performBatchUpdates([&] {
        update_->moves.emplace_back(from, to);
        recordUpdate("move", tableIndexPathText(from) + "->" + tableIndexPathText(to),
                     UITableViewRowAnimation::automatic);
        update_->animated = true;
    });
}

void UITableView::insertSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (long s : sections) {
            update_->insertedSections.insert(s);
            recordUpdate("insertSection", std::to_string(s), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

void UITableView::deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (long s : sections) {
            update_->deletedSections.insert(s);
            recordUpdate("deleteSection", std::to_string(s), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

void UITableView::reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (long s : sections) {
            update_->reloadedSections.insert(s);
            recordUpdate("reloadSection", std::to_string(s), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

// ---- selection ----

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> UITableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void UITableView::setCellSelected(const IndexPath& indexPath, bool selected, bool animated) {
    if (selected)
        selected_.insert(indexPath);
    else
        selected_.erase(indexPath);
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(selected, animated);
}

void UITableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated,
                            UITableViewScrollPosition position) {
    requireTableMain("selectRow");
    if (!allowsMultipleSelection_ || !indexPath) {
        for (auto path : std::set<IndexPath>(selected_))
            if (!indexPath || path != *indexPath) setCellSelected(path, false, animated);
    }
    if (!indexPath || !allowsSelection_) return;
    setCellSelected(*indexPath, true, animated);
    if (position != UITableViewScrollPosition::none) scrollToRow(*indexPath, position, animated);
}

void UITableView::deselectRow(const IndexPath& indexPath, bool animated) {
    requireTableMain("deselectRow");
    setCellSelected(indexPath, false, animated);
}

void UITableView::setEditing(bool editing, bool) {
    requireTableMain("setEditing");
    if (editing_ == editing) return;
    editing_ = editing;
    swipedRow_.reset();
    swipeConfiguration_.reset();
    // Selection does not carry across editing.
    for (auto path : std::set<IndexPath>(selected_)) setCellSelected(path, false, false);
}

std::shared_ptr<UISwipeActionsConfiguration> UITableView::userSwipeRow(const IndexPath& indexPath, bool trailing) {
    swipedRow_.reset();
    swipeConfiguration_.reset();
    auto d = tableDelegate_.lock();
    if (!d || editing_) return nullptr;
    auto configuration = trailing ? d->tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath)
                                  : d->tableViewLeadingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath);
    if (!configuration || configuration->actions().empty()) return nullptr;
    swipedRow_ = indexPath;
    swipeConfiguration_ = configuration;
    return configuration;
}

bool UITableView::userTapSwipeAction(std::size_t index) {
    if (!swipeConfiguration_ || index >= swipeConfiguration_->actions().size()) return false;
    auto action = swipeConfiguration_->actions()[index];
    auto row = swipedRow_;
    UIViewPtr source = row ? std::static_pointer_cast<UIView>(cellForRowAtIndexPath(*row)) : nullptr;
    std::weak_ptr<UITableView> weakSelf = std::static_pointer_cast<UITableView>(sharedView());
    auto configuration = swipeConfiguration_;
    if (!action->handler()) return true;
    action->handler()(*action, source, [weakSelf, configuration](bool) {
        auto self = weakSelf.lock();
        if (self && self->swipeConfiguration_ == configuration) {
            self->swipedRow_.reset();
            self->swipeConfiguration_.reset();
        }
    });
    return true;
}

void UITableView::userSelectRow(const IndexPath& indexPath) {
    if (editing_ && multipleSelectionDuringEditing_) {
        // Editing with multiple selection: a tap toggles the row.
        auto d = tableDelegate_.lock();
        if (selected_.contains(indexPath)) {
            setCellSelected(indexPath, false, true);
            if (d) d->tableViewDidDeselectRowAtIndexPath(*this, indexPath);
        } else {
            auto target = d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
            if (!target) return;
            setCellSelected(*target, true, true);
            if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
        }
        return;
    }
    if (editing_ || !allowsSelection_) return;
    auto d = tableDelegate_.lock();
    if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, indexPath)) return;
    if (allowsMultipleSelection_ && selected_.contains(indexPath)) {
        // A second tap on a selected row of a multiple selection deselects it.
        auto target = d ? d->tableViewWillDeselectRowAtIndexPath(*this, indexPath) : indexPath;
        if (!target) return;
        setCellSelected(*target, false, true);
        if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return;
    }
    auto target = d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
    if (!target) return;
    if (!allowsMultipleSelection_) {
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path == *target) continue;
            auto old = d ? d->tableViewWillDeselectRowAtIndexPath(*this, path) : std::optional<IndexPath>(path);
            if (!old) continue;
            setCellSelected(*old, false, true);
            if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *old);
        }
    }
    setCellSelected(*target, true, true);
    if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void UITableView::userTapAccessoryButton(const IndexPath& indexPath) {
    if (auto d = tableDelegate_.lock()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, indexPath);
}

void UITableView::didMoveToWindow() {
    UIScrollView::didMoveToWindow();
    if (window() && !tap_) {
        auto self = std::static_pointer_cast<UITableView>(sharedView());
        tap_ = std::make_shared<UITapGestureRecognizer>(self, selector<&UITableView::handleTap>("handleTap:"));
        tap_->setCancelsTouchesInView(false);
        addGestureRecognizer(tap_);
    }
}

void UITableView::handleTap(UITapGestureRecognizer* tap) {
    if (!tap || tap->state() != UIGestureRecognizerState::ended) return;
    auto point = tap->locationInView(sharedView());
    // A control inside a row (the detail button, a switch) takes the tap for itself.
    for (auto hit = hitTest(point); hit && hit.get() != this; hit = hit->superview())
        if (std::dynamic_pointer_cast<UIControl>(hit)) return;
    if (auto path = indexPathForRowAtPoint(point)) userSelectRow(*path);
}

}  // namespace uikit
