#include "Platform/UIKit/UICollectionView.hpp"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBatchUpdateInternal.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace uikit {

namespace {
constexpr long collectionPrefetchDistance = 10;
// Self-sized cells change the layout, which may bring other cells on screen;
// a few passes settle any realistic content.
constexpr int collectionSelfSizingPasses = 4;

std::string collectionIndexPathText(const IndexPath& path) {
    return "<NSIndexPath: {length = 2, path = " + std::to_string(path.section) + " - " + std::to_string(path.row) +
           "}>";
}

[[noreturn]] void raiseCollectionInconsistency(std::string reason) {
    foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException), std::move(reason));
}

bool collectionFramesOverlap(const CGRect& a, const CGRect& b) {
    return a.maxX() > b.minX() && a.minX() < b.maxX() && a.maxY() > b.minY() && a.minY() < b.maxY();
}
}  // namespace

// ---- layout base ----

void UICollectionViewLayout::invalidateLayout() {
    invalid_ = true;
    if (auto view = collectionView()) view->setNeedsLayout();
}

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect) const { return false; }

// ---- reusable views and cells ----

UICollectionViewLayoutAttributes UICollectionReusableView::preferredLayoutAttributesFittingAttributes(
    const UICollectionViewLayoutAttributes& attributes) {
    auto fitted = systemLayoutSizeFittingSize(attributes.size());
    auto preferred = attributes;
    if (fitted.width > 0) preferred.frame.size.width = fitted.width;
    if (fitted.height > 0) preferred.frame.size.height = fitted.height;
    return preferred;
}

UIViewPtr UICollectionViewCell::contentView() {
    if (!contentView_) {
        contentView_ = UIView::create(bounds());
        contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        insertSubviewAtIndex(contentView_, 0);
    }
    return contentView_;
}

void UICollectionViewCell::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    if (contentView_) contentView_->setFrame(bounds());
}

UICollectionViewLayoutAttributes UICollectionViewCell::preferredLayoutAttributesFittingAttributes(
    const UICollectionViewLayoutAttributes& attributes) {
    // The content's constraints size the cell; a cell without content answers for itself.
    if (contentView_ && !contentView_->subviews().empty()) {
        auto fitted = contentView_->systemLayoutSizeFittingSize(attributes.size());
        if (fitted != attributes.size() && fitted.width > 0 && fitted.height > 0) {
            auto preferred = attributes;
            preferred.frame.size = fitted;
            return preferred;
        }
    }
    return UICollectionReusableView::preferredLayoutAttributesFittingAttributes(attributes);
}

// ---- registrations ----

UICollectionViewCellRegistrationCore::UICollectionViewCellRegistrationCore(Factory factory, Configure configure)
    : factory_(std::move(factory)), configure_(std::move(configure)) {
    // Registrations are made on the main thread, but the counter costs nothing to make safe.
    static std::atomic<unsigned long> nextRegistration{0};
    reuseIdentifier_ = "UICollectionViewCellRegistration-" + std::to_string(++nextRegistration);
}

// ---- the collection view ----

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame), layout_(std::move(layout)) {
    if (!layout_) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "UICollectionView must be initialized with a non-nil layout parameter");
    }
}

UICollectionView::~UICollectionView() = default;

void UICollectionView::attachLayout() {
    if (layout_->collectionView_.expired())
        layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(sharedView());
}

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool) {
    foundation::dispatchPreconditionOnMain("UICollectionView.setCollectionViewLayout");
    if (!layout) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "the collection view's layout cannot be nil");
    }
    if (layout == layout_) return;
    layout_->collectionView_.reset();
    layout_ = std::move(layout);
    layout_->collectionView_.reset();
    layout_->invalid_ = true;
    setNeedsLayout();
}

void UICollectionView::setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    collectionDelegate_ = std::move(delegate);
    layout_->invalid_ = true;
    setNeedsLayout();
}

