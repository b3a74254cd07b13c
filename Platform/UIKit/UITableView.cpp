/*
 * Lays out sections and rows as a vertical stack of heights and keeps cells just for what the
 * bounds show. ensureLayoutModel asks the data source and delegate for counts and heights,
 * relayoutTops turns those into positions, and layoutVisibleRows trades cells with the reuse
 * pools, measures estimated rows and places the views. Scrolling runs that last step alone while
 * the model is valid; setters that affect heights mark the model stale. Batch updates carry cells,
 * selection and measured heights over to the new index paths. Taps and swipes go through the
 * user... methods, which consult the delegate, while selection from code does not.
 */
#include "Platform/UIKit/UITableView.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBatchUpdateInternal.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit {

namespace {
// The height a self-sizing row is given until it is measured, used when neither the delegate nor
// the table supplies an estimate above zero.
constexpr CGFloat tableDefaultRowHeight = 44;
// Counted in rows, not points: the distance handed to the prefetch range computation in
// updatePrefetching.
constexpr long tablePrefetchDistance = 10;
// The pool key for the views the table makes itself from section titles. An app that registers the
// same identifier would share that pool.
constexpr std::string_view tableTitleHeaderFooterIdentifier = "UITableViewTitleHeaderFooterView";
// Grouped tables keep their sections apart even without headers and footers:
// more room above the first section, and the groups' rounded corners when inset.
constexpr CGFloat tableGroupedFirstHeaderSpacing = 35;
// Applies to section headers after the first and to footers, where the section has no view to
// measure.
constexpr CGFloat tableGroupedSectionSpacing = 18;
constexpr CGFloat tableInsetGroupCornerRadius = 10;

// Vertical overlap with some height in common (touching edges do not count).
bool tableSpansOverlap(const CGRect& a, const CGRect& b) { return a.minY() < b.maxY() && a.maxY() > b.minY(); }

// Row 5 of section 2 reads "2.5". The text goes into recorded updates and exception messages.
std::string tableIndexPathText(const IndexPath& path) {
    return std::to_string(path.section) + "." + std::to_string(path.row);
}

// The switch has no default, so a compiler can warn when an enumerator is added without a name.
// The return after it covers values outside the enumeration.
const char* tableRowAnimationName(UITableViewRowAnimation animation) {
    switch (animation) {
        case UITableViewRowAnimation::fade:
            return "fade";
        case UITableViewRowAnimation::right:
            return "right";
        case UITableViewRowAnimation::left:
            return "left";
        case UITableViewRowAnimation::top:
            return "top";
        case UITableViewRowAnimation::bottom:
            return "bottom";
        case UITableViewRowAnimation::none:
            return "none";
        case UITableViewRowAnimation::middle:
            return "middle";
        case UITableViewRowAnimation::automatic:
            return "automatic";
    }
    return "automatic";
}
}  // namespace

// The appearance proxy is read once, here. Its separator colour is copied even when it is none,
// which leaves separatorColor() to supply the system colour, while the header padding keeps the
// member's own initial value unless the proxy has one.
UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == UITableViewStyle::plain ? UIColor::systemBackgroundColor()
                                                        : UIColor::systemGroupedBackgroundColor());
    const auto& proxy = appearance();
    separatorColor_ = proxy.separatorColor;
    if (proxy.sectionHeaderTopPadding) sectionHeaderTopPadding_ = *proxy.sectionHeaderTopPadding;
}

// The margin on either side of an inset group: a table 375 points wide at compact width has cells
// of 375 - 2 * 16 = 343 points. Other styles get 0, so callers can subtract it without checking
// the style.
CGFloat UITableView::groupInset() const {
    if (style_ != UITableViewStyle::insetGrouped) return 0;
    return traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::regular ? 20 : 16;
}

// The height that stands in for a missing header or footer view. In a grouped table the header of
// section 0 gets 35 and the header of section 1 gets 18; a plain table gets 0, which removes the
// header from the layout.
CGFloat UITableView::groupedSpacing(bool header, long section) const {
    if (style_ == UITableViewStyle::plain) return 0;
    return header && section == 0 ? tableGroupedFirstHeaderSpacing : tableGroupedSectionSpacing;
}

UITableView::~UITableView() = default;

// A new source makes the shown cells and measured heights meaningless, so the reload returns the
// cells to their pools. The new source is first asked at the next layout or geometry query, not
// here.
void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

// The base class needs its own weak pointer to the same object, so the delegate is locked before
// the move below empties the parameter. Heights may come from the delegate, hence the stale model;
// shown cells and measured heights stay.
void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    tableDelegate_ = std::move(delegate);
    invalidateLayoutModel();
}

// Marks the model stale without asking anything, so several setters in a row cost one rebuild. The
// cells in view, the measured heights and the selection are untouched; reloadData is the call that
// drops the cells and measurements.
void UITableView::invalidateLayoutModel() {
    modelValid_ = false;
    setNeedsLayout();
}

// Zero or more is a fixed height. A negative value makes rows self-sizing: heightForRow then looks
// for a measured height and after that an estimate. A delegate that implements row heights
// overrides this value.
void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    invalidateLayoutModel();
}

// Matters for rows without a fixed or measured height. Rows already measured keep their
// measurement, since heightForRow looks there first.
void UITableView::setEstimatedRowHeight(CGFloat height) {
    estimatedRowHeight_ = height;
    invalidateLayoutModel();
}

// A negative value makes headers self-sizing, as with rows. Zero hides them, because
// layoutVisibleRows asks for a header view only when its height is above zero.
void UITableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    invalidateLayoutModel();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    invalidateLayoutModel();
}

// With an estimate above zero the header view is first asked for when it comes into view. Without
// one, heightForSupplement has to build the view while the model is built, for sections far out of
// view too.
void UITableView::setEstimatedSectionHeaderHeight(CGFloat height) {
    estimatedSectionHeaderHeight_ = height;
    invalidateLayoutModel();
}

void UITableView::setEstimatedSectionFooterHeight(CGFloat height) {
    estimatedSectionFooterHeight_ = height;
    invalidateLayoutModel();
}

// Separators take no room in the stack of heights, so a layout pass is enough and the model stays
// valid.
void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    setNeedsLayout();
}

// Moves the header and everything after it down, so positions must be computed again. A negative
// padding counts as 0 in relayoutTops.
void UITableView::setSectionHeaderTopPadding(CGFloat padding) {
    sectionHeaderTopPadding_ = padding;
    invalidateLayoutModel();
}

UIColor UITableView::separatorColor() const { return separatorColor_.value_or(UIColor::separatorColor()); }

void UITableView::setSeparatorColor(std::optional<UIColor> color) {
    separatorColor_ = std::move(color);
    setNeedsLayout();
}

// The fallback follows the size class at the time of the call, so it can change with the traits.
// Cells are handed the optional member rather than this result, so they can tell an explicit inset
// from none.
UIEdgeInsets UITableView::separatorInset() const {
    if (separatorInset_) return *separatorInset_;
    return {0, traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::regular ? CGFloat(20) : CGFloat(16),
            0, 0};
}

void UITableView::setSeparatorInset(UIEdgeInsets inset) {
    separatorInset_ = inset;
    setNeedsLayout();
}

// The view's current frame height decides how much room it takes; relayoutTops sets its origin and
// width. Passing the same view again after changing its height is therefore useful: it is not
// removed, and the rows below move to the new height.
void UITableView::setTableHeaderView(UIViewPtr view) {
    foundation::dispatchPreconditionOnMain("UITableView.setTableHeaderView");
    if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // A stale model needs no work here, since ensureLayoutModel ends with relayoutTops. With a
    // valid one the heights still hold and only the positions move, so the data source is not
    // asked again.
    if (modelValid_) relayoutTops();
    setNeedsLayout();
}

