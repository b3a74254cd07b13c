#include <gtest/gtest.h>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostScreen.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace uikit;
using uikithost::UIHostScreen;
using uikithost::UIHostTarget;

/// Two sections of 20 rows; each row a label and a button.
class TwoSectionRows : public UITableViewDataSource {
public:
    long numberOfSectionsInTableView(UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 20; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) override {
        auto cell = std::make_shared<UITableViewCell>("row");
        cell->setFrame({0, 0, table.bounds().width(), 44});
        auto label = UILabel::create({16, 0, 200, 44});
        label->setText("Row " + std::to_string(indexPath.section) + "." + std::to_string(indexPath.row));
        // The chosen row of a list of options: its text reads as selected.
        if (indexPath.section == 1 && indexPath.row == 0)
            label->setAccessibilityTraits(UIAccessibilityTraitStaticText | UIAccessibilityTraitSelected);
        cell->addSubview(label);
        auto save = UIButton::buttonWithType(UIButtonType::system);
        save->setTitle(std::string("Save"), UIControlStateNormal);
        save->setFrame({300, 0, 80, 44});
        cell->addSubview(save);
        return cell;
    }
};

using UIHostScreenTest = uikithost::test::HostWindowTest;

TEST_F(UIHostScreenTest, ControlsPrintWithTheirStateAndOnlyInteractiveOnesAreNumbered) {
    auto heading = UILabel::create({16, 50, 300, 30});
    heading->setText(std::string("Contact"));
    heading->setAccessibilityTraits(UIAccessibilityTraitStaticText | UIAccessibilityTraitHeader);
    window->addSubview(heading);
    auto password = UITextField::create({16, 90, 300, 34});
    password->setPlaceholder(std::string("Password"));
    password->setSecureTextEntry(true);
    password->setText(std::string("abc"));
    window->addSubview(password);
    auto alerts = std::make_shared<UISwitch>();
    alerts->setFrame({16, 140, 51, 31});
    alerts->setAccessibilityLabel(std::string("Alerts"));
    alerts->setOn(true);
    window->addSubview(alerts);
    auto price = UISlider::create({16, 190, 300, 30});
    price->setAccessibilityLabel(std::string("Price"));
    window->addSubview(price);
    auto send = UIButton::buttonWithType(UIButtonType::system);
    send->setTitle(std::string("Send"), UIControlStateNormal);
    send->setFrame({16, 240, 100, 44});
    send->setEnabled(false);
    window->addSubview(send);
    // Covered entirely by an opaque view above it: out of reach, so not shown.
    auto hidden = UIButton::buttonWithType(UIButtonType::system);
    hidden->setTitle(std::string("Behind"), UIControlStateNormal);
    hidden->setFrame({16, 300, 100, 44});
    window->addSubview(hidden);
    auto cover = UIView::create({0, 290, 390, 70});
    cover->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(cover);

    auto screen = UIHostScreen::capture();
    EXPECT_EQ(screen.text(),
              "# Contact\n"
              "[1 field \"Password\" = \"\u2022\u2022\u2022\"]\n"
              "[2 switch \"Alerts\" on]\n"
              "[3 Price = " +
                  *price->accessibilityValue() +
                  "]\n"
                  "[4 Send (disabled)]\n");
    ASSERT_EQ(screen.targetCount(), 4u);
    EXPECT_TRUE(screen.target(1)->isTextInput);
    EXPECT_EQ(screen.target(2)->element.view, alerts);
    EXPECT_FALSE(screen.target(5));
    EXPECT_FALSE(screen.target(0));
}

TEST_F(UIHostScreenTest, AnElementThatTakesTouchesDirectlyIsNumberedForDragsAndPinches) {
    auto surface = UIView::create({0, 100, 390, 400});
    surface->setIsAccessibilityElement(true);
    surface->setAccessibilityLabel(std::string("Map"));
    surface->setAccessibilityTraits(UIAccessibilityTraitAllowsDirectInteraction);
    window->addSubview(surface);
    auto caption = UILabel::create({16, 520, 300, 30});
    caption->setText(std::string("Polygon"));
    window->addSubview(caption);
    auto screen = UIHostScreen::capture();
    EXPECT_EQ(screen.text(), "[1 Map]\nPolygon\n");
    ASSERT_EQ(screen.targetCount(), 1u);
    EXPECT_EQ(screen.target(1)->element.view, surface);
}

TEST_F(UIHostScreenTest, ListRowsCountAcrossSectionsAndKeepTheirControlsNumberedBelowThem) {
    auto rows = std::make_shared<TwoSectionRows>();
    auto table = std::make_shared<UITableView>(CGRect{0, 0, 390, 132});
    table->setDataSource(rows);
    window->addSubview(table);
    table->setContentOffset({0, 20 * 44 - 44});  // the last row of the first section at the top
    ASSERT_TRUE(settle());

    auto screen = UIHostScreen::capture();
    EXPECT_EQ(screen.text(),
              "[1 list]  rows 20\u201322 of 40\n"
              "  [2 Row 0.19]\n"
              "    [3 Save]\n"
              "  [4 Row 1.0 (selected)]\n"
              "    [5 Save]\n"
              "  [6 Row 1.1]\n"
              "    [7 Save]\n");
    EXPECT_EQ(screen.target(1)->kind, UIHostTarget::Kind::list);
    EXPECT_EQ(screen.target(4)->kind, UIHostTarget::Kind::row);
    EXPECT_EQ(screen.target(5)->scrollView.lock(), table);
}

TEST_F(UIHostScreenTest, AnAlertShowsInABoxAndNothingBehindItIsNumbered) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    ASSERT_TRUE(settle());
    auto behind = UIButton::buttonWithType(UIButtonType::system);
    behind->setTitle(std::string("Behind"), UIControlStateNormal);
    behind->setFrame({16, 100, 100, 44});
    root->view()->addSubview(behind);
    auto alert = UIAlertController::alertControllerWithTitle(
        std::string("Delete search?"), std::string("It stops its alerts."), UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle(std::string("Cancel"), UIAlertActionStyle::cancel, nullptr));
    alert->addAction(UIAlertAction::actionWithTitle(std::string("Delete"), UIAlertActionStyle::destructive, nullptr));
    root->present(alert, true);
    ASSERT_TRUE(settle());

    auto screen = UIHostScreen::capture();
    const auto& text = screen.text();
    EXPECT_EQ(text.rfind("\u250c", 0), 0u) << text;
    EXPECT_NE(text.find("\u2502 Delete search?"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 It stops its alerts."), std::string::npos) << text;
    // The actions, numbered in the order the alert lays them out.
    for (const auto* action : {"Cancel]", "Delete]"}) EXPECT_NE(text.find(action), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 [1 "), std::string::npos) << text;
    EXPECT_EQ(text.find("Behind"), std::string::npos) << text;
    EXPECT_EQ(screen.targetCount(), 2u);
    alert->dismiss(true);
}

TEST_F(UIHostScreenTest, ButtonsSideBySideShareALine) {
    for (const auto& [title, x] : std::vector<std::pair<std::string, CGFloat>>{{"Rent", 16}, {"Buy", 140}}) {
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle(title, UIControlStateNormal);
        button->setFrame({x, 100, 100, 44});
        window->addSubview(button);
    }
    auto below = UIButton::buttonWithType(UIButtonType::system);
    below->setTitle(std::string("Search"), UIControlStateNormal);
    below->setFrame({16, 160, 100, 44});
    window->addSubview(below);
    EXPECT_EQ(UIHostScreen::capture().text(), "[1 Rent]  [2 Buy]\n[3 Search]\n");
}

}  // namespace
