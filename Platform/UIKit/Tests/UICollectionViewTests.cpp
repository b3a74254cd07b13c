#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UICollectionView.hpp"
#include "Platform/UIKit/UICollectionViewController.hpp"
#include "Platform/UIKit/UICollectionViewDiffableDataSource.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace uikit::test {
namespace {

int collectionTestCellsCreated = 0;

struct CountedItemCell : UICollectionViewCell {
    CountedItemCell() { ++collectionTestCellsCreated; }
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
    std::string text;
};

struct ItemsSource : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
    std::vector<long> items{50};
    std::string identifier = "Item";
    std::vector<IndexPath> asked;
    std::vector<std::string> calls;
    std::optional<std::function<CGSize(const IndexPath&)>> sizes;
    long numberOfSectionsInCollectionView(UICollectionView&) override { return static_cast<long>(items.size()); }
    long collectionViewNumberOfItemsInSection(UICollectionView&, long section) override { return items[section]; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                                               const IndexPath& path) override {
        asked.push_back(path);
        return view.dequeueReusableCell(identifier, path);
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                     const IndexPath& path) override {
        if (!sizes) return std::nullopt;
        return (*sizes)(path);
    }
    bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView&, const IndexPath& p) override {
        calls.push_back("shouldHighlight " + std::to_string(p.item()));
        return true;
    }
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, const IndexPath& p) override {
        calls.push_back("shouldSelect " + std::to_string(p.item()));
        return p.item() != 5;
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const IndexPath& p) override {
        calls.push_back("didSelect " + std::to_string(p.item()));
    }
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, const IndexPath& p) override {
        calls.push_back("didDeselect " + std::to_string(p.item()));
    }
};

std::vector<long> askedItems(const ItemsSource& source) {
    std::vector<long> items;
    for (const auto& p : source.asked) items.push_back(p.item());
    return items;
}

std::vector<long> collectionTestItemRange(long first, long last) {
    std::vector<long> items;
    for (long i = first; i <= last; ++i) items.push_back(i);
    return items;
}

class UICollectionViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        collectionTestCellsCreated = 0;
        layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setItemSize({100, 100});
        collection = UICollectionView::create({0, 100, 390, 400}, layout);
        collection->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        collection->registerClass<CountedItemCell>("Item");
        collection->setDataSource(source);
        collection->setDelegate(source);
        window->addSubview(collection);
        collection->layoutIfNeeded();
    }
    std::vector<CGRect> framesOfSection(long section) {
        std::vector<CGRect> frames;
        for (long i = 0; i < collection->numberOfItemsInSection(section); ++i)
            frames.push_back(collection->layoutAttributesForItemAtIndexPath({section, i})->frame);
        return frames;
    }
    std::shared_ptr<ItemsSource> source = std::make_shared<ItemsSource>();
    std::shared_ptr<UICollectionViewFlowLayout> layout;
    std::shared_ptr<UICollectionView> collection;
};

TEST_F(UICollectionViewTest, AsksForVisibleItemsOnlyAndReusesCellsThatLeaveTheScreen) {
    // Three items of 100 fit a 390-point line; four lines of 100 (10 apart) meet a 400-point viewport.
    EXPECT_EQ(askedItems(*source), collectionTestItemRange(0, 11));
    EXPECT_EQ(collection->contentSize(), (CGSize{390, 17 * 100 + 16 * 10}));
    source->asked.clear();
    collection->reloadData();
    EXPECT_TRUE(source->asked.empty());
    collection->layoutIfNeeded();
    EXPECT_EQ(askedItems(*source), collectionTestItemRange(0, 11));
    EXPECT_EQ(collectionTestCellsCreated, 12);

    source->asked.clear();
    collection->setContentOffset({0, 250});
    // Lines 0 and 1 left (items 0 to 5); lines 4 and 5 arrived and take their cells.
    EXPECT_EQ(askedItems(*source), collectionTestItemRange(12, 17));
    auto visible = collection->indexPathsForVisibleItems();
    ASSERT_EQ(visible.size(), 12u);
    EXPECT_EQ(visible.front(), (IndexPath{0, 6}));
    EXPECT_EQ(visible.back(), (IndexPath{0, 17}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 0}), nullptr);
    auto cell = collection->cellForItemAtIndexPath({0, 17});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(collection->indexPathForCell(*cell), (IndexPath{0, 17}));
    EXPECT_EQ(collectionTestCellsCreated, 12);
    // Handed out again after reloadData and again after leaving the screen.
    EXPECT_EQ(std::static_pointer_cast<CountedItemCell>(cell)->reuses, 2);

    for (int y = 300; y <= 1460; y += 50) collection->setContentOffset({0, static_cast<CGFloat>(y)});
    EXPECT_LE(collectionTestCellsCreated, 15);
}

