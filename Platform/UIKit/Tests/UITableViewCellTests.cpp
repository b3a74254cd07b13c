#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikit::test {
namespace {

using CellTest = UIKitTest;

std::shared_ptr<UITableViewCell> laidOutCell(UITableViewCellStyle style, const std::string& text,
                                             const std::optional<std::string>& detail, CGFloat width = 390) {
    auto cell = UITableViewCell::create(style, "Cell");
    cell->textLabel()->setText(text);
    if (detail) cell->detailTextLabel()->setText(*detail);
    cell->setFrame({0, 0, width, 60});
    cell->layoutIfNeeded();
    return cell;
}

TEST_F(CellTest, EachStyleOffersItsOwnStandardViewsInsideTheContentView) {
    struct Case {
        UITableViewCellStyle style;
        bool detail;
        bool image;
    };
    for (auto c : std::vector<Case>{{UITableViewCellStyle::defaultStyle, false, true},
                                    {UITableViewCellStyle::value1, true, true},
                                    {UITableViewCellStyle::value2, true, false},
                                    {UITableViewCellStyle::subtitle, true, true}}) {
        auto cell = UITableViewCell::create(c.style, "Cell");
        ASSERT_TRUE(cell->textLabel());
        EXPECT_EQ(cell->textLabel()->superview(), cell->contentView());
        EXPECT_EQ(cell->contentView()->superview(), cell);
        EXPECT_EQ(cell->detailTextLabel() != nullptr, c.detail) << static_cast<long>(c.style);
        EXPECT_EQ(cell->imageView() != nullptr, c.image) << static_cast<long>(c.style);
        // One object each, however often asked.
        EXPECT_EQ(cell->textLabel(), cell->textLabel());
    }
}

TEST_F(CellTest, StandardStylesPlaceTheirLabelsAsThePlatformDoes) {
    auto subtitle = laidOutCell(UITableViewCellStyle::subtitle, "Title", "Detail");
    auto title = subtitle->textLabel()->frame();
    auto detail = subtitle->detailTextLabel()->frame();
    EXPECT_EQ(title.minX(), 16);
    EXPECT_EQ(detail.minX(), 16);
    EXPECT_EQ(detail.minY(), title.maxY());
    // The pair is centred in the row.
    EXPECT_NEAR(title.minY(), 60 - detail.maxY(), 1);

    auto value1 = laidOutCell(UITableViewCellStyle::value1, "Rooms", "3.5");
    auto left = value1->textLabel()->frame();
    auto right = value1->detailTextLabel()->frame();
    EXPECT_EQ(right.maxX(), 390 - 16);
    EXPECT_LE(left.maxX(), right.minX());
    EXPECT_EQ(left.minX(), 16);

    // A subtitle cell without a detail text centres its title alone.
    auto alone = laidOutCell(UITableViewCellStyle::subtitle, "Title", std::nullopt);
    auto only = alone->textLabel()->frame();
    EXPECT_NEAR(only.minY(), 60 - only.maxY(), 1);
}

TEST_F(CellTest, AnAccessoryNarrowsTheContentViewAndAnImagePushesTheText) {
    auto cell = laidOutCell(UITableViewCellStyle::defaultStyle, "Listing", std::nullopt);
    EXPECT_EQ(cell->contentView()->frame().width(), 390);
    EXPECT_EQ(cell->shownAccessoryView(), nullptr);

    cell->setAccessoryType(UITableViewCellAccessoryType::disclosureIndicator);
    cell->layoutIfNeeded();
    auto accessory = cell->shownAccessoryView();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->superview(), cell);
    EXPECT_EQ(accessory->frame().maxX(), 390 - 16);
    EXPECT_EQ(cell->contentView()->frame().maxX(), accessory->frame().minX());
    EXPECT_LE(cell->textLabel()->frame().maxX(), cell->contentView()->frame().maxX());

    // A custom accessory view replaces the type's, and leaves with it.
    auto custom = UIView::create({0, 0, 40, 20});
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->shownAccessoryView(), custom);
    EXPECT_EQ(accessory->superview(), nullptr);
    EXPECT_EQ(custom->frame(), (CGRect{390 - 16 - 40, 20, 40, 20}));
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(UITableViewCellAccessoryType::none);
    cell->layoutIfNeeded();
    EXPECT_EQ(custom->superview(), nullptr);
    EXPECT_EQ(cell->contentView()->frame().width(), 390);

    cell->imageView()->setImage(UIImage::create(30, 30, std::vector<std::uint8_t>(30 * 30 * 4, 255)));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->frame(), (CGRect{16, 15, 30, 30}));
    EXPECT_EQ(cell->textLabel()->frame().minX(), 16 + 30 + 16);
}

