#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikit::test {
namespace {

int sectionsTestHeadersCreated = 0;

struct CountingHeader : UITableViewHeaderFooterView {
    explicit CountingHeader(std::string identifier) : UITableViewHeaderFooterView(std::move(identifier)) {
        ++sectionsTestHeadersCreated;
    }
};

// A cell whose content view holds one box pinned top and bottom: its fitting
// height is the box's plus 2 × 10.
struct BoxCell : UITableViewCell {
    using UITableViewCell::UITableViewCell;
    void setBoxHeight(CGFloat height) {
        if (!boxHeight) {
            auto box = UIView::create();
            box->setTranslatesAutoresizingMaskIntoConstraints(false);
            contentView()->addSubview(box);
            boxHeight = box->heightAnchor().constraintEqualToConstant(height);
            NSLayoutConstraint::activateConstraints(
                {box->topAnchor().constraintEqualTo(contentView()->topAnchor(), 10),
                 box->bottomAnchor().constraintEqualTo(contentView()->bottomAnchor(), -10),
                 box->leadingAnchor().constraintEqualTo(contentView()->leadingAnchor()),
                 box->trailingAnchor().constraintEqualTo(contentView()->trailingAnchor()), boxHeight});
        }
        boxHeight->setConstant(height);
    }
    NSLayoutConstraintPtr boxHeight;
};

struct SectionsSource : UITableViewDataSource, UITableViewDelegate {
    std::vector<long> rows{3};
    std::map<long, std::string> titles;
    std::map<long, CGFloat> headerHeights;  // the delegate's, when not empty
    bool headerViews = false;
    bool plainHeaderViews = false;  // plain views of the delegate's, not standard ones
    std::vector<IndexPath> asked;
    std::vector<std::string> calls;
    std::function<CGFloat(const IndexPath&)> boxHeight;

    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(rows.size()); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override { return rows[section]; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& path) override {
        asked.push_back(path);
        auto cell = std::static_pointer_cast<BoxCell>(table.dequeueReusableCell("Box", path));
        if (boxHeight) cell->setBoxHeight(boxHeight(path));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long section) override {
        auto found = titles.find(section);
        return found == titles.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool implementsHeightForHeaderInSection() const override { return !headerHeights.empty(); }
    CGFloat tableViewHeightForHeaderInSection(UITableView&, long section) override {
        return headerHeights.contains(section) ? headerHeights[section] : UITableViewAutomaticDimension;
    }
    UIViewPtr tableViewViewForHeaderInSection(UITableView& table, long section) override {
        if (plainHeaderViews) {
            auto plain = UIView::create({0, 0, 390, 40});
            auto label = UILabel::create({16, 10, 200, 20});
            label->setText("Section " + std::to_string(section));
            plain->addSubview(label);
            return plain;
        }
        if (!headerViews) return nullptr;
        calls.push_back("viewForHeader " + std::to_string(section));
        auto header = table.dequeueReusableHeaderFooterViewWithIdentifier("Header");
        header->textLabel()->setText("Section " + std::to_string(section));
        return header;
    }
    void tableViewWillDisplayHeaderView(UITableView&, UIView&, long section) override {
        calls.push_back("willDisplayHeader " + std::to_string(section));
    }
};

class UITableViewSectionsTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        sectionsTestHeadersCreated = 0;
        table = UITableView::create({0, 0, 390, 400});
        table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        table->setRowHeight(50);
        table->registerClass<BoxCell>("Box");
        table->registerHeaderFooterClass<CountingHeader>("Header");
        window->addSubview(table);
    }
    void show() {
        table->setDataSource(source);
        table->setDelegate(source);
        table->layoutIfNeeded();
    }
    std::shared_ptr<SectionsSource> source = std::make_shared<SectionsSource>();
    std::shared_ptr<UITableView> table;
};

