#pragma once
// List editing: edit, cancel, delete and mark-all buttons on the container's
// navigation bar, and the removal of entries from a table in one animated
// batch update with a fixed sequence of delegate calls.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

enum class QMATableViewControllerEditMode : long { enabled = 0, disabled = 1, hidden = 2, editing = 3 };

class QMATableViewControllerEditManager;

class QMATableViewControllerEditManagerDelegate {
public:
    virtual ~QMATableViewControllerEditManagerDelegate() = default;
    virtual void editManagerDidPressEditBarButton(QMATableViewControllerEditManager& manager) = 0;
    virtual void editManagerDidPressCancelBarButton(QMATableViewControllerEditManager& manager) = 0;
    virtual void editManagerDidPressDeleteBarButton(QMATableViewControllerEditManager& manager) = 0;
    virtual void editManagerDidPressMarkAllBarButton(QMATableViewControllerEditManager& manager) = 0;
};

/// Layout of the bar buttons, in points.
struct QMAEditManagerLayout {
    double buttonWidth, buttonHeight, buttonSetWidth, buttonSetHeight, buttonBottomAnchor, buttonTrailingAnchor,
        buttonSetTrailingAnchor, buttonSpacer;
    /// Read once: the small-screen values when the screen is at most 320 points wide.
    static const QMAEditManagerLayout& current();
};

class QMATableViewControllerEditManager : public foundation::NSObject,
                                          public std::enable_shared_from_this<QMATableViewControllerEditManager> {
public:
    explicit QMATableViewControllerEditManager(const std::shared_ptr<uikit::UIViewController>& container);
    static std::shared_ptr<QMATableViewControllerEditManager> create(
        const std::shared_ptr<uikit::UIViewController>& container) {
        return std::make_shared<QMATableViewControllerEditManager>(container);
    }

    std::shared_ptr<uikit::UIViewController> tableViewController() const { return tableViewController_.lock(); }
    std::weak_ptr<QMATableViewControllerEditManagerDelegate> delegate;

    /// Places the four buttons; called once the container has a navigation controller.
    void setupUI();
    QMATableViewControllerEditMode editMode() const { return editMode_; }
    void setEditMode(QMATableViewControllerEditMode mode);
    /// One more button left of those placed so far; none when the container is gone.
    std::shared_ptr<uikit::UIButton> addButton(const uikit::UIImagePtr& image,
                                               const std::shared_ptr<foundation::NSObject>& target,
                                               const uikit::Selector& selector);

    void presentSelectItemsAlert(const std::optional<std::string>& title, const std::optional<std::string>& message);
    void presentConfirmDeleteItemsAlert(const std::optional<std::string>& title,
                                        const std::optional<std::string>& message,
                                        std::function<void()> confirmationHandler,
                                        std::function<void()> cancelationHandler);

    // The buttons, for the container's tests and layout.
    const std::shared_ptr<uikit::UIButton>& editBarButton() const { return editBarButton_; }
    const std::shared_ptr<uikit::UIButton>& cancelBarButton() const { return cancelBarButton_; }
    const std::shared_ptr<uikit::UIButton>& deleteBarButton() const { return deleteBarButton_; }
    const std::shared_ptr<uikit::UIButton>& markAllBarButton() const { return markAllBarButton_; }
    double trailingAnchorOffset() const { return trailingAnchorOffset_; }

    void editBarButtonPressed();
    void cancelBarButtonPressed();
    void deleteBarButtonPressed();
    void markAllBarButtonPressed();

private:
    void applyEditMode(QMATableViewControllerEditMode mode);
    bool placeButton(const std::shared_ptr<uikit::UIButton>& button, const uikit::UIImagePtr& image,
                     const std::shared_ptr<foundation::NSObject>& target, const uikit::Selector& action, double bottom,
                     double trailing, double width, double height);

    std::weak_ptr<uikit::UIViewController> tableViewController_;
    std::shared_ptr<uikit::UIButton> editBarButton_;
    std::shared_ptr<uikit::UIButton> cancelBarButton_;
    std::shared_ptr<uikit::UIButton> deleteBarButton_;
    std::shared_ptr<uikit::UIButton> markAllBarButton_;
    double trailingAnchorOffset_ = 0;
    QMATableViewControllerEditMode editMode_ = QMATableViewControllerEditMode::enabled;
};

class QMATableViewControllerEntriesManagerDelegate {
public:
    virtual ~QMATableViewControllerEntriesManagerDelegate() = default;
    virtual bool entriesManagerCanRemoveEntriesAt(const std::vector<uikit::IndexPath>& indexPaths) = 0;
    virtual void entriesManagerWillRemoveEntryAt(const uikit::IndexPath& indexPath) = 0;
    /// The delegate removes the entries from its data here.
    virtual void tableViewWillPrepareForBatchUpdatesAt(const std::vector<uikit::IndexPath>& indexPaths) = 0;
    virtual void tableViewPerformsBatchUpdatesFor(const std::vector<uikit::IndexPath>& indexPaths) = 0;
    virtual void tableViewDidCompleteBatchUpdatesFor(const std::vector<uikit::IndexPath>& indexPaths,
                                                     bool finished) = 0;
    virtual void entriesManagerWillFinishRemovingEntriesAt(const std::vector<uikit::IndexPath>& indexPaths) = 0;
    virtual bool isDataModelEmpty() const = 0;
};

/// Serves lists whose entries are one single-row section each, an empty list
/// showing one section 0 with a placeholder row.
class QMATableViewControllerEntriesManager : public std::enable_shared_from_this<QMATableViewControllerEntriesManager> {
public:
    explicit QMATableViewControllerEntriesManager(const std::shared_ptr<uikit::UITableView>& tableView)
        : tableView_(tableView) {}
    static std::shared_ptr<QMATableViewControllerEntriesManager> create(
        const std::shared_ptr<uikit::UITableView>& tableView) {
        return std::make_shared<QMATableViewControllerEntriesManager>(tableView);
    }

    std::shared_ptr<uikit::UITableView> tableView() const { return tableView_.lock(); }
    std::weak_ptr<QMATableViewControllerEntriesManagerDelegate> delegate;
    unsigned long itemsBeforeDelete() const { return itemsBeforeDelete_; }
    unsigned long itemsAfterDelete() const { return itemsAfterDelete_; }

    void removeEntries(const std::vector<uikit::IndexPath>& indexPaths);

private:
    std::weak_ptr<uikit::UITableView> tableView_;
    unsigned long itemsBeforeDelete_ = 0;
    unsigned long itemsAfterDelete_ = 0;
};

/// The index paths of a section's rows in order; empty at or past the last section.
std::vector<uikit::IndexPath> indexPathsIn(uikit::UITableView& tableView, long section);
/// False while nothing is selected; else whether the section's selection is all its rows.
bool areAllCellsSelectedIn(uikit::UITableView& tableView, long section);
void deselectAllRowsInSection(uikit::UITableView& tableView, long section, bool animated);

}  // namespace quelmoapp