// Works like the header setter, but the view goes after the last section, so its height affects
// the content size and no row position.
void UITableView::setTableFooterView(UIViewPtr view) {
    foundation::dispatchPreconditionOnMain("UITableView.setTableFooterView");
    if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (modelValid_) relayoutTops();
    setNeedsLayout();
}

// A later registration for the same identifier replaces the factory. Cells already pooled under it
// are still handed out first, so both kinds can be in use for a while.
void UITableView::registerCellFactory(CellFactory factory, const std::string& reuseIdentifier) {
    registrations_[reuseIdentifier] = std::move(factory);
}

void UITableView::registerHeaderFooterFactory(HeaderFooterFactory factory, const std::string& reuseIdentifier) {
    headerFooterRegistrations_[reuseIdentifier] = std::move(factory);
}

// Takes the most recently pooled view first, then the registered factory. An identifier with
// neither gives nil, unlike the cell variant that takes an index path, which raises.
std::shared_ptr<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& reuseIdentifier) {
    foundation::dispatchPreconditionOnMain("UITableView.dequeueReusableHeaderFooterViewWithIdentifier");
    auto pool = headerFooterPools_.find(reuseIdentifier);
    if (pool != headerFooterPools_.end() && !pool->second.empty()) {
        auto view = pool->second.back();
        pool->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto registration = headerFooterRegistrations_.find(reuseIdentifier);
    if (registration == headerFooterRegistrations_.end()) return nullptr;
    auto view = registration->second(reuseIdentifier);
    if (view) {
        view->reuseIdentifier_ = reuseIdentifier;
        // Keeps the height the view was built with, before layout starts changing its frame. A
        // height the factory has already recorded is left alone.
        if (!view->builtHeight_) view->builtHeight_ = view->frame().height();
    }
    return view;
}

// A pooled cell is reset through prepareForReuse before it is returned; a new one from the factory
// is not. The cell stays out of the table's maps until layoutVisibleRows receives it from the data
// source.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    foundation::dispatchPreconditionOnMain("UITableView.dequeueReusableCell");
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
        // The identifier decides which pool the cell goes back to in enqueueCell, so it is set
        // here whatever the factory did.
        cell->reuseIdentifier_ = reuseIdentifier;
        if (!cell->builtHeight_) cell->builtHeight_ = cell->frame().height();
    }
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                  const IndexPath& indexPath) {
    // While a row is reconfigured its own cell answers, as it is.
    if (reconfiguring_ && reconfiguring_->first == indexPath &&
        reconfiguring_->second->reuseIdentifier() == reuseIdentifier) {
        // Returned without prepareForReuse, so its content and state stay and the data source just
        // updates them. Both the path and the identifier must match; a request for another
        // identifier takes the usual way and makes reconfigureRows swap the cells.
        return reconfiguring_->second;
    }
    // The contains test comes before the subscript, which would otherwise add an empty pool for an
    // unknown identifier. A cell waiting in a pool is enough, even without a registration.
    if (!registrations_.contains(reuseIdentifier) &&
        (!pools_.contains(reuseIdentifier) || pools_[reuseIdentifier].empty())) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "unable to dequeue a cell with identifier " + reuseIdentifier +
                                           " - must register a nib or a class for the identifier or connect a "
                                           "prototype cell in a storyboard");
    }
    return dequeueReusableCell(reuseIdentifier);
}

// Clears the flags on the cell directly and leaves selected_ alone, so a selected row that scrolls
// away is still selected when a cell next shows it. The delegate is told before the cell enters
// the pool, so the cell cannot be dequeued for another row during that call.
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
    foundation::dispatchPreconditionOnMain("UITableView.reloadData");
    // The visible cells go back to their pools; nothing is asked until the next layout.
    auto leaving = std::move(visible_);
    // A moved-from map has no guaranteed content, so it is cleared explicitly. The delegate calls
    // below then find no visible cells, and a callback cannot reach a cell that is on its way to a
    // pool.
    visible_.clear();
    for (auto& [path, cell] : leaving) enqueueCell(cell, path, true);
    dropVisibleSupplements();
    // Forgets what was prefetched without telling the prefetcher to cancel, so the next layout can
    // ask for the same paths again.
    prefetched_.clear();
    measuredRowHeights_.clear();
    measuredHeaderHeights_.clear();
    measuredFooterHeights_.clear();
    invalidateLayoutModel();
}

// The flag in the result says whether the height is an estimate still to be measured. Order:
// delegate or fixed height, measured height, estimate, default. With rowHeight_ at -1 and an
// estimate of 60 the answer is {60, true}; once the cell has measured 72 it is {72, false}.
std::pair<CGFloat, bool> UITableView::heightForRow(const IndexPath& indexPath) {
    auto d = tableDelegate_.lock();
    CGFloat height = rowHeight_;
    if (d && d->implementsHeightForRowAtIndexPath()) height = d->tableViewHeightForRowAtIndexPath(*this, indexPath);
    if (height >= 0) return {height, false};
    if (auto measured = measuredRowHeights_.find(indexPath); measured != measuredRowHeights_.end())
        return {measured->second, false};
    CGFloat estimate = estimatedRowHeight_;
    // Asked after the measured heights, so the delegate gives no estimates for rows whose real
    // height is known.
    if (d && d->implementsEstimatedHeightForRowAtIndexPath())
        estimate = d->tableViewEstimatedHeightForRowAtIndexPath(*this, indexPath);
    // An estimate of zero or less counts as none. A row must have some height here, or any number
    // of unmeasured rows would fit in view and be asked for at once.
    return {estimate > 0 ? estimate : tableDefaultRowHeight, true};
}

// Follows the order of heightForRow, with one more case at the end: without an estimate above zero
// the height is measured at once and is never reported as an estimate.
std::pair<CGFloat, bool> UITableView::heightForSupplement(bool header, long section) {
    auto d = tableDelegate_.lock();
    CGFloat height = header ? sectionHeaderHeight_ : sectionFooterHeight_;
    if (d && header && d->implementsHeightForHeaderInSection())
        height = d->tableViewHeightForHeaderInSection(*this, section);
    if (d && !header && d->implementsHeightForFooterInSection())
        height = d->tableViewHeightForFooterInSection(*this, section);
    if (height >= 0) return {height, false};
    auto& measured = header ? measuredHeaderHeights_ : measuredFooterHeights_;
    if (auto found = measured.find(section); found != measured.end()) return {found->second, false};
    CGFloat estimate = header ? estimatedSectionHeaderHeight_ : estimatedSectionFooterHeight_;
    if (d && header && d->implementsEstimatedHeightForHeaderInSection())
        estimate = d->tableViewEstimatedHeightForHeaderInSection(*this, section);
    if (d && !header && d->implementsEstimatedHeightForFooterInSection())
        estimate = d->tableViewEstimatedHeightForFooterInSection(*this, section);
    if (estimate > 0) return {estimate, true};
    // Without an estimate the section's view is asked for now and measured;
    // it is kept for the section's first display.
    auto& shown = header ? visibleHeaders_ : visibleFooters_;
    // A view already on screen is measured as it is; asking again would build a second view for
    // the same section.
    auto view = shown.contains(section) ? shown[section] : supplementViewForSection(header, section);
    CGFloat fitted = view ? measureSupplement(view, bounds().width()) : groupedSpacing(header, section);
    // supplementViewForSection takes a prepared view out of its map, so it is put back for the
    // display that follows. A view on screen has its place in the shown map and does not belong
    // here.
    if (view && !shown.contains(section)) (header ? preparedHeaders_ : preparedFooters_)[section] = view;
    // Stored even when the section has no view, so rebuilding the model does not ask for one again
    // until a reload or an update drops the entry.
    measured[section] = fitted;
    return {fitted, false};
}

