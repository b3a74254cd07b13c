#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMATableViewControllerEditManager.hpp"
#include "QuelmoApp/Classes/Presentation/Views/QMATableHeaderFooterView.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::QMATableViewControllerEditMode;
using quelmoapp::QMATableViewControllerEntriesManager;
using uikit::IndexPath;

namespace {

// One section of one row per entry; an empty list shows section 0 with a placeholder row.
class EntriesListModel : public uikit::UITableViewDataSource,
                         public quelmoapp::QMATableViewControllerEntriesManagerDelegate {
public:
    explicit EntriesListModel(int count) {
        for (int i = 0; i < count; ++i) entries.push_back("entry" + std::to_string(i));
    }
    long numberOfSectionsInTableView(uikit::UITableView&) override {
        return entries.empty() ? 1 : static_cast<long>(entries.size());
    }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 1; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView&,
                                                                           const IndexPath&) override {
        return std::make_shared<uikit::UITableViewCell>();
    }

    bool entriesManagerCanRemoveEntriesAt(const std::vector<IndexPath>&) override {
        calls.push_back("can");
        return allowRemoval;
    }
    void entriesManagerWillRemoveEntryAt(const IndexPath& path) override {
        calls.push_back("willRemove " + std::to_string(path.section));
    }
    void tableViewWillPrepareForBatchUpdatesAt(const std::vector<IndexPath>& paths) override {
        calls.push_back("prepare");
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool removed = false;
            for (const auto& p : paths) removed |= p.section == static_cast<long>(i);
            if (!removed) kept.push_back(entries[i]);
        }
        entries = kept;
    }
    void tableViewPerformsBatchUpdatesFor(const std::vector<IndexPath>&) override { calls.push_back("perform"); }
    void tableViewDidCompleteBatchUpdatesFor(const std::vector<IndexPath>&, bool) override {
        calls.push_back("complete");
    }
    void entriesManagerWillFinishRemovingEntriesAt(const std::vector<IndexPath>&) override {
        calls.push_back("willFinish");
    }
    bool isDataModelEmpty() const override { return entries.empty(); }

    std::vector<std::string> entries;
    std::vector<std::string> calls;
    bool allowRemoval = true;
};

class EntriesManagerTest : public ::testing::Test {
protected:
    void start(int count) {
        quelmo::test::useManualClock();
        model = std::make_shared<EntriesListModel>(count);
        table = uikit::UITableView::create(uikit::CGRect{0, 0, 320, 600});
        table->setDataSource(model);
        table->layoutIfNeeded();
        manager = QMATableViewControllerEntriesManager::create(table);
        manager->delegate = model;
    }
    void waitForCompletion() {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return !model->calls.empty() && model->calls.back() == "complete"; }, 5));
    }
    std::vector<std::string> updatesOf(const std::string& kind) const {
        std::vector<std::string> found;
        for (const auto& line : table->recordedAnimations())
            if (line.rfind(kind + " ", 0) == 0)
                found.push_back(line.substr(kind.size() + 1, line.find(' ', kind.size() + 1) - kind.size() - 1));
        return found;
    }

    std::shared_ptr<EntriesListModel> model;
    std::shared_ptr<uikit::UITableView> table;
    std::shared_ptr<QMATableViewControllerEntriesManager> manager;
};

TEST_F(EntriesManagerTest, RemovingTwoOfFiveDeletesTheirSectionsAndReloadsTheRestInOrder) {
    start(5);
    manager->removeEntries({IndexPath::forRow(0, 3), IndexPath::forRow(0, 1)});
    waitForCompletion();
    EXPECT_EQ(model->calls, (std::vector<std::string>{"can", "willRemove 3", "willRemove 1", "prepare", "perform",
                                                      "willFinish", "complete"}));
    EXPECT_EQ(updatesOf("deleteSection"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(updatesOf("reloadSection"), (std::vector<std::string>{"0", "2", "4"}));
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(manager->itemsBeforeDelete(), 5u);
    EXPECT_EQ(manager->itemsAfterDelete(), 3u);
}

TEST_F(EntriesManagerTest, RemovingTheLastEntryKeepsSectionZeroAndReloadsIt) {
    start(1);
    manager->removeEntries({IndexPath::forRow(0, 0)});
    EXPECT_EQ(manager->itemsAfterDelete(), 0u) << "set only when the animation ends";
    waitForCompletion();
    EXPECT_TRUE(updatesOf("deleteSection").empty());
    EXPECT_EQ(updatesOf("reloadSection"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(manager->itemsBeforeDelete(), 1u);
    EXPECT_EQ(manager->itemsAfterDelete(), 0u);
}

TEST_F(EntriesManagerTest, AnEmptyListOrARefusalChangesNothing) {
    start(3);
    manager->removeEntries({});
    EXPECT_TRUE(model->calls.empty());
    model->allowRemoval = false;
    manager->removeEntries({IndexPath::forRow(0, 1)});
    EXPECT_EQ(model->calls, (std::vector<std::string>{"can"}));
    EXPECT_EQ(model->entries.size(), 3u);
    EXPECT_EQ(manager->itemsBeforeDelete(), 0u);
    EXPECT_EQ(manager->itemsAfterDelete(), 0u);
}

class EditManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        list = std::make_shared<uikit::UITableViewController>();
        navigation = uikit::UINavigationController::create(list);
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 375, 812});
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        manager = quelmoapp::QMATableViewControllerEditManager::create(list);
        manager->setupUI();
    }
    std::shared_ptr<uikit::UITableViewController> list;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<quelmoapp::QMATableViewControllerEditManager> manager;
};

