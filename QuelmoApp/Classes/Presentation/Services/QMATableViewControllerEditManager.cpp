/*
 * Runs edit mode for a table screen: buttons in the navigation bar, alerts about the selection,
 * and the animated removal of entries. setupUI places the buttons, setEditMode decides which of
 * them show, and the button handlers switch the mode where needed and pass the press to the
 * delegate. Removal is the work of a second class, which asks its delegate first, announces each
 * entry, runs one batch update and reports its completion. Free helpers at the end work on the
 * rows of one section.
 */
#include "QuelmoApp/Classes/Presentation/Services/QMATableViewControllerEditManager.hpp"

#include <algorithm>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"

namespace quelmoapp {

// The device size is asked once, at the first call, and the chosen set is kept for the life of the
// process. The values are positional and must follow the order of the struct's fields.
const QMAEditManagerLayout& QMAEditManagerLayout::current() {
    static const auto* layout =
        new QMAEditManagerLayout(qmcore::isIphone5Size() ? QMAEditManagerLayout{25, 25, 25, 25, 12, 20, 5, 6}
                                                         : QMAEditManagerLayout{22, 22, 25, 25, 12, 20, 10, 20});
    return *layout;
}

QMATableViewControllerEditManager::QMATableViewControllerEditManager(
    const std::shared_ptr<uikit::UIViewController>& container)
    : tableViewController_(container),
      editBarButton_(uikit::UIButton::buttonWithType(uikit::UIButtonType::custom)),
      cancelBarButton_(uikit::UIButton::buttonWithType(uikit::UIButtonType::custom)),
      deleteBarButton_(uikit::UIButton::buttonWithType(uikit::UIButtonType::custom)),
      markAllBarButton_(uikit::UIButton::buttonWithType(uikit::UIButtonType::custom)) {}

namespace {
constexpr double editBarButtonMinimumSide = 44;
}  // namespace

// Needs the container to be inside a navigation controller already; without a bar it returns false
// before it touches the button.
bool QMATableViewControllerEditManager::placeButton(const std::shared_ptr<uikit::UIButton>& button,
                                                    const uikit::UIImagePtr& image,
                                                    const std::shared_ptr<foundation::NSObject>& target,
                                                    const uikit::Selector& action, double bottom, double trailing,
                                                    double width, double height) {
    auto container = tableViewController_.lock();
    auto navigation = container ? container->navigationController() : nullptr;
    auto bar = navigation ? navigation->navigationBar() : nullptr;
    if (!bar) return false;
    // The icon keeps its size and place; the button around it is at least a finger wide.
    const double buttonWidth = std::max(width, editBarButtonMinimumSide);
    const double buttonHeight = std::max(height, editBarButtonMinimumSide);
    button->setImage(image, uikit::UIControlStateNormal);
    button->addTarget(target, action, uikit::UIControlEventTouchUpInside);
    // Size constraints concern the button alone, so they can be active before it has a superview;
    // the edge constraints below need it in the bar first.
    uikit::NSLayoutConstraint::activateConstraints({button->widthAnchor().constraintEqualToConstant(buttonWidth),
                                                    button->heightAnchor().constraintEqualToConstant(buttonHeight)});
    bar->addSubview(button);
    // Offsets are negative because they run inwards from the bar's edges. Half the added size is
    // taken off so that the centred icon stays put: a 25 wide icon in a 44 wide button at trailing
    // 20 gives -(20 - 9.5) = -10.5, which leaves the icon itself 20 from the edge.
    uikit::NSLayoutConstraint::activateConstraints({
        button->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -(bottom - (buttonHeight - height) / 2)),
        button->trailingAnchor().constraintEqualTo(bar->trailingAnchor(), -(trailing - (buttonWidth - width) / 2)),
    });
    // Otherwise constraints made from the autoresizing mask would clash with the ones above.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return true;
}

