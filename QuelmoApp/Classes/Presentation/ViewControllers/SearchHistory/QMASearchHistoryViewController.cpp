/*
 * Shows the search history as a table with one card per section and handles opening, deleting and
 * subscribing to entries. Appearing starts a fetch whose result comes back through displayData,
 * which replaces two parallel lists, the card models and the stored entries, both indexed by
 * section. Swipe, card button and edit mode deletions all go through the entries manager, which
 * calls back here to delete from storage and to shrink the lists. The managers and the interactor
 * exist only after viewDidLoad.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryViewController.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat historyCardHeight = 250;
constexpr uikit::CGFloat historyNoDataHeight = 44;
constexpr uikit::CGFloat historyCellWidth = 375;

// Builds the placeholder row for an empty history. Its label is found again by tag 1 when the row
// is filled, so the two places must agree. At width 375 the label is 343 wide, leaving 16 on each
// side, and its flexible width keeps those margins when the cell is resized.
uikit::UIViewPtr makeNoDataCell(uikit::UICoder&) {
    auto cell = std::make_shared<uikit::UITableViewCell>(uikit::UITableViewCellStyle::defaultStyle,
                                                         std::string(QMASearchHistoryNoDataCellIdentifier));
    cell->setFrame({0, 0, historyCellWidth, historyNoDataHeight});
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 0, historyCellWidth - 32, historyNoDataHeight});
    label->setTag(1);
    label->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
    label->setTextColor(quelmoGrey60());
    label->setTextAlignment(uikit::NSTextAlignment::center);
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    cell->contentView()->addSubview(label);
    return cell;
}

// The cast is unchecked and relies on sharedController() giving the shared pointer of this same
// screen.
std::shared_ptr<QMASearchHistoryViewController> sharedHistory(QMASearchHistoryViewController& screen) {
    return std::static_pointer_cast<QMASearchHistoryViewController>(screen.sharedController());
}

}  // namespace

// Describes the screen in code and registers it once per process, however many threads or callers
// arrive. The prototype identifiers used here must be the ones the table dequeues by, and the
// lambda and makeNoDataCell build the cells for them.
void registerSearchHistoryStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(QMASearchHistorySceneIdentifier);
        auto scene = uikit::UIStoryboardScene::of<QMASearchHistoryViewController>();
        scene.prototypeCells[std::string(QMASearchHistoryParameterCellIdentifier)] =
            [](uikit::UICoder&) -> uikit::UIViewPtr { return makeSearchParameterCell(); };
        scene.prototypeCells[std::string(QMASearchHistoryNoDataCellIdentifier)] = makeNoDataCell;
        definition.scenes.emplace(std::string(QMASearchHistorySceneIdentifier), std::move(scene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMASearchHistoryStoryboardName), std::move(definition));
    });
}

// Both action slots start with a default, so they can be called before anyone replaces them: one
// switches to the search tab's screen without parameters, the other does nothing.
QMASearchHistoryViewController::QMASearchHistoryViewController(uikit::UICoder& coder)
    : uikit::UITableViewController(coder, uikit::UITableViewStyle::plain),
      showSearch_([] { QMANavigationManager::shared()->switchToSearchViewControllerWith(nullptr); }),
      // Alert creation belongs to the saved-search screens, which fill this slot.
      createAlert_([](const std::shared_ptr<quelmodal::QMDESearchParameter>&) {}) {}

// Registration has to come before the lookup by name, which needs the definition to be there. The
// result is null if the initial scene is of another type.
std::shared_ptr<QMASearchHistoryViewController> QMASearchHistoryViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMASearchHistoryViewController::instance");
    registerSearchHistoryStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMASearchHistoryStoryboardName), nullptr);
    return std::dynamic_pointer_cast<QMASearchHistoryViewController>(storyboard->instantiateInitialViewController());
}

// Replaces both lists together. Index n in one must describe index n in the other, because a
// single section number is used for both.
void QMASearchHistoryViewController::setSearch(std::vector<QMASearchHistoryViewModel> models,
                                               QMASearchHistoryEntries entries) {
    searchHistoryModels_ = std::move(models);
    searchParameterItems_ = std::move(entries);
}

void QMASearchHistoryViewController::deleteModelEntriesForIndexes(const std::vector<long>& sections) {
    // The set drops duplicates and runs from the highest section down, so an erase never moves an
    // index still to come. For A, B, C, D and sections 0, 2, 2 it erases C, then A, and leaves B,
    // D. Going upwards, erasing A first would make index 2 point to D.
    std::set<long, std::greater<>> descending(sections.begin(), sections.end());
    for (long section : descending) {
        const auto at = static_cast<std::size_t>(section);
        if (section < 0) continue;
        // Each list is checked against its own size, so a section past the end of one is skipped
        // there and still removed from the other.
        if (at < searchHistoryModels_.size()) searchHistoryModels_.erase(searchHistoryModels_.begin() + section);
        if (at < searchParameterItems_.size()) searchParameterItems_.erase(searchParameterItems_.begin() + section);
    }
}

// Greys out the button of the card whose subscribe press started the alert. The remembered cell is
// cleared before use, so one press is answered at most once, and nothing happens if the cell is
// already gone.
void QMASearchHistoryViewController::didCreateAlert(const std::shared_ptr<quelmodal::QMDESNSSubscription>&) {
    auto cell = cellToCreateAlert_.lock();
    cellToCreateAlert_.reset();
    if (!cell) return;
    if (auto button = cell->subscribeButton.lock()) {
        button->setEnabled(false);
        button->setBackgroundColor(quelmoGrey40());
        button->setTitle(foundation::NSLocalizedString("searchSubscription.created.title"),
                         uikit::UIControlStateDisabled);
    }
}

void QMASearchHistoryViewController::selectAllRows() {
    auto table = tableView();
    for (long section = 0; section < table->numberOfSections(); ++section) {
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            const auto path = uikit::IndexPath::forRow(row, section);
            // Rows the table may not highlight are left out, so a bulk selection follows the same
            // rule as a tap.
            if (!tableViewShouldHighlightRowAtIndexPath(*table, path)) continue;
            table->selectRow(path, false, uikit::UITableViewScrollPosition::none);
        }
    }
}

void QMASearchHistoryViewController::displayData(QMASearchHistoryEntries searchParams,
                                                 std::vector<QMASearchHistoryViewModel> models) {
    setSearch(std::move(models), std::move(searchParams));
    // The count comes from the member because searchParams was moved into it one line earlier.
    QMAnalytics::History::screen(static_cast<std::int64_t>(searchParameterItems_.size())).track();
    // Before the view is loaded the data is only stored, and asking for the table here is avoided.
    if (isViewLoaded()) tableView()->reloadData();
}

void QMASearchHistoryViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    // The interactor and both managers are wired to this screen here, so calls that arrive earlier
    // must cope with null members, as fetch and updateEditModeFromCount do.
    auto self = sharedHistory(*this);
    auto presenter = std::make_shared<QMASearchHistoryViewControllerPresenter>(
        std::static_pointer_cast<QMASearchHistoryDisplayable>(self));
    interactor_ = std::make_shared<QMASearchHistoryViewControllerInteractor>(presenter);
    const auto title = foundation::NSLocalizedString("search.tab.history.short");
    setTitle(title);
    navigationItem()->setTitle(title);
    editManager_ = QMATableViewControllerEditManager::create(self);
    editManager_->delegate = std::static_pointer_cast<QMATableViewControllerEditManagerDelegate>(self);
    editManager_->setupUI();
    if (auto navigation = navigationController()) navigation->view()->setBackgroundColor(view()->backgroundColor());
    auto table = tableView();
    // Deleting in edit mode works on the table's selected rows, so several must be selectable at
    // once while editing.
    table->setAllowsMultipleSelectionDuringEditing(true);
    entriesManager_ = QMATableViewControllerEntriesManager::create(table);
    entriesManager_->delegate = std::static_pointer_cast<QMATableViewControllerEntriesManagerDelegate>(self);
}

void QMASearchHistoryViewController::viewWillAppear(bool animated) {
    uikit::UITableViewController::viewWillAppear(animated);
    // On the main thread the whole fetch runs synchronously down to displayData. The edit mode set
    // at the end of this method therefore reflects the new entry count, which is why the fetch
    // comes first.
    fetch();
    view()->setBackgroundColor(quelmoWhite());
    tableView()->setBackgroundColor(quelmoWhite());
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::always);
    if (auto navigation = navigationController()) navigation->navigationBar()->setPrefersLargeTitles(true);
    updateEditModeFromCount();
}

void QMASearchHistoryViewController::viewWillDisappear(bool animated) {
    uikit::UITableViewController::viewWillDisappear(animated);
    navigationItem()->setLargeTitleDisplayMode(uikit::UINavigationItemLargeTitleDisplayMode::never);
    // Hides the edit controls while the screen is away; viewWillAppear brings them back according
    // to the entry count.
    if (editManager_) editManager_->setEditMode(QMATableViewControllerEditMode::hidden);
}

// Edit, cancel and the end of a removal all pass through here, which keeps the editing state of
// the screen and of its table in step.
void QMASearchHistoryViewController::setEditing(bool editing, bool animated) {
    uikit::UITableViewController::setEditing(editing, animated);
    tableView()->setEditing(editing, animated);
}

void QMASearchHistoryViewController::fetch() {
    if (interactor_) interactor_->fetchSearchHistoryData();
}

void QMASearchHistoryViewController::updateEditModeFromCount() {
    if (!editManager_) return;
    editManager_->setEditMode(searchParameterItems_.empty() ? QMATableViewControllerEditMode::disabled
                                                            : QMATableViewControllerEditMode::enabled);
}

// Each entry has its own section. An empty history still reports one, which holds the placeholder
// row: 0 entries give 1 section, 3 entries give 3.
long QMASearchHistoryViewController::numberOfSectionsInTableView(uikit::UITableView&) {
    return std::max<long>(1, static_cast<long>(searchParameterItems_.size()));
}

std::shared_ptr<uikit::UITableViewCell> QMASearchHistoryViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section);
    // Besides the empty history, this catches a section beyond the end of either list, so both
    // lookups further down stay in range.
    if (searchParameterItems_.empty() || section >= searchParameterItems_.size() ||
        section >= searchHistoryModels_.size()) {
        auto cell = tableView.dequeueReusableCell(std::string(QMASearchHistoryNoDataCellIdentifier), indexPath);
        if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(1)))
            label->setText(foundation::NSLocalizedString("searchSubscription.noData"));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QMASearchParameterCell>(
        tableView.dequeueReusableCell(std::string(QMASearchHistoryParameterCellIdentifier), indexPath));
    cell->configureWithModel(searchHistoryModels_[section], searchParameterItems_[section]);
    // Set on every pass because a dequeued cell may be a reused one; the card's buttons report
    // back through this delegate.
    cell->delegate = std::static_pointer_cast<QMASearchParameterCellDelegate>(sharedHistory(*this));
    return cell;
}

bool QMASearchHistoryViewController::tableViewCanEditRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) {
    return !searchParameterItems_.empty();
}

uikit::CGFloat QMASearchHistoryViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView&,
                                                                                const uikit::IndexPath&) {
    // Heights follow the same emptiness test as the cells: 44 for the placeholder, 250 for a card.
    return searchParameterItems_.empty() ? historyNoDataHeight : historyCardHeight;
}

void QMASearchHistoryViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                      const uikit::IndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section);
    // While editing, a tap marks a row for deletion and must not open it; the placeholder row has
    // nothing to open.
    if (searchParameterItems_.empty() || tableView.isEditing() || section >= searchParameterItems_.size()) return;
    const auto& entry = searchParameterItems_[section];
    QMAnalyticsObjc::history()->listingSelectedInList(entry).track();
    pushResultPage(entry);
}

void QMASearchHistoryViewController::pushResultPage(const std::shared_ptr<quelmodal::QMDESearchParameter>& entry) {
    auto navigation = navigationController();
    // A null entry or a screen outside a navigation controller leaves the tap without effect. The
    // result page receives the entry's object ID, not the entry.
    if (!entry || !navigation) return;
    navigation->pushViewController(std::make_shared<SearchResultPageViewController>(entry->objectID()), true);
}

std::shared_ptr<uikit::UISwipeActionsConfiguration>
QMASearchHistoryViewController::tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(
    uikit::UITableView&, const uikit::IndexPath& indexPath) {
    // The placeholder row gets no swipe actions.
    if (searchParameterItems_.empty()) return nullptr;
    // The action can outlive the screen, so it holds it weakly. The completion handler is told
    // whether the screen was still there, and so whether a deletion was requested.
    std::weak_ptr<QMASearchHistoryViewController> weak = sharedHistory(*this);
    auto remove = std::make_shared<uikit::UIContextualAction>(
        uikit::UIContextualActionStyle::destructive, foundation::NSLocalizedString("button.delete"),
        [weak, indexPath](uikit::UIContextualAction&, const uikit::UIViewPtr&, foundation::UniqueFunction<void(bool)> done) {
            auto screen = weak.lock();
            if (screen) screen->commitDeleteForRowAtIndexPath(indexPath);
            if (done) done(screen != nullptr);
        });
    return std::make_shared<uikit::UISwipeActionsConfiguration>(
        std::vector<std::shared_ptr<uikit::UIContextualAction>>{remove});
}

void QMASearchHistoryViewController::commitDeleteForRowAtIndexPath(const uikit::IndexPath& indexPath) {
    entriesManager_->removeEntries({indexPath});
    updateEditModeFromCount();
}

void QMASearchHistoryViewController::cellDidPressSubscribe(
    QMASearchParameterCell& cell, const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    QMAGtmTrackingManager::sharedInstance()->fastlaneButtonClick("adhoc_alert_create_history", "alert_create_history");
    // The cell is remembered before the slot is called, so didCreateAlert finds it even if the
    // slot answers at once. The weak reference does not keep the card alive during alert creation.
    cellToCreateAlert_ = std::static_pointer_cast<QMASearchParameterCell>(cell.shared_from_this());
    if (createAlert_) createAlert_(parameter);
}

void QMASearchHistoryViewController::cellDidPressDelete(QMASearchParameterCell& cell) {
    // The position is looked up at the moment of the press, since earlier deletions move cards:
    // once section 0 is removed, the card from section 1 sits in section 0. A cell no longer in
    // the table has no path, and the press is ignored.
    auto path = tableView()->indexPathForCell(cell);
    if (!path) return;
    entriesManager_->removeEntries({*path});
}

void QMASearchHistoryViewController::editManagerDidPressEditBarButton(QMATableViewControllerEditManager&) {
    // Any editing state already active is ended first, without animation, so the animated start
    // always begins from a table that is not editing.
    setEditing(false, false);
    setEditing(true, true);
}

void QMASearchHistoryViewController::editManagerDidPressCancelBarButton(QMATableViewControllerEditManager&) {
    setEditing(false, true);
}

void QMASearchHistoryViewController::editManagerDidPressDeleteBarButton(QMATableViewControllerEditManager& manager) {
    // With nothing selected the user is asked to pick entries, and no confirmation is shown; edit
    // mode stays on.
    if (tableView()->indexPathsForSelectedRows().empty()) {
        manager.presentSelectItemsAlert(foundation::NSLocalizedString("history.select.title"),
                                        foundation::NSLocalizedString("history.please.select"));
        return;
    }
    std::weak_ptr<QMASearchHistoryViewController> weak = sharedHistory(*this);
    manager.presentConfirmDeleteItemsAlert(
        foundation::NSLocalizedString("history.delete.title"), foundation::NSLocalizedString("history.confirm.delete"),
        [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            // The rows selected when the user confirms, not when the alert opened.
            screen->entriesManager_->removeEntries(screen->tableView()->indexPathsForSelectedRows());
        },
        nullptr);
}

bool QMASearchHistoryViewController::entriesManagerCanRemoveEntriesAt(const std::vector<uikit::IndexPath>&) {
    return !searchHistoryModels_.empty();
}

// Deletes the entry from storage while the list still holds it. This must run before
// deleteModelEntriesForIndexes, as afterwards the same section would name a different entry or
// none. Without an object service the stored entry stays.
void QMASearchHistoryViewController::entriesManagerWillRemoveEntryAt(const uikit::IndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section);
    if (section >= searchParameterItems_.size()) return;
    if (auto objects = quelmodal::QMDServiceFactory::objectService())
        objects->deleteSearchHistoryItem(searchParameterItems_[section]);
}

// Shrinks both lists before the table's batch update, because the table asks for its section count
// again during the update and must see the new state. Only the section of each path matters, as
// every card has a section to itself.
void QMASearchHistoryViewController::tableViewWillPrepareForBatchUpdatesAt(
    const std::vector<uikit::IndexPath>& indexPaths) {
    std::vector<long> sections;
    for (const auto& path : indexPaths) sections.push_back(path.section);
    deleteModelEntriesForIndexes(sections);
}

void QMASearchHistoryViewController::entriesManagerWillFinishRemovingEntriesAt(const std::vector<uikit::IndexPath>&) {
    setEditing(false, true);
    // Runs after the lists have shrunk, so removing the last entry turns the edit control off.
    updateEditModeFromCount();
}

}  // namespace quelmoapp