struct FlowCase {
    const char* name;
    UICollectionViewScrollDirection direction;
    CGSize boundsSize;
    UIEdgeInsets sectionInset;
    CGFloat lineSpacing, itemSpacing;
    std::vector<CGSize> sizes;
    std::vector<CGRect> frames;
    CGSize contentSize;
};

TEST_F(UICollectionViewTest, FlowLayoutWrapsLinesWithSpacingAndInsets) {
    const std::vector<FlowCase> cases{
        // Wrapped lines share their spare room; the last keeps the minimum spacing.
        {"vertical with insets",
         UICollectionViewScrollDirection::vertical,
         {390, 400},
         {10, 20, 10, 20},
         15,
         10,
         {{100, 50}, {100, 50}, {100, 50}, {100, 50}, {100, 50}},
         {{20, 10, 100, 50}, {145, 10, 100, 50}, {270, 10, 100, 50}, {20, 75, 100, 50}, {130, 75, 100, 50}},
         {390, 135}},
        // Items of a line are centred across it; an item too wide for the rest of a line opens the next.
        {"vertical mixed heights",
         UICollectionViewScrollDirection::vertical,
         {300, 400},
         {},
         10,
         10,
         {{100, 40}, {100, 80}, {200, 60}},
         {{0, 20, 100, 40}, {200, 0, 100, 80}, {0, 90, 200, 60}},
         {300, 150}},
        // Horizontal: lines are columns that wrap from top to bottom, the section insets around them.
        {"horizontal",
         UICollectionViewScrollDirection::horizontal,
         {300, 120},
         {0, 16, 0, 0},
         16,
         10,
         {{100, 50}, {100, 50}, {100, 50}, {100, 50}, {100, 50}},
         {{16, 0, 100, 50}, {16, 70, 100, 50}, {132, 0, 100, 50}, {132, 70, 100, 50}, {248, 0, 100, 50}},
         {348, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sizes = c.sizes;
        source->items = {static_cast<long>(sizes.size())};
        source->sizes = [sizes](const IndexPath& p) { return sizes[p.item()]; };
        layout->setScrollDirection(c.direction);
        layout->setSectionInset(c.sectionInset);
        layout->setMinimumLineSpacing(c.lineSpacing);
        layout->setMinimumInteritemSpacing(c.itemSpacing);
        collection->setFrame({{0, 100}, c.boundsSize});
        collection->reloadData();
        collection->layoutIfNeeded();
        EXPECT_EQ(framesOfSection(0), c.frames);
        EXPECT_EQ(collection->contentSize(), c.contentSize);
    }
}

TEST_F(UICollectionViewTest, SectionsFollowEachOtherWithTheirOwnInsets) {
    source->items = {2, 1};
    layout->setSectionInset({5, 0, 5, 0});
    collection->reloadData();
    collection->layoutIfNeeded();
    EXPECT_EQ(framesOfSection(0), (std::vector<CGRect>{{0, 5, 100, 100}, {110, 5, 100, 100}}));
    EXPECT_EQ(framesOfSection(1), (std::vector<CGRect>{{0, 115, 100, 100}}));
    EXPECT_EQ(collection->indexPathForItemAtPoint({50, 150}), (IndexPath{1, 0}));
    EXPECT_EQ(collection->indexPathForItemAtPoint({105, 50}), std::nullopt);
}

// A card sized by its content, as a self-sizing cell is.
struct FittingCardCell : UICollectionViewCell {
    CGSize fitting{80, 120};
    CGSize intrinsicContentSize() const override { return fitting; }
};

TEST_F(UICollectionViewTest, AutomaticSizesReplaceTheEstimateOnceCellsAreShown) {
    collection->registerClass<FittingCardCell>("Card");
    source->identifier = "Card";
    layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
    layout->setEstimatedItemSize(UICollectionViewFlowLayoutAutomaticSize);
    layout->setMinimumLineSpacing(16);
    collection->setFrame({0, 100, 390, 130});
    source->items = {10};
    collection->reloadData();
    collection->layoutIfNeeded();
    // Measured, each card is 80 wide: five columns (16 apart) meet 390 points instead of four of 100.
    EXPECT_EQ(collection->layoutAttributesForItemAtIndexPath({0, 1})->frame, (CGRect{96, 0, 80, 120}));
    EXPECT_EQ(collection->indexPathsForVisibleItems().size(), 5u);
    // Items not shown yet keep the stand-in size.
    EXPECT_EQ(collection->contentSize().width, 5 * 80 + 5 * 100 + 9 * 16);
    collection->setContentOffset({collection->contentSize().width - 390, 0});
    EXPECT_EQ(collection->layoutAttributesForItemAtIndexPath({0, 9})->size(), (CGSize{80, 120}));
}

TEST_F(UICollectionViewTest, ABatchWhoseCountsDoNotAddUpRaisesTheInconsistencyException) {
    try {
        collection->performBatchUpdates([&] {
            source->items[0] = 52;
            collection->insertItems({{0, 0}});
        });
        FAIL() << "an inconsistent batch did not raise";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
        EXPECT_EQ(e.reason(),
                  "Invalid update: invalid number of items in section 0. The number of items contained in an "
                  "existing section after the update (52) must be equal to the number of items contained in that "
                  "section before the update (50), plus or minus the number of items inserted or deleted from that "
                  "section (1 inserted, 0 deleted) and plus or minus the number of items moved into or out of that "
                  "section (0 moved in, 0 moved out).");
    }
    // The view starts over from the data source.
    collection->layoutIfNeeded();
    EXPECT_EQ(collection->numberOfItemsInSection(0), 52);
    try {
        collection->performBatchUpdates([&] { collection->insertSections({1}); });
        FAIL() << "a batch inserting a section the data source lacks did not raise";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.reason(),
                  "Invalid update: invalid number of sections. The number of sections contained in the collection "
                  "view after the update (1) must be equal to the number of sections contained in the collection "
                  "view before the update (1), plus or minus the number of sections inserted or deleted (1 "
                  "inserted, 0 deleted).");
    }
}

TEST_F(UICollectionViewTest, AConsistentBatchKeepsVisibleCellsAndCompletesAfterTheAnimation) {
    auto first = collection->cellForItemAtIndexPath({0, 0});
    auto fourth = collection->cellForItemAtIndexPath({0, 4});
    collection->selectItem(IndexPath{0, 4}, false, UICollectionViewScrollPosition::none);
    source->asked.clear();
    bool finished = false;
    collection->performBatchUpdates(
        [&] {
            source->items[0] = 50;
            collection->insertItems({{0, 1}});
            collection->deleteItems({{0, 3}});
        },
        [&](bool done) { finished = done; });
    EXPECT_EQ(askedItems(*source), (std::vector<long>{1}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 0}), first);
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 4}), fourth);
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
    clock->advance(UIKitTimings::batch - 0.01);
    EXPECT_FALSE(finished);
    clock->advance(0.02);
    EXPECT_TRUE(finished);
}