TEST_F(CellTest, TheSelectedBackgroundShowsWhileSelectedUnlessTheStyleIsNone) {
    auto cell = laidOutCell(UITableViewCellStyle::defaultStyle, "Row", std::nullopt);
    cell->setSelected(true);
    auto background = cell->selectedBackgroundView();
    EXPECT_EQ(background->superview(), cell);
    // Behind the content.
    EXPECT_EQ(cell->subviews().front(), background);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(background->superview(), nullptr);

    cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
    cell->setHighlighted(true);
    EXPECT_EQ(background->superview(), nullptr);
}

TEST_F(CellTest, TheFittingHeightGrowsWithTheStandardLabelsAndNeverFallsBelow44) {
    auto plain = laidOutCell(UITableViewCellStyle::defaultStyle, "Row", std::nullopt);
    EXPECT_EQ(plain->fittingHeightForWidth(390), 44);
    auto subtitle = laidOutCell(UITableViewCellStyle::subtitle, "Row", "Detail");
    subtitle->textLabel()->setNumberOfLines(0);
    subtitle->textLabel()->setText("A long title that wraps over several lines in a narrow cell of a table");
    EXPECT_GT(subtitle->fittingHeightForWidth(120), subtitle->fittingHeightForWidth(390));
}

TEST_F(CellTest, ARowOfContentCentredAtItsMarginsTakesTheStandardHeight) {
    // A switch row: a title and a switch centred vertically in the content view. Centres leave the
    // content view's height open (it collapses to nothing), so the row takes the standard 44.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "Switch");
    cell->setFrame({0, 0, 390, 44});
    const auto& content = cell->contentView();
    auto title = UILabel::create();
    title->setText("Notifications");
    auto toggle = std::make_shared<UISwitch>();
    for (const UIViewPtr& view : {UIViewPtr(title), UIViewPtr(toggle)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
    }
    const auto& margins = content->layoutMarginsGuide();
    auto titleCentre = title->centerYAnchor().constraintEqualTo(content->centerYAnchor());
    auto toggleCentre = toggle->centerYAnchor().constraintEqualTo(content->centerYAnchor());
    NSLayoutConstraint::activateConstraints({title->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
                                             toggle->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
                                             titleCentre, toggleCentre});
    EXPECT_EQ(content->systemLayoutSizeFittingSize({390, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                  .height,
              0);
    EXPECT_EQ(cell->fittingHeightForWidth(390), 44);
    cell->layoutIfNeeded();
    EXPECT_EQ(toggle->frame().midY(), content->bounds().midY());

    // Held between the margins instead, the switch decides the height.
    NSLayoutConstraint::deactivateConstraints({toggleCentre});
    NSLayoutConstraint::activateConstraints({toggle->topAnchor().constraintEqualTo(margins->topAnchor()),
                                             toggle->bottomAnchor().constraintEqualTo(margins->bottomAnchor())});
    const auto inset = content->layoutMargins();
    EXPECT_EQ(cell->fittingHeightForWidth(390), std::ceil(31 + inset.top + inset.bottom));
}

struct AccessorySource : UITableViewDataSource, UITableViewDelegate {
    std::vector<std::string> calls;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& path) override {
        auto cell = table.dequeueReusableCell("Detail", path);
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        cell->setAccessoryType(UITableViewCellAccessoryType::detailButton);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("didSelect " + std::to_string(p.row));
    }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, const IndexPath& p) override {
        calls.push_back("accessory " + std::to_string(p.row));
    }
};

TEST_F(CellTest, ATapOnTheDetailButtonReachesTheDelegateAndSelectsNothing) {
    auto source = std::make_shared<AccessorySource>();
    auto table = UITableView::create({0, 0, 390, 400});
    table->setRowHeight(60);
    table->registerClass<UITableViewCell>("Detail");
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    auto button = std::dynamic_pointer_cast<UIButton>(cell->shownAccessoryView());
    ASSERT_TRUE(button);
    UIEventDriver driver(window);
    EXPECT_EQ(driver.tap(button), button);
    ASSERT_TRUE(settle());
    EXPECT_EQ(source->calls, (std::vector<std::string>{"accessory 1"}));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    driver.tap(cell->textLabel());
    ASSERT_TRUE(settle());
    EXPECT_EQ(source->calls, (std::vector<std::string>{"accessory 1", "didSelect 1"}));
}

TEST_F(CellTest, RowsShowTheTablesSeparatorUnlessTheStyleOrTheInsetHidesIt) {
    auto source = std::make_shared<AccessorySource>();
    auto table = UITableView::create({0, 0, 390, 400});
    table->setRowHeight(60);
    table->registerClass<UITableViewCell>("Detail");
    table->setDataSource(source);
    window->addSubview(table);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    auto line = cell->separatorView();
    ASSERT_TRUE(line);
    // One pixel at scale 3, along the bottom from the standard inset.
    EXPECT_EQ(line->frame(), (CGRect{16, 60 - 1.0 / 3, 390 - 16, 1.0 / 3}));
    EXPECT_EQ(line->backgroundColor(), UIColor::separatorColor());

    table->setSeparatorInset({0, 17, 0, 17});
    table->setSeparatorColor(UIColor::systemRedColor());
    table->layoutIfNeeded();
    EXPECT_EQ(line->frame().minX(), 17);
    EXPECT_EQ(line->frame().width(), 390 - 34);
    EXPECT_EQ(line->backgroundColor(), UIColor::systemRedColor());

    // A cell's own inset wins; one reaching across the row hides its line.
    cell->setSeparatorInset({0, 0, 0, std::numeric_limits<CGFloat>::max()});
    EXPECT_EQ(cell->separatorView(), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->separatorView());

    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->separatorView(), nullptr);
}

