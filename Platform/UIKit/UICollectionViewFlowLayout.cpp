/*
 * Breaks each section's items into lines, gives every item a frame, and answers geometry queries
 * from the result. prepareLayout does all the measuring and placing and leaves lines and frames
 * per section plus the content size. The const queries read only those, so they reflect the last
 * prepare and not settings changed since. Fitted cell sizes come in through takePreferredSize, are
 * kept apart from the prepared frames, and outlast a prepare, so the next one places items by
 * their measured sizes.
 */
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"

#include <algorithm>

namespace uikit {

namespace {
// The flow runs along one axis and wraps across the other: "along" is the
// scroll direction, "across" the other axis.
CGFloat flowAlong(CGSize size, bool horizontal) { return horizontal ? size.width : size.height; }
CGFloat flowAcross(CGSize size, bool horizontal) { return horizontal ? size.height : size.width; }
// Only the position is swapped between axes; the size is already width by height. Along 100 and
// across 20 gives x 100, y 20 when horizontal and x 20, y 100 when vertical.
CGRect flowRect(CGFloat along, CGFloat across, CGSize size, bool horizontal) {
    return horizontal ? CGRect{along, across, size.width, size.height} : CGRect{across, along, size.width, size.height};
}
// Strict comparisons: frames that merely share an edge do not overlap, so an item ending at 100 is
// not found by a rect that begins at 100.
bool flowFramesOverlap(const CGRect& a, const CGRect& b) {
    return a.maxX() > b.minX() && a.minX() < b.maxX() && a.maxY() > b.minY() && a.minY() < b.maxY();
}
}  // namespace

// Like the setters below, this invalidates even when the value is unchanged, and the old frames go
// on answering queries until the next prepareLayout.
void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    scrollDirection_ = direction;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setItemSize(CGSize size) {
    itemSize_ = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setEstimatedItemSize(CGSize size) {
    estimatedItemSize_ = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

// The automatic size of -1 by -1 is non-zero too, so it also turns self-sizing on.
bool UICollectionViewFlowLayout::wantsPreferredSizes() const { return estimatedItemSize_ != CGSize{}; }

CGSize UICollectionViewFlowLayout::sizeOfItem(UICollectionView& collectionView,
                                              UICollectionViewDelegateFlowLayout* delegate,
                                              const IndexPath& indexPath) {
    // A measured size outranks the delegate's; otherwise the next prepare would undo what the cell
    // reported.
    if (wantsPreferredSizes()) {
        auto fitted = fittedSizes_.find(indexPath);
        if (fitted != fittedSizes_.end()) return fitted->second;
    }
    if (delegate)
        if (auto size = delegate->collectionViewLayoutSizeForItemAtIndexPath(collectionView, *this, indexPath))
            return *size;
    // The automatic size has no estimate of its own: the item size stands in until the cell is measured.
    if (wantsPreferredSizes() && estimatedItemSize_ != UICollectionViewFlowLayoutAutomaticSize)
        return estimatedItemSize_;
    return itemSize_;
}

void UICollectionViewFlowLayout::prepareLayout() {
    // Cleared before the view check, so a layout that has lost its collection view answers with
    // nothing instead of stale frames.
    sections_.clear();
    contentSize_ = {};
    auto view = collectionView();
    if (!view) return;
    auto& layout = *this;
    const bool h = horizontal();
    // The holder keeps the delegate alive while the raw pointer below is used. The cast gives null
    // for a delegate that doesn't answer flow layout questions, and the layout's own values then
    // apply.
    auto delegateHolder = view->collectionDelegate().lock();
    auto* delegate = dynamic_cast<UICollectionViewDelegateFlowLayout*>(delegateHolder.get());
    auto inset = view->adjustedContentInset();
    auto boundsSize = view->bounds().size;
    preparedBoundsSize_ = boundsSize;
    CGFloat acrossExtent =
        h ? boundsSize.height - inset.top - inset.bottom : boundsSize.width - inset.left - inset.right;
    CGFloat along = 0;
    long sectionCount = view->numberOfSections();
    for (long s = 0; s < sectionCount; ++s) {
        Section section;
        long count = view->numberOfItemsInSection(s);
        // An empty section takes no room, not even its insets, but still gets an entry so that
        // positions in sections_ match section numbers.
        if (count == 0) {
            sections_.push_back(std::move(section));
            continue;
        }
        auto insets = sectionInset_;
        CGFloat lineSpacing = minimumLineSpacing_, itemSpacing = minimumInteritemSpacing_;
        if (delegate) {
            insets = delegate->collectionViewLayoutInsetForSectionAtIndex(*view, layout, s).value_or(insets);
            lineSpacing = delegate->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*view, layout, s)
                              .value_or(lineSpacing);
            itemSpacing = delegate->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*view, layout, s)
                              .value_or(itemSpacing);
        }
        CGFloat leadAlong = h ? insets.left : insets.top, trailAlong = h ? insets.right : insets.bottom;
        CGFloat leadAcross = h ? insets.top : insets.left, trailAcross = h ? insets.bottom : insets.right;
        CGFloat available = acrossExtent - leadAcross - trailAcross;
        std::vector<CGSize> sizes;
        sizes.reserve(static_cast<std::size_t>(count));
        // Sizes are gathered once, so breaking and placing work from the same numbers even if the
        // delegate's answers vary.
        for (long i = 0; i < count; ++i) sizes.push_back(sizeOfItem(*view, delegate, {s, i}));
        // Break into lines.
        CGFloat used = 0;
        for (long i = 0; i < count; ++i) {
            CGFloat across = flowAcross(sizes[i], h);
            // Spacing counts only between items, and an exact fit stays on the line. With 320
            // available, spacing 10 and items 100 across, the line grows 100, 210, 320; a fourth
            // item would need 430 and wraps. An item wider than the available room still gets a
            // line, as its first item, and sticks out.
            if (!section.lines.empty() && section.lines.back().itemCount > 0 &&
                used + itemSpacing + across <= available) {
                ++section.lines.back().itemCount;
                used += itemSpacing + across;
                continue;
            }
            section.lines.push_back({0, 0, i, 1});
            used = across;
        }
        // Place the lines.
        along += leadAlong;
        section.frames.resize(static_cast<std::size_t>(count));
        for (std::size_t l = 0; l < section.lines.size(); ++l) {
            auto& line = section.lines[l];
            CGFloat thickness = 0, occupied = 0;
            for (long i = line.firstItem; i < line.firstItem + line.itemCount; ++i) {
                thickness = std::max(thickness, flowAlong(sizes[i], h));
                occupied += flowAcross(sizes[i], h);
            }
            bool wrapped = l + 1 < section.lines.size();
            CGFloat gap = itemSpacing;
            // A lone item has no gaps, and the count check avoids dividing by zero. For three
            // items of 100 in 340 with spacing 10, the gap becomes (340 - 300) / 2 = 20, so the
            // last item ends at the far inset.
            if (wrapped && line.itemCount > 1)
                gap = std::max(itemSpacing, (available - occupied) / (line.itemCount - 1));
            line.start = along;
            line.end = along + thickness;
            CGFloat across = leadAcross;
            for (long i = line.firstItem; i < line.firstItem + line.itemCount; ++i) {
                CGFloat offset = (thickness - flowAlong(sizes[i], h)) / 2;
                section.frames[i] = flowRect(along + offset, across, sizes[i], h);
                across += flowAcross(sizes[i], h) + gap;
            }
            along += thickness;
            // Line spacing goes between lines only; after the last one the section's trailing
            // inset follows directly.
            if (wrapped) along += lineSpacing;
        }
        along += trailAlong;
        sections_.push_back(std::move(section));
    }
    // The across size is the view's extent within its insets, kept from going negative. An item
    // that sticks out does not widen it.
    contentSize_ =
        h ? CGSize{along, std::max<CGFloat>(0, acrossExtent)} : CGSize{std::max<CGFloat>(0, acrossExtent), along};
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
    std::vector<UICollectionViewLayoutAttributes> found;
    const bool h = horizontal();
    CGFloat low = h ? rect.minX() : rect.minY(), high = h ? rect.maxX() : rect.maxY();
    for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
        const auto& section = sections_[s];
        // Binary search for the first line ending past the rect's near edge; it relies on line
        // ends rising in order. With lines at 0-50, 60-110 and 120-170 and a rect from 55 to 115,
        // it starts at the second line and the loop stops at the third, which begins at 120.
        auto line = std::upper_bound(section.lines.begin(), section.lines.end(), low,
                                     [](CGFloat value, const Line& l) { return value < l.end; });
        for (; line != section.lines.end() && line->start < high; ++line) {
            // A line's range covers its thickest item and says nothing of the other axis, so each
            // frame is still tested by itself.
            for (long i = line->firstItem; i < line->firstItem + line->itemCount; ++i)
                if (flowFramesOverlap(section.frames[i], rect)) found.push_back({{s, i}, section.frames[i]});
        }
    }
    return found;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
    // Paths beyond the last prepared layout, such as an item added since, give none and never
    // reach the vectors.
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(sections_.size())) return std::nullopt;
    const auto& frames = sections_[indexPath.section].frames;
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(frames.size())) return std::nullopt;
    return UICollectionViewLayoutAttributes{indexPath, frames[indexPath.row]};
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
    // Only the size counts: scrolling moves the bounds' origin and leaves the frames valid.
    return newBounds.size != preparedBoundsSize_;
}

bool UICollectionViewFlowLayout::takePreferredSize(const IndexPath& indexPath, CGSize size) {
    if (!wantsPreferredSizes() || size.width <= 0 || size.height <= 0) return false;
    auto current = layoutAttributesForItemAtIndexPath(indexPath);
    fittedSizes_[indexPath] = size;
    // Compares with the prepared frame, so a repeat of the same size settles to false once the
    // layout has been prepared with it. A frame of 100 by 40 and a fitted 100 by 64 gives true.
    // Nothing is invalidated here; the caller acts on the result.
    return !current || current->size() != size;
}

void UICollectionViewFlowLayout::remapItemsAfterUpdate(
    const std::function<std::optional<IndexPath>(const IndexPath&)>& newIndexPath) {
    // Built as a separate map because old and new paths overlap: an insert at row 0 moves 0 to 1
    // and 1 to 2, and writing in place would overwrite sizes not yet moved. Items that left lose
    // theirs.
    std::map<IndexPath, CGSize> remapped;
    for (const auto& [path, size] : fittedSizes_)
        if (auto to = newIndexPath(path)) remapped[*to] = size;
    fittedSizes_ = std::move(remapped);
}

}  // namespace uikit