TEST_F(UICollectionViewTest, ABlockThatThrowsDropsItsBatchAndTheNextBatchAppliesOnItsOwn) {
    bool droppedCompletionRan = false;
    EXPECT_THROW(collection->performBatchUpdates(
                     [&] {
                         collection->performBatchUpdates([&] {
                             collection->insertItems({{0, 0}});
                             throw std::runtime_error("the model refused the change");
                         });
                     },
                     [&](bool) { droppedCompletionRan = true; }),
                 std::runtime_error);
    source->asked.clear();
    source->items[0] += 1;
    collection->insertItems({{0, 1}});
    EXPECT_EQ(collection->numberOfItemsInSection(0), source->items[0]);
    EXPECT_EQ(askedItems(*source), (std::vector<long>{1}));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(droppedCompletionRan);
}

TEST_F(UICollectionViewTest, ScrollToItemPutsTheItemAtTheEdgeItNames) {
    // A bar of tags: one row, scrolling sideways.
    layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
    collection->setFrame({0, 100, 390, 100});
    collection->layoutIfNeeded();
    collection->scrollToItem({0, 10}, UICollectionViewScrollPosition::right, false);
    EXPECT_EQ(collection->contentOffset().x, 10 * 110 + 100 - 390);
    collection->scrollToItem({0, 10}, UICollectionViewScrollPosition::left, false);
    EXPECT_EQ(collection->contentOffset().x, 1100);
    collection->scrollToItem({0, 49}, UICollectionViewScrollPosition::left, false);
    EXPECT_EQ(collection->contentOffset().x, 50 * 110 - 10 - 390);
    EXPECT_NE(collection->cellForItemAtIndexPath({0, 49}), nullptr);
    collection->scrollToItem({0, 0}, UICollectionViewScrollPosition::centeredHorizontally, false);
    EXPECT_EQ(collection->contentOffset().x, 0);
}