TEST_F(UITableViewSectionsTest, GroupedTablesDrawTheirSectionsAsGroupsOnTheGroupedBackground) {
    table->removeFromSuperview();
    source->rows = {2, 3};
    source->titles = {{1, "Details"}};
    for (auto style : {UITableViewStyle::grouped, UITableViewStyle::insetGrouped}) {
        const bool inset = style == UITableViewStyle::insetGrouped;
        SCOPED_TRACE(inset ? "inset grouped" : "grouped");
        auto grouped = UITableView::create({0, 0, 390, 600}, style);
        grouped->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        grouped->setRowHeight(50);
        grouped->registerClass<BoxCell>("Box");
        grouped->setDataSource(source);
        grouped->setDelegate(source);
        window->addSubview(grouped);
        grouped->layoutIfNeeded();
        EXPECT_EQ(grouped->backgroundColor(), UIColor::systemGroupedBackgroundColor());

        // Room above the first group and between groups without headers or footers; a title
        // header in the secondary label colour.
        EXPECT_EQ(grouped->rectForHeaderInSection(0).height(), 35);
        EXPECT_EQ(grouped->rectForFooterInSection(0).height(), 18);
        EXPECT_EQ(grouped->rectForRowAtIndexPath({0, 0}).minY(), 35);
        const auto header = grouped->rectForHeaderInSection(1);
        EXPECT_EQ(header.minY(), 35 + 100 + 18);
        EXPECT_GT(header.height(), 18);
        auto title = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(grouped->headerViewForSection(1));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->textLabel()->textColor(), UIColor::secondaryLabelColor());

        // Cells on the secondary grouped background; inset groups keep off the sides and
        // round their outer corners; a group's last row has no separator.
        const CGFloat side = inset ? 16 : 0;
        for (long row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            auto cell = grouped->cellForRowAtIndexPath({1, row});
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->backgroundColor(), UIColor::secondarySystemGroupedBackgroundColor());
            EXPECT_EQ(cell->frame().minX(), side);
            EXPECT_EQ(cell->frame().width(), 390 - 2 * side);
            EXPECT_EQ(cell->separatorView() != nullptr, row < 2);
            unsigned corners = 0;
            if (inset && row == 0) corners = quartzcore::kCALayerMinXMinYCorner | quartzcore::kCALayerMaxXMinYCorner;
            if (inset && row == 2) corners = quartzcore::kCALayerMinXMaxYCorner | quartzcore::kCALayerMaxXMaxYCorner;
            EXPECT_EQ(cell->layer()->cornerRadius() > 0, corners != 0);
            if (corners) {
                EXPECT_EQ(cell->layer()->maskedCorners(), corners);
            }
        }
        // The title in line with the cells' text.
        EXPECT_EQ(title->textLabel()->frame().minX(), inset ? 32 : 16);

        // Drawn, light and dark: the rows white (raised grey) on the grouped grey (black).
        for (auto appearance : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
            window->setOverrideUserInterfaceStyle(appearance);
            ASSERT_TRUE(settle());
            auto drawn = renderWindowImage(window, 2);
            ASSERT_TRUE(drawn);
            const bool dark = appearance == UIUserInterfaceStyle::dark;
            auto rgb = [&](CGFloat x, CGFloat y) {
                auto p = drawn->pixel(std::size_t(x * 2), std::size_t(y * 2));
                return std::array<int, 3>{p[0], p[1], p[2]};
            };
            const std::array<int, 3> background =
                dark ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{242, 242, 247};
            const std::array<int, 3> cell = dark ? std::array<int, 3>{28, 28, 30} : std::array<int, 3>{255, 255, 255};
            EXPECT_EQ(rgb(200, 20), background);                    // above the first group
            EXPECT_EQ(rgb(200, 35 + 25), cell);                     // inside a row
            EXPECT_EQ(rgb(8, 35 + 25), inset ? background : cell);  // beside an inset group
            EXPECT_EQ(rgb(200, 35 + 100 + 9), background);          // between the groups
        }
        window->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::unspecified);
        grouped->removeFromSuperview();
    }
}

