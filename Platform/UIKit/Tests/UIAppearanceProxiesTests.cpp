#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UISwitch.hpp"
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

}  // namespace