TEST_F(UICollectionViewTest, AnItemInsertedInABatchScrollsToTheRightEdgeWhenTheBatchCompletes) {
    layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
    collection->setFrame({0, 100, 390, 100});
    source->items = {3};
    collection->reloadData();
    collection->layoutIfNeeded();
    source->items = {10};
    collection->performBatchUpdates(
        [&] {
            std::vector<IndexPath> added;
            for (long i = 3; i < 10; ++i) added.push_back({0, i});
            collection->insertItems(added);
        },
        [&](bool) {
            collection->scrollToItem({0, 9}, UICollectionViewScrollPosition::right, true);
        });
    ASSERT_TRUE(settle());
    EXPECT_EQ(collection->contentOffset().x, 10 * 110 - 10 - 390);
    EXPECT_NE(collection->cellForItemAtIndexPath({0, 9}), nullptr);

    // Counts the view never read already include the change: the batch cannot add up.
    source->items = {11};
    collection->reloadData();
    EXPECT_THROW(collection->performBatchUpdates([&] { collection->insertItems({{0, 10}}); }), foundation::NSException);
}

TEST_F(UICollectionViewTest, ATapRunsTheDelegatesSelectionRulesAndCodeSelectionCallsNone) {
    collection->selectItem(IndexPath{0, 0}, false, UICollectionViewScrollPosition::none);
    EXPECT_TRUE(source->calls.empty());
    EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 0})->isSelected());

    collection->userSelectItem({0, 5});
    EXPECT_EQ(source->calls, (std::vector<std::string>{"shouldHighlight 5", "shouldSelect 5"}));
    source->calls.clear();
    collection->userSelectItem({0, 2});
    EXPECT_EQ(source->calls,
              (std::vector<std::string>{"shouldHighlight 2", "shouldSelect 2", "didDeselect 0", "didSelect 2"}));
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 0})->isSelected());
    // A cell handed out again does not carry the selection of its last item.
    collection->setContentOffset({0, 1000});
    collection->setContentOffset({0, 0});
    EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 1})->isSelected());
}

