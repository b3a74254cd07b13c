#pragma once
// A scroll view of rows in sections. reloadData only forgets; the next layout
// asks for counts, then heights, then cells of the visible rows alone. Cells
// leaving the viewport join their identifier's reuse pool. Section headers and
// footers are views asked for while their section is in view, except that an
// automatic height without an estimate asks for the view when it is measured.

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"

namespace uikit {

namespace detail {
struct BatchUpdate;
class BatchUpdateMapping;
}  // namespace detail

class UITableView;
class UINib;

/// Plain tables draw on the system background and pin their headers. Grouped
/// ones draw their sections as groups of secondary-grouped cells on the grouped
/// background, kept apart by spacing where a section has no header or footer;
/// inset-grouped ones also keep the groups off the sides and round their corners.
enum class UITableViewStyle : long { plain = 0, grouped, insetGrouped };
enum class UITableViewCellSeparatorStyle : long { none = 0, singleLine, singleLineEtched };
enum class UITableViewScrollPosition : long { none = 0, top, middle, bottom };
enum class UITableViewRowAnimation : long { fade = 0, right, left, top, bottom, none, middle, automatic = 100 };

/// An automatic height: rows take their cell's fitting height, headers and
/// footers their view's (none without a view or title); estimates stand in
/// until the row or section is shown and measured.
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual long tableViewNumberOfRowsInSection(UITableView& tableView, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                            const IndexPath& indexPath) = 0;
    /// A title shown in a standard header (or footer) view when the delegate gives no view.
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView&, long) { return std::nullopt; }
    /// Rows that cannot be edited offer no swipe actions and no selection while editing.
    virtual bool tableViewCanEditRowAtIndexPath(UITableView&, const IndexPath&) { return true; }
};

/// Asked for rows just past the visible ones in the scroll direction, and told
/// when rows leave that range without being shown.
class UITableViewDataSourcePrefetching {
public:
    virtual ~UITableViewDataSourcePrefetching() = default;
    virtual void tableViewPrefetchRowsAtIndexPaths(UITableView& tableView, const std::vector<IndexPath>& paths) = 0;
    virtual void tableViewCancelPrefetchingForRowsAtIndexPaths(UITableView&, const std::vector<IndexPath>&) {}
};

enum class UIContextualActionStyle : long { normal = 0, destructive };

/// A swipe action; its handler gets a completion to call once (true when it acted).
class UIContextualAction {
public:
    using Handler = std::function<void(UIContextualAction&, const UIViewPtr& sourceView,
                                       foundation::UniqueFunction<void(bool)> completion)>;
    UIContextualAction(UIContextualActionStyle style, std::optional<std::string> title, Handler handler)
        : style_(style), title_(std::move(title)), handler_(std::move(handler)) {}
    UIContextualActionStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = std::move(color); }
    /// Shown above the title; none by default.
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) { image_ = std::move(image); }
    const Handler& handler() const { return handler_; }

private:
    UIContextualActionStyle style_;
    std::optional<std::string> title_;
    std::optional<UIColor> backgroundColor_;
    UIImagePtr image_;
    Handler handler_;
};