// Call it before addButton, which continues from the offset set here. Visibility is left alone:
// setEditMode has to follow to show the right buttons.
void QMATableViewControllerEditManager::setupUI() {
    foundation::dispatchPreconditionOnMain("QMATableViewControllerEditManager::setupUI");
    if (!tableViewController_.lock()) return;
    const auto& l = QMAEditManagerLayout::current();
    // Neighbouring buttons stand at least one hit region apart.
    const double spacer = std::max(l.buttonSpacer, editBarButtonMinimumSide - l.buttonWidth);
    // Throws if no shared_ptr owns the manager, so setupUI cannot run from the constructor.
    auto self = shared_from_this();
    for (const auto& button : {editBarButton_, cancelBarButton_, deleteBarButton_, markAllBarButton_})
        button->setTintColor(quelmoBlue60());
    // The buttons show icons only: their names are what a screen reader says.
    editBarButton_->setAccessibilityLabel(foundation::NSLocalizedString("editManager.button.edit"));
    cancelBarButton_->setAccessibilityLabel(foundation::NSLocalizedString("button.cancel"));
    deleteBarButton_->setAccessibilityLabel(foundation::NSLocalizedString("button.delete"));
    markAllBarButton_->setAccessibilityLabel(foundation::NSLocalizedString("editManager.button.markAll"));
    placeButton(editBarButton_, icons::pencil(), self,
                uikit::selector<&QMATableViewControllerEditManager::editBarButtonPressed>("editBarButtonPressed"),
                l.buttonBottomAnchor, l.buttonTrailingAnchor, l.buttonWidth, l.buttonHeight);
    trailingAnchorOffset_ = l.buttonTrailingAnchor;
    // Cancel shares the trailing end of the bar with the edit button; no mode shows the two
    // together.
    placeButton(cancelBarButton_, icons::xMark(), self,
                uikit::selector<&QMATableViewControllerEditManager::cancelBarButtonPressed>("cancelBarButtonPressed"),
                l.buttonBottomAnchor, l.buttonSetTrailingAnchor, l.buttonSetWidth, l.buttonSetHeight);
    // One step, button width plus spacer, further in than cancel; the mark-all button below stands
    // two steps in.
    placeButton(deleteBarButton_, icons::trash(), self,
                uikit::selector<&QMATableViewControllerEditManager::deleteBarButtonPressed>("deleteBarButtonPressed"),
                l.buttonBottomAnchor, spacer + l.buttonWidth + l.buttonSetTrailingAnchor, l.buttonSetWidth,
                l.buttonSetHeight);
    auto markAll = uikit::UIImage::named("EditModeMarkAllButton");
    if (!markAll) foundation::fatalError("Missing image asset EditModeMarkAllButton");
    placeButton(markAllBarButton_, markAll, self,
                uikit::selector<&QMATableViewControllerEditManager::markAllBarButtonPressed>("markAllBarButtonPressed"),
                l.buttonBottomAnchor, 2 * l.buttonWidth + 2 * spacer + l.buttonSetTrailingAnchor,
                l.buttonSetWidth, l.buttonSetHeight);
}

// The caller looks after the returned button: setEditMode neither shows nor hides it, and it gets
// no tint or accessibility label here.
std::shared_ptr<uikit::UIButton> QMATableViewControllerEditManager::addButton(
    const uikit::UIImagePtr& image, const std::shared_ptr<foundation::NSObject>& target,
    const uikit::Selector& selector) {
    if (!tableViewController_.lock()) return nullptr;
    const auto& l = QMAEditManagerLayout::current();
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    placeButton(button, image, target, selector, l.buttonBottomAnchor,
                trailingAnchorOffset_ + l.buttonSpacer + l.buttonWidth, l.buttonWidth, l.buttonHeight);
    // Moves on so that the next button lands beside this one: from 20, with spacer 10 and width
    // 25, the first goes to 55 and the next to 90.
    trailingAnchorOffset_ += l.buttonSpacer + l.buttonWidth;
    return button;
}

void QMATableViewControllerEditManager::setEditMode(QMATableViewControllerEditMode mode) {
    foundation::dispatchPreconditionOnMain("QMATableViewControllerEditManager::setEditMode");
    // Applied before it is stored, because applyEditMode compares the new mode with the old
    // editMode_ to notice that editing is being left.
    applyEditMode(mode);
    editMode_ = mode;
}

void QMATableViewControllerEditManager::applyEditMode(QMATableViewControllerEditMode mode) {
    using M = QMATableViewControllerEditMode;
    const bool editing = mode == M::editing;
    for (const auto& button : {cancelBarButton_, deleteBarButton_, markAllBarButton_}) button->setHidden(!editing);
    switch (mode) {
        case M::enabled:
        case M::disabled:
            // Set again because editing takes the image away.
            editBarButton_->setImage(icons::pencil(), uikit::UIControlStateNormal);
            editBarButton_->setEnabled(mode == M::enabled);
            editBarButton_->setHidden(false);
            break;
        case M::hidden:
            editBarButton_->setHidden(true);
            // editMode_ is still the previous mode here. The table is taken out of editing just
            // when the container is itself a UITableViewController; the enabled and disabled modes
            // do not touch the table's editing state.
            if (editMode_ == M::editing) {
                if (auto table = std::dynamic_pointer_cast<uikit::UITableViewController>(tableViewController_.lock()))
                    table->tableView()->setEditing(false, false);
            }
            break;
        case M::editing:
            editBarButton_->setImage(nullptr, uikit::UIControlStateNormal);
            editBarButton_->setHidden(true);
            break;
    }
}