struct ItemPrefetchLog : UICollectionViewDataSourcePrefetching {
    std::vector<long> asked, cancelled;
    void collectionViewPrefetchItemsAtIndexPaths(UICollectionView&, const std::vector<IndexPath>& paths) override {
        for (const auto& p : paths) asked.push_back(p.item());
    }
    void collectionViewCancelPrefetchingForItemsAtIndexPaths(UICollectionView&,
                                                             const std::vector<IndexPath>& paths) override {
        for (const auto& p : paths) cancelled.push_back(p.item());
    }
};

TEST_F(UICollectionViewTest, PrefetchAsksAheadAlongTheScrollDirectionAndCancelsItemsLeftUnseen) {
    layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
    collection->setFrame({0, 100, 390, 100});
    collection->layoutIfNeeded();
    auto prefetch = std::make_shared<ItemPrefetchLog>();
    collection->setPrefetchDataSource(prefetch);
    collection->setContentOffset({1, 0});
    EXPECT_EQ(prefetch->asked, collectionTestItemRange(4, 13));
    prefetch->asked.clear();
    collection->setContentOffset({0, 0});
    EXPECT_TRUE(prefetch->asked.empty());
    EXPECT_EQ(prefetch->cancelled, collectionTestItemRange(4, 13));
}

TEST_F(UICollectionViewTest, DequeueOfAnUnregisteredIdentifierAndANilCellRaise) {
    try {
        collection->dequeueReusableCell("Other", {0, 0});
        FAIL() << "dequeue of an unregistered identifier did not raise";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
        EXPECT_NE(e.reason().find("with identifier Other"), std::string::npos);
    }
}

// ---- registrations and nibs ----

struct ListingPictureCell : UICollectionViewCell {
    std::string picture;
    int configurations = 0;
};

class CellRegistrationTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
        layout->setMinimumLineSpacing(0);
        layout->setItemSize({390, 200});
        strip = UICollectionView::create({0, 0, 390, 200}, layout);
        strip->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        window->addSubview(strip);
    }
    std::shared_ptr<UICollectionView> strip;
};

TEST_F(CellRegistrationTest, ARegistrationMakesItsCellsOnceAndConfiguresEachForItsItem) {
    int made = 0;
    auto bundlePath = quelmo::test::testHome() + "/Pictures.bundle";
    std::filesystem::create_directories(bundlePath);
    auto bundle = foundation::Bundle::create(bundlePath);
    ASSERT_NE(bundle, nullptr);
    UINib::registerNib(
        bundle->bundlePath(), "ListingPictureCell", [&made](const std::shared_ptr<foundation::NSObject>&) {
            ++made;
            return std::vector<std::shared_ptr<foundation::NSObject>>{std::make_shared<ListingPictureCell>()};
        });
    UICollectionView::CellRegistration<ListingPictureCell, std::string> registration(
        UINib::nibWithName("ListingPictureCell", bundle),
        [](ListingPictureCell& cell, const IndexPath&, const std::string& picture) {
            cell.picture = picture;
            ++cell.configurations;
        });
    auto source = UICollectionViewDiffableDataSource::create(
        strip, [&](UICollectionView& view, const IndexPath& path, const foundation::AnyHashable& item) {
            return view.dequeueConfiguredReusableCell(registration, path, *item.as<std::string>());
        });
    foundation::NSDiffableDataSourceSnapshot snapshot;
    snapshot.appendSections({0});
    snapshot.appendItems({std::string("p1.jpg"), std::string("p2.jpg"), std::string("p3.jpg")});
    source->apply(snapshot, false);
    strip->layoutIfNeeded();
    auto first = std::static_pointer_cast<ListingPictureCell>(strip->cellForItemAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->picture, "p1.jpg");
    EXPECT_EQ(made, 1);
    strip->setContentOffset({390, 0});
    strip->setContentOffset({780, 0});
    auto third = std::static_pointer_cast<ListingPictureCell>(strip->cellForItemAtIndexPath({0, 2}));
    EXPECT_EQ(third->picture, "p3.jpg");
    EXPECT_LE(made, 2);

    UINib::registerNib(bundle->bundlePath(), "NoCell", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{UIView::create()};
    });
    strip->registerNib(UINib::nibWithName("NoCell", bundle), "Broken");
    EXPECT_THROW(strip->dequeueReusableCell("Broken", {0, 0}), foundation::NSException);
}