class UISwipeActionsConfiguration {
public:
    explicit UISwipeActionsConfiguration(std::vector<std::shared_ptr<UIContextualAction>> actions)
        : actions_(std::move(actions)) {}
    const std::vector<std::shared_ptr<UIContextualAction>>& actions() const { return actions_; }
    bool performsFirstActionWithFullSwipe() const { return fullSwipe_; }
    void setPerformsFirstActionWithFullSwipe(bool performs) { fullSwipe_ = performs; }

private:
    std::vector<std::shared_ptr<UIContextualAction>> actions_;
    bool fullSwipe_ = true;
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::shared_ptr<UISwipeActionsConfiguration> tableViewLeadingSwipeActionsConfigurationForRowAtIndexPath(
        UITableView&, const IndexPath&) {
        return nullptr;
    }
    virtual std::shared_ptr<UISwipeActionsConfiguration> tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(
        UITableView&, const IndexPath&) {
        return nullptr;
    }
    virtual bool implementsHeightForRowAtIndexPath() const { return false; }
    virtual CGFloat tableViewHeightForRowAtIndexPath(UITableView&, const IndexPath&) { return 44; }
    virtual bool implementsEstimatedHeightForRowAtIndexPath() const { return false; }
    virtual CGFloat tableViewEstimatedHeightForRowAtIndexPath(UITableView&, const IndexPath&) { return 44; }
    virtual bool implementsHeightForHeaderInSection() const { return false; }
    virtual CGFloat tableViewHeightForHeaderInSection(UITableView&, long) { return UITableViewAutomaticDimension; }
    virtual bool implementsEstimatedHeightForHeaderInSection() const { return false; }
    virtual CGFloat tableViewEstimatedHeightForHeaderInSection(UITableView&, long) { return 0; }
    virtual bool implementsHeightForFooterInSection() const { return false; }
    virtual CGFloat tableViewHeightForFooterInSection(UITableView&, long) { return UITableViewAutomaticDimension; }
    virtual bool implementsEstimatedHeightForFooterInSection() const { return false; }
    virtual CGFloat tableViewEstimatedHeightForFooterInSection(UITableView&, long) { return 0; }
    /// Asked when the section's header comes into view; null shows the title, if any.
    virtual UIViewPtr tableViewViewForHeaderInSection(UITableView&, long) { return nullptr; }
    virtual UIViewPtr tableViewViewForFooterInSection(UITableView&, long) { return nullptr; }
    virtual void tableViewWillDisplayHeaderView(UITableView&, UIView&, long) {}
    virtual void tableViewWillDisplayFooterView(UITableView&, UIView&, long) {}
    virtual void tableViewDidEndDisplayingHeaderView(UITableView&, UIView&, long) {}
    virtual void tableViewDidEndDisplayingFooterView(UITableView&, UIView&, long) {}
    virtual void tableViewWillDisplayCell(UITableView&, UITableViewCell&, const IndexPath&) {}
    virtual void tableViewDidEndDisplayingCell(UITableView&, UITableViewCell&, const IndexPath&) {}
    virtual bool tableViewShouldHighlightRowAtIndexPath(UITableView&, const IndexPath&) { return true; }
    /// The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView&, const IndexPath&) {}
    /// A tap on the detail button of a row's accessory.
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, const IndexPath&) {}
};

class UITableView : public UIScrollView {
public:
    /// What new table views start with (their scroll-view values come from UIScrollView's).
    static UITableViewAppearanceProxy& appearance();
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory =
        std::function<std::shared_ptr<UITableViewHeaderFooterView>(const std::string& reuseIdentifier)>;

    explicit UITableView(CGRect frame = {}, UITableViewStyle style = UITableViewStyle::plain);
    ~UITableView() override;
    static std::shared_ptr<UITableView> create(CGRect frame = {}, UITableViewStyle style = UITableViewStyle::plain) {
        return std::make_shared<UITableView>(frame, style);
    }

