#pragma once
// The search history: one card per stored search, newest first, each its own
// section. A card runs its search again, saves it as an alert, or deletes it;
// in edit mode several go at once. Every deletion is written to the store at
// once, entry by entry, before the table animates. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMATableViewControllerEditManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryPresenter.hpp"

namespace quelmoapp {

inline constexpr std::string_view QMASearchHistoryStoryboardName = "SearchHistoryStoryboard_iPhone";
inline constexpr std::string_view QMASearchHistorySceneIdentifier = "SearchHistoryViewController";
inline constexpr std::string_view QMASearchHistoryParameterCellIdentifier = "SearchParameterCell";
inline constexpr std::string_view QMASearchHistoryNoDataCellIdentifier = "CellNoData";

/// Registers the storyboard "SearchHistoryStoryboard_iPhone" with the main bundle, once.
void registerSearchHistoryStoryboard();

class QMASearchHistoryViewController : public uikit::UITableViewController,
                                       public QMASearchHistoryDisplayable,
                                       public QMASearchParameterCellDelegate,
                                       public QMATableViewControllerEditManagerDelegate,
                                       public QMATableViewControllerEntriesManagerDelegate {
public:
    using ShowSearch = std::function<void()>;
    using CreateAlert = std::function<void(const std::shared_ptr<quelmodal::QMDESearchParameter>&)>;

    explicit QMASearchHistoryViewController(uikit::UICoder& coder);
    std::string className() const override { return "QMASearchHistoryViewController"; }

    /// The storyboard's initial controller.
    static std::shared_ptr<QMASearchHistoryViewController> instance();

    const QMASearchHistoryEntries& searchParameterItems() const { return searchParameterItems_; }
    const std::vector<QMASearchHistoryViewModel>& searchHistoryModels() const { return searchHistoryModels_; }
    const ShowSearch& showSearch() const { return showSearch_; }
    void setShowSearch(ShowSearch block) { showSearch_ = std::move(block); }
    const CreateAlert& createAlert() const { return createAlert_; }
    void setCreateAlert(CreateAlert block) { createAlert_ = std::move(block); }
    const std::shared_ptr<QMATableViewControllerEditManager>& editManager() const { return editManager_; }
    std::shared_ptr<QMASearchParameterCell> cellToCreateAlert() const { return cellToCreateAlert_.lock(); }

    void searchAction() {
        if (showSearch_) showSearch_();
    }
    void setSearch(std::vector<QMASearchHistoryViewModel> models, QMASearchHistoryEntries entries);
    /// Removes these positions (sections) from both lists.
    void deleteModelEntriesForIndexes(const std::vector<long>& sections);
    /// The pending card shows its search as saved.
    void didCreateAlert(const std::shared_ptr<quelmodal::QMDESNSSubscription>& savedSearch);
    void selectAllRows();

    void displayData(QMASearchHistoryEntries searchParams, std::vector<QMASearchHistoryViewModel> models) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    long numberOfSectionsInTableView(uikit::UITableView&) override;
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 1; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool tableViewCanEditRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override;
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView&, long) override { return 0; }
    uikit::CGFloat tableViewHeightForFooterInSection(uikit::UITableView&, long) override { return 0; }
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;
    std::shared_ptr<uikit::UISwipeActionsConfiguration> tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(
        uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;
    /// The swipe's delete: that one entry goes, then the edit button follows the count.
    void commitDeleteForRowAtIndexPath(const uikit::IndexPath& indexPath);

    void cellDidPressSubscribe(QMASearchParameterCell& cell,
                               const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) override;
    void cellDidPressDelete(QMASearchParameterCell& cell) override;

    void editManagerDidPressEditBarButton(QMATableViewControllerEditManager&) override;
    void editManagerDidPressCancelBarButton(QMATableViewControllerEditManager&) override;
    void editManagerDidPressDeleteBarButton(QMATableViewControllerEditManager&) override;
    void editManagerDidPressMarkAllBarButton(QMATableViewControllerEditManager&) override { selectAllRows(); }

    bool entriesManagerCanRemoveEntriesAt(const std::vector<uikit::IndexPath>&) override;
    void entriesManagerWillRemoveEntryAt(const uikit::IndexPath& indexPath) override;
    void tableViewWillPrepareForBatchUpdatesAt(const std::vector<uikit::IndexPath>& indexPaths) override;
    void tableViewPerformsBatchUpdatesFor(const std::vector<uikit::IndexPath>&) override {}
    void tableViewDidCompleteBatchUpdatesFor(const std::vector<uikit::IndexPath>&, bool) override {}
    void entriesManagerWillFinishRemovingEntriesAt(const std::vector<uikit::IndexPath>&) override;
    bool isDataModelEmpty() const override { return searchHistoryModels_.empty(); }

private:
    void fetch();
    void updateEditModeFromCount();
    void pushResultPage(const std::shared_ptr<quelmodal::QMDESearchParameter>& entry);

    QMASearchHistoryEntries searchParameterItems_;
    std::vector<QMASearchHistoryViewModel> searchHistoryModels_;
    ShowSearch showSearch_;
    CreateAlert createAlert_;
    std::shared_ptr<QMATableViewControllerEditManager> editManager_;
    std::shared_ptr<QMATableViewControllerEntriesManager> entriesManager_;
    std::weak_ptr<QMASearchParameterCell> cellToCreateAlert_;
    std::shared_ptr<QMASearchHistoryInteractor> interactor_;
};

}  // namespace quelmoapp