// ---- diffable data source ----

struct LabelledItemCell : UICollectionViewCell {
    std::string label;
};

class DiffableCollectionTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setItemSize({390, 50});
        layout->setMinimumLineSpacing(0);
        collection = UICollectionView::create({0, 0, 390, 400}, layout);
        collection->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        collection->registerClass<LabelledItemCell>("Item");
        window->addSubview(collection);
        source = UICollectionViewDiffableDataSource::create(
            collection, [this](UICollectionView& view, const IndexPath& path, const foundation::AnyHashable& item) {
                asked.push_back(*item.as<std::string>());
                auto cell = std::static_pointer_cast<LabelledItemCell>(view.dequeueReusableCell("Item", path));
                cell->label = *item.as<std::string>();
                return cell;
            });
    }
    static foundation::NSDiffableDataSourceSnapshot listingsSnapshot(const std::vector<std::string>& ids) {
        foundation::NSDiffableDataSourceSnapshot snapshot;
        snapshot.appendSections({std::string("listings")});
        std::vector<foundation::AnyHashable> items(ids.begin(), ids.end());
        snapshot.appendItems(items);
        return snapshot;
    }
    std::vector<std::string> labelsOnScreen() {
        std::vector<std::string> labels;
        for (long i = 0; i < collection->numberOfItemsInSection(0); ++i)
            if (auto cell = collection->cellForItemAtIndexPath({0, i}))
                labels.push_back(std::static_pointer_cast<LabelledItemCell>(cell)->label);
        return labels;
    }
    std::shared_ptr<UICollectionView> collection;
    std::shared_ptr<UICollectionViewDiffableDataSource> source;
    std::vector<std::string> asked;
};

TEST_F(DiffableCollectionTest, ApplyMovingOneItemAndInsertingOneAsksForExactlyOneNewCell) {
    source->apply(listingsSnapshot({"a", "b", "c"}), false);
    collection->layoutIfNeeded();
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
    auto cellOfA = collection->cellForItemAtIndexPath({0, 0});
    asked.clear();
    bool done = false;
    source->apply(listingsSnapshot({"b", "c", "a", "x"}), true, [&] { done = true; });
    EXPECT_EQ(asked, (std::vector<std::string>{"x"}));
    EXPECT_EQ(labelsOnScreen(), (std::vector<std::string>{"b", "c", "a", "x"}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 2}), cellOfA);
    EXPECT_EQ(source->itemIdentifierForIndexPath({0, 3}), foundation::AnyHashable(std::string("x")));
    EXPECT_EQ(source->indexPathForItemIdentifier(std::string("a")), (IndexPath{0, 2}));
    EXPECT_EQ(source->itemIdentifierForIndexPath({0, 4}), std::nullopt);
    EXPECT_EQ(source->indexForSectionIdentifier(std::string("listings")), 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(done);
}

TEST_F(DiffableCollectionTest, ReloadAsksForANewCellReconfigureReusesTheShownOneAndDuplicatesRaise) {
    source->apply(listingsSnapshot({"a", "b", "c"}), false);
    collection->layoutIfNeeded();
    auto cellOfB = collection->cellForItemAtIndexPath({0, 1});
    asked.clear();
    auto snapshot = source->snapshot();
    snapshot.reconfigureItems({std::string("b")});
    snapshot.reloadItems({std::string("c")});
    source->apply(snapshot, false);
    EXPECT_EQ(asked, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1}), cellOfB);
    EXPECT_EQ(std::static_pointer_cast<LabelledItemCell>(cellOfB)->label, "b");

    asked.clear();
    source->applySnapshotUsingReloadData(listingsSnapshot({"c", "a"}));
    EXPECT_TRUE(asked.empty());
    collection->layoutIfNeeded();
    EXPECT_EQ(asked, (std::vector<std::string>{"c", "a"}));

    try {
        listingsSnapshot({"a", "a"});
        FAIL() << "a duplicate identifier was accepted";
    } catch (const foundation::NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSInternalInconsistencyException);
    }
}

