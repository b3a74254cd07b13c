#pragma once
// Items in lines that wrap: across the scroll direction an item follows the
// previous one (at least the inter-item spacing apart) while it fits between
// the section insets, else it opens the next line (the line spacing further
// on). Lines that wrapped share their spare room among their gaps; a
// section's last line keeps the minimum spacing. An item thinner than its
// line is centred in it. Sizes come from the delegate, else the item size;
// with an estimated size, each cell's fitted size replaces the estimate once
// the cell is shown.

#include <map>
#include <optional>
#include <vector>

#include "Platform/UIKit/UICollectionView.hpp"

namespace uikit {

class UICollectionViewFlowLayout;

/// The flow layout's questions to the collection view's delegate; none answers
/// with the layout's own value.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                             const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(UICollectionView&,
                                                                                   UICollectionViewLayout&, long) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView&,
                                                                                           UICollectionViewLayout&,
                                                                                           long) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                                                UICollectionViewLayout&,
                                                                                                long) {
        return std::nullopt;
    }
};

enum class UICollectionViewScrollDirection : long { vertical = 0, horizontal };

/// As an estimated item size: cells size themselves, from no estimate of their own.
inline constexpr CGSize UICollectionViewFlowLayoutAutomaticSize{-1, -1};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection direction);
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    /// Zero (the default) for fixed sizes; an estimate or the automatic size for self-sizing cells.
    CGSize estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(CGSize size);
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets inset);

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(CGRect rect) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath& indexPath) const override;
    bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;
    bool wantsPreferredSizes() const override;
    bool takePreferredSize(const IndexPath& indexPath, CGSize size) override;
    void remapItemsAfterUpdate(const std::function<std::optional<IndexPath>(const IndexPath&)>& newIndexPath) override;
    void resetItemState() override { fittedSizes_.clear(); }

private:
    struct Line {
        CGFloat start = 0;  // along the scroll direction
        CGFloat end = 0;
        long firstItem = 0;
        long itemCount = 0;
    };
    struct Section {
        std::vector<CGRect> frames;
        std::vector<Line> lines;
    };
    CGSize sizeOfItem(UICollectionView& collectionView, UICollectionViewDelegateFlowLayout* delegate,
                      const IndexPath& indexPath);
    bool horizontal() const { return scrollDirection_ == UICollectionViewScrollDirection::horizontal; }

    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::vertical;
    CGSize itemSize_{50, 50};
    CGSize estimatedItemSize_{};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_{};
    std::vector<Section> sections_;
    CGSize contentSize_{};
    CGSize preparedBoundsSize_{};
    std::map<IndexPath, CGSize> fittedSizes_;
};

}  // namespace uikit
