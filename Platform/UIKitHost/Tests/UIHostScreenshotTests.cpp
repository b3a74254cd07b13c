#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostScreenshot.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace uikit;

constexpr const char* kHostReferencePNG = "Platform/UIKitHost/Tests/Resources/FixedScreen.png";

class FixedScreenRows : public UITableViewDataSource {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) override {
        auto cell = std::make_shared<UITableViewCell>("row");
        cell->setFrame({0, 0, table.bounds().width(), 44});
        auto label = UILabel::create({16, 0, 300, 44});
        label->setText("3.5 rooms, Zurich " + std::to_string(indexPath.row + 1));
        cell->addSubview(label);
        return cell;
    }
};

class UIHostScreenshotTest : public uikithost::test::HostWindowTest {
protected:
    void fillWindow(UIWindow& shown) override {
        auto heading = UILabel::create({16, 60, 358, 34});
        heading->setText(std::string("Listings"));
        heading->setFont(UIFont::boldSystemFontOfSize(28));
        shown.addSubview(heading);
        auto band = UIView::create({0, 100, 390, 8});
        band->setBackgroundColor(UIColor(0.85, 0.1, 0.2, 1));
        shown.addSubview(band);
        table = std::make_shared<UITableView>(CGRect{0, 120, 390, 132}, UITableViewStyle::plain);
        table->setDataSource(rows);
        shown.addSubview(table);
        auto contact = UIButton::buttonWithType(UIButtonType::system);
        contact->setTitle(std::string("Contact"), UIControlStateNormal);
        contact->setFrame({16, 280, 120, 44});
        shown.addSubview(contact);
    }

    std::shared_ptr<UITableView> table;
    std::shared_ptr<FixedScreenRows> rows = std::make_shared<FixedScreenRows>();
};

TEST_F(UIHostScreenshotTest, AFixedScreenMatchesTheReferenceWithinATolerance) {
    auto shot = uikithost::renderHostScreenshot(window);
    ASSERT_TRUE(shot);
    const auto& image = *shot.value().image;
    ASSERT_EQ(image.width(), 780u);
    ASSERT_EQ(image.height(), 1688u);
    auto referencePath = quelmo::test::sourcePath(kHostReferencePNG);
    if (std::getenv("QUELMO_UPDATE_REFERENCE_IMAGES")) {
        std::filesystem::create_directories(std::filesystem::path(referencePath).parent_path());
        ASSERT_TRUE(coregraphics::pngData(image).writeToFile(referencePath, true));
        GTEST_SKIP() << "wrote " << referencePath;
    }
    auto bytes = foundation::Data::contentsOfFile(referencePath);
    ASSERT_TRUE(bytes) << referencePath;
    auto reference = UIImage::imageWithData(bytes.value(), 2);
    ASSERT_TRUE(reference);
    auto expected = reference->cgImage();
    ASSERT_EQ(expected->width(), image.width());
    ASSERT_EQ(expected->height(), image.height());

    // Antialiasing may differ a little between rasteriser builds; text, colours and lines may not.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image.rgba().size(); ++i) {
        if (std::abs(int(image.rgba()[i]) - int(expected->rgba()[i])) > 24) ++differing;
    }
    EXPECT_LT(differing, image.rgba().size() / 1000) << differing << " channel values differ";

    // Spot checks that say what is wrong when the whole image differs.
    auto band = image.pixel(200, 208);
    EXPECT_GT(band[0], 200);
    EXPECT_LT(band[1], 50);
    auto background = image.pixel(700, 1500);
    EXPECT_EQ(background[0], 255);
    EXPECT_EQ(background[3], 255);
}

TEST_F(UIHostScreenshotTest, WrittenScreenshotsDecodeAtScaleTwo) {
    auto path = quelmo::test::testHome() + "/screen.png";
    ASSERT_TRUE(uikithost::writeHostScreenshot(nullptr, path));
    auto bytes = foundation::Data::contentsOfFile(path);
    ASSERT_TRUE(bytes);
    auto image = UIImage::imageWithData(bytes.value(), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 780u);
    EXPECT_EQ(image->pixelHeight(), 1688u);
    EXPECT_FALSE(uikithost::writeHostScreenshot(nullptr, quelmo::test::testHome() + "/missing/folder/screen.png"));
}

TEST_F(UIHostScreenshotTest, AViewWithContentButNoFrameIsReportedAndNothingIsDrawnOverOtherViews) {
    auto lost = UILabel::create();
    lost->setText(std::string("Forgotten size"));
    window->addSubview(lost);
    // Folded away on purpose: a clipping container of no height (its label inside keeps a
    // frame) and a view held at a height of 0 by its constraint.
    auto folded = UIView::create({0, 600, 390, 0});
    folded->setClipsToBounds(true);
    auto inside = UILabel::create({16, 0, 200, 30});
    inside->setText(std::string("Folded"));
    folded->addSubview(inside);
    window->addSubview(folded);
    auto collapsed = UILabel::create({16, 650, 200, 0});
    collapsed->setText(std::string("Collapsed"));
    collapsed->heightAnchor().constraintEqualToConstant(0)->setActive(true);
    window->addSubview(collapsed);
    ASSERT_TRUE(settle());

    auto shot = uikithost::renderHostScreenshot(window);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot.value().emptyFramedViews.size(), 1u);
    EXPECT_EQ(shot.value().emptyFramedViews[0], "UIWindow/UILabel[" + std::to_string(window->subviews().size() - 3) +
                                                    "] has content but an empty frame: it does not show");
    EXPECT_EQ(lost->frame(), CGRect{});
    // Below the button (which ends at y 324), where the old fallback drew the label: background only.
    for (std::size_t y = 2 * 324 + 1; y < 2 * 400; y += 3) {
        for (std::size_t x = 0; x < 780; x += 5) {
            auto pixel = shot.value().image->pixel(x, y);
            ASSERT_EQ(pixel[0], 255) << x << "," << y;
            ASSERT_EQ(pixel[1], 255) << x << "," << y;
        }
    }
}