// The mode changes before the delegate hears of it, so the delegate already finds the buttons in
// their new state; without a delegate they switch all the same.
void QMATableViewControllerEditManager::editBarButtonPressed() {
    setEditMode(QMATableViewControllerEditMode::editing);
    if (auto target = delegate.lock()) target->editManagerDidPressEditBarButton(*this);
}

void QMATableViewControllerEditManager::cancelBarButtonPressed() {
    setEditMode(QMATableViewControllerEditMode::enabled);
    if (auto target = delegate.lock()) target->editManagerDidPressCancelBarButton(*this);
}

// The mode stays as it is, so the editing buttons remain until a cancel press or a setEditMode
// call changes it.
void QMATableViewControllerEditManager::deleteBarButtonPressed() {
    if (auto target = delegate.lock()) target->editManagerDidPressDeleteBarButton(*this);
}

void QMATableViewControllerEditManager::markAllBarButtonPressed() {
    if (auto target = delegate.lock()) target->editManagerDidPressMarkAllBarButton(*this);
}

void QMATableViewControllerEditManager::presentSelectItemsAlert(const std::optional<std::string>& title,
                                                                const std::optional<std::string>& message) {
    auto top = qmuiviewcontrollers::QMUIAlerts::topViewController();
    if (!top) return;
    auto alert =
        uikit::UIAlertController::alertControllerWithTitle(title, message, uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle));
    top->present(alert, true);
}

// Each handler runs from its button's tap. With no top controller neither is called, so a caller
// must not depend on an answer.
void QMATableViewControllerEditManager::presentConfirmDeleteItemsAlert(const std::optional<std::string>& title,
                                                                       const std::optional<std::string>& message,
                                                                       std::function<void()> confirmationHandler,
                                                                       std::function<void()> cancelationHandler) {
    auto top = qmuiviewcontrollers::QMUIAlerts::topViewController();
    if (!top) return;
    auto alert =
        uikit::UIAlertController::alertControllerWithTitle(title, message, uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        foundation::NSLocalizedString("button.ok"), uikit::UIAlertActionStyle::defaultStyle,
        [confirm = std::move(confirmationHandler)](uikit::UIAlertAction&) {
            // Calling an empty std::function throws, hence the check; either handler may be left
            // out.
            if (confirm) confirm();
        }));
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        foundation::NSLocalizedString("button.cancel"), uikit::UIAlertActionStyle::defaultStyle,
        [cancel = std::move(cancelationHandler)](uikit::UIAlertAction&) {
            if (cancel) cancel();
        }));
    top->present(alert, true);
}