UIColor UITableView::pinnedHeaderBackground() const {
    // The list's own colour where it is opaque; the system background otherwise.
    if (auto own = backgroundColor(); own && own->alpha() >= 1) return *own;
    // A clear or half-transparent list colour would let the rows show through a pinned header.
    return UIColor::systemBackgroundColor();
}

// Tries three sources in order: a view prepared during measuring, the delegate's view, and a
// standard view with the data source's title. Nil means the section has none. The caller must
// store the result, because a prepared view is handed out once.
UIViewPtr UITableView::supplementViewForSection(bool header, long section) {
    auto& prepared = header ? preparedHeaders_ : preparedFooters_;
    if (auto found = prepared.find(section); found != prepared.end()) {
        auto view = found->second;
        // Removed so that one view cannot be given out twice and end up both shown and prepared.
        prepared.erase(found);
        return view;
    }
    UIViewPtr view;
    if (auto d = tableDelegate_.lock()) {
        view = header ? d->tableViewViewForHeaderInSection(*this, section)
                      : d->tableViewViewForFooterInSection(*this, section);
    }
    // A plain list pins its headers over the rows scrolling under them, so a header or footer
    // view without a background of its own gets the list's, and no row reads through it.
    if (view && style_ == UITableViewStyle::plain && !view->backgroundColor()) {
        auto standard = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view);
        // A standard view with a background view already covers the rows, so it keeps its look.
        // Views of other classes have no such property to check and get the colour.
        if (!standard || !standard->backgroundView()) view->setBackgroundColor(pinnedHeaderBackground());
    }
    if (view) return view;
    auto source = dataSource_.lock();
    if (!source) return nullptr;
    auto title = header ? source->tableViewTitleForHeaderInSection(*this, section)
                        : source->tableViewTitleForFooterInSection(*this, section);
    if (!title) return nullptr;
    // A title shows in a standard view of the table's own pool.
    auto& pool = headerFooterPools_[std::string(tableTitleHeaderFooterIdentifier)];
    std::shared_ptr<UITableViewHeaderFooterView> titled;
    if (!pool.empty()) {
        titled = pool.back();
        pool.pop_back();
        // A pooled title view gets the same reset as a dequeued one, since this path does not go
        // through dequeueReusableHeaderFooterViewWithIdentifier.
        titled->prepareForReuse();
    } else {
        titled = UITableViewHeaderFooterView::create(std::string(tableTitleHeaderFooterIdentifier));
    }
    titled->textLabel()->setText(*title);
    if (style_ == UITableViewStyle::plain && !titled->backgroundView() && !titled->backgroundColor())
        titled->setBackgroundColor(pinnedHeaderBackground());
    if (style_ != UITableViewStyle::plain) titled->textLabel()->setTextColor(UIColor::secondaryLabelColor());
    // Headers and footers span the full table width even when the cells are inset, so the group
    // inset is counted twice: at compact width the text gets 16 + 16 = 32, which is 16 inside the
    // group's edge.
    if (style_ == UITableViewStyle::insetGrouped) titled->tableTextInset_ = groupInset() + groupInset();
    return titled;
}

// Standard header and footer views measure themselves for the width. Other views are fitted
// through their constraints if a direct subview uses them, and otherwise keep the height of their
// frame.
CGFloat UITableView::measureSupplement(const UIViewPtr& view, CGFloat width) {
    if (auto standard = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view)) {
        // Views that did not come from the dequeue method have no recorded height yet. It has to
        // be noted before layout sets the frame.
        if (!standard->builtHeight_) standard->builtHeight_ = standard->frame().height();
        return standard->fittingHeightForWidth(width);
    }
    bool constrained = std::any_of(view->subviews().begin(), view->subviews().end(),
                                   [](const UIViewPtr& v) { return !v->translatesAutoresizingMaskIntoConstraints(); });
    if (constrained) {
        // The width is required and the height gives way, so the constraints find the smallest
        // height at this width.
        auto fitted =
            view->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        // Rounded up, so 30.2 becomes 31 and the content is not cut off. A result of zero means
        // the constraints did not determine a height, and the frame decides instead.
        if (fitted.height > 0) return std::ceil(fitted.height);
    }
    return view->frame().height();
}

// The section number is the one the view was shown for, which after an update may belong to
// another section.
void UITableView::enqueueSupplement(bool header, long section, const UIViewPtr& view) {
    view->removeFromSuperview();
    if (auto d = tableDelegate_.lock()) {
        if (header)
            d->tableViewDidEndDisplayingHeaderView(*this, *view, section);
        else
            d->tableViewDidEndDisplayingFooterView(*this, *view, section);
    }
    // Just standard views with an identifier can be dequeued again. For other views the table lets
    // go of its reference, and the delegate is asked for a view at the next display.
    if (auto standard = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view);
        standard && !standard->reuseIdentifier().empty()) {
        headerFooterPools_[standard->reuseIdentifier()].push_back(standard);
    }
}

void UITableView::dropVisibleSupplements() {
    // The maps are emptied before the delegate hears about the views, so a callback that asks for
    // a section's header finds none instead of one being taken down.
    auto headers = std::move(visibleHeaders_);
    auto footers = std::move(visibleFooters_);
    visibleHeaders_.clear();
    visibleFooters_.clear();
    for (auto& [section, view] : headers) enqueueSupplement(true, section, view);
    for (auto& [section, view] : footers) enqueueSupplement(false, section, view);
    // Prepared views were never displayed, so they go without an end-displaying call.
    preparedHeaders_.clear();
    preparedFooters_.clear();
}

// Callers that read positions or heights run this first. It asks for every section and row height
// in turn, so a table without a fixed row height relies on estimates to stay cheap: cells are not
// requested here.
void UITableView::ensureLayoutModel() {
    if (modelValid_) return;
    // Set before the data source and delegate are asked. If one of them calls back into a geometry
    // method, that call returns with what is built so far instead of starting the build again
    // without end.
    modelValid_ = true;
    rowTops_.clear();
    rowHeights_.clear();
    rowEstimated_.clear();
    headerHeights_.clear();
    footerHeights_.clear();
    headerEstimated_.clear();
    footerEstimated_.clear();
    // Views prepared for the previous model may belong to sections that have since moved or gone.
    preparedHeaders_.clear();
    preparedFooters_.clear();
    auto source = dataSource_.lock();
    // No data source means no sections. A negative count is treated as zero, here and for rows, so
    // the loops and vector sizes stay valid.
    long sections = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
    for (long s = 0; s < sections; ++s) {
        long rows = std::max(0L, source->tableViewNumberOfRowsInSection(*this, s));
        auto [headerHeight, headerEstimated] = heightForSupplement(true, s);
        headerHeights_.push_back(headerHeight);
        headerEstimated_.push_back(headerEstimated);
        // The zeros hold a place for each row; relayoutTops fills in the positions and takes the
        // row counts from this vector. The vectors for tops, heights and estimate flags must keep
        // equal lengths.
        rowTops_.emplace_back(static_cast<std::size_t>(rows), 0);
        rowHeights_.emplace_back();
        rowEstimated_.emplace_back();
        for (long r = 0; r < rows; ++r) {
            auto [height, estimated] = heightForRow({s, r});
            rowHeights_.back().push_back(height);
            rowEstimated_.back().push_back(estimated);
        }
        auto [footerHeight, footerEstimated] = heightForSupplement(false, s);
        footerHeights_.push_back(footerHeight);
        footerEstimated_.push_back(footerEstimated);
    }
    relayoutTops();
}