// A row of badges with every badge hidden folds to no width and shows nothing: no fault. With one
// badge shown, the same empty frame hides it.
TEST_F(UIHostScreenshotTest, AnEmptyFrameWhoseSubviewsAreAllHiddenIsNotReported) {
    auto badge = [](const char* text) {
        auto label = UILabel::create({0, 0, 60, 22});
        label->setText(std::string(text));
        label->setHidden(true);
        return label;
    };
    auto top = badge("Top"), premium = badge("Premium");
    auto badges = std::make_shared<UIStackView>(CGRect{8, 500, 0, 22});
    badges->addArrangedSubview(top);
    badges->addArrangedSubview(premium);
    window->addSubview(badges);
    ASSERT_TRUE(settle());
    badges->setFrame({8, 500, 0, 22});
    auto shot = uikithost::renderHostScreenshot(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot.value().emptyFramedViews.empty()) << shot.value().emptyFramedViews.front();

    premium->setHidden(false);
    badges->setFrame({8, 500, 0, 22});
    shot = uikithost::renderHostScreenshot(window);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot.value().emptyFramedViews.size(), 1u);
    EXPECT_NE(shot.value().emptyFramedViews[0].find("UIStackView["), std::string::npos)
        << shot.value().emptyFramedViews[0];
}

TEST_F(UIHostScreenshotTest, TheKeyboardIsDrawnOverTheWindowWhileItShowsInBothAppearances) {
    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        UITraitCollection::setSystemUserInterfaceStyle(style);
        window->setBackgroundColor(UIColor::systemBackgroundColor());
        auto field = UITextField::create({16, 400, 358, 34});
        field->setReturnKeyType(UIReturnKeyType::search);
        window->addSubview(field);
        ASSERT_TRUE(settle());
        auto without = uikithost::renderHostScreenshot(window);
        ASSERT_TRUE(without);
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_TRUE(settle());
        ASSERT_TRUE(UIKeyboard::isVisible());
        auto with = uikithost::renderHostScreenshot(window);
        ASSERT_TRUE(with);

        // Much of the keyboard's frame (at scale 2) differs from the window's background (light key
        // caps may match a light window); above it nothing changes.
        const auto keyboard = UIKeyboard::frame();
        const auto& a = *without.value().image;
        const auto& b = *with.value().image;
        std::size_t changed = 0, looked = 0, changedAbove = 0;
        for (std::size_t y = 0; y < a.height(); y += 4) {
            for (std::size_t x = 0; x < a.width(); x += 4) {
                bool differs = a.pixel(x, y)[0] != b.pixel(x, y)[0] || a.pixel(x, y)[2] != b.pixel(x, y)[2];
                if (y >= static_cast<std::size_t>(2 * keyboard.minY())) {
                    ++looked;
                    changed += differs;
                } else {
                    changedAbove += differs;
                }
            }
        }
        EXPECT_GT(changed, looked / 2);
        EXPECT_EQ(changedAbove, 0u);
        // A key cap: light keys on a grey board, or grey keys on a dark one; the search key in the accent colour.
        auto board = b.pixel(4, static_cast<std::size_t>(2 * (keyboard.minY() + 4)));
        auto keyQ = b.pixel(static_cast<std::size_t>(2 * 8), static_cast<std::size_t>(2 * (keyboard.minY() + 12)));
        if (style == UIUserInterfaceStyle::light) {
            EXPECT_GT(keyQ[0], board[0] + 20);
        } else {
            EXPECT_LT(board[0], 64);
            EXPECT_GT(keyQ[0], board[0] + 20);
        }
        auto returnKey =
            b.pixel(static_cast<std::size_t>(2 * 380), static_cast<std::size_t>(2 * (keyboard.minY() + 180)));
        EXPECT_GT(returnKey[2], returnKey[0] + 80) << int(returnKey[0]) << " " << int(returnKey[2]);
        EXPECT_EQ(UIKeyboard::returnKeyTitle(), "Search");
        field->resignFirstResponder();
        field->removeFromSuperview();
        ASSERT_TRUE(settle());
    }
}

TEST_F(UIHostScreenshotTest, TheKeyboardShowsTheAccessoryViewAboveTheKeys) {
    auto field = UITextField::create({16, 400, 358, 34});
    auto accessory = UIView::create({0, 0, 390, 44});
    accessory->setBackgroundColor(UIColor(0.1, 0.7, 0.2, 1));
    field->setInputAccessoryView(accessory);
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    auto shot = uikithost::renderHostScreenshot(window);
    ASSERT_TRUE(shot);
    const auto keyboard = UIKeyboard::frame();
    EXPECT_EQ(keyboard.height(), UIKeyboardHeight + 44);
    auto bar = shot.value().image->pixel(400, static_cast<std::size_t>(2 * (keyboard.minY() + 20)));
    EXPECT_GT(bar[1], 150);
    EXPECT_LT(bar[0], 60);
    auto keys = shot.value().image->pixel(4, static_cast<std::size_t>(2 * (keyboard.minY() + 44 + 4)));
    EXPECT_GT(keys[0], 180);
    field->resignFirstResponder();
}

}  // namespace