void UICollectionView::setBackgroundView(UIViewPtr view) {
    if (backgroundView_ == view) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

void UICollectionView::registerCellFactory(CellFactory factory, const std::string& reuseIdentifier) {
    registrations_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellFromNib(const std::shared_ptr<UINib>& cellNib) {
    std::shared_ptr<UICollectionViewCell> cell;
    std::size_t cells = 0;
    if (cellNib) {
        for (const auto& object : cellNib->instantiateWithOwner(nullptr)) {
            if (auto made = std::dynamic_pointer_cast<UICollectionViewCell>(object)) {
                cell = made;
                ++cells;
            }
        }
    }
    if (cells != 1) {
        raiseCollectionInconsistency("invalid nib registered (" + (cellNib ? cellNib->name() : std::string("nil")) +
                                     ") - nib must contain exactly one top level object which must be a "
                                     "UICollectionViewCell instance");
    }
    return cell;
}

void UICollectionView::registerNib(std::shared_ptr<UINib> cellNib, const std::string& reuseIdentifier) {
    registerCellFactory([cellNib = std::move(cellNib)](const std::string&) { return cellFromNib(cellNib); },
                        reuseIdentifier);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                            const IndexPath& indexPath) {
    foundation::dispatchPreconditionOnMain("UICollectionView.dequeueReusableCell");
    if (reconfiguring_ && *reconfiguring_ == indexPath) {
        // Reconfiguring hands back the item's own cell, as it is.
        auto shown = visible_.find(indexPath);
        if (shown != visible_.end() && shown->second->reuseIdentifier() == reuseIdentifier) return shown->second;
    }
    auto pool = pools_.find(reuseIdentifier);
    if (pool != pools_.end() && !pool->second.empty()) {
        auto cell = pool->second.back();
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto registration = registrations_.find(reuseIdentifier);
    if (registration == registrations_.end()) {
        raiseCollectionInconsistency("could not dequeue a view of kind: UICollectionElementKindCell with identifier " +
                                     reuseIdentifier +
                                     " - must register a nib or a class for the identifier or connect a prototype "
                                     "cell in a storyboard");
    }
    auto cell = registration->second(reuseIdentifier);
    if (!cell) raiseCollectionInconsistency("the registration for " + reuseIdentifier + " made no cell");
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueConfiguredCell(
    const UICollectionViewCellRegistrationCore& core, const IndexPath& indexPath, const void* item) {
    if (!registrations_.contains(core.reuseIdentifier())) {
        registerCellFactory([factory = core.factory()](const std::string&) { return factory(); },
                            core.reuseIdentifier());
    }
    auto cell = dequeueReusableCell(core.reuseIdentifier(), indexPath);
    core.configure()(*cell, indexPath, item);
    return cell;
}

void UICollectionView::enqueueCell(const std::shared_ptr<UICollectionViewCell>& cell, const IndexPath& indexPath) {
    cell->removeFromSuperview();
    cell->selected_ = false;
    cell->highlighted_ = false;
    if (auto d = collectionDelegate_.lock()) d->collectionViewDidEndDisplayingCell(*this, *cell, indexPath);
    pools_[cell->reuseIdentifier()].push_back(cell);
}

void UICollectionView::reloadData() {
    foundation::dispatchPreconditionOnMain("UICollectionView.reloadData");
    auto leaving = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : leaving) enqueueCell(cell, path);
    prefetched_.clear();
    countsValid_ = false;
    layout_->resetItemState();
    layout_->invalid_ = true;
    setNeedsLayout();
}

void UICollectionView::ensureCounts() {
    if (countsValid_) return;
    countsValid_ = true;
    counts_.clear();
    auto source = dataSource_.lock();
    if (!source) return;
    long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s)
        counts_.push_back(std::max(0L, source->collectionViewNumberOfItemsInSection(*this, s)));
}

void UICollectionView::ensureLayout() {
    attachLayout();
    ensureCounts();
    auto size = bounds().size;
    if (size != laidOutSize_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->invalid_ = true;
    if (!layout_->invalid_) return;
    layout_->invalid_ = false;
    laidOutSize_ = size;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

long UICollectionView::numberOfSections() {
    ensureCounts();
    return static_cast<long>(counts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) {
    ensureCounts();
    if (section < 0 || section >= static_cast<long>(counts_.size())) return 0;
    return counts_[section];
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    ensureLayout();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

std::optional<IndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    ensureLayout();
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect({point, {1, 1}}))
        if (attributes.frame.contains(point)) return attributes.indexPath;
    return std::nullopt;
}

std::set<IndexPath> UICollectionView::itemsInBounds() {
    std::set<IndexPath> wanted;
    auto b = bounds();
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect(b)) {
        const auto& p = attributes.indexPath;
        if (p.section < 0 || p.section >= static_cast<long>(counts_.size()) || p.row < 0 || p.row >= counts_[p.section])
            continue;
        if (collectionFramesOverlap(attributes.frame, b)) wanted.insert(p);
    }
    return wanted;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellFromDataSource(const IndexPath& path) {
    auto source = dataSource_.lock();
    auto cell = source ? source->collectionViewCellForItemAtIndexPath(*this, path) : nullptr;
    if (!cell) {
        raiseCollectionInconsistency(
            "the collection view's data source did not return a valid cell from "
            "-collectionView:cellForItemAtIndexPath: for index path " +
            collectionIndexPathText(path));
    }
    return cell;
}

bool UICollectionView::showItems(const std::set<IndexPath>& wanted) {
    // Leaving items first, so their cells can serve the arriving ones.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        auto cell = it->second;
        auto path = it->first;
        it = visible_.erase(it);
        enqueueCell(cell, path);
    }
    bool sizesChanged = false;
    auto d = collectionDelegate_.lock();
    for (const auto& path : wanted) {
        auto attributes = layout_->layoutAttributesForItemAtIndexPath(path);
        if (!attributes) continue;
        auto found = visible_.find(path);
        if (found != visible_.end()) {
            found->second->setFrame(attributes->frame);
            continue;
        }
        auto cell = cellFromDataSource(path);
        visible_[path] = cell;
        cell->selected_ = selected_.contains(path);
        cell->setFrame(attributes->frame);
        if (layout_->wantsPreferredSizes()) {
            cell->layoutIfNeeded();
            auto preferred = cell->preferredLayoutAttributesFittingAttributes(*attributes);
            if (layout_->takePreferredSize(path, preferred.size())) sizesChanged = true;
        }
        if (d) d->collectionViewWillDisplayCell(*this, *cell, path);
        if (cell->superview().get() != this) addSubview(cell);
    }
    return sizesChanged;
}

void UICollectionView::layoutVisibleItems() {
    if (layingOut_) return;
    layingOut_ = true;
    std::set<IndexPath> wanted;
    for (int pass = 0; pass < collectionSelfSizingPasses; ++pass) {
        ensureLayout();
        wanted = itemsInBounds();
        if (!showItems(wanted)) break;
        layout_->invalid_ = true;
    }
    if (layout_->invalid_) {
        // The last pass's sizes: place what is on screen by them.
        ensureLayout();
        for (auto& [path, cell] : visible_)
            if (auto attributes = layout_->layoutAttributesForItemAtIndexPath(path)) cell->setFrame(attributes->frame);
    }
    if (backgroundView_) backgroundView_->setFrame(bounds());
    updatePrefetching(wanted);
    layingOut_ = false;
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    restAtMinimumOffsetIfUntouched();
    layoutVisibleItems();
}

void UICollectionView::contentOffsetDidChange() {
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (countsValid_ && !layout_->invalid_) layoutVisibleItems();
}

void UICollectionView::updatePrefetching(const std::set<IndexPath>& visible) {
    auto prefetcher = prefetchDataSource_.lock();
    if (!prefetcher || !prefetchingEnabled_) return;
    auto offset = contentOffset();
    if (offset.x != lastLayoutOffset_.x)
        prefetchBackwards_ = offset.x < lastLayoutOffset_.x;
    else if (offset.y != lastLayoutOffset_.y)
        prefetchBackwards_ = offset.y < lastLayoutOffset_.y;
    lastLayoutOffset_ = offset;
    auto range = detail::prefetchRangeBeyondVisible(visible, prefetchBackwards_, counts_, collectionPrefetchDistance);
    auto [cancelled, asked] = detail::advancePrefetchRange(prefetched_, visible, std::move(range), prefetchBackwards_);
    if (!cancelled.empty()) prefetcher->collectionViewCancelPrefetchingForItemsAtIndexPaths(*this, cancelled);
    if (!asked.empty()) prefetcher->collectionViewPrefetchItemsAtIndexPaths(*this, asked);
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
    auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) const {
    for (const auto& [path, shown] : visible_)
        if (shown.get() == &cell) return path;
    return std::nullopt;
}

void UICollectionView::scrollToItem(const IndexPath& indexPath, UICollectionViewScrollPosition position,
                                    bool animated) {
    foundation::dispatchPreconditionOnMain("UICollectionView.scrollToItem");
    auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes) return;
    auto frame = attributes->frame;
    if (position == UICollectionViewScrollPosition::none) {
        scrollRectToVisible(frame, animated);
        return;
    }
    auto inset = adjustedContentInset();
    auto b = bounds();
    CGFloat visibleWidth = b.width() - inset.left - inset.right;
    CGFloat visibleHeight = b.height() - inset.top - inset.bottom;
    CGPoint offset = contentOffset();
    using P = UICollectionViewScrollPosition;
    if (UICollectionViewScrollPositionContains(position, P::left))
        offset.x = frame.minX() - inset.left;
    else if (UICollectionViewScrollPositionContains(position, P::centeredHorizontally))
        offset.x = frame.midX() - inset.left - visibleWidth / 2;
    else if (UICollectionViewScrollPositionContains(position, P::right))
        offset.x = frame.maxX() - inset.left - visibleWidth;
    if (UICollectionViewScrollPositionContains(position, P::top))
        offset.y = frame.minY() - inset.top;
    else if (UICollectionViewScrollPositionContains(position, P::centeredVertically))
        offset.y = frame.midY() - inset.top - visibleHeight / 2;
    else if (UICollectionViewScrollPositionContains(position, P::bottom))
        offset.y = frame.maxY() - inset.top - visibleHeight;
    auto low = minimumContentOffset(), high = maximumContentOffset();
    offset.x = std::clamp(offset.x, low.x, std::max(low.x, high.x));
    offset.y = std::clamp(offset.y, low.y, std::max(low.y, high.y));
    setContentOffset(offset, animated);
}

// ---- updates ----

void UICollectionView::performBatchUpdates(foundation::UniqueFunction<void()> updates,
                                           foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UICollectionView.performBatchUpdates");
    struct CollectionBatch final : detail::BatchUpdateParticipant {
        explicit CollectionBatch(UICollectionView& collection) : collection(collection) {}
        void beginBatch(detail::BatchUpdate& update) override {
            collection.ensureLayout();
            update.oldRowCounts = collection.counts_;
            update.animated = UIView::areAnimationsEnabled();
        }
        long sectionsAfterBatch() override {
            source = collection.dataSource_.lock();
            return source ? source->numberOfSectionsInCollectionView(collection) : 0;
        }
        long rowsAfterBatch(long section) override {
            return source->collectionViewNumberOfItemsInSection(collection, section);
        }
        detail::BatchUpdateWording batchWording() const override { return {"collection view", "items"}; }
        void applyBatch(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping) override {
            collection.applyUpdate(update, mapping);
        }
        void discardShownAfterFailedBatch() override {
            collection.countsValid_ = false;
            collection.layout_->invalid_ = true;
            collection.setNeedsLayout();
        }
        bool batchAnimationPlays() const override { return UIView::areAnimationsEnabled() && collection.window(); }
        UICollectionView& collection;
        std::shared_ptr<UICollectionViewDataSource> source;
    } participant(*this);
    detail::performBatchUpdate(update_, participant, std::move(updates), std::move(completion));
}

void UICollectionView::applyUpdate(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping) {
    auto keptPath = [&](const IndexPath& path) -> std::optional<IndexPath> {
        if (update.reloadedRows.contains(path)) return std::nullopt;
        return mapping.newIndexPath(path);
    };
    // Kept cells follow their items; deleted and reloaded ones go back to the pools.
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> remapped;
    for (auto& [path, cell] : visible_) {
        if (auto to = keptPath(path))
            remapped[*to] = cell;
        else
            enqueueCell(cell, path);
    }
    visible_ = std::move(remapped);
    std::set<IndexPath> selected;
    for (const auto& path : selected_)
        if (auto to = mapping.newIndexPath(path)) selected.insert(*to);
    selected_ = std::move(selected);
    std::set<IndexPath> prefetched;
    for (const auto& path : prefetched_)
        if (auto to = keptPath(path)) prefetched.insert(*to);
    prefetched_ = std::move(prefetched);
    layout_->remapItemsAfterUpdate(keptPath);
    countsValid_ = false;
    layout_->invalid_ = true;
    layoutVisibleItems();
}

void UICollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    performBatchUpdates([&] { update_->insertedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

void UICollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    performBatchUpdates([&] { update_->deletedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

void UICollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    performBatchUpdates([&] { update_->reloadedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

void UICollectionView::moveItem(const IndexPath& from, const IndexPath& to) {
    performBatchUpdates([&] { update_->moves.emplace_back(from, to); });
}

void UICollectionView::insertSections(const std::set<long>& sections) {
    performBatchUpdates([&] { update_->insertedSections.insert(sections.begin(), sections.end()); });
}

void UICollectionView::deleteSections(const std::set<long>& sections) {
    performBatchUpdates([&] { update_->deletedSections.insert(sections.begin(), sections.end()); });
}

void UICollectionView::reloadSections(const std::set<long>& sections) {
    performBatchUpdates([&] { update_->reloadedSections.insert(sections.begin(), sections.end()); });
}

void UICollectionView::reconfigureItems(const std::vector<IndexPath>& indexPaths) {
    foundation::dispatchPreconditionOnMain("UICollectionView.reconfigureItems");
    auto d = collectionDelegate_.lock();
    for (const auto& path : indexPaths) {
        auto shown = visible_.find(path);
        if (shown == visible_.end()) continue;
        auto old = shown->second;
        reconfiguring_ = path;
        std::shared_ptr<UICollectionViewCell> cell;
        try {
            cell = cellFromDataSource(path);
        } catch (...) {
            reconfiguring_.reset();
            throw;
        }
        reconfiguring_.reset();
        if (cell == old) continue;
        // A data source that made a different cell gets it shown in the old one's place.
        visible_.erase(path);
        enqueueCell(old, path);
        visible_[path] = cell;
        cell->selected_ = selected_.contains(path);
        cell->setFrame(old->frame());
        if (d) d->collectionViewWillDisplayCell(*this, *cell, path);
        addSubview(cell);
    }
}

// ---- selection ----

void UICollectionView::setCellSelected(const IndexPath& indexPath, bool selected) {
    if (selected)
        selected_.insert(indexPath);
    else
        selected_.erase(indexPath);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(selected);
}

void UICollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                                  UICollectionViewScrollPosition position) {
    foundation::dispatchPreconditionOnMain("UICollectionView.selectItem");
    if (!allowsMultipleSelection_ || !indexPath) {
        for (auto path : std::set<IndexPath>(selected_))
            if (!indexPath || path != *indexPath) setCellSelected(path, false);
    }
    if (!indexPath || !allowsSelection_) return;
    setCellSelected(*indexPath, true);
    if (position != UICollectionViewScrollPosition::none) scrollToItem(*indexPath, position, animated);
}

void UICollectionView::deselectItem(const IndexPath& indexPath, bool) {
    foundation::dispatchPreconditionOnMain("UICollectionView.deselectItem");
    setCellSelected(indexPath, false);
}

void UICollectionView::userSelectItem(const IndexPath& indexPath) {
    if (!allowsSelection_) return;
    auto d = collectionDelegate_.lock();
    if (allowsMultipleSelection_ && selected_.contains(indexPath)) {
        // A second tap on a selected item of a multiple selection deselects it.
        if (d && !d->collectionViewShouldDeselectItemAtIndexPath(*this, indexPath)) return;
        setCellSelected(indexPath, false);
        if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    if (d && !d->collectionViewShouldHighlightItemAtIndexPath(*this, indexPath)) return;
    if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path == indexPath) continue;
            setCellSelected(path, false);
            if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, path);
        }
    }
    setCellSelected(indexPath, true);
    if (d) d->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

void UICollectionView::didMoveToWindow() {
    UIScrollView::didMoveToWindow();
    if (window() && !tap_) {
        auto self = std::static_pointer_cast<UICollectionView>(sharedView());
        tap_ = std::make_shared<UITapGestureRecognizer>(self, selector<&UICollectionView::handleTap>("handleTap:"));
        tap_->setCancelsTouchesInView(false);
        addGestureRecognizer(tap_);
    }
}

void UICollectionView::handleTap(UITapGestureRecognizer* tap) {
    if (!tap || tap->state() != UIGestureRecognizerState::ended) return;
    auto point = tap->locationInView(sharedView());
    if (auto path = indexPathForItemAtPoint(point)) userSelectItem(*path);
}

}  // namespace uikit