// Adds up the known heights from top to bottom and asks nothing. With a table header of 50, a
// section header of 30, no padding, rows of 44 and 60 and a footer of 20, the header is at 50, the
// rows at 80 and 124, the footer at 184, and the content ends at 204.
void UITableView::relayoutTops() {
    CGFloat width = bounds().width();
    CGFloat y = 0;
    if (tableHeaderView_) {
        auto f = tableHeaderView_->frame();
        tableHeaderView_->setFrame({0, 0, width, f.height()});
        y = f.height();
    }
    std::size_t sections = rowTops_.size();
    headerTops_.assign(sections, 0);
    footerTops_.assign(sections, 0);
    const CGFloat topPadding = sectionHeaderTopPadding_ > 0 ? sectionHeaderTopPadding_ : 0;
    for (std::size_t s = 0; s < sections; ++s) {
        // A section without a header gets no padding either. The padding lies above headerTops_,
        // so rectForSection leaves it out.
        if (headerHeights_[s] > 0) y += topPadding;
        headerTops_[s] = y;
        y += headerHeights_[s];
        for (std::size_t r = 0; r < rowTops_[s].size(); ++r) {
            rowTops_[s][r] = y;
            y += rowHeights_[s][r];
        }
        footerTops_[s] = y;
        y += footerHeights_[s];
    }
    if (tableFooterView_) {
        auto f = tableFooterView_->frame();
        tableFooterView_->setFrame({0, y, width, f.height()});
        y += f.height();
    }
    // The content size covers estimated heights too, so it changes as rows are measured while
    // scrolling.
    setContentSize({width, y});
}

// Answers from the model, not from a new question to the data source. After the app's data
// changes, the old count holds until a reload or an update.
long UITableView::numberOfSections() {
    ensureLayoutModel();
    return static_cast<long>(rowTops_.size());
}

// A section outside the model has no rows, so callers need not check the range first.
long UITableView::numberOfRowsInSection(long section) {
    ensureLayoutModel();
    if (section < 0 || section >= static_cast<long>(rowTops_.size())) return 0;
    return static_cast<long>(rowTops_[section].size());
}

// An index path outside the model gives a zero rect. The rect spans the full width in every style;
// layoutVisibleRows takes the group inset off when it places the cell. For a row not yet measured
// the height is an estimate and may change.
CGRect UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLayoutModel();
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(rowTops_.size())) return CGRect::zero();
    const auto& tops = rowTops_[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(tops.size())) return CGRect::zero();
    return {0, tops[indexPath.row], bounds().width(), rowHeights_[indexPath.section][indexPath.row]};
}

// The header's place in the stack, not where a plain table currently pins it; floatingHeaderRect
// gives that.
CGRect UITableView::rectForHeaderInSection(long section) {
    ensureLayoutModel();
    if (section < 0 || section >= static_cast<long>(headerTops_.size())) return CGRect::zero();
    return {0, headerTops_[section], bounds().width(), headerHeights_[section]};
}

CGRect UITableView::rectForFooterInSection(long section) {
    ensureLayoutModel();
    if (section < 0 || section >= static_cast<long>(footerTops_.size())) return CGRect::zero();
    return {0, footerTops_[section], bounds().width(), footerHeights_[section]};
}

// From the header's top to the footer's end. A header at 50 and a footer at 184 with height 20
// give a height of 184 + 20 - 50 = 154.
CGRect UITableView::rectForSection(long section) {
    ensureLayoutModel();
    if (section < 0 || section >= static_cast<long>(headerTops_.size())) return CGRect::zero();
    return {0, headerTops_[section], bounds().width(),
            footerTops_[section] + footerHeights_[section] - headerTops_[section]};
}

// Indexes the model without checking or building it, so callers must run ensureLayoutModel first
// and pass a section that exists.
CGRect UITableView::floatingHeaderRect(long section) const {
    CGRect rect{0, headerTops_[section], bounds().width(), headerHeights_[section]};
    if (style_ != UITableViewStyle::plain) return rect;
    // Plain tables pin the header of the section at the top while the section
    // is in view, until its end pushes the header up.
    CGFloat top = contentOffset().y + adjustedContentInset().top;
    CGFloat end = footerTops_[section] + footerHeights_[section];
    // Take a header at 100, 30 high, in a section ending at 400. With the visible top at 50 it
    // stays at 100, at 250 it sticks at 250, and at 390 it is held at 400 - 30 = 370, so the
    // section's end pushes it out.
    rect.origin.y = std::max(headerTops_[section], std::min(top, end - headerHeights_[section]));
    return rect;
}

// Nil means the header is not shown now, not that the section has none. No layout is run, so the
// answer is as of the last pass.
UIViewPtr UITableView::headerViewForSection(long section) const {
    auto found = visibleHeaders_.find(section);
    return found == visibleHeaders_.end() ? nullptr : found->second;
}

UIViewPtr UITableView::footerViewForSection(long section) const {
    auto found = visibleFooters_.find(section);
    return found == visibleFooters_.end() ? nullptr : found->second;
}

// Rows are searched by height alone; the x coordinate plays no part, so a point in the margin of
// an inset group still finds its row.
std::optional<IndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    ensureLayoutModel();
    for (long s = 0; s < static_cast<long>(rowTops_.size()); ++s) {
        const auto& tops = rowTops_[s];
        auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        // The point lies above this section's first row, or the section has no rows.
        if (it == tops.begin()) continue;
        long r = static_cast<long>(it - tops.begin()) - 1;
        // With rows at 80 and 124 and y at 130, the last top not past the point is row 1, and 130
        // is above its end at 184, so it matches. Past that end the point is in the footer or
        // further down, and the search goes on. A shared edge belongs to the lower row.
        if (point.y < tops[r] + rowHeights_[s][r]) return IndexPath{s, r};
    }
    return std::nullopt;
}

// Inserted at index 0 so that cells and headers are drawn over it. The size follows the bounds
// here, at layout and while scrolling.
void UITableView::setBackgroundView(UIViewPtr view) {
    if (backgroundView_ == view) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (backgroundView_) backgroundView_->setFrame(bounds());
    // Runs after the base class's layout and builds the model when it is stale, so this is where a
    // reload takes effect.
    layoutVisibleRows();
}

void UITableView::contentOffsetDidChange() {
    // The background stays put while the rows scroll over it.
    if (backgroundView_) backgroundView_->setFrame(bounds());
    // Before the first layout, or after a reload, scrolling must not make the table ask for its
    // data early; the pending layout does that.
    if (modelValid_) layoutVisibleRows();
}