TEST_F(CellTest, MarginsOfTheContentTextAccessoryAndSeparatorFollowTheDevice) {
    // A phone: 8 above and below, 16 at the sides; a pad (regular width): 20 at the sides.
    struct Case {
        UIUserInterfaceIdiom idiom;
        CGFloat side;
    };
    for (const auto& c : {Case{UIUserInterfaceIdiom::phone, 16}, Case{UIUserInterfaceIdiom::pad, 20}}) {
        SCOPED_TRACE(c.side);
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        window->traitEnvironmentDidChange();
        auto source = std::make_shared<AccessorySource>();
        auto table = UITableView::create({0, 0, 390, 400});
        table->setRowHeight(60);
        table->registerClass<UITableViewCell>("Detail");
        table->setDataSource(source);
        window->addSubview(table);
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        cell->textLabel()->setText("Rooms");
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->layoutMargins(), (UIEdgeInsets{8, c.side, 8, c.side}));
        EXPECT_EQ(cell->standardHorizontalMargin(), c.side);
        EXPECT_EQ(cell->textLabel()->frame().minX(), c.side);
        EXPECT_EQ(table->separatorInset().left, c.side);
        ASSERT_TRUE(cell->separatorView());
        EXPECT_EQ(cell->separatorView()->frame().minX(), c.side);

        cell->setAccessoryType(UITableViewCellAccessoryType::disclosureIndicator);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->shownAccessoryView()->frame().maxX(), 390 - c.side);
        EXPECT_EQ(cell->shownAccessoryView()->tintColor(), UIColor::tertiaryLabelColor());  // a quiet chevron

        // With an image the text moves past it, and the separator starts with the text.
        cell->imageView()->setImage(UIImage::create(30, 30, std::vector<std::uint8_t>(30 * 30 * 4, 255)));
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->imageView()->frame().minX(), c.side);
        EXPECT_EQ(cell->textLabel()->frame().minX(), c.side + 30 + c.side);
        EXPECT_EQ(cell->separatorView()->frame().minX(), c.side + 30 + c.side);

        // Margins set by the cell's owner stay.
        cell->contentView()->setLayoutMargins({4, 4, 4, 4});
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->layoutMargins(), (UIEdgeInsets{4, 4, 4, 4}));
        table->removeFromSuperview();
    }
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    window->traitEnvironmentDidChange();
}

}  // namespace
}  // namespace uikit::test
