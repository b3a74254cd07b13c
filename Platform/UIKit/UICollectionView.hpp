#pragma once
// A scroll view of items in sections, placed by its layout. reloadData only
// forgets; the next pass asks for counts, prepares the layout, then asks for
// cells of the items the layout puts in the bounds alone. Cells leaving the
// bounds join their identifier's reuse pool.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UICollectionViewLayout.hpp"
#include "Platform/UIKit/UIScrollView.hpp"

namespace uikit {

namespace detail {
struct BatchUpdate;
class BatchUpdateMapping;
}  // namespace detail

class UICollectionView;
class UINib;

/// A view a collection view hands out again after it left the screen.
class UICollectionReusableView : public UIView {
public:
    using UIView::UIView;
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    /// Called before a pooled view is handed out again.
    virtual void prepareForReuse() {}
    /// The attributes the view wants for `attributes` when the layout sizes
    /// cells by their content: its fitting size, each axis without one keeping
    /// the layout's.
    virtual UICollectionViewLayoutAttributes preferredLayoutAttributesFittingAttributes(
        const UICollectionViewLayoutAttributes& attributes);

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    using UICollectionReusableView::UICollectionReusableView;
    /// The view that holds the cell's content, filling the cell; made on first use.
    UIViewPtr contentView();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    UICollectionViewLayoutAttributes preferredLayoutAttributesFittingAttributes(
        const UICollectionViewLayoutAttributes& attributes) override;
    void layoutSubviews() override;

private:
    friend class UICollectionView;
    UIViewPtr contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    virtual long collectionViewNumberOfItemsInSection(UICollectionView& collectionView, long section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                                       const IndexPath& indexPath) = 0;
};

/// Asked for items just past the visible ones in the scroll direction, and
/// told when items leave that range without being shown.
class UICollectionViewDataSourcePrefetching {
public:
    virtual ~UICollectionViewDataSourcePrefetching() = default;
    virtual void collectionViewPrefetchItemsAtIndexPaths(UICollectionView& collectionView,
                                                         const std::vector<IndexPath>& paths) = 0;
    virtual void collectionViewCancelPrefetchingForItemsAtIndexPaths(UICollectionView&, const std::vector<IndexPath>&) {
    }
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual void collectionViewWillDisplayCell(UICollectionView&, UICollectionViewCell&, const IndexPath&) {}
    virtual void collectionViewDidEndDisplayingCell(UICollectionView&, UICollectionViewCell&, const IndexPath&) {}
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView&, const IndexPath&) { return true; }
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, const IndexPath&) { return true; }
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
};

/// Where scrollToItem puts the item; one vertical and one horizontal position combine.
enum class UICollectionViewScrollPosition : unsigned long {
    none = 0,
    top = 1 << 0,
    centeredVertically = 1 << 1,
    bottom = 1 << 2,
    left = 1 << 3,
    centeredHorizontally = 1 << 4,
    right = 1 << 5,
};
constexpr UICollectionViewScrollPosition operator|(UICollectionViewScrollPosition a, UICollectionViewScrollPosition b) {
    return static_cast<UICollectionViewScrollPosition>(static_cast<unsigned long>(a) | static_cast<unsigned long>(b));
}
constexpr bool UICollectionViewScrollPositionContains(UICollectionViewScrollPosition set,
                                                      UICollectionViewScrollPosition position) {
    return (static_cast<unsigned long>(set) & static_cast<unsigned long>(position)) != 0;
}