// Finds what the bounds show, returns what left to the pools, asks for what arrived, measures
// estimates and then sets the frames. The order matters: positions are final only once a pass
// changes no height.
void UITableView::layoutVisibleRows() {
    // Callbacks made from here can scroll or force a layout. A second run inside the first would
    // change visible_ while it is being walked.
    if (layingOut_) return;
    layingOut_ = true;
    ensureLayoutModel();
    auto source = dataSource_.lock();
    auto d = tableDelegate_.lock();
    CGFloat width = bounds().width();
    std::set<IndexPath> wanted;
    // Measuring estimated rows moves the rows below them, so the visible set is
    // found again until no height changes (each row is measured once).
    for (int pass = 0; pass < 32; ++pass) {
        // Read anew in each pass, since relayoutTops changes the content size and the offset may
        // move with it.
        auto b = bounds();
        wanted.clear();
        std::set<long> wantedHeaders, wantedFooters;
        for (long s = 0; s < static_cast<long>(rowTops_.size()); ++s) {
            const auto& tops = rowTops_[s];
            auto first = std::upper_bound(tops.begin(), tops.end(), b.minY());
            // Starts one row before the first top past the upper edge, because that row may reach
            // into view. With tops 0, 44 and 88 and the edge at 50 this is row 1, which ends at
            // 88. A row that ends exactly at the edge is left out.
            long r = first == tops.begin() ? 0 : static_cast<long>(first - tops.begin()) - 1;
            for (; r < static_cast<long>(tops.size()) && tops[r] < b.maxY(); ++r)
                if (tops[r] + rowHeights_[s][r] > b.minY()) wanted.insert({s, r});
            // Tested at the pinned position, so a plain table keeps a header whose own place has
            // scrolled off while its section is still in view. Headers of zero height are never
            // asked for.
            if (headerHeights_[s] > 0 && tableSpansOverlap(floatingHeaderRect(s), b)) wantedHeaders.insert(s);
            if (footerHeights_[s] > 0 && tableSpansOverlap({0, footerTops_[s], width, footerHeights_[s]}, b))
                wantedFooters.insert(s);
        }
        // Leaving rows first, so their cells can serve the arriving ones.
        for (auto it = visible_.begin(); it != visible_.end();) {
            if (wanted.contains(it->first)) {
                ++it;
                continue;
            }
            // Cell and path are copied because erasing destroys the map entry. The entry goes
            // before the delegate is told, so a lookup from the callback no longer finds the row.
            auto cell = it->second;
            auto path = it->first;
            it = visible_.erase(it);
            enqueueCell(cell, path, true);
        }
        for (bool header : {true, false}) {
            auto& shown = header ? visibleHeaders_ : visibleFooters_;
            const auto& want = header ? wantedHeaders : wantedFooters;
            for (auto it = shown.begin(); it != shown.end();) {
                if (want.contains(it->first)) {
                    ++it;
                    continue;
                }
                auto view = it->second;
                long section = it->first;
                // As with cells, the entry is removed first and the delegate hears of a view that
                // is no longer listed.
                it = shown.erase(it);
                enqueueSupplement(header, section, view);
            }
        }
        bool changed = false;
        // How far the rows measured so far in this pass moved the rows after them: a row pushed
        // past the bottom edge is asked for only once a later pass finds it in view again, as
        // the platform fills the screen row by row.
        CGFloat shift = 0;
        for (const auto& path : wanted) {
            auto found = visible_.find(path);
            std::shared_ptr<UITableViewCell> cell;
            if (found != visible_.end()) {
                cell = found->second;
            } else {
                // The source may have gone away since the model was built. Cells already shown
                // stay until a later layout finds the model empty.
                if (!source) break;
                // Say rows are estimated at 44 and the view is 100 high. Rows 0 and 1 each measure
                // 80, so shift is 72 and row 2, at 88, really starts at 160: it is skipped. A skip
                // needs a positive shift, which also sets changed, so another pass follows.
                if (rowTops_[path.section][path.row] + shift >= b.maxY()) continue;
                cell = source->tableViewCellForRowAtIndexPath(*this, path);
                if (!cell) {
                    foundation::NSException::raise(
                        std::string(foundation::NSInternalInconsistencyException),
                        "UITableView dataSource returned a nil cell for row at index path: " +
                            tableIndexPathText(path));
                }
                // Stored before the delegate is told, so cellForRowAtIndexPath already answers for
                // this row in the will-display call.
                visible_[path] = cell;
                // Pooled cells come back unselected, so the row's state is put on the cell again,
                // without animation and before it is displayed.
                if (cell->isSelected() != selected_.contains(path)) cell->setSelected(selected_.contains(path), false);
                if (d) d->tableViewWillDisplayCell(*this, *cell, path);
            }
            if (rowEstimated_[path.section][path.row]) {
                CGFloat estimate = rowHeights_[path.section][path.row];
                // The cell gets its final width before it is measured, since wrapped text depends
                // on it. Its height is still the estimate.
                cell->setFrame({0, rowTops_[path.section][path.row], width, estimate});
                CGFloat fitted = cell->fittingHeightForWidth(width);
                // Recorded twice: the measured map survives a rebuild of the model, while the
                // model's own height feeds relayoutTops. Clearing the flag keeps later passes from
                // measuring the row again.
                measuredRowHeights_[path] = fitted;
                rowEstimated_[path.section][path.row] = false;
                rowHeights_[path.section][path.row] = fitted;
                changed |= fitted != estimate;
                // rowTops_ keeps the old positions until the pass ends, so the difference is
                // carried along for the rows still to be checked.
                shift += fitted - estimate;
            }
        }
        for (bool header : {true, false}) {
            auto& shown = header ? visibleHeaders_ : visibleFooters_;
            auto& estimated = header ? headerEstimated_ : footerEstimated_;
            auto& heights = header ? headerHeights_ : footerHeights_;
            for (long section : header ? wantedHeaders : wantedFooters) {
                if (!shown.contains(section)) {
                    // A section with neither view nor title stays out of the map, and the height
                    // below then falls back to the group spacing.
                    auto view = supplementViewForSection(header, section);
                    if (view) {
                        shown[section] = view;
                        if (d && header) d->tableViewWillDisplayHeaderView(*this, *view, section);
                        if (d && !header) d->tableViewWillDisplayFooterView(*this, *view, section);
                    }
                }
                // A fixed or already measured height is not touched, even if the view would like
                // another.
                if (!estimated[section]) continue;
                auto view = shown.contains(section) ? shown[section] : nullptr;
                // In a plain table a missing view gives 0, so the next pass no longer counts this
                // header as wanted and the gap its estimate left closes.
                CGFloat fitted = view ? measureSupplement(view, width) : groupedSpacing(header, section);
                (header ? measuredHeaderHeights_ : measuredFooterHeights_)[section] = fitted;
                estimated[section] = false;
                changed |= fitted != heights[section];
                heights[section] = fitted;
            }
        }
        // Nothing moved, so the positions used to choose the rows still hold. The limit of 32
        // passes ends the loop if heights keep changing.
        if (!changed) break;
        relayoutTops();
    }
    bool separators = separatorStyle_ != UITableViewCellSeparatorStyle::none;
    auto lineColor = separatorColor();
    // Grouped cells stand out from the grouped background; an inset group's cells keep
    // off the edges, and its first and last rows round the group's corners. The last row
    // of a group has no separator: the group ends there.
    const bool grouped = style_ != UITableViewStyle::plain;
    const CGFloat inset = groupInset();
    // None for a plain table, whose cells need no group background.
    std::optional<UIColor> cellBackground;
    if (grouped) cellBackground = UIColor::secondarySystemGroupedBackgroundColor();
    for (const auto& [path, cell] : visible_) {
        auto rect = rectForRowAtIndexPath(path);
        // The width stops at 0 for a table narrower than its two margins, as can happen before it
        // has been given a size.
        rect = {rect.minX() + inset, rect.minY(), std::max<CGFloat>(0, rect.width() - 2 * inset), rect.height()};
        cell->setFrame(rect);
        const bool first = path.row == 0;
        // The row count comes from the model. In a section of one row the same cell is first and
        // last, so in an inset group it rounds four corners and has no separator.
        const bool last = path.row + 1 == static_cast<long>(rowTops_[path.section].size());
        cell->setTableSeparator(separators && !(grouped && last), lineColor, separatorInset_);
        unsigned corners = 0;
        if (style_ == UITableViewStyle::insetGrouped) {
            if (first) corners |= quartzcore::kCALayerMinXMinYCorner | quartzcore::kCALayerMaxXMinYCorner;
            if (last) corners |= quartzcore::kCALayerMinXMaxYCorner | quartzcore::kCALayerMaxXMaxYCorner;
        }
        cell->setTableBackground(cellBackground, corners, tableInsetGroupCornerRadius);
        // Cells already in the table keep their place in the view order. New ones are added on
        // top, which is why the pinned headers are handled after them.
        if (cell->superview().get() != this) addSubview(cell);
    }
    for (const auto& [section, view] : visibleFooters_) {
        view->setFrame(rectForFooterInSection(section));
        if (view->superview().get() != this) addSubview(view);
    }
    // Headers over the rows they pin above.
    for (const auto& [section, view] : visibleHeaders_) {
        view->setFrame(floatingHeaderRect(section));
        // A header just added is on top already. One that was there before may now lie under cells
        // added in this pass, so a plain table brings it forward; grouped headers do not overlap
        // rows and stay put.
        if (view->superview().get() != this)
            addSubview(view);
        else if (style_ == UITableViewStyle::plain)
            bringSubviewToFront(view);
    }
    // Both views are put back if something else has taken them out of the table since they were
    // set.
    if (tableHeaderView_ && tableHeaderView_->superview().get() != this) addSubview(tableHeaderView_);
    if (tableFooterView_ && tableFooterView_->superview().get() != this) addSubview(tableFooterView_);
    updatePrefetching(wanted);
    layingOut_ = false;
}