struct RecordingEditDelegate : quelmoapp::QMATableViewControllerEditManagerDelegate {
    std::vector<std::string> calls;
    void editManagerDidPressEditBarButton(quelmoapp::QMATableViewControllerEditManager& m) override {
        calls.push_back("edit " + std::to_string(static_cast<long>(m.editMode())));
    }
    void editManagerDidPressCancelBarButton(quelmoapp::QMATableViewControllerEditManager& m) override {
        calls.push_back("cancel " + std::to_string(static_cast<long>(m.editMode())));
    }
    void editManagerDidPressDeleteBarButton(quelmoapp::QMATableViewControllerEditManager&) override {
        calls.push_back("delete");
    }
    void editManagerDidPressMarkAllBarButton(quelmoapp::QMATableViewControllerEditManager&) override {
        calls.push_back("markAll");
    }
};

TEST_F(EditManagerTest, ButtonsSitOnTheBarAndFollowTheEditMode) {
    auto bar = navigation->navigationBar();
    for (const auto& button : {manager->editBarButton(), manager->cancelBarButton(), manager->deleteBarButton(),
                               manager->markAllBarButton()})
        EXPECT_EQ(button->superview(), bar);
    auto delegate = std::make_shared<RecordingEditDelegate>();
    manager->delegate = delegate;

    manager->setEditMode(QMATableViewControllerEditMode::enabled);
    EXPECT_FALSE(manager->editBarButton()->isHidden());
    EXPECT_TRUE(manager->cancelBarButton()->isHidden());
    manager->editBarButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(manager->editMode(), QMATableViewControllerEditMode::editing);
    EXPECT_TRUE(manager->editBarButton()->isHidden());
    EXPECT_FALSE(manager->deleteBarButton()->isHidden());
    manager->deleteBarButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    manager->markAllBarButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(manager->editMode(), QMATableViewControllerEditMode::editing);
    manager->cancelBarButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"edit 3", "delete", "markAll", "cancel 0"}));

    manager->setEditMode(QMATableViewControllerEditMode::disabled);
    EXPECT_FALSE(manager->editBarButton()->isEnabled());
    EXPECT_FALSE(manager->editBarButton()->isHidden());

    const double before = manager->trailingAnchorOffset();
    auto extra = manager->addButton(uikit::UIImage::systemName("bell"), nullptr,
                                    uikit::selector<&uikit::UIView::layoutIfNeeded>("layoutIfNeeded"));
    ASSERT_TRUE(extra);
    const auto& l = quelmoapp::QMAEditManagerLayout::current();
    EXPECT_DOUBLE_EQ(manager->trailingAnchorOffset(), before + l.buttonSpacer + l.buttonWidth);
}

TEST_F(EditManagerTest, LeavingEditingEndsTheTablesEditingButHidingFromEnabledDoesNot) {
    manager->setEditMode(QMATableViewControllerEditMode::enabled);
    list->tableView()->setEditing(true, false);
    manager->setEditMode(QMATableViewControllerEditMode::hidden);
    EXPECT_TRUE(list->tableView()->isEditing()) << "from enabled the table is left alone";

    manager->setEditMode(QMATableViewControllerEditMode::editing);
    manager->setEditMode(QMATableViewControllerEditMode::hidden);
    EXPECT_FALSE(list->tableView()->isEditing());
    EXPECT_TRUE(manager->editBarButton()->isHidden());
    EXPECT_TRUE(manager->cancelBarButton()->isHidden());
}

TEST_F(EditManagerTest, ConfirmAlertOffersOkThenCancelAndNothingOverAnAlert) {
    bool confirmed = false;
    manager->presentConfirmDeleteItemsAlert(
        "Delete?", "Really", [&] { confirmed = true; }, nullptr);
    auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), foundation::NSLocalizedString("button.ok"));
    EXPECT_EQ(alert->actions()[1]->title(), foundation::NSLocalizedString("button.cancel"));
    manager->presentSelectItemsAlert("Select", std::nullopt);
    EXPECT_EQ(navigation->presentedViewController(), alert) << "an alert on top shows nothing more";
    EXPECT_FALSE(confirmed);
    // Let the presentation finish before the test ends.
    quelmo::test::useManualClock().advance(1);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !alert->isBeingPresented(); }, 5));
}

class SectionHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmoapp::registerQMATableHeaderFooterViewNib();
        header = cellregistration::loadFromNib<quelmoapp::QMATableHeaderFooterView>();
        ASSERT_TRUE(header);
    }
    std::shared_ptr<quelmoapp::QMATableHeaderFooterView> header;
};

TEST_F(SectionHeaderTest, SelectAllTogglesItsTextAndResetDropsTheTargets) {
    using H = quelmoapp::QMATableHeaderFooterView;
    header->setTypeState(H::Type::notContacted, H::State::editingSelectAll);
    auto button = header->selectAllButton.lock();
    EXPECT_EQ(header->titleLabel.lock()->text(), foundation::NSLocalizedString("watchlist.sectionHeader.notContacted"));
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal),
              foundation::NSLocalizedString("watchlist.sectionHeader.button.selectAllNotContacted"));
    header->addSelectAllButtonTarget(nullptr, std::nullopt, uikit::UIControlEventTouchUpInside);
    button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(header->state(), H::State::editingUnselectAll);
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal),
              foundation::NSLocalizedString("watchlist.sectionHeader.button.unselectAll"));

    header->reset();
    EXPECT_TRUE(button->allTargets().empty());
    EXPECT_FALSE(header->titleLabel.lock()->text());
    header->setState(H::State::notEditing);
    EXPECT_TRUE(button->isHidden());
}

// Every line the label lays out in its bounds, none cut short and none left out.
bool showsAllItsText(const uikit::UILabel& label) {
    const auto text = label.text().value_or("");
    const auto layout = label.currentLayout();
    if (layout.lines.empty()) return text.empty();
    for (const auto& line : layout.lines)
        if (line.truncated) return false;
    return layout.lines.back().end >= text.size() && layout.size.height <= label.bounds().height() + 0.5;
}

TEST_F(SectionHeaderTest, TheButtonFitsItsTitleAtTheTrailingEdgeBesideTheTitle) {
    using H = quelmoapp::QMATableHeaderFooterView;
    auto button = header->selectAllButton.lock();
    auto title = header->titleLabel.lock();
    EXPECT_TRUE(button->isHidden()) << "a new header is not editing";
    // Both texts fit in every language, though the button's may be the longer one (German).
    for (const char* language : {"en", "de"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (auto type : {H::Type::contacted, H::Type::notContacted}) {
            for (auto state : {H::State::editingSelectAll, H::State::editingUnselectAll}) {
                header->setTypeState(type, state);
                header->setFrame({0, 0, 390, 44});
                header->layoutIfNeeded();
                const auto width = header->contentView()->bounds().width();
                EXPECT_TRUE(showsAllItsText(*button->titleLabel())) << "the button's whole title in " << language;
                EXPECT_TRUE(showsAllItsText(*title)) << "the whole title in " << language;
                EXPECT_DOUBLE_EQ(button->frame().maxX(), width - 16);
                EXPECT_GE(button->frame().height(), 44);
                EXPECT_LE(title->frame().maxX(), button->frame().minX()) << "the title stops before the button";
            }
        }
    }
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    header->setState(H::State::notEditing);
    header->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(title->frame().maxX(), header->contentView()->bounds().width() - 16)
        << "without the button the title takes the row";
}

TEST(TableSelectionHelpers, SectionWideSelection) {
    struct TwoSections : uikit::UITableViewDataSource {
        long numberOfSectionsInTableView(uikit::UITableView&) override { return 3; }
        long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override { return section == 2 ? 0 : 2; }
        std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView&,
                                                                               const IndexPath&) override {
            return std::make_shared<uikit::UITableViewCell>();
        }
    };
    auto source = std::make_shared<TwoSections>();
    auto table = uikit::UITableView::create(uikit::CGRect{0, 0, 320, 600});
    table->setAllowsMultipleSelection(true);
    table->setDataSource(source);
    table->layoutIfNeeded();

    EXPECT_EQ(quelmoapp::indexPathsIn(*table, 1), (std::vector<IndexPath>{{1, 0}, {1, 1}}));
    EXPECT_TRUE(quelmoapp::indexPathsIn(*table, 3).empty());
    EXPECT_FALSE(quelmoapp::areAllCellsSelectedIn(*table, 2)) << "nothing selected";
    table->selectRow(IndexPath::forRow(0, 0), false, uikit::UITableViewScrollPosition::none);
    EXPECT_FALSE(quelmoapp::areAllCellsSelectedIn(*table, 0));
    EXPECT_TRUE(quelmoapp::areAllCellsSelectedIn(*table, 2)) << "a section without rows, once anything is selected";
    table->selectRow(IndexPath::forRow(1, 0), false, uikit::UITableViewScrollPosition::none);
    EXPECT_TRUE(quelmoapp::areAllCellsSelectedIn(*table, 0));
    quelmoapp::deselectAllRowsInSection(*table, 0, false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

}  // namespace