TEST_F(UITableViewSectionsTest, TableHeaderAndFooterViewsFrameTheSections) {
    table->setTableHeaderView(UIView::create({0, 0, 10, 100}));
    table->setTableFooterView(UIView::create({0, 0, 10, 30}));
    show();
    EXPECT_EQ(table->tableHeaderView()->frame(), (CGRect{0, 0, 390, 100}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).minY(), 100);
    EXPECT_EQ(table->tableFooterView()->frame(), (CGRect{0, 250, 390, 30}));
    EXPECT_EQ(table->contentSize().height, 280);
    EXPECT_EQ(table->tableHeaderView()->superview(), table);

    // A new header view moves the rows without asking for anything again.
    source->asked.clear();
    auto old = table->tableHeaderView();
    table->setTableHeaderView(UIView::create({0, 0, 10, 40}));
    table->layoutIfNeeded();
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().minY(), 40);
    EXPECT_EQ(table->contentSize().height, 220);
    EXPECT_TRUE(source->asked.empty());
}

TEST_F(UITableViewSectionsTest, HeaderHeightsComeFromTheDelegateTheTableOrTheViewShown) {
    source->rows = {2, 2, 2};
    source->titles = {{1, "Rooms"}};
    show();
    // Automatic: a title shows a standard header of its fitting height; no title, no header.
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    auto titled = table->rectForHeaderInSection(1);
    EXPECT_GE(titled.height(), 28);
    EXPECT_EQ(titled.minY(), 100);
    auto header = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textLabel()->text(), "Rooms");
    EXPECT_EQ(header->frame(), titled);

    table->setSectionHeaderHeight(30);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 30);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}).minY(), 30 + 100 + 30 + 100 + 30);

    // The delegate's heights win; automatic from it falls back to the view.
    source->headerHeights = {{0, 12}, {2, 0}};
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 12);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), titled.height());
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 0);
    EXPECT_EQ(table->contentSize().height, 12 + titled.height() + 300);
}

TEST_F(UITableViewSectionsTest, AHeaderReachingTheBottomEdgeIsShownAndOneJustBelowItIsNot) {
    struct FirstRowSource : SectionsSource {
        CGFloat firstRowHeight = 0;
        bool implementsHeightForRowAtIndexPath() const override { return true; }
        CGFloat tableViewHeightForRowAtIndexPath(UITableView&, const IndexPath& path) override {
            return path.section == 0 ? firstRowHeight : 50;
        }
    };
    struct Case {
        CGFloat firstRowHeight;  // puts the second section's 40-point header at 40 + this
        bool shown;
    };
    // The table is 400 high: the header ends on its bottom edge, has one point in view, or none.
    for (auto [firstRowHeight, shown] : {Case{320, true}, Case{359, true}, Case{360, false}}) {
        auto sized = std::make_shared<FirstRowSource>();
        sized->rows = {1, 3};
        sized->headerViews = true;
        sized->headerHeights = {{0, 40}, {1, 40}};
        sized->firstRowHeight = firstRowHeight;
        source = sized;
        show();
        ASSERT_EQ(table->rectForHeaderInSection(1).minY(), 40 + firstRowHeight);
        auto header = table->headerViewForSection(1);
        EXPECT_EQ(header != nullptr, shown) << "header at " << 40 + firstRowHeight;
        if (header) {
            EXPECT_EQ(header->superview(), table);
        }
    }
}

TEST_F(UITableViewSectionsTest, ARowHeightOfZeroIsAZeroHighRowNotASelfSizingOne) {
    source->rows = {3};
    source->boxHeight = [](const IndexPath&) { return 60.0; };
    table->setEstimatedRowHeight(50);
    table->setRowHeight(0);
    show();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (CGRect{0, 0, 390, 0}));
    EXPECT_EQ(table->contentSize().height, 0);

    // The same from the delegate, between rows that size themselves (60 + 2 × 10).
    struct ZeroMiddleRow : SectionsSource {
        bool implementsHeightForRowAtIndexPath() const override { return true; }
        CGFloat tableViewHeightForRowAtIndexPath(UITableView&, const IndexPath& path) override {
            return path.row == 1 ? 0 : UITableViewAutomaticDimension;
        }
    };
    auto zero = std::make_shared<ZeroMiddleRow>();
    zero->rows = {3};
    zero->boxHeight = source->boxHeight;
    source = zero;
    show();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (CGRect{0, 80, 390, 0}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (CGRect{0, 80, 390, 80}));
    EXPECT_EQ(table->contentSize().height, 160);
}