// Called at the end of each layout with the rows in view. It does nothing without a prefetcher or
// with prefetching off, and then the last offset is not updated either.
void UITableView::updatePrefetching(const std::set<IndexPath>& visible) {
    auto prefetcher = prefetchDataSource_.lock();
    if (!prefetcher || !prefetchingEnabled_) return;
    auto offsetY = contentOffset().y;
    // An unchanged offset keeps the last direction, so a layout without scrolling does not turn
    // the prefetching round.
    if (offsetY != lastLayoutOffsetY_) scrollingUp_ = offsetY < lastLayoutOffsetY_;
    lastLayoutOffsetY_ = offsetY;
    std::vector<long> rowCounts;
    for (const auto& tops : rowTops_) rowCounts.push_back(static_cast<long>(tops.size()));
    auto range = detail::prefetchRangeBeyondVisible(visible, scrollingUp_, rowCounts, tablePrefetchDistance);
    // prefetched_ carries the state from one layout to the next, so the prefetcher hears about
    // changes rather than the whole range again.
    auto [cancelled, asked] = detail::advancePrefetchRange(prefetched_, visible, std::move(range), scrollingUp_);
    // Cancelled rows are reported before new ones are asked for, which lets the app free its work
    // first. Empty lists are not reported.
    if (!cancelled.empty()) prefetcher->tableViewCancelPrefetchingForRowsAtIndexPaths(*this, cancelled);
    if (!asked.empty()) prefetcher->tableViewPrefetchRowsAtIndexPaths(*this, asked);
}

// Lays out first, so a pending reload or size change is reflected. The call can therefore ask the
// data source for cells.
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

// Unlike visibleCells, this does not lay out. Right after reloadData it gives nil for every row
// until the next layout.
std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second;
}

// Compares addresses over the rows in view, so a pooled cell, or one of another table, has no
// index path.
std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
    for (const auto& [path, shown] : visible_)
        if (shown.get() == &cell) return path;
    return std::nullopt;
}

void UITableView::scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    foundation::dispatchPreconditionOnMain("UITableView.scrollToRow");
    auto rect = rectForRowAtIndexPath(indexPath);
    auto inset = adjustedContentInset();
    // The height between the insets. With bounds of 800, insets of 100 and 50 and a row from 500
    // to 544, this is 650; the target offset is 400 for top, 522 - 100 - 325 = 97 for middle and
    // 544 - 100 - 650 = -206 for bottom, before the limits below.
    CGFloat visibleHeight = bounds().height() - inset.top - inset.bottom;
    CGPoint offset = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::none:
            // Scrolls just as far as needed to show the row, and leaves the limits to the scroll
            // view.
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
    // Keeps rows near either end from scrolling past the content. The limits rest on the current
    // content size, so while rows above are unmeasured the target is based on their estimates.
    auto low = minimumContentOffset(), high = maximumContentOffset();
    offset.y = std::clamp(offset.y, low.y, high.y);
    setContentOffset(offset, animated);
}

// ---- updates ----

void UITableView::recordUpdate(std::string kind, const std::string& what, UITableViewRowAnimation animation) {
    // An insertion of row 3 in section 0 is recorded as "insert 0.3 fade". The list holds the
    // changes of the latest batch, as beginBatch clears it.
    recordedAnimations_.push_back(kind + " " + what + " " + tableRowAnimationName(animation));
}

// The insert, delete, reload and move methods go through here too. They write to update_ from
// their closures, so the shared batch code must have it set while updates runs, and must run
// updates before returning because those closures capture their arguments by reference.
void UITableView::performBatchUpdates(foundation::UniqueFunction<void()> updates,
                                      foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UITableView.performBatchUpdates");
    struct TableBatch final : detail::BatchUpdateParticipant {
        explicit TableBatch(UITableView& table) : table(table), source(table.dataSource_.lock()) {}
        void beginBatch(detail::BatchUpdate& update) override {
            // The row counts before the change come from the model. If it is stale it is built
            // now, so the app should change its data inside the updates block, not ahead of this
            // call.
            table.ensureLayoutModel();
            for (const auto& rows : table.rowTops_) update.oldRowCounts.push_back(static_cast<long>(rows.size()));
            table.recordedAnimations_.clear();
        }
        long sectionsAfterBatch() override {
            // Locked again because the updates block may have replaced the data source. This call
            // must come before rowsAfterBatch, which uses the pointer without a check; without a
            // source the answer is 0, so there is no section to ask about.
            source = table.dataSource_.lock();
            return source ? source->numberOfSectionsInTableView(table) : 0;
        }
        long rowsAfterBatch(long section) override { return source->tableViewNumberOfRowsInSection(table, section); }
        detail::BatchUpdateWording batchWording() const override { return {"table view", "rows"}; }
        void applyBatch(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping) override {
            table.applyUpdate(update, mapping);
        }
        // The model no longer matches the data source, so the next geometry query or layout
        // rebuilds it.
        void discardShownAfterFailedBatch() override { table.modelValid_ = false; }
        // A table outside a window has nothing on screen to animate.
        bool batchAnimationPlays() const override { return UIView::areAnimationsEnabled() && table.window(); }
        UITableView& table;
        std::shared_ptr<UITableViewDataSource> source;
    } participant(*this);
    detail::performBatchUpdate(update_, participant, std::move(updates), std::move(completion));
}

