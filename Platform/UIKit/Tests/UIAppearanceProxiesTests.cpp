#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIToolbar.hpp"

namespace {

using namespace uikit;

class UIAppearanceProxiesTest : public test::UIKitTest {};

TEST_F(UIAppearanceProxiesTest, ControlsMadeAfterAProxyChangeStartFromItsValues) {
    const auto before = std::make_shared<UISwitch>();
    auto beforeIndicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::medium);
    const UIColor defaultIndicatorColor = beforeIndicator->color();

    UISlider::appearance().minimumTrackTintColor = UIColor::redColor();
    UISwitch::appearance().onTintColor = UIColor::greenColor();
    UIActivityIndicatorView::appearance().color = UIColor::blueColor();
    UIToolbar::appearance().tintColor = UIColor::orangeColor();
    UITableViewCell::appearance().tintColor = UIColor::yellowColor();

    EXPECT_EQ(std::make_shared<UISlider>()->minimumTrackTintColor(), UIColor::redColor());
    EXPECT_EQ(std::make_shared<UISwitch>()->onTintColor(), UIColor::greenColor());
    EXPECT_EQ(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::medium)->color(),
              UIColor::blueColor());
    EXPECT_EQ(UIToolbar::create()->tintColor(), UIColor::orangeColor());
    EXPECT_EQ(std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "row")->tintColor(),
              UIColor::yellowColor());
    // Instances made before keep what they had.
    EXPECT_EQ(before->onTintColor(), std::nullopt);
    EXPECT_EQ(beforeIndicator->color(), defaultIndicatorColor);
}

TEST_F(UIAppearanceProxiesTest, UnsetProxiesLeaveTheControlsDefaults) {
    EXPECT_EQ(std::make_shared<UISlider>()->minimumTrackTintColor(), std::nullopt);
    EXPECT_EQ(std::make_shared<UISwitch>()->onTintColor(), std::nullopt);
    EXPECT_EQ(UIToolbar::create()->tintColor(), UIView().tintColor());
}

TEST_F(UIAppearanceProxiesTest, ButtonsSetAsToolbarItemsTakeTheToolbarButtonTint) {
    auto outside = UIButton::buttonWithType(UIButtonType::system);
    UIButton::appearanceWhenContainedInToolbar().tintColor = UIColor::blackColor();
    auto button = UIButton::buttonWithType(UIButtonType::system);
    EXPECT_NE(button->tintColor(), UIColor::blackColor()) << "only inside a toolbar";
    auto toolbar = UIToolbar::create({0, 0, 390, 44});
    toolbar->setItems({UIBarButtonItem::withCustomView(button)});
    EXPECT_EQ(button->tintColor(), UIColor::blackColor());
    EXPECT_NE(outside->tintColor(), UIColor::blackColor());
}

TEST_F(UIAppearanceProxiesTest, TheCheckmarkAccessoryShowsTheProxysImage) {
    auto custom = UIImage::systemName("star");
    ASSERT_NE(custom, nullptr);
    UITableViewCell::appearance().accessoryCheckmarkImage = custom;
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "row");
    cell->setAccessoryType(UITableViewCellAccessoryType::checkmark);
    cell->layoutIfNeeded();
    std::shared_ptr<UIImageView> accessory;
    for (const auto& view : cell->subviews())
        if (auto image = std::dynamic_pointer_cast<UIImageView>(view)) accessory = image;
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->image(), custom);
}

TEST_F(UIAppearanceProxiesTest, TableAndScrollViewsMadeAfterAProxyChangeStartFromItsValues) {
    auto before = UITableView::create({0, 0, 390, 600});
    const UIColor defaultSeparator = before->separatorColor();

    UITableView::appearance().separatorColor = UIColor::clearColor();
    UITableView::appearance().sectionHeaderTopPadding = 0;
    UIScrollView::appearance().keyboardDismissModeOnDrag = true;

    auto table = UITableView::create({0, 0, 390, 600});
    EXPECT_EQ(table->separatorColor(), UIColor::clearColor());
    EXPECT_EQ(table->sectionHeaderTopPadding(), 0);
    EXPECT_TRUE(table->keyboardDismissModeOnDrag()) << "a table view is a scroll view";
    EXPECT_TRUE(std::make_shared<UIScrollView>()->keyboardDismissModeOnDrag());
    // A view keeps its own setter above the proxy.
    table->setSeparatorColor(UIColor::redColor());
    EXPECT_EQ(table->separatorColor(), UIColor::redColor());
    // Instances made before keep what they had.
    EXPECT_EQ(before->separatorColor(), defaultSeparator);
    EXPECT_EQ(before->sectionHeaderTopPadding(), UITableViewAutomaticDimension);
    EXPECT_FALSE(before->keyboardDismissModeOnDrag());
}

TEST_F(UIAppearanceProxiesTest, SectionHeaderTopPaddingMovesEachHeaderedSectionDown) {
    // Two sections of one 44-point row under a 30-point header.
    struct Source : UITableViewDataSource {
        long numberOfSectionsInTableView(UITableView&) override { return 2; }
        long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath&) override {
            return UITableViewCell::create();
        }
    };
    auto source = std::make_shared<Source>();
    auto table = UITableView::create({0, 0, 390, 600});
    table->setDataSource(source);
    table->setRowHeight(44);
    table->setSectionHeaderHeight(30);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(1).origin.y, 74);
    table->setSectionHeaderTopPadding(10);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(0).origin.y, 10);
    EXPECT_EQ(table->rectForHeaderInSection(1).origin.y, 94);
}

}  // namespace
