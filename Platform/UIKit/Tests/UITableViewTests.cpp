/*
 * These tests pin down how a table view asks for cells, reuses them, applies updates, selects,
 * swipes, scrolls, prefetches and takes rows from a diffable data source. Recording data sources
 * and delegates note what the table requests, and the tests compare those logs with results worked
 * out from row height, table height and content offset. The fixtures lay the table out in a
 * window, so a test that cares about later requests clears the log before it acts. Animated or
 * event-driven steps finish through the fixture's clock or settle(), and the checks that depend on
 * them come afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewController.hpp"

namespace uikit::test {
namespace {

// The table builds the cells itself from the registered class, so a test cannot hand each cell a
// counter. This shared one stands in for that, and SetUp resets it before the first layout creates
// any cells.
int tableTestCellsCreated = 0;

struct CountingCell : UITableViewCell {
    explicit CountingCell(std::string identifier) : UITableViewCell(std::move(identifier)) { ++tableTestCellsCreated; }
    // Counts how often this cell was handed out again. A cell still serving its first row stays at
    // 0, which lets tests tell a kept cell from a recycled one.
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
};

// Acts as both data source and delegate. Every cell request goes to asked and every selection
// callback to calls, each in the order it came, so tests can check sequence as well as content.
struct RowsSource : UITableViewDataSource, UITableViewDelegate {
    // One entry per section, its value being the row count. The braces choose the initializer-list
    // constructor, so this is one section of 50 rows; parentheses would make 50 sections of no
    // rows.
    std::vector<long> rows{50};
    std::vector<IndexPath> asked;
    std::vector<std::string> calls;
    // When set, willSelect answers with this path instead of the tapped one, so the selection
    // lands on another row. When empty, the tapped path goes through unchanged.
    std::optional<IndexPath> redirect;
    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(rows.size()); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override { return rows[section]; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& path) override {
        asked.push_back(path);
        // Dequeues with the index path, so the identifier "Row" must be registered on the table
        // before the first layout; an unregistered one raises.
        return table.dequeueReusableCell("Row", path);
    }
    bool tableViewShouldHighlightRowAtIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("shouldHighlight " + std::to_string(p.row));
        return true;
    }
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("willSelect " + std::to_string(p.row));
        return redirect ? redirect : p;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("didSelect " + std::to_string(p.row));
    }
    void tableViewDidDeselectRowAtIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("didDeselect " + std::to_string(p.row));
    }
};

// Keeps just the row numbers, in request order and with repeats. The section is dropped, which
// loses nothing while the source has one section.
std::vector<long> askedRows(const RowsSource& source) {
    std::vector<long> rows;
    for (const auto& p : source.asked) rows.push_back(p.row);
    return rows;
}

// Gives each test a table 400 high with rows of 100, so at offset 0 it shows rows 0 to 3. Most of
// the expected numbers below follow from that geometry.
class UITableViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // Must come before layoutIfNeeded below, which creates the first four cells; resetting
        // later would lose them from the count.
        tableTestCellsCreated = 0;
        table = UITableView::create({0, 100, 390, 400});
        // Keeps safe-area insets from being added to the content inset, so that offset 0 puts row
        // 0 exactly at the table's top and the arithmetic in the tests holds.
        table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        table->setRowHeight(100);
        table->registerClass<CountingCell>("Row");
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
        // Loads the first rows now, so each test starts with rows 0 to 3 on screen and already
        // logged in asked.
        table->layoutIfNeeded();
    }
    std::shared_ptr<RowsSource> source = std::make_shared<RowsSource>();
    std::shared_ptr<UITableView> table;
};

TEST_F(UITableViewTest, AsksForVisibleRowsOnlyAndReusesCellsThatLeaveTheScreen) {
    EXPECT_EQ(askedRows(*source), (std::vector<long>{0, 1, 2, 3}));
    // 50 rows of 100 give 5000, although cells exist for four rows only.
    EXPECT_EQ(table->contentSize().height, 5000);
    source->asked.clear();
    // Reloading marks the data as stale without asking for cells; the requests come with the next
    // layout. The count of 4 afterwards shows that the reload reused the cells it already had.
    table->reloadData();
    EXPECT_TRUE(source->asked.empty());
    table->layoutIfNeeded();
    EXPECT_EQ(askedRows(*source), (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(tableTestCellsCreated, 4);

    source->asked.clear();
    // Unlike a reload, a new offset brings rows in at once, with no layout call. The view now
    // spans 250 to 650, which touches rows 2 to 6; rows 2 and 3 were already shown, so just 4, 5
    // and 6 are requested.
    table->setContentOffset({0, 250});
    EXPECT_EQ(askedRows(*source), (std::vector<long>{4, 5, 6}));
    EXPECT_EQ(table->indexPathsForVisibleRows(), (std::vector<IndexPath>{{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}));
    // A row that is off screen has no cell, so the lookup gives null rather than building one.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    ASSERT_NE(table->cellForRowAtIndexPath({0, 6}), nullptr);
    EXPECT_EQ(table->indexPathForCell(*table->cellForRowAtIndexPath({0, 6})), (IndexPath{0, 6}));
    // Rows 0 and 1 left; their cells serve two of the three arriving rows.
    EXPECT_EQ(tableTestCellsCreated, 5);

    // Rows 7 to 49 arrive one by one, 43 in all, ending at 4600, the largest offset (5000 - 400).
    // The bound of 6 cells therefore holds only if departed cells are recycled throughout.
    for (int y = 300; y <= 4600; y += 100) table->setContentOffset({0, static_cast<CGFloat>(y)});
    EXPECT_LE(tableTestCellsCreated, 6);
    int reuses = 0;
    // The downcast is valid because "Row" is registered with CountingCell, so each visible cell is
    // one.
    for (const auto& cell : table->visibleCells()) reuses += std::static_pointer_cast<CountingCell>(cell)->reuses;
    EXPECT_GT(reuses, 0);
}

TEST_F(UITableViewTest, DequeueOfAnUnregisteredIdentifierIsNullWithoutAnIndexPathAndRaisesWithOne) {
    // Without an index path a missing registration is an ordinary result the caller can handle, so
    // null comes back. With a path the table has promised a cell and raises instead.
    EXPECT_EQ(table->dequeueReusableCell("Other"), nullptr);
    try {
        table->dequeueReusableCell("Other", {0, 0});
        FAIL() << "dequeue of an unregistered identifier did not raise";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
    }
}

TEST_F(UITableViewTest, ABatchWhoseCountsDoNotAddUpRaisesTheInconsistencyException) {
    try {
        table->performBatchUpdates([&] {
            // The model grows by two while one insert is reported: 50 + 1 is 51, not 52. The
            // counts are compared once the block has run, so the exception leaves
            // performBatchUpdates rather than insertRows.
            source->rows[0] = 52;
            table->insertRows({{0, 0}}, UITableViewRowAnimation::automatic);
        });
        FAIL() << "an inconsistent batch did not raise";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
        // The whole text is compared, so any change to the wording or to the order of the numbers
        // fails here.
        EXPECT_EQ(e.reason(),
                  "Invalid update: invalid number of rows in section 0. The number of rows contained in an existing "
                  "section after the update (52) must be equal to the number of rows contained in that section "
                  "before the update (50), plus or minus the number of rows inserted or deleted from that section "
                  "(1 inserted, 0 deleted) and plus or minus the number of rows moved into or out of that section "
                  "(0 moved in, 0 moved out).");
    }
}

TEST_F(UITableViewTest, AConsistentBatchKeepsVisibleCellsAndCompletesAfterTheAnimation) {
    auto firstCell = table->cellForRowAtIndexPath({0, 0});
    source->asked.clear();
    bool finished = false;
    table->performBatchUpdates(
        [&] {
            // One insert and one delete cancel out, 50 + 1 - 1, so the count must stay 50. Deletes
            // use positions from before the update and inserts positions from after it: old rows 1
            // and 2 become 2 and 3, old row 3 goes, and row 1 is new.
            source->rows[0] = 50;
            table->insertRows({{0, 1}}, UITableViewRowAnimation::fade);
            table->deleteRows({{0, 3}}, UITableViewRowAnimation::fade);
        },
        [&](bool done) { finished = done; });
    // Only the inserted row is new on screen; row 0 keeps its cell.
    EXPECT_EQ(askedRows(*source), (std::vector<long>{1}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), firstCell);
    EXPECT_EQ(table->recordedAnimations(), (std::vector<std::string>{"insert 0.1 fade", "delete 0.3 fade"}));
    // The two steps straddle the end of the animation: 0.01 short of it the completion has not
    // run, and 0.01 past it, it has.
    clock->advance(UIKitTimings::batch - 0.01);
    EXPECT_FALSE(finished);
    clock->advance(0.02);
    EXPECT_TRUE(finished);
}

// Nests two batches and throws from the inner one, so the exception passes through both. Neither
// the pending insert nor the outer completion may survive it.
TEST_F(UITableViewTest, ABlockThatThrowsDropsItsBatchAndTheNextBatchAppliesOnItsOwn) {
    bool droppedCompletionRan = false;
    EXPECT_THROW(table->performBatchUpdates(
                     [&] {
                         table->performBatchUpdates([&] {
                             // Recorded just before the throw. If it leaked into the next update,
                             // that one would expect 50 + 2 = 52 rows and raise, as the model then
                             // says 51.
                             table->insertRows({{0, 0}}, UITableViewRowAnimation::none);
                             throw std::runtime_error("the model refused the change");
                         });
                     },
                     [&](bool) { droppedCompletionRan = true; }),
                 std::runtime_error);
    source->asked.clear();
    source->rows[0] = 51;
    // Outside a batch a single insert is an update of its own: the counts are checked and the new
    // row is requested within this call.
    table->insertRows({{0, 1}}, UITableViewRowAnimation::none);
    // Applied at once and counted against the rows of before the failed block alone.
    EXPECT_EQ(table->numberOfRowsInSection(0), 51);
    EXPECT_EQ(askedRows(*source), (std::vector<long>{1}));
    ASSERT_TRUE(settle());
    // Checked after settling, so that a completion merely postponed by the failed batch would have
    // been noticed.
    EXPECT_FALSE(droppedCompletionRan);
}

TEST_F(UITableViewTest, ATapRunsTheDelegatesSelectionRulesAndCodeSelectionCallsNone) {
    // Selecting in code changes the cell's state but reports nothing to the delegate. It also
    // leaves row 0 selected, which the tap below needs in order to produce a didDeselect.
    table->selectRow(IndexPath{0, 0}, false, UITableViewScrollPosition::none);
    EXPECT_TRUE(source->calls.empty());
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isSelected());

    source->redirect = IndexPath{0, 2};
    UIEventDriver driver(window);
    // The table starts at 100 in the window, so this is 150 inside it, in row 1. The delegate is
    // asked about row 1, then its redirect moves the selection to row 2: row 0 is deselected first
    // and didSelect reports 2, not the tapped row.
    driver.tapAtPoint({100, 100 + 150});
    ASSERT_TRUE(settle());
    EXPECT_EQ(source->calls,
              (std::vector<std::string>{"shouldHighlight 1", "willSelect 1", "didDeselect 0", "didSelect 2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());
}

// A row owns its top edge but not its bottom one. Boundary 1 is window y 200, or 100 inside the
// table, where row 0 ends and row 1 begins, and the tap goes to row 1.
TEST_F(UITableViewTest, ATapExactlyOnTheBoundaryBetweenTwoRowsSelectsTheLowerOne) {
    UIEventDriver driver(window);
    // Rows of 100 from the table's top at 100 in the window.
    for (long boundary : {1, 2, 3}) {
        driver.tapAtPoint({100, 100 + 100.0 * boundary});
        ASSERT_TRUE(settle());
        EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, boundary})) << "tap at the top of row " << boundary;
    }
}

// Selection belongs to the index path, not to the cell. A cell recycled from row 1 must lose the
// selected look, and whichever cell later shows row 1 must regain it.
TEST_F(UITableViewTest, ASelectedRowScrolledAwayAndBackShowsSelectedAndItsReusedCellDoesNot) {
    table->selectRow(IndexPath{0, 1}, false, UITableViewScrollPosition::none);
    // Shows rows 20 to 23, far enough away that the cell of row 1 is free to be reused.
    table->setContentOffset({0, 2000});
    ASSERT_EQ(table->cellForRowAtIndexPath({0, 1}), nullptr);
    for (const auto& cell : table->visibleCells()) {
        EXPECT_FALSE(cell->isSelected()) << "row " << table->indexPathForCell(*cell)->row;
    }
    table->setContentOffset({0, 0});
    ASSERT_NE(table->cellForRowAtIndexPath({0, 1}), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(source->calls.empty());
}

// Row 10 spans 1000 to 1100. At the top that gives offset 1000, at the bottom 1100 - 400 = 700.
// Row 49 would need 4900 at the top, but the offset is held to 5000 - 400 = 4600 so that no empty
// space shows below the last row.
TEST_F(UITableViewTest, ScrollToRowPlacesTheRowAtThePositionWithinTheContent) {
    table->scrollToRow({0, 10}, UITableViewScrollPosition::top, false);
    EXPECT_EQ(table->contentOffset().y, 1000);
    table->scrollToRow({0, 10}, UITableViewScrollPosition::bottom, false);
    EXPECT_EQ(table->contentOffset().y, 700);
    table->scrollToRow({0, 49}, UITableViewScrollPosition::top, false);
    EXPECT_EQ(table->contentOffset().y, 4600);
}

// Offers a trailing Delete on each row but row 1, for which null means there is nothing to swipe.
struct SwipeRows : RowsSource {
    std::shared_ptr<UISwipeActionsConfiguration> tableViewTrailingSwipeActionsConfigurationForRowAtIndexPath(
        UITableView&, const IndexPath& path) override {
        if (path.row == 1) return nullptr;
        auto remove = std::make_shared<UIContextualAction>(
            UIContextualActionStyle::destructive, std::string("Delete"),
            [this](UIContextualAction&, const UIViewPtr& view, foundation::UniqueFunction<void(bool)> completion) {
                sourceViewWasCell = std::dynamic_pointer_cast<UITableViewCell>(view) != nullptr;
                // Keeps the completion instead of calling it, so the test decides when the action
                // ends. The handler captures this, so the object must outlive the actions it hands
                // out.
                pending = std::move(completion);
            });
        return std::make_shared<UISwipeActionsConfiguration>(std::vector{remove});
    }
    bool sourceViewWasCell = false;
    foundation::UniqueFunction<void(bool)> pending;
};

TEST_F(UITableViewTest, SwipeActionsStayOpenUntilTheirCompletionRuns) {
    auto swipes = std::make_shared<SwipeRows>();
    table->setDelegate(swipes);
    // The second argument picks the side: true asks for the trailing actions, false for the
    // leading ones.
    EXPECT_EQ(table->userSwipeRow({0, 1}, true), nullptr);
    auto configuration = table->userSwipeRow({0, 0}, true);
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->actions()[0]->title(), "Delete");
    // Runs the first action's handler, which parks its completion. The row has to stay open until
    // that completion is called, and calling it closes the row.
    ASSERT_TRUE(table->userTapSwipeAction(0));
    EXPECT_TRUE(swipes->sourceViewWasCell);
    EXPECT_EQ(table->swipedRow(), (IndexPath{0, 0}));
    swipes->pending(true);
    EXPECT_FALSE(table->swipedRow().has_value());
}

TEST_F(UITableViewTest, EditingWithMultipleSelectionTogglesTappedRows) {
    // With this on, taps while editing toggle rows instead of replacing the selection, so the
    // second tap on row 0 leaves just row 2.
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setEditing(true);
    table->userSelectRow({0, 0});
    table->userSelectRow({0, 2});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}, {0, 2}}));
    table->userSelectRow({0, 0});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_EQ(table->userSwipeRow({0, 1}, true), nullptr);
    // Leaving the editing mode drops the selection made in it, so the code selections below start
    // from nothing.
    table->setEditing(false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

    // Selecting in code follows the same rule: while editing it adds to the selection, outside it replaces it.
    table->setEditing(true);
    table->selectRow(IndexPath{0, 1}, false, UITableViewScrollPosition::none);
    table->selectRow(IndexPath{0, 3}, false, UITableViewScrollPosition::none);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}, {0, 3}}));
    table->setEditing(false);
    table->selectRow(IndexPath{0, 1}, false, UITableViewScrollPosition::none);
    table->selectRow(IndexPath{0, 3}, false, UITableViewScrollPosition::none);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));
}

// The local delegate counts its runs and completes at once. An allowed full swipe thus runs the
// action and closes the row in one call; a refused one returns false, runs nothing and leaves the
// row open with its actions showing.
TEST_F(UITableViewTest, AFullSwipeRunsTheFirstActionOnlyWhenTheConfigurationAllowsIt) {
    struct FullSwipeRows : RowsSource {
        bool fullSwipe = true;
        int runs = 0;
        std::shared_ptr<UISwipeActionsConfiguration> tableViewLeadingSwipeActionsConfigurationForRowAtIndexPath(
            UITableView&, const IndexPath&) override {
            auto keep = std::make_shared<UIContextualAction>(
                UIContextualActionStyle::normal, std::string("Keep"),
                [this](UIContextualAction&, const UIViewPtr&, foundation::UniqueFunction<void(bool)> completion) {
                    ++runs;
                    completion(true);
                });
            auto configuration = std::make_shared<UISwipeActionsConfiguration>(std::vector{keep});
            // Read anew for each swipe, which is why changing fullSwipe between the two swipes
            // takes effect.
            configuration->setPerformsFirstActionWithFullSwipe(fullSwipe);
            return configuration;
        }
    };
    auto swipes = std::make_shared<FullSwipeRows>();
    table->setDelegate(swipes);
    EXPECT_TRUE(table->userFullSwipeRow({0, 0}, false));
    EXPECT_EQ(swipes->runs, 1);
    EXPECT_FALSE(table->swipedRow());
    swipes->fullSwipe = false;
    EXPECT_FALSE(table->userFullSwipeRow({0, 0}, false));
    // Still the one run from the first swipe.
    EXPECT_EQ(swipes->runs, 0 + 1);
    EXPECT_EQ(table->swipedRow(), (IndexPath{0, 0}));
}

// Editing permission comes from the data source and the actions from the delegate, so one object
// is set as both. Row 0 is refused although its delegate would offer Delete.
TEST_F(UITableViewTest, RowsThatCannotBeEditedOfferNoSwipeActionsAndNoEditingSelection) {
    struct LockedRows : SwipeRows {
        bool tableViewCanEditRowAtIndexPath(UITableView&, const IndexPath& path) override { return path.row != 0; }
    };
    auto locked = std::make_shared<LockedRows>();
    table->setDataSource(locked);
    table->setDelegate(locked);
    table->layoutIfNeeded();
    EXPECT_EQ(table->userSwipeRow({0, 0}, true), nullptr);
    // Row 2 is used because SwipeRows gives row 1 no actions anyway, which would hide the effect
    // of the permission.
    EXPECT_NE(table->userSwipeRow({0, 2}, true), nullptr);
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setEditing(true);
    table->userSelectRow({0, 0});
    table->userSelectRow({0, 3});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));
}

// Reconfiguring runs the source again for a row while the dequeue inside it hands back the cell
// that row already has. No cell is created and prepareForReuse is not called, so both counters
// stay put.
TEST_F(UITableViewTest, ReconfigureAsksAgainForVisibleRowsAndKeepsTheirCells) {
    auto before = table->cellForRowAtIndexPath({0, 1});
    auto reuses = std::static_pointer_cast<CountingCell>(before)->reuses;
    int created = tableTestCellsCreated;
    source->asked.clear();
    // Row 30 is off screen and has no cell to update, so it is skipped and just row 1 is
    // requested.
    table->reconfigureRows({{0, 1}, {0, 30}});
    EXPECT_EQ(askedRows(*source), (std::vector<long>{1}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), before);
    EXPECT_EQ(std::static_pointer_cast<CountingCell>(before)->reuses, reuses);
    EXPECT_EQ(tableTestCellsCreated, created);
}

struct NibCell : UITableViewCell {
    using UITableViewCell::UITableViewCell;
    // Sets a flag so the test can tell that the table sent the nib wake-up call to a cell it
    // loaded.
    void awakeFromNib() override { awoken = true; }
    bool awoken = false;
};

// Each nib is a factory registered under the main bundle's path and a name, and nibWithName finds
// it with a null bundle. The objects it returns must include a cell for a cell registration to
// work.
TEST_F(UITableViewTest, NibRegistrationsMakeCellsAndHeadersFromTheNibAndRefuseNibsWithoutOne) {
    auto bundle = foundation::Bundle::mainBundle();
    UINib::registerNib(bundle->bundlePath(), "TableTestNibCell", [](const std::shared_ptr<foundation::NSObject>&) {
        // The identifier given here is replaced by the one the nib is registered under, so the
        // dequeued cell reports "Nib".
        auto cell = std::make_shared<NibCell>("ignored");
        cell->setFrame({0, 0, 320, 90});
        return std::vector<std::shared_ptr<foundation::NSObject>>{cell};
    });
    UINib::registerNib(bundle->bundlePath(), "TableTestNibHeader", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{
            std::make_shared<UITableViewHeaderFooterView>("ignored")};
    });
    // Holds a plain view and no cell. Registering it succeeds; the error appears when a cell is
    // first dequeued.
    UINib::registerNib(bundle->bundlePath(), "TableTestNibEmpty", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{UIView::create()};
    });
    table->registerNib(UINib::nibWithName("TableTestNibCell", nullptr), "Nib");
    table->registerNibForHeaderFooterViewReuseIdentifier(UINib::nibWithName("TableTestNibHeader", nullptr), "Head");
    table->registerNib(UINib::nibWithName("TableTestNibEmpty", nullptr), "Empty");

    auto cell = std::dynamic_pointer_cast<NibCell>(table->dequeueReusableCell("Nib", {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->awoken);
    EXPECT_EQ(cell->reuseIdentifier(), "Nib");
    // The first cell is still in use, so a second dequeue loads the nib again and gives another
    // object.
    EXPECT_NE(table->dequeueReusableCell("Nib", {0, 1}), cell);
    auto header = table->dequeueReusableHeaderFooterViewWithIdentifier("Head");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->reuseIdentifier(), "Head");
    try {
        table->dequeueReusableCell("Empty", {0, 0});
        FAIL() << "a nib without a cell was accepted";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
        EXPECT_NE(e.reason().find("invalid nib registered for identifier (Empty)"), std::string::npos);
    }
}

// Logs prefetch and cancel requests separately, as row numbers in the order they arrive.
struct PrefetchLog : UITableViewDataSourcePrefetching {
    std::vector<long> asked, cancelled;
    void tableViewPrefetchRowsAtIndexPaths(UITableView&, const std::vector<IndexPath>& paths) override {
        for (const auto& p : paths) asked.push_back(p.row);
    }
    void tableViewCancelPrefetchingForRowsAtIndexPaths(UITableView&, const std::vector<IndexPath>& paths) override {
        for (const auto& p : paths) cancelled.push_back(p.row);
    }
};

// Both ends are included: 5 and 14 give ten rows. If first is greater than last the result is
// empty.
std::vector<long> tableTestRowRange(long first, long last) {
    std::vector<long> rows;
    for (long r = first; r <= last; ++r) rows.push_back(r);
    return rows;
}

TEST_F(UITableViewTest, PrefetchAsksAheadInTheScrollDirectionAndCancelsRowsLeftUnseen) {
    auto prefetch = std::make_shared<PrefetchLog>();
    table->setPrefetchDataSource(prefetch);
    // Moving by a single point gives the table a direction, downwards, and brings in row 4. The
    // visible rows are then 0 to 4, and the ten after them, 5 to 14, are requested.
    table->setContentOffset({0, 1});
    EXPECT_EQ(prefetch->asked, tableTestRowRange(5, 14));
    prefetch->asked.clear();
    // Rows 2 to 6 are now visible, so the range ahead is 7 to 16. Rows 7 to 14 were requested
    // before and are not repeated, which leaves 15 and 16.
    table->setContentOffset({0, 250});
    // Rows 5 and 6 came on screen (seen); the range moved on by two.
    EXPECT_EQ(prefetch->asked, tableTestRowRange(15, 16));
    EXPECT_TRUE(prefetch->cancelled.empty());
    prefetch->asked.clear();
    // Scrolling back up: nothing lies above row 0, and the rows below left the range unseen.
    table->setContentOffset({0, 0});
    EXPECT_TRUE(prefetch->asked.empty());
    // Rows 5 and 6 were requested too but have been on screen, so their prefetch was used and is
    // not cancelled.
    EXPECT_EQ(prefetch->cancelled, tableTestRowRange(7, 16));
}

// Supplies just a row count and cells built directly, so no registration is needed and the rest
// comes from the controller's base class.
struct ListingRowsController : UITableViewController {
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath&) override {
        return std::make_shared<UITableViewCell>("Row");
    }
};

TEST_F(UITableViewTest, ATableViewControllerServesItsOwnTableAndClearsTheSelectionBeforeAppearing) {
    auto controller = std::make_shared<ListingRowsController>();
    window->setRootViewController(controller);
    ASSERT_TRUE(settle());
    auto own = controller->tableView();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->numberOfRowsInSection(0), 3);
    EXPECT_EQ(own->visibleCells().size(), 3u);
    own->selectRow(IndexPath{0, 1}, false, UITableViewScrollPosition::none);
    // Called by hand to act out a return to the screen: the selection from the last visit must be
    // gone before the table shows again.
    controller->viewWillAppear(false);
    EXPECT_FALSE(own->indexPathForSelectedRow().has_value());
}

}  // namespace
}  // namespace uikit::test

#include "Platform/UIKit/UITableViewDiffableDataSource.hpp"

namespace uikit::test {
namespace {

// Runs the table on snapshots of string identifiers. Rows of 50 in a height of 400 leave room for
// eight, so the short lists here fit on screen entirely.
class DiffableTableTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        table = UITableView::create({0, 0, 390, 400});
        table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        table->setRowHeight(50);
        table->registerClass<UITableViewCell>("Row");
        window->addSubview(table);
        // The provider logs each item it is asked for and writes its identifier into the cell's
        // label, which later ties a cell to its item. It dereferences the item as a std::string,
        // so identifiers used with this fixture must be strings. The tests never set the table's
        // data source themselves.
        source = UITableViewDiffableDataSource::create(
            table, [this](UITableView& t, const IndexPath& path, const foundation::AnyHashable& item) {
                asked.push_back(*item.as<std::string>());
                auto cell = t.dequeueReusableCell("Row", path);
                cell->setAccessibilityLabel(*item.as<std::string>());
                return cell;
            });
    }
    // Builds a snapshot with one section and puts the items into it in the given order. A repeated
    // identifier raises from appendItems.
    static foundation::NSDiffableDataSourceSnapshot listingsSnapshot(const std::vector<std::string>& ids) {
        foundation::NSDiffableDataSourceSnapshot snapshot;
        snapshot.appendSections({std::string("listings")});
        std::vector<foundation::AnyHashable> items(ids.begin(), ids.end());
        snapshot.appendItems(items);
        return snapshot;
    }
    // Reads the labels in row order. Rows without a cell are off screen and are skipped, so the
    // result is what the user would see; a cell without a label counts as an empty string.
    std::vector<std::string> labelsOnScreen() {
        std::vector<std::string> labels;
        for (long r = 0; r < table->numberOfRowsInSection(0); ++r)
            if (auto cell = table->cellForRowAtIndexPath({0, r}))
                labels.push_back(cell->accessibilityLabel().value_or(""));
        return labels;
    }
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UITableViewDiffableDataSource> source;
    std::vector<std::string> asked;
};

TEST_F(DiffableTableTest, ApplyMovingOneItemAndInsertingOneAsksForExactlyOneNewCell) {
    source->apply(listingsSnapshot({"a", "b", "c"}), false);
    table->layoutIfNeeded();
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
    auto cellOfA = table->cellForRowAtIndexPath({0, 0});
    asked.clear();
    bool done = false;
    // Going from a, b, c to b, c, a, x is a move of one item and an insert of another. Items are
    // matched by identifier, so the three known ones keep their cells and the provider runs for x
    // alone.
    source->apply(listingsSnapshot({"b", "c", "a", "x"}), true, [&] { done = true; });
    EXPECT_EQ(asked, (std::vector<std::string>{"x"}));
    EXPECT_EQ(labelsOnScreen(), (std::vector<std::string>{"b", "c", "a", "x"}));
    // The cell of a travelled with its item from row 0 to row 2.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), cellOfA);
    EXPECT_EQ(source->itemIdentifierForIndexPath({0, 3}), foundation::AnyHashable(std::string("x")));
    EXPECT_EQ(source->indexPathForItemIdentifier(std::string("a")), (IndexPath{0, 2}));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(done);
}

TEST_F(DiffableTableTest, ReloadedItemsAreAskedForAgainAndDuplicateIdentifiersRaise) {
    source->apply(listingsSnapshot({"a", "b"}), false);
    table->layoutIfNeeded();
    asked.clear();
    auto snapshot = source->snapshot();
    // Marks b as changed though its identifier and position are the same; without the mark the two
    // snapshots would not differ and nothing would be requested.
    snapshot.reloadItems({std::string("b")});
    source->apply(snapshot, false);
    EXPECT_EQ(asked, (std::vector<std::string>{"b"}));

    // The duplicate lies within a single appendItems call here, while below it clashes with an
    // item the snapshot already holds. Both raise.
    EXPECT_THROW(listingsSnapshot({"a", "a"}), foundation::NSException);
    try {
        snapshot.appendItems({std::string("a")});
        FAIL() << "a duplicate identifier was accepted";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
    }
}

TEST_F(DiffableTableTest, ReconfiguredItemsAreAskedForAgainInTheirOwnCells) {
    source->apply(listingsSnapshot({"a", "b", "c"}), false);
    table->layoutIfNeeded();
    auto cellOfB = table->cellForRowAtIndexPath({0, 1});
    asked.clear();
    // Built from scratch rather than taken from the source, and it moves b to the top as well as
    // reconfiguring it. The cell must therefore follow b from row 1 to row 0 and be configured
    // again there.
    auto snapshot = listingsSnapshot({"b", "a", "c"});
    snapshot.reconfigureItems({std::string("b")});
    source->apply(snapshot, false);
    EXPECT_EQ(asked, (std::vector<std::string>{"b"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), cellOfB);
    EXPECT_EQ(labelsOnScreen(), (std::vector<std::string>{"b", "a", "c"}));
}

// Appending must not discard heights already measured. Row 36 starts at 36 * 120 = 4320 once the
// rows above are measured; back at the estimate it would start at 36 * 400 = 14400, and the list
// would jump.
TEST_F(DiffableTableTest, AnAppendBelowKeepsTheOffsetAndTheRowsOnScreenOfSelfSizingRowsScrolledPast) {
    // Rows that size themselves at 120 points under an estimate of 400, as a list of cards does.
    struct CardCell : UITableViewCell {
        explicit CardCell(std::string identifier) : UITableViewCell(std::move(identifier)) {
            setFrame({0, 0, 390, 120});
        }
    };
    // Replaces the fixture's registration before the first apply, so no cell of the plain class
    // has been made yet.
    table->registerClass<CardCell>("Row");
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(400);
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) ids.push_back("row " + std::to_string(i));
    source->apply(listingsSnapshot(ids), false);
    table->layoutIfNeeded();
    // Scrolling down row by row measures every row on the way.
    for (CGFloat y = 0; y <= 36 * 120; y += 120) table->setContentOffset({0, y});
    const auto offset = table->contentOffset();
    const auto shown = labelsOnScreen();
    // Confirms the starting point: offset 4320 shows rows 36 to 39, right at the end of the list,
    // where an append would disturb them most easily.
    ASSERT_EQ(shown.front(), "row 36");
    const auto rowTop = table->rectForRowAtIndexPath({0, 36}).minY();

    // Carries on across both rounds, adding rows 40 to 79 and then 80 to 119. Starting over would
    // repeat identifiers and raise.
    int next = 40;
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "without animation");
        auto appended = source->snapshot();
        std::vector<foundation::AnyHashable> more;
        // The end is fixed when the loop starts, so next can advance towards it and keep its value
        // for the following round.
        for (const int end = next + 40; next < end; ++next) more.emplace_back(std::string("row " + std::to_string(next)));
        appended.appendItems(more);
        source->apply(appended, animated);
        ASSERT_TRUE(settle());
        EXPECT_EQ(table->contentOffset(), offset);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 36}).minY(), rowTop);
        EXPECT_EQ(labelsOnScreen(), shown);
    }
}

// Identifiers held by shared pointer match by object, so two listings with equal text stay
// distinct, whereas plain strings match by content. The type counts too: an int 12 and a long 12
// differ.
TEST(AnyHashable, SharedPointersMatchByAddressAndValuesByEquality) {
    auto listing = std::make_shared<std::string>("12");
    auto twin = std::make_shared<std::string>("12");
    EXPECT_EQ(foundation::AnyHashable(listing), foundation::AnyHashable(listing));
    EXPECT_NE(foundation::AnyHashable(listing), foundation::AnyHashable(twin));
    EXPECT_EQ(foundation::AnyHashable(std::string("12")), foundation::AnyHashable(std::string("12")));
    // Different types never match, even with equal values.
    EXPECT_NE(foundation::AnyHashable(12), foundation::AnyHashable(12L));
}

}  // namespace
}  // namespace uikit::test

namespace uikit::test {
namespace {

// The background is a subview of the scrolling table, so it has to be moved along with the offset
// to appear still. At offset 250 its frame starts at y 250 and keeps the table's size of 390 by
// 400.
TEST_F(UITableViewTest, TheBackgroundViewFillsTheVisibleBoundsBehindTheRowsAndStaysWhileTheyScroll) {
    auto background = UIView::create();
    table->setBackgroundView(background);
    table->layoutIfNeeded();
    ASSERT_FALSE(table->subviews().empty());
    // The first subview is drawn first, which places it behind the others.
    EXPECT_EQ(table->subviews().front(), background) << "behind every row";
    EXPECT_EQ(background->frame(), (CGRect{0, 0, 390, 400}));

    table->setContentOffset({0, 250});
    EXPECT_EQ(background->frame(), (CGRect{0, 250, 390, 400})) << "it covers what is shown, not the content";

    // Setting null must also take the old view out of the table, not merely forget it.
    table->setBackgroundView(nullptr);
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_EQ(table->backgroundView(), nullptr);
}

}  // namespace
}  // namespace uikit::test