    UITableViewStyle style() const { return style_; }
    std::weak_ptr<UITableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    std::weak_ptr<UITableViewDelegate> tableDelegate() const { return tableDelegate_; }
    /// The table's delegate, which is also its scroll view delegate.
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    std::weak_ptr<UITableViewDataSourcePrefetching> prefetchDataSource() const { return prefetchDataSource_; }
    void setPrefetchDataSource(std::weak_ptr<UITableViewDataSourcePrefetching> source) {
        prefetchDataSource_ = std::move(source);
    }
    bool isPrefetchingEnabled() const { return prefetchingEnabled_; }
    void setPrefetchingEnabled(bool enabled) { prefetchingEnabled_ = enabled; }

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);
    /// Space above each section that has a header; automatic adds none here.
    CGFloat sectionHeaderTopPadding() const { return sectionHeaderTopPadding_; }
    void setSectionHeaderTopPadding(CGFloat padding);
    CGFloat estimatedSectionHeaderHeight() const { return estimatedSectionHeaderHeight_; }
    void setEstimatedSectionHeaderHeight(CGFloat height);
    /// Shown behind the rows, filling the visible bounds; none by default.
    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    CGFloat estimatedSectionFooterHeight() const { return estimatedSectionFooterHeight_; }
    void setEstimatedSectionFooterHeight(CGFloat height);

    /// A line along the bottom of each row, in the separator colour (the
    /// system's unless set), inset by the cell's separator inset, by default the table's.
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    UIColor separatorColor() const;
    void setSeparatorColor(std::optional<UIColor> color);
    /// Set, or the automatic inset: each cell's separator starts where its text does
    /// (16 points from the edge, 20 in a regular width, for cells without an image).
    UIEdgeInsets separatorInset() const;
    void setSeparatorInset(UIEdgeInsets inset);

    /// Above the first section, at the view's own height and the table's width.
    const UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(UIViewPtr view);
    /// Below the last section, likewise.
    const UIViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(UIViewPtr view);

    void registerCellFactory(CellFactory factory, const std::string& reuseIdentifier);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerCellFactory([](const std::string& identifier) { return std::make_shared<Cell>(identifier); },
                            reuseIdentifier);
    }
    /// Cells made from the nib: its first top-level cell, after awakeFromNib
    /// (NSInternalInconsistencyException when the nib holds none).
    void registerNib(const std::shared_ptr<UINib>& nib, const std::string& reuseIdentifier);
    void registerNibForHeaderFooterViewReuseIdentifier(const std::shared_ptr<UINib>& nib,
                                                       const std::string& reuseIdentifier);
    void registerHeaderFooterFactory(HeaderFooterFactory factory, const std::string& reuseIdentifier);
    template <class View>
    void registerHeaderFooterClass(const std::string& reuseIdentifier) {
        registerHeaderFooterFactory([](const std::string& identifier) { return std::make_shared<View>(identifier); },
                                    reuseIdentifier);
    }
    /// A pooled view (prepared for reuse), else a new one of the registration, else null.
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& reuseIdentifier);
    /// The header or footer view of a section in view; null otherwise.
    UIViewPtr headerViewForSection(long section) const;
    UIViewPtr footerViewForSection(long section) const;
    CGRect rectForHeaderInSection(long section);
    CGRect rectForFooterInSection(long section);
    CGRect rectForSection(long section);

    /// A pooled cell (prepared for reuse), else a new one of the registration, else null.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    /// As above, but an unregistered identifier raises NSInternalInconsistencyException.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                         const IndexPath& indexPath);

    /// Forgets counts, heights and cells; the next layout asks again.
    void reloadData();
    void reloadRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation);
    void reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    /// Asks the data source again for the visible cells of the rows; its
    /// dequeue for such a row answers the row's own cell, not prepared for
    /// reuse. Automatic rows are measured again; rows off screen are skipped.
    void reconfigureRows(const std::vector<IndexPath>& indexPaths);
    void insertRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation);
    void moveRow(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    /// Runs `updates`, checks the new counts against the recorded changes
    /// (NSInternalInconsistencyException when they differ), and calls
    /// `completion(finished)` after the animation, or on the next turn without one.
    void performBatchUpdates(foundation::UniqueFunction<void()> updates,
                             foundation::UniqueFunction<void(bool)> completion = nullptr);
    /// The animations of the last update, for tests: "insert 0.2 fade" and so on.
    const std::vector<std::string>& recordedAnimations() const { return recordedAnimations_; }

    long numberOfSections();
    long numberOfRowsInSection(long section);
    CGRect rectForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForRowAtPoint(CGPoint point);
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    /// The cell of a visible row; null for rows off screen.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const UITableViewCell& cell) const;
    void scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // Selection. Code calls no delegate; taps go through the delegate's rules.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);
    /// What a tap on the row does: should-highlight, will-select, deselect, did-select.
    void userSelectRow(const IndexPath& indexPath);
    /// What a tap on the row's detail button does: tells the delegate, selects nothing.
    void userTapAccessoryButton(const IndexPath& indexPath);

    // Editing and swipe actions.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool allowsMultipleSelectionDuringEditing() const { return multipleSelectionDuringEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { multipleSelectionDuringEditing_ = allows; }
    /// What a swipe across the row shows: the delegate's configuration, kept
    /// until an action completes or another swipe starts. Null when none.
    std::shared_ptr<UISwipeActionsConfiguration> userSwipeRow(const IndexPath& indexPath, bool trailing);
    /// Taps an action of the shown configuration; its completion closes the actions.
    bool userTapSwipeAction(std::size_t index);
    /// A swipe across the whole row: runs the first action when the
    /// configuration performs it on a full swipe (true), else shows the actions.
    bool userFullSwipeRow(const IndexPath& indexPath, bool trailing);
    std::optional<IndexPath> swipedRow() const { return swipedRow_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

protected:
    void contentOffsetDidChange() override;

private:
    void handleTap(UITapGestureRecognizer* tap);
    void ensureLayoutModel();
    void layoutVisibleRows();
    void enqueueCell(const std::shared_ptr<UITableViewCell>& cell, const IndexPath& indexPath, bool tellDelegate);
    void recordUpdate(std::string kind, const std::string& what, UITableViewRowAnimation animation);
    void applyUpdate(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping);
    void updatePrefetching(const std::set<IndexPath>& visible);
    void setCellSelected(const IndexPath& indexPath, bool selected, bool animated);
    /// A height and whether it is an estimate still to be measured.
    std::pair<CGFloat, bool> heightForRow(const IndexPath& indexPath);
    std::pair<CGFloat, bool> heightForSupplement(bool header, long section);
    void invalidateLayoutModel();
    void relayoutTops();
    CGRect floatingHeaderRect(long section) const;
    UIViewPtr supplementViewForSection(bool header, long section);
    /// What a plain list fills its pinned headers with when they bring no background.
    UIColor pinnedHeaderBackground() const;
    void enqueueSupplement(bool header, long section, const UIViewPtr& view);
    void dropVisibleSupplements();
    CGFloat measureSupplement(const UIViewPtr& view, CGFloat width);
    /// How far an inset-grouped table's cells keep from its sides (16, 20 in a regular width); 0 otherwise.
    CGFloat groupInset() const;
    /// The height of a grouped table's header or footer that has no view: the room between groups.
    CGFloat groupedSpacing(bool header, long section) const;

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> tableDelegate_;
    CGFloat rowHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedRowHeight_ = UITableViewAutomaticDimension;
    CGFloat sectionHeaderHeight_ = UITableViewAutomaticDimension;
    CGFloat sectionHeaderTopPadding_ = UITableViewAutomaticDimension;
    CGFloat sectionFooterHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedSectionHeaderHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedSectionFooterHeight_ = UITableViewAutomaticDimension;
    UIViewPtr tableHeaderView_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
    std::optional<UIColor> separatorColor_;
    std::optional<UIEdgeInsets> separatorInset_;
    UIViewPtr tableFooterView_;
    std::map<std::string, HeaderFooterFactory> headerFooterRegistrations_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewHeaderFooterView>>> headerFooterPools_;
    std::map<long, UIViewPtr> visibleHeaders_;
    std::map<long, UIViewPtr> visibleFooters_;
    // Views asked for while measuring, kept for the section's first display.
    std::map<long, UIViewPtr> preparedHeaders_, preparedFooters_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::map<std::string, CellFactory> registrations_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> pools_;
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::set<IndexPath> selected_;
    // The layout model: row tops per section, valid until reloadData.
    bool modelValid_ = false;
    std::vector<std::vector<CGFloat>> rowTops_;
    std::vector<std::vector<CGFloat>> rowHeights_;
    // Estimated heights not yet measured, and what measuring found (kept until reloadData).
    std::vector<std::vector<bool>> rowEstimated_;
    std::map<IndexPath, CGFloat> measuredRowHeights_;
    std::vector<CGFloat> headerTops_, headerHeights_, footerTops_, footerHeights_;
    std::vector<bool> headerEstimated_, footerEstimated_;
    std::map<long, CGFloat> measuredHeaderHeights_, measuredFooterHeights_;
    std::unique_ptr<detail::BatchUpdate> update_;
    std::vector<std::string> recordedAnimations_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    std::weak_ptr<UITableViewDataSourcePrefetching> prefetchDataSource_;
    UIViewPtr backgroundView_;
    bool prefetchingEnabled_ = true;
    std::set<IndexPath> prefetched_;
    CGFloat lastLayoutOffsetY_ = 0;
    bool scrollingUp_ = false;
    bool layingOut_ = false;
    bool editing_ = false;
    bool multipleSelectionDuringEditing_ = false;
    std::optional<IndexPath> swipedRow_;
    std::optional<std::pair<IndexPath, std::shared_ptr<UITableViewCell>>> reconfiguring_;
    std::shared_ptr<UISwipeActionsConfiguration> swipeConfiguration_;
};

}  // namespace uikit