// Runs with the data source already at its new state. Whatever is keyed by index path is
// translated first, while the old maps are intact; then the model is rebuilt, the kept cells are
// measured again and the rows are laid out.
void UITableView::applyUpdate(const detail::BatchUpdate& update, const detail::BatchUpdateMapping& mapping) {
    // Kept cells follow their rows; deleted and reloaded ones go back to the pools.
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> remapped;
    auto oldSelected = std::move(selected_);
    selected_.clear();
    auto mapPath = [&](const IndexPath& path) { return mapping.newIndexPath(path); };
    // Rows out of view that stay keep the height they were measured at, wherever they move:
    // falling back to their estimates would shift every row below them, and with them what the
    // offset shows. Rows in view, reloaded rows and the views of sections in view are measured again.
    std::map<IndexPath, CGFloat> keptRowHeights;
    for (const auto& [path, height] : measuredRowHeights_) {
        // These paths are the old ones, as are those in reloadedRows. A visible row is measured
        // from its cell further down, and a reloaded row may come back with other content.
        if (visible_.contains(path) || update.reloadedRows.contains(path)) continue;
        if (auto to = mapPath(path)) keptRowHeights.emplace(*to, height);
    }
    auto keptSupplementHeights = [&](const std::map<long, CGFloat>& measured,
                                     const std::map<long, UIViewPtr>& shown) {
        std::map<long, CGFloat> kept;
        for (const auto& [section, height] : measured) {
            if (shown.contains(section) || update.reloadedSections.contains(section)) continue;
            // The mapping lists the sections that survive. If section 0 is deleted, a height of 40
            // measured for section 2 is kept under section 1; the deleted section finds no entry
            // and is dropped.
            if (auto to = mapping.sectionMap().find(section); to != mapping.sectionMap().end())
                kept.emplace(to->second, height);
        }
        return kept;
    };
    // Must come before dropVisibleSupplements, which empties the maps that tell which sections are
    // in view.
    auto keptHeaderHeights = keptSupplementHeights(measuredHeaderHeights_, visibleHeaders_);
    auto keptFooterHeights = keptSupplementHeights(measuredFooterHeights_, visibleFooters_);
    for (auto& [path, cell] : visible_) {
        // A reloaded row is treated like a deleted one, so the data source is asked for its cell
        // again in the layout below. Its old cell goes to the pool and may be the one that
        // returns.
        auto to = update.reloadedRows.contains(path) ? std::nullopt : mapPath(path);
        if (to)
            remapped[*to] = cell;
        else
            enqueueCell(cell, path, true);
    }
    // Selection follows the rows to their new paths. A deleted row drops out of it without a call
    // to the delegate.
    for (const auto& path : oldSelected)
        if (auto to = mapPath(path)) selected_.insert(*to);
    visible_ = std::move(remapped);
    // Sections may have moved: the views of those in view are asked for again.
    dropVisibleSupplements();
    // The kept heights go in before the rebuild, so heightForRow finds them and does not fall back
    // to estimates.
    measuredRowHeights_ = std::move(keptRowHeights);
    measuredHeaderHeights_ = std::move(keptHeaderHeights);
    measuredFooterHeights_ = std::move(keptFooterHeights);
    modelValid_ = false;
    ensureLayoutModel();
    // The kept cells in view may have changed their content (an expanded text): each is measured
    // again where it stands.
    const CGFloat width = bounds().width();
    bool moved = false;
    for (const auto& [path, cell] : visible_) {
        // Removed first, or heightForRow would return the recorded height and the row would never
        // count as unmeasured.
        measuredRowHeights_.erase(path);
        // Rows with a fixed height keep it. For the rest, the path indexes the new model directly,
        // so the mapping has to agree with the data source's new counts.
        if (!heightForRow(path).second) continue;
        const CGFloat fitted = cell->fittingHeightForWidth(width);
        measuredRowHeights_[path] = fitted;
        rowEstimated_[path.section][path.row] = false;
        moved |= fitted != rowHeights_[path.section][path.row];
        rowHeights_[path.section][path.row] = fitted;
    }
    // The rows are placed again before the layout below decides which are in view; otherwise it
    // would choose by the old heights.
    if (moved) relayoutTops();
    layoutVisibleRows();
}

// Outside performBatchUpdates this is a batch of its own, so the data source must already count
// the new rows when the call ends.
void UITableView::insertRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (const auto& p : indexPaths) {
            update_->insertedRows.insert(p);
            recordUpdate("insert", tableIndexPathText(p), animation);
        }
        // The flag is shared by the batch: one change with an animation makes it animated, and a
        // later change with none does not reset it.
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

// Paths refer to the table before the batch, because applyUpdate compares them with the cells
// shown then.
void UITableView::reloadRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (const auto& p : indexPaths) {
            update_->reloadedRows.insert(p);
            recordUpdate("reload", tableIndexPathText(p), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

// Has no animation argument, so it is recorded as "move 0.1->0.4 automatic" and makes the batch
// animated.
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

// Section numbers are those before the batch; applyUpdate drops the measured header and footer
// heights under them.
void UITableView::reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    performBatchUpdates([&] {
        for (long s : sections) {
            update_->reloadedSections.insert(s);
            recordUpdate("reloadSection", std::to_string(s), animation);
        }
        update_->animated |= animation != UITableViewRowAnimation::none;
    });
}

// Updates cells in place, without going through the pool or a batch. The row count must not have
// changed, because the model is kept.
void UITableView::reconfigureRows(const std::vector<IndexPath>& indexPaths) {
    foundation::dispatchPreconditionOnMain("UITableView.reconfigureRows");
    auto source = dataSource_.lock();
    if (!source) return;
    ensureLayoutModel();
    CGFloat width = bounds().width();
    bool moved = false;
    for (const auto& path : indexPaths) {
        auto found = visible_.find(path);
        // Rows out of view have no cell to update. They get their new content when the data source
        // is asked for them on display, but a height measured earlier stays.
        if (found == visible_.end()) continue;
        auto cell = found->second;
        // While this is set, dequeueing for the same path and identifier returns the row's current
        // cell, so the data source's usual cell code updates it in place.
        reconfiguring_.emplace(path, cell);
        auto answered = source->tableViewCellForRowAtIndexPath(*this, path);
        // Cleared straight after the call, so later dequeues for this path use the pool again.
        reconfiguring_.reset();
        if (!answered) {
            foundation::NSException::raise(
                std::string(foundation::NSInternalInconsistencyException),
                "UITableView dataSource returned a nil cell for row at index path: " + tableIndexPathText(path));
        }
        if (answered != cell) {
            // Another cell took the row: the old one goes back to its pool.
            enqueueCell(cell, path, true);
            visible_[path] = answered;
            if (answered->isSelected() != selected_.contains(path))
                answered->setSelected(selected_.contains(path), false);
            if (auto d = tableDelegate_.lock()) d->tableViewWillDisplayCell(*this, *answered, path);
        }
        // Without this, heightForRow would find the old measurement and the new content would keep
        // the old height.
        measuredRowHeights_.erase(path);
        if (heightForRow(path).second) {
            CGFloat fitted = answered->fittingHeightForWidth(width);
            measuredRowHeights_[path] = fitted;
            // Compared before the overwrite on the next step. Positions are computed once after
            // the loop, however many rows changed.
            moved |= fitted != rowHeights_[path.section][path.row];
            rowHeights_[path.section][path.row] = fitted;
        }
    }
    if (moved) relayoutTops();
    layoutVisibleRows();
}

// ---- selection ----

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // The set is ordered, so with several rows selected this is the lowest path, not the latest
    // selection.
    return *selected_.begin();
}

std::vector<IndexPath> UITableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// selected_ is the record and the cell merely shows it, so a row out of view can be selected and
// its cell picks that up later. The delegate is not told here; the user... methods do that
// themselves.
void UITableView::setCellSelected(const IndexPath& indexPath, bool selected, bool animated) {
    if (selected)
        selected_.insert(indexPath);
    else
        selected_.erase(indexPath);
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(selected, animated);
}

// Selection from code: the delegate gets no will or did calls. No index path clears the selection,
// even when several rows are allowed.
void UITableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated,
                            UITableViewScrollPosition position) {
    foundation::dispatchPreconditionOnMain("UITableView.selectRow");
    const bool keepsOthers = allowsMultipleSelection_ || (editing_ && multipleSelectionDuringEditing_);
    if (!keepsOthers || !indexPath) {
        // Walks a copy, because setCellSelected erases from selected_ and would invalidate the
        // iterator. The requested row is left out so it does not flicker off and on.
        for (auto path : std::set<IndexPath>(selected_))
            if (!indexPath || path != *indexPath) setCellSelected(path, false, animated);
    }
    if (!indexPath || !allowsSelection_) return;
    setCellSelected(*indexPath, true, animated);
    // Here a position of none means no scrolling at all, whereas scrollToRow takes it as the
    // shortest scroll that shows the row.
    if (position != UITableViewScrollPosition::none) scrollToRow(*indexPath, position, animated);
}