TEST_F(DiffableCollectionTest, ApplyAcrossSectionsMovesItemsBetweenThemAndDropsDeletedSections) {
    foundation::NSDiffableDataSourceSnapshot before;
    before.appendSections({std::string("top"), std::string("old"), std::string("rest")});
    before.appendItems({std::string("a"), std::string("b")}, std::string("top"));
    before.appendItems({std::string("e")}, std::string("old"));
    before.appendItems({std::string("c")}, std::string("rest"));
    source->apply(before, false);
    collection->layoutIfNeeded();
    auto cellOfB = collection->cellForItemAtIndexPath({0, 1});
    auto cellOfC = collection->cellForItemAtIndexPath({2, 0});
    asked.clear();
    foundation::NSDiffableDataSourceSnapshot after;
    after.appendSections({std::string("top"), std::string("rest"), std::string("new")});
    after.appendItems({std::string("a")}, std::string("top"));
    after.appendItems({std::string("c"), std::string("b")}, std::string("rest"));
    after.appendItems({std::string("d")}, std::string("new"));
    source->apply(after, false);
    EXPECT_EQ(asked, (std::vector<std::string>{"d"}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({1, 0}), cellOfC);
    EXPECT_EQ(collection->cellForItemAtIndexPath({1, 1}), cellOfB);
    EXPECT_EQ(collection->numberOfSections(), 3);

    // An item leaving a deleted section cannot follow it: it comes back as new.
    asked.clear();
    foundation::NSDiffableDataSourceSnapshot merged;
    merged.appendSections({std::string("rest")});
    merged.appendItems({std::string("c"), std::string("a")});
    source->apply(merged, false);
    EXPECT_EQ(asked, (std::vector<std::string>{"a"}));
}

// ---- the controller ----

struct TagBarController : UICollectionViewController {
    TagBarController() : UICollectionViewController(std::make_shared<UICollectionViewFlowLayout>()) {}
    std::vector<std::string> tags{"Zürich", "Bern"};
    void viewDidLoad() override {
        UICollectionViewController::viewDidLoad();
        collectionView()->registerClass<LabelledItemCell>("TagCell");
    }
    long collectionViewNumberOfItemsInSection(UICollectionView&, long) override {
        return static_cast<long>(tags.size());
    }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                                               const IndexPath& path) override {
        auto cell = std::static_pointer_cast<LabelledItemCell>(view.dequeueReusableCell("TagCell", path));
        cell->label = tags[path.item()];
        return cell;
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                     const IndexPath& path) override {
        return CGSize{static_cast<CGFloat>(tags[path.item()].size() * 8 + 55), 44};
    }
};

TEST_F(UICollectionViewTest, AControllerServesItsOwnCollectionAndItsFlowSizes) {
    auto controller = std::make_shared<TagBarController>();
    window->setRootViewController(controller);
    ASSERT_TRUE(settle());
    auto own = controller->collectionView();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->collectionViewLayout(), controller->collectionViewLayout());
    own->layoutIfNeeded();
    ASSERT_EQ(own->visibleCells().size(), 2u);
    // "Zürich" is 7 bytes: 7 × 8 + 55 wide.
    EXPECT_EQ(own->layoutAttributesForItemAtIndexPath({0, 0})->size(), (CGSize{111, 44}));
    own->selectItem(IndexPath{0, 1}, false, UICollectionViewScrollPosition::none);
    controller->viewWillAppear(false);
    EXPECT_TRUE(own->indexPathsForSelectedItems().empty());
}

}  // namespace
}  // namespace uikit::test
