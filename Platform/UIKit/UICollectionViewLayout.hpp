#pragma once
// What a collection view asks of its layout: the content size, the frames in
// a rect and of one item. The collection view prepares the layout before each
// pass that finds it invalid; invalidateLayout marks it and asks for a pass.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/IndexPath.hpp"

namespace uikit {

class UICollectionView;

struct UICollectionViewLayoutAttributes {
    IndexPath indexPath;
    CGRect frame;
    CGSize size() const { return frame.size; }
};

class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;

    /// The collection view the layout serves; null before it joins one.
    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }

    /// Computes what the queries below answer; runs before a pass on an invalid layout.
    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return {}; }
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(CGRect) const { return {}; }
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath&) const {
        return std::nullopt;
    }
    /// Whether bounds moving to `newBounds` need a new layout (a size change does, by default).
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;

    /// Whether cells size themselves: the collection view then hands in the
    /// fitted size of each cell it shows.
    virtual bool wantsPreferredSizes() const { return false; }
    /// A shown cell's fitted size; true when it changes the layout.
    virtual bool takePreferredSize(const IndexPath&, CGSize) { return false; }
    /// Carries per-item state across a batch update; `newIndexPath` gives none for items that left.
    virtual void remapItemsAfterUpdate(const std::function<std::optional<IndexPath>(const IndexPath&)>&) {}
    /// Forgets per-item state, as reloadData does.
    virtual void resetItemState() {}

    /// Marks the layout invalid; the collection view prepares it again before its next pass.
    void invalidateLayout();
    bool isInvalid() const { return invalid_; }

private:
    friend class UICollectionView;
    std::weak_ptr<UICollectionView> collectionView_;
    bool invalid_ = true;
};

}  // namespace uikit
