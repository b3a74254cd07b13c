#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITableView.hpp"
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
    auto shot = uikithost::renderHostScreenshot(window, false);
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
    ASSERT_TRUE(uikithost::writeHostScreenshot(nullptr, path, false));
    auto bytes = foundation::Data::contentsOfFile(path);
    ASSERT_TRUE(bytes);
    auto image = UIImage::imageWithData(bytes.value(), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 780u);
    EXPECT_EQ(image->pixelHeight(), 1688u);
    EXPECT_FALSE(
        uikithost::writeHostScreenshot(nullptr, quelmo::test::testHome() + "/missing/folder/screen.png", false));
}

TEST_F(UIHostScreenshotTest, AViewWithContentButNoFrameIsPlacedUnderItsSiblingOnlyWhenAsked) {
    auto lost = UILabel::create();
    lost->setText(std::string("Forgotten size"));
    window->addSubview(lost);
    ASSERT_TRUE(settle());

    auto plain = uikithost::renderHostScreenshot(window, false);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain.value().placedViews.empty());

    auto placed = uikithost::renderHostScreenshot(window, true);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed.value().placedViews.size(), 1u);
    EXPECT_NE(placed.value().placedViews[0].find("empty frame"), std::string::npos);
    // Drawn under the button (which ends at y 324), outlined in red, and put back afterwards.
    auto outline = placed.value().image->pixel(16, 2 * 324 + 1);
    EXPECT_GT(outline[0], 200);
    EXPECT_LT(outline[1], 80);
    EXPECT_EQ(lost->frame(), CGRect{});
}

}  // namespace