// A row in view that grows (an expanded text) asks for an empty batch update: the rows scrolled past
// and the other rows in view keep their measured heights, so the viewport stays on the same rows.
TEST_F(UITableViewSectionsTest, AnEmptyBatchUpdateKeepsTheMeasuredHeightsAndMeasuresTheRowsInViewAgain) {
    source->rows = {30};
    source->boxHeight = [](const IndexPath&) { return 100.0; };
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(44);
    show();
    for (int step = 1; step <= 24; ++step) {
        table->setContentOffset({0, step * 100.0});
        table->layoutIfNeeded();
    }
    // Row 20 stands half above the top, row 21 below it.
    table->setContentOffset({0, 20 * 120.0 + 60});
    table->layoutIfNeeded();
    const auto offset = table->contentOffset().y;
    ASSERT_EQ(table->rectForRowAtIndexPath({0, 20}).minY(), 20 * 120.0) << "rows 0 to 19 were measured on the way";
    auto cell = std::dynamic_pointer_cast<BoxCell>(table->cellForRowAtIndexPath({0, 21}));
    ASSERT_TRUE(cell);
    cell->setBoxHeight(160);
    table->performBatchUpdates(nullptr, nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(table->contentOffset().y, offset);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 20}), (CGRect{0, 2400, 390, 120}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 21}), (CGRect{0, 2520, 390, 180})) << "measured again";
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 20}));
}

TEST_F(UITableViewSectionsTest, HeaderViewsAreAskedForSectionsInViewOnlyAndReused) {
    source->rows = std::vector<long>(20, 4);
    source->headerViews = true;
    table->setSectionHeaderHeight(40);
    show();
    // Sections of 240 points: 0 and 1 are in the 400-point viewport.
    EXPECT_EQ(source->calls, (std::vector<std::string>{"viewForHeader 0", "willDisplayHeader 0", "viewForHeader 1",
                                                       "willDisplayHeader 1"}));
    for (int step = 1; step <= 30; ++step) table->setContentOffset({0, step * 100.0});
    EXPECT_LE(sectionsTestHeadersCreated, 4);
    EXPECT_TRUE(table->headerViewForSection(13));
    EXPECT_FALSE(table->headerViewForSection(0));
    EXPECT_EQ(table->dequeueReusableHeaderFooterViewWithIdentifier("Unknown"), nullptr);
}

TEST_F(UITableViewSectionsTest, PlainTablesPinTheHeaderOfTheSectionInViewUntilItsEndPushesItUp) {
    source->rows = {10, 10};
    table->setSectionHeaderHeight(40);
    source->headerViews = true;
    show();
    table->setContentOffset({0, 200});
    EXPECT_EQ(table->headerViewForSection(0)->frame().minY(), 200);
    // Section 0 ends at 540: at offset 520 its header is pushed up to 500.
    table->setContentOffset({0, 520});
    EXPECT_EQ(table->headerViewForSection(0)->frame().minY(), 500);
    EXPECT_EQ(table->headerViewForSection(1)->frame().minY(), 540);

    auto grouped = UITableView::create({0, 0, 390, 400}, UITableViewStyle::grouped);
    grouped->setRowHeight(50);
    grouped->setSectionHeaderHeight(40);
    grouped->registerClass<BoxCell>("Box");
    grouped->registerHeaderFooterClass<CountingHeader>("Header");
    grouped->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    window->addSubview(grouped);
    grouped->setDataSource(source);
    grouped->setDelegate(source);
    grouped->layoutIfNeeded();
    grouped->setContentOffset({0, 20});
    EXPECT_EQ(grouped->headerViewForSection(0)->frame().minY(), 0);
}