// Sections stand for entries here: the counts before and after are in sections, not rows. An empty
// list, a missing delegate or its refusal ends the call before anything changes.
void QMATableViewControllerEntriesManager::removeEntries(const std::vector<uikit::IndexPath>& indexPaths) {
    foundation::dispatchPreconditionOnMain("QMATableViewControllerEntriesManager::removeEntries");
    if (indexPaths.empty()) return;
    auto owner = delegate.lock();
    if (!owner || !owner->entriesManagerCanRemoveEntriesAt(indexPaths)) return;
    auto table = tableView_.lock();
    if (!table) foundation::fatalError("QMATableViewControllerEntriesManager: the table view is gone");
    const long sections = table->numberOfSections();
    if (sections < 1) foundation::fatalError("QMATableViewControllerEntriesManager: the table has no section");
    itemsBeforeDelete_ = static_cast<unsigned long>(sections);

    // keep and remove split the sections between them: with four sections and paths in 1 and 3,
    // remove is {1, 3} and keep is {0, 2}.
    std::set<long> keep;
    for (long s = 0; s < sections; ++s) keep.insert(s);
    std::set<long> remove;
    for (const auto& path : indexPaths) {
        owner->entriesManagerWillRemoveEntryAt(path);
        remove.insert(path.section);
        keep.erase(path.section);
    }

    // Weak, so a pending update keeps neither the manager nor the table alive; the paths are
    // copied, since the completion can run after the caller's vector is gone.
    std::weak_ptr<QMATableViewControllerEntriesManager> weakSelf = weak_from_this();
    std::weak_ptr<uikit::UITableView> weakTable = table;
    const auto paths = indexPaths;
    table->performBatchUpdates(
        [weakSelf, weakTable, paths, keep, remove]() mutable {
            auto self = weakSelf.lock();
            auto tableView = weakTable.lock();
            if (!self || !tableView) return;
            auto owner = self->delegate.lock();
            // The table checks its row and section counts against the data source when the batch
            // ends, so the model has to match the deletions by then.
            if (owner) owner->tableViewWillPrepareForBatchUpdatesAt(paths);
            // With nothing left, section 0 is reloaded further down, and one batch cannot both
            // delete and reload a section.
            if (!owner || owner->isDataModelEmpty()) remove.erase(0);
            if (owner) owner->tableViewPerformsBatchUpdatesFor(paths);

            std::vector<uikit::IndexPath> rows;
            for (long section : remove) {
                // Deleting the single row would leave an empty section behind, so such a section
                // goes as a whole.
                if (tableView->numberOfRowsInSection(section) == 1) continue;
                auto first = std::find_if(paths.begin(), paths.end(),
                                          [section](const uikit::IndexPath& p) { return p.section == section; });
                if (first != paths.end()) rows.push_back(*first);
            }
            if (!rows.empty()) {
                tableView->deleteRows(rows, uikit::UITableViewRowAnimation::automatic);
                // One batch can need both kinds of deletion: for row 0 of a one-row section 1 and
                // row 1 of a longer section 2, the row leaves section 2 while section 1 goes
                // whole.
                std::set<long> wholeSections;
                for (const auto& path : paths)
                    if (std::find(rows.begin(), rows.end(), path) == rows.end()) wholeSections.insert(path.section);
                if (!wholeSections.empty())
                    tableView->deleteSections(wholeSections, uikit::UITableViewRowAnimation::automatic);
            } else {
                // No row was picked, so the sections in remove had one row each; remove can be
                // empty here if the last entry stood in section 0.
                tableView->deleteSections(remove, uikit::UITableViewRowAnimation::automatic);
            }
            // keep holds just the untouched sections, so none of them is deleted in the same
            // batch.
            if (owner && !owner->isDataModelEmpty())
                tableView->reloadSections(keep, uikit::UITableViewRowAnimation::automatic);
            else
                tableView->reloadSections({0}, uikit::UITableViewRowAnimation::automatic);
        },
        [weakSelf, paths, sections](bool finished) {
            auto self = weakSelf.lock();
            if (!self) return;
            // More entries than sections is outside the list shape served; the count stops at zero.
            const auto before = static_cast<unsigned long>(sections);
            // Set before the delegate is told, so it can read the new count there: five sections
            // and two paths give 3.
            self->itemsAfterDelete_ = before > paths.size() ? before - paths.size() : 0;
            if (auto owner = self->delegate.lock()) owner->tableViewDidCompleteBatchUpdatesFor(paths, finished);
        });
    // Runs as soon as the batch call returns, possibly before its completion, so itemsAfterDelete_
    // may still hold an old value at this point.
    owner->entriesManagerWillFinishRemovingEntriesAt(indexPaths);
}

std::vector<uikit::IndexPath> indexPathsIn(uikit::UITableView& tableView, long section) {
    std::vector<uikit::IndexPath> paths;
    // An unknown section gives an empty list instead of a failing row query.
    if (section < 0 || section >= tableView.numberOfSections()) return paths;
    const long rows = tableView.numberOfRowsInSection(section);
    for (long row = 0; row < rows; ++row) paths.push_back(uikit::IndexPath::forRow(row, section));
    return paths;
}

bool areAllCellsSelectedIn(uikit::UITableView& tableView, long section) {
    const auto selected = tableView.indexPathsForSelectedRows();
    if (selected.empty()) return false;
    // Compared as sets, because the order in which rows were selected does not matter; selections
    // in other sections are filtered out first.
    std::set<uikit::IndexPath> inSection;
    for (const auto& path : selected)
        if (path.section == section) inSection.insert(path);
    const auto all = indexPathsIn(tableView, section);
    return inSection == std::set<uikit::IndexPath>(all.begin(), all.end());
}

void deselectAllRowsInSection(uikit::UITableView& tableView, long section, bool animated) {
    // Goes over the section's rows whether selected or not; an unknown section yields no rows, so
    // nothing happens.
    for (const auto& path : indexPathsIn(tableView, section)) tableView.deselectRow(path, animated);
}

}  // namespace quelmoapp