/// The core of a cell registration: how to make its cells and how to
/// configure one for an item. Each registration has its own reuse identifier.
class UICollectionViewCellRegistrationCore {
public:
    using Factory = std::function<std::shared_ptr<UICollectionViewCell>()>;
    using Configure = std::function<void(UICollectionViewCell&, const IndexPath&, const void* item)>;
    UICollectionViewCellRegistrationCore(Factory factory, Configure configure);
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const Factory& factory() const { return factory_; }
    const Configure& configure() const { return configure_; }

private:
    std::string reuseIdentifier_;
    Factory factory_;
    Configure configure_;
};

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>(const std::string& reuseIdentifier)>;

    /// Cells of one class (or of one nib) configured for items of one type.
    template <class Cell, class Item>
    class CellRegistration {
    public:
        using Handler = std::function<void(Cell&, const IndexPath&, const Item&)>;
        /// Cells made by `Cell()`.
        explicit CellRegistration(Handler handler)
            : core_(std::make_shared<UICollectionViewCellRegistrationCore>(
                  [] { return std::static_pointer_cast<UICollectionViewCell>(std::make_shared<Cell>()); },
                  configureWith(std::move(handler)))) {}
        /// Cells loaded from `nib`, whose top-level cell must be a `Cell`.
        CellRegistration(std::shared_ptr<UINib> cellNib, Handler handler)
            : core_(std::make_shared<UICollectionViewCellRegistrationCore>(nibFactory(std::move(cellNib)),
                                                                           configureWith(std::move(handler)))) {}
        const std::shared_ptr<const UICollectionViewCellRegistrationCore>& core() const { return core_; }

    private:
        static UICollectionViewCellRegistrationCore::Configure configureWith(Handler handler) {
            return [handler = std::move(handler)](UICollectionViewCell& cell, const IndexPath& path, const void* item) {
                if (handler) handler(static_cast<Cell&>(cell), path, *static_cast<const Item*>(item));
            };
        }
        static UICollectionViewCellRegistrationCore::Factory nibFactory(std::shared_ptr<UINib> cellNib) {
            return [cellNib = std::move(cellNib)]() -> std::shared_ptr<UICollectionViewCell> {
                return std::dynamic_pointer_cast<Cell>(UICollectionView::cellFromNib(cellNib));
            };
        }
        std::shared_ptr<const UICollectionViewCellRegistrationCore> core_;
    };

    explicit UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;
    static std::shared_ptr<UICollectionView> create(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout) {
        return std::make_shared<UICollectionView>(frame, std::move(layout));
    }

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool animated = false);

    std::weak_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource);
    std::weak_ptr<UICollectionViewDelegate> collectionDelegate() const { return collectionDelegate_; }
    /// The collection view's delegate, which is also its scroll view delegate.
    void setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate);
    std::weak_ptr<UICollectionViewDataSourcePrefetching> prefetchDataSource() const { return prefetchDataSource_; }
    void setPrefetchDataSource(std::weak_ptr<UICollectionViewDataSourcePrefetching> source) {
        prefetchDataSource_ = std::move(source);
    }
    bool isPrefetchingEnabled() const { return prefetchingEnabled_; }
    void setPrefetchingEnabled(bool enabled) { prefetchingEnabled_ = enabled; }

    /// Shown behind the items, filling the bounds.
    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);

    // Registration and reuse.
    void registerCellFactory(CellFactory factory, const std::string& reuseIdentifier);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerCellFactory([](const std::string&) { return std::make_shared<Cell>(); }, reuseIdentifier);
    }
    /// Cells from a nib whose one top-level object is a cell; a nib without
    /// one raises NSInternalInconsistencyException when a cell is made.
    void registerNib(std::shared_ptr<UINib> cellNib, const std::string& reuseIdentifier);
    /// A pooled cell (prepared for reuse), else a new one of the registration;
    /// an unregistered identifier raises NSInternalInconsistencyException.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath);
    /// A cell of the registration, configured for `item`.
    template <class Cell, class Item>
    std::shared_ptr<Cell> dequeueConfiguredReusableCell(const CellRegistration<Cell, Item>& registration,
                                                        const IndexPath& indexPath, const Item& item) {
        auto cell = dequeueConfiguredCell(*registration.core(), indexPath, &item);
        return std::static_pointer_cast<Cell>(cell);
    }

    /// Forgets counts, the layout and cells; the next pass asks again.
    void reloadData();
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    void moveItem(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::set<long>& sections);
    void deleteSections(const std::set<long>& sections);
    void reloadSections(const std::set<long>& sections);
    /// Asks again for the cells of the visible items among `indexPaths`;
    /// dequeuing for such an item hands back its current cell, not prepared
    /// for reuse, so the data source configures it in place.
    void reconfigureItems(const std::vector<IndexPath>& indexPaths);
    /// Runs `updates`, checks the new counts against the recorded changes
    /// (NSInternalInconsistencyException when they differ), and calls
    /// `completion(finished)` after the animation, or on the next turn without one.
    void performBatchUpdates(foundation::UniqueFunction<void()> updates,
                             foundation::UniqueFunction<void(bool)> completion = nullptr);

    long numberOfSections();
    long numberOfItemsInSection(long section);
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForItemAtPoint(CGPoint point);
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    /// The cell of a visible item; null for items off screen.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const UICollectionViewCell& cell) const;
    void scrollToItem(const IndexPath& indexPath, UICollectionViewScrollPosition position, bool animated);

    // Selection. Code calls no delegate; taps go through the delegate's rules.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated, UICollectionViewScrollPosition position);
    void deselectItem(const IndexPath& indexPath, bool animated);
    /// What a tap on the item does: should-highlight, should-select, deselect, did-select.
    void userSelectItem(const IndexPath& indexPath);

    void layoutSubviews() override;
    void didMoveToWindow() override;

    /// The cell a nib makes: its one top-level cell; raises NSInternalInconsistencyException otherwise.
    static std::shared_ptr<UICollectionViewCell> cellFromNib(const std::shared_ptr<UINib>& cellNib);

protected:
    void contentOffsetDidChange() override;

private:
    std::shared_ptr<UICollectionViewCell> dequeueConfiguredCell(const UICollectionViewCellRegistrationCore& core,
                                                                const IndexPath& indexPath, const void* item);
    void handleTap(UITapGestureRecognizer* tap);
    void attachLayout();
    void ensureCounts();
    void ensureLayout();
    void layoutVisibleItems();
    bool showItems(const std::set<IndexPath>& wanted);
    std::set<IndexPath> itemsInBounds();
    std::shared_ptr<UICollectionViewCell> cellFromDataSource(const IndexPath& path);
    void enqueueCell(const std::shared_ptr<UICollectionViewCell>& cell, const IndexPath& indexPath);
    void applyUpdate(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping);
    void updatePrefetching(const std::set<IndexPath>& visible);
    void setCellSelected(const IndexPath& indexPath, bool selected);

    std::shared_ptr<UICollectionViewLayout> layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> collectionDelegate_;
    std::weak_ptr<UICollectionViewDataSourcePrefetching> prefetchDataSource_;
    bool prefetchingEnabled_ = true;
    UIViewPtr backgroundView_;
    std::map<std::string, CellFactory> registrations_;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> pools_;
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> visible_;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    // Counts per section, valid until reloadData or an update.
    bool countsValid_ = false;
    std::vector<long> counts_;
    CGSize laidOutSize_{};
    std::unique_ptr<detail::BatchUpdate> update_;
    std::optional<IndexPath> reconfiguring_;
    std::set<IndexPath> prefetched_;
    CGPoint lastLayoutOffset_{};
    bool prefetchBackwards_ = false;
    bool layingOut_ = false;
    std::shared_ptr<UITapGestureRecognizer> tap_;
};

}  // namespace uikit