void UITableView::deselectRow(const IndexPath& indexPath, bool animated) {
    foundation::dispatchPreconditionOnMain("UITableView.deselectRow");
    setCellSelected(indexPath, false, animated);
}

// The second parameter is unnamed and has no effect: the change is not animated. Setting the
// current value again returns early, so the selection and an open swipe survive it.
void UITableView::setEditing(bool editing, bool) {
    foundation::dispatchPreconditionOnMain("UITableView.setEditing");
    if (editing_ == editing) return;
    editing_ = editing;
    swipedRow_.reset();
    swipeConfiguration_.reset();
    // Selection does not carry across editing.
    for (auto path : std::set<IndexPath>(selected_)) setCellSelected(path, false, false);
}

// An earlier swipe is closed first, whatever comes of the new one. The result is nil while
// editing, for rows the data source does not let be edited, and when the delegate offers no
// actions.
std::shared_ptr<UISwipeActionsConfiguration> UITableView::userSwipeRow(const IndexPath& indexPath, bool trailing) {
    swipedRow_.reset();
    swipeConfiguration_.reset();
    auto d = tableDelegate_.lock();
    if (!d || editing_) return nullptr;
    if (auto source = dataSource_.lock(); source && !source->tableViewCanEditRowAtIndexPath(*this, indexPath))
        return nullptr;
    auto configuration = trailing ? d->tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath)
                                  : d->tableViewLeadingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath);
    if (!configuration || configuration->actions().empty()) return nullptr;
    // Kept for userTapSwipeAction, which takes the row and the actions from here. At most one row
    // is open at a time.
    swipedRow_ = indexPath;
    swipeConfiguration_ = configuration;
    return configuration;
}

// False means there was nothing to tap: no open swipe, or an index past its actions.
bool UITableView::userTapSwipeAction(std::size_t index) {
    if (!swipeConfiguration_ || index >= swipeConfiguration_->actions().size()) return false;
    auto action = swipeConfiguration_->actions()[index];
    auto row = swipedRow_;
    // The cell is the view handed to the handler. It is nil if the row has scrolled out of view
    // since the swipe.
    UIViewPtr source = row ? std::static_pointer_cast<UIView>(cellForRowAtIndexPath(*row)) : nullptr;
    // The handler may keep its completion for as long as it likes; a weak pointer keeps that from
    // holding the table alive.
    std::weak_ptr<UITableView> weakSelf = std::static_pointer_cast<UITableView>(sharedView());
    auto configuration = swipeConfiguration_;
    // An action without a handler still counts as tapped. Nothing finishes it, so the swipe stays
    // open.
    if (!action->handler()) return true;
    action->handler()(*action, source, [weakSelf, configuration](bool) {
        auto self = weakSelf.lock();
        // If another row was swiped before the handler finished, the configuration differs and the
        // late completion leaves the new swipe open.
        if (self && self->swipeConfiguration_ == configuration) {
            self->swipedRow_.reset();
            self->swipeConfiguration_.reset();
        }
    });
    return true;
}

// Opens the swipe like a short one and then runs the first action. When full swipes are not
// allowed the result is false, but the row stays open with its actions.
bool UITableView::userFullSwipeRow(const IndexPath& indexPath, bool trailing) {
    auto configuration = userSwipeRow(indexPath, trailing);
    if (!configuration || !configuration->performsFirstActionWithFullSwipe()) return false;
    return userTapSwipeAction(0);
}

// A user's tap, with the delegate's say at each step. Three cases: editing with multiple selection
// toggles the row, a selected row in a multiple selection is deselected, and otherwise the row is
// selected and, in a single selection, replaces the others.
void UITableView::userSelectRow(const IndexPath& indexPath) {
    if (editing_ && multipleSelectionDuringEditing_) {
        // Rows that cannot be edited take no part in the editing selection.
        if (auto source = dataSource_.lock(); source && !source->tableViewCanEditRowAtIndexPath(*this, indexPath))
            return;
        // Editing with multiple selection: a tap toggles the row.
        auto d = tableDelegate_.lock();
        if (selected_.contains(indexPath)) {
            setCellSelected(indexPath, false, true);
            if (d) d->tableViewDidDeselectRowAtIndexPath(*this, indexPath);
        } else {
            // The delegate may redirect the tap to another row or refuse it with none. The
            // did-select call then names the row really selected, not the one tapped.
            auto target =
                d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
            if (!target) return;
            setCellSelected(*target, true, true);
            if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
        }
        return;
    }
    // Editing with multiple selection has been dealt with above, so here editing means that taps
    // select nothing.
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
    // Asked before any other row is deselected, so a refusal leaves the current selection as it
    // was.
    auto target = d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : std::optional<IndexPath>(indexPath);
    if (!target) return;
    if (!allowsMultipleSelection_) {
        // A copy again, since rows are erased during the walk. Tapping the selected row skips it
        // here, so it gets no deselect calls but is reported as selected once more.
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path == *target) continue;
            auto old = d ? d->tableViewWillDeselectRowAtIndexPath(*this, path) : std::optional<IndexPath>(path);
            // The delegate can hold on to the old row, in which case it stays selected beside the
            // new one.
            if (!old) continue;
            setCellSelected(*old, false, true);
            if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *old);
        }
    }
    // With row 1 selected and row 3 tapped, the calls come as will-select 3, will-deselect 1,
    // did-deselect 1, did-select 3.
    setCellSelected(*target, true, true);
    if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

// A cell's accessory button reports to the table it shows in.
void UITableViewCell::accessoryButtonTapped() {
    // The cell holds no link to its table, so it climbs the superviews and stops at the nearest
    // table, even when that one lies inside another. A cell the table does not list as visible
    // reports nothing.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto table = std::dynamic_pointer_cast<UITableView>(view)) {
            if (auto path = table->indexPathForCell(*this)) table->userTapAccessoryButton(*path);
            return;
        }
    }
}

void UITableView::userTapAccessoryButton(const IndexPath& indexPath) {
    if (auto d = tableDelegate_.lock()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, indexPath);
}

void UITableView::didMoveToWindow() {
    UIScrollView::didMoveToWindow();
    // The recognizer needs a shared pointer to the table, which does not exist yet in the
    // constructor. It is made on the first window and kept, so moving between windows does not add
    // a second one that would select twice.
    if (window() && !tap_) {
        auto self = std::static_pointer_cast<UITableView>(sharedView());
        tap_ = std::make_shared<UITapGestureRecognizer>(self, selector<&UITableView::handleTap>("handleTap:"));
        // Touches still reach the views in the cells, so buttons and switches keep working beside
        // the table's own recognizer.
        tap_->setCancelsTouchesInView(false);
        addGestureRecognizer(tap_);
    }
}

void UITableView::handleTap(UITapGestureRecognizer* tap) {
    if (!tap || tap->state() != UIGestureRecognizerState::ended) return;
    // In the table's own coordinates, which move with the scrolling, so the point can be compared
    // with the row positions directly.
    auto point = tap->locationInView(sharedView());
    // A control inside a row (the detail button, a switch) takes the tap for itself.
    for (auto hit = hitTest(point); hit && hit.get() != this; hit = hit->superview())
        if (std::dynamic_pointer_cast<UIControl>(hit)) return;
    // A tap on a header, a footer or the empty space below the rows finds no index path and does
    // nothing.
    if (auto path = indexPathForRowAtPoint(point)) userSelectRow(*path);
}

}  // namespace uikit