TEST_F(UITableViewSectionsTest, PinnedHeadersWithoutABackgroundTakeTheListsSoNoRowReadsThroughThem) {
    source->rows = {10, 10};
    table->setSectionHeaderHeight(40);
    struct Case {
        const char* name;
        bool plainViews;
        std::optional<UIColor> tableBackground;
        UIColor expected;
    };
    const Case cases[] = {
        {"a plain view of the delegate's", true, std::nullopt, UIColor::systemBackgroundColor()},
        {"a standard view", false, std::nullopt, UIColor::systemBackgroundColor()},
        {"the list's own opaque colour", true, UIColor::redColor(), UIColor::redColor()},
        {"the system background under a see-through list", false, UIColor::clearColor(),
         UIColor::systemBackgroundColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->plainHeaderViews = c.plainViews;
        source->headerViews = !c.plainViews;
        table->setBackgroundColor(c.tableBackground);
        show();
        table->reloadData();
        table->layoutIfNeeded();
        table->setContentOffset({0, 200});
        auto header = table->headerViewForSection(0);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame().minY(), 200);
        EXPECT_EQ(header->backgroundColor(), c.expected);
    }
    // A header's own colour, even a clear one, stays its own.
    auto own = UIView::create();
    own->setBackgroundColor(UIColor::clearColor());
    struct OwnHeader : SectionsSource {
        UIViewPtr view;
        UIViewPtr tableViewViewForHeaderInSection(UITableView&, long) override { return view; }
    };
    auto mine = std::make_shared<OwnHeader>();
    mine->rows = {10};
    mine->view = own;
    table->setDataSource(mine);
    table->setDelegate(mine);
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(own->backgroundColor(), UIColor::clearColor());
}

TEST_F(UITableViewSectionsTest, AutomaticRowsReplaceTheirEstimatesWithTheCellsFittingHeightWhenShown) {
    source->rows = {50};
    source->boxHeight = [](const IndexPath& path) { return path.row % 2 ? 100.0 : 60.0; };
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(400);
    show();
    // Rows of 80 and 120: rows 0 to 3 fill the 400 points, asked once each.
    EXPECT_EQ(source->asked, (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (CGRect{0, 80, 390, 120}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 4}), (CGRect{0, 400, 390, 400}));
    EXPECT_EQ(table->contentSize().height, 400 + 46 * 400);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->frame(), (CGRect{0, 280, 390, 120}));

    // Scrolling measures the rows that arrive; measured rows keep their height.
    table->setContentOffset({0, 300});
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 5}).height(), 120);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 120);
    table->setContentOffset({0, 0});
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (CGRect{0, 80, 390, 120}));
}

TEST_F(UITableViewSectionsTest, RowsTallerThanTheirEstimateAreAskedForOnlyAsFarAsTheyFillTheScreen) {
    source->rows = {50};
    source->boxHeight = [](const IndexPath&) { return 100.0; };
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(44);
    show();
    // Rows of 120 in the 400 points: rows 0 to 3, not the ten that the estimate would fit.
    EXPECT_EQ(source->asked, (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(table->visibleCells().size(), 4u);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), (CGRect{0, 360, 390, 120}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 4}), (CGRect{0, 480, 390, 44}));
}

TEST_F(UITableViewSectionsTest, AutomaticRowsWithoutConstraintsTakeTheHeightTheirCellWasBuiltWith) {
    struct BuiltCell : UITableViewCell {
        explicit BuiltCell(std::string identifier) : UITableViewCell(std::move(identifier)) {
            setFrame({0, 0, 320, 72});
        }
    };
    table->registerClass<BuiltCell>("Box");
    table->setRowHeight(UITableViewAutomaticDimension);
    struct BuiltSource : SectionsSource {
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                        const IndexPath& path) override {
            return table.dequeueReusableCell("Box", path);
        }
    };
    source = std::make_shared<BuiltSource>();
    show();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (CGRect{0, 144, 390, 72}));
}

}  // namespace
}  // namespace uikit::test
