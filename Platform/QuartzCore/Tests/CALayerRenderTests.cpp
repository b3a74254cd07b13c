#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "Platform/QuartzCore/CALayer.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace quartzcore;

const std::string referenceFolder = QUELMO_QC_TEST_SOURCE "/References";

std::vector<std::uint8_t> readPNG(const std::string& path, std::size_t& width, std::size_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// Pixels may differ by a few levels (antialiasing, rounding across cairo
// versions); a handful may differ more, at edges.
void expectMatchesReference(const coregraphics::CGImage& image, const std::string& name) {
    auto path = referenceFolder + "/" + name;
    if (std::getenv("QUELMO_UPDATE_REFERENCES")) {
        auto png = coregraphics::pngData(image);
        std::ofstream(path, std::ios::binary).write(png.chars(), static_cast<std::streamsize>(png.count()));
    }
    std::size_t w = 0, h = 0;
    auto reference = readPNG(path, w, h);
    ASSERT_FALSE(reference.empty()) << path;
    ASSERT_EQ(w, image.width());
    ASSERT_EQ(h, image.height());
    std::size_t off = 0;
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        int d = std::abs(int(reference[i]) - int(image.rgba()[i]));
        worst = std::max(worst, d);
        if (d > 6) ++off;
    }
    EXPECT_LE(off, reference.size() / 500) << "worst difference " << worst;
}

std::shared_ptr<CALayer> cardScene() {
    auto root = CALayer::layer();
    root->setFrame({0, 0, 120, 80});
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame({0, 0, 120, 80});
    gradient->setColors({{0.9, 0.2, 0.1, 1}, {0.1, 0.3, 0.9, 1}});
    gradient->setLocations(std::vector<CGFloat>{0.2, 0.8});
    root->addSublayer(gradient);
    auto card = CALayer::layer();
    card->setFrame({20, 16, 64, 40});
    card->setBackgroundColor(CGColor::white());
    card->setCornerRadius(12);
    card->setCornerCurve(CALayerCornerCurve::continuous);
    card->setShadowOpacity(0.6f);
    card->setShadowRadius(4);
    card->setShadowOffset({0, 4});
    card->setShadowPath(coregraphics::CGPath::roundedRect({0, 0, 64, 40}, 12, 12));
    card->setBorderWidth(1);
    card->setBorderColor(CGColor{0.5, 0.5, 0.5, 1});
    auto badge = CAShapeLayer::layer();
    badge->setFrame({44, 4, 16, 16});
    badge->setPath(coregraphics::CGPath::ellipse({0, 0, 16, 16}));
    badge->setFillColor(CGColor{0.1, 0.7, 0.2, 1});
    card->addSublayer(badge);
    root->addSublayer(card);
    return root;
}

TEST(CALayerRendering, GradientAndRoundedShadowedCardMatchTheReference) {
    auto scene = cardScene();
    auto context = CGContext::createBitmap(240, 160, 2);
    scene->renderInContext(*context);
    auto image = context->makeImage();
    ASSERT_TRUE(image);
    // Fixed points first, so a wrong reference cannot hide a wrong picture.
    auto p = image->pixel(100, 70);  // inside the card: white
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 255, 255}));
    auto top = image->pixel(4, 4);  // the gradient's first colour before its first location
    EXPECT_NEAR(top[0], 230, 2);
    auto shadow = image->pixel(100, 118);  // below the card, darker than the gradient beside it
    auto beside = image->pixel(200, 118);
    EXPECT_LT(shadow[0] + shadow[1] + shadow[2], beside[0] + beside[1] + beside[2] - 60);
    auto corner = image->pixel(41, 33);  // cut off by the rounded corner: no white
    EXPECT_LT(corner[1], 200);
    auto badge = image->pixel(144, 56);
    EXPECT_GT(badge[1], 150);
    EXPECT_LT(badge[0], 60);
    expectMatchesReference(*image, "card.png");
}

TEST(CALayerRendering, MasksHiddenLayersAndOpacity) {
    auto root = CALayer::layer();
    root->setFrame({0, 0, 20, 20});
    root->setBackgroundColor(CGColor::white());
    auto clipped = CALayer::layer();
    clipped->setFrame({0, 0, 20, 20});
    clipped->setMasksToBounds(true);
    clipped->setCornerRadius(10);
    auto fill = CALayer::layer();
    fill->setFrame({0, 0, 20, 20});
    fill->setBackgroundColor(CGColor::black());
    clipped->addSublayer(fill);
    root->addSublayer(clipped);
    auto ghost = CALayer::layer();
    ghost->setFrame({0, 0, 20, 20});
    ghost->setBackgroundColor(CGColor{1, 0, 0, 1});
    ghost->setHidden(true);
    root->addSublayer(ghost);
    auto half = CALayer::layer();
    half->setFrame({15, 15, 5, 5});
    half->setBackgroundColor(CGColor{0, 0, 1, 1});
    half->setOpacity(0.5f);
    root->addSublayer(half);
    auto context = CGContext::createBitmap(20, 20, 1);
    root->renderInContext(*context);
    auto image = context->makeImage();
    EXPECT_EQ(image->pixel(0, 0)[0], 255);  // outside the circle: the white root
    EXPECT_EQ(image->pixel(10, 10)[0], 0);  // inside: black
    EXPECT_NEAR(image->pixel(18, 18)[2], 255, 1);
    EXPECT_NEAR(image->pixel(18, 18)[0], 128, 2);  // half blue over white
}

// Draws a red square far larger than the layer, the way a careless draw(rect) does.
class OverflowingDelegate : public CALayerDelegate {
public:
    void drawLayer(CALayer&, CGContext& context) override {
        context.setFillColor(CGColor{1, 0, 0, 1});
        context.fill({-100, -100, 300, 300});
    }
};

TEST(CALayerRendering, DrawingStaysInsideTheBounds) {
    // A masking layer with rounded corners over a white root: its gradient sublayer,
    // larger than it on every side, shows only inside the rounded shape; its shadow
    // is clipped away with it. The delegate's drawing never leaves a layer's bounds,
    // masked or not.
    auto root = CALayer::layer();
    root->setFrame({0, 0, 100, 100});
    root->setBackgroundColor(CGColor::white());
    auto masking = CALayer::layer();
    masking->setFrame({20, 20, 60, 40});
    masking->setMasksToBounds(true);
    masking->setCornerRadius(10);
    masking->setShadowOpacity(1);
    masking->setShadowRadius(0);
    masking->setShadowOffset({0, 10});
    masking->setBackgroundColor(CGColor{0, 0, 1, 1});
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame({-20, -20, 100, 80});
    gradient->setColors({{0.2, 0.2, 0.2, 1}, {0.5, 0.5, 0.5, 1}});
    masking->addSublayer(gradient);
    root->addSublayer(masking);
    auto drawing = CALayer::layer();
    drawing->setFrame({10, 80, 20, 10});
    auto delegate = std::make_shared<OverflowingDelegate>();
    drawing->setDelegate(delegate);
    root->addSublayer(drawing);

    auto context = CGContext::createBitmap(100, 100, 1);
    root->renderInContext(*context);
    auto image = context->makeImage();
    ASSERT_TRUE(image);
    auto white = [&](std::size_t x, std::size_t y) {
        auto p = image->pixel(x, y);
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    auto grey = [&](std::size_t x, std::size_t y) {
        auto p = image->pixel(x, y);
        return p[0] == p[1] && p[1] == p[2] && p[0] > 40 && p[0] < 140;
    };
    EXPECT_TRUE(grey(50, 40));   // inside the mask: the gradient
    EXPECT_TRUE(white(10, 10));  // where the gradient reaches beyond the mask
    EXPECT_TRUE(white(50, 15));
    EXPECT_TRUE(white(85, 40));
    EXPECT_TRUE(white(21, 21));       // cut by the rounded corner
    EXPECT_TRUE(white(50, 65));       // where the shadow would fall
    auto red = image->pixel(20, 85);  // the delegate's drawing inside its layer
    EXPECT_EQ((std::array<int, 3>{red[0], red[1], red[2]}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_TRUE(white(5, 85));   // left of it
    EXPECT_TRUE(white(20, 95));  // below it
    EXPECT_TRUE(white(40, 85));  // right of it
}

}  // namespace

// A background that opaque sublayers paint over entirely is left out; any gap, partly
// covered pixel, translucency, rounding or rotation keeps it. Either way the pixels are those
// of the background filled first and the sublayers drawn over it.
TEST(CALayerRendering, ABackgroundIsLeftOutOnlyWhereOpaqueSublayersCoverEveryPixel) {
    constexpr CGColor red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 0.5, 0, 1};
    auto row = [](CGRect frame, CGColor color) {
        auto layer = CALayer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(color);
        return layer;
    };
    struct Case {
        const char* name;
        std::function<void(CALayer&)> change;  // applied to the second row
        bool leftOut;
    };
    const Case cases[] = {
        {"rows meeting on whole pixels", [](CALayer&) {}, true},
        {"a third of a point between the rows",
         [](CALayer& l) {
             l.setFrame({0, 10 + 1.0 / 3, 30, 10});
         },
         false},
        {"a row edge inside a pixel",
         [](CALayer& l) {
             l.setFrame({0, 10.1, 30, 9.9});
         },
         false},
        {"a translucent row",
         [](CALayer& l) {
             l.setBackgroundColor(CGColor{0, 0, 1, 0.5});
         },
         false},
        {"a row at partial opacity", [](CALayer& l) { l.setOpacity(0.99f); }, false},
        {"a hidden row", [](CALayer& l) { l.setHidden(true); }, false},
        {"a rounded row", [](CALayer& l) { l.setCornerRadius(2); }, false},
        {"a rotated row", [](CALayer& l) { l.setAffineTransform(CGAffineTransform::rotation(0.01)); }, false},
        {"a row short of the width",
         [](CALayer& l) {
             l.setFrame({0, 10, 29, 10});
         },
         false},
        {"a row clear but covered by its own opaque sublayer",
         [&](CALayer& l) {
             l.setBackgroundColor(std::nullopt);
             l.addSublayer(row({0, 0, 30, 10}, green));
         },
         true},
    };
    for (const auto& c : cases) {
        // The tree drawn as it is, and the same rows over the background filled beforehand.
        auto draw = [&](bool withBackground, std::size_t& fills) {
            auto parent = CALayer::layer();
            parent->setFrame({0, 0, 30, 20});
            if (withBackground) parent->setBackgroundColor(red);
            parent->addSublayer(row({0, 0, 30, 10}, blue));
            auto second = row({0, 10, 30, 10}, green);
            c.change(*second);
            parent->addSublayer(second);
            auto context = CGContext::createBitmap(90, 60, 3);
            if (!withBackground) {
                context->setFillColor(red);
                context->fill({0, 0, 30, 20});
            }
            parent->renderInContext(*context);
            fills = static_cast<std::size_t>(
                std::count(context->operations().begin(), context->operations().end(), "fillPath"));
            return context->makeImage();
        };
        std::size_t fillsOfTree = 0, fillsOfRows = 0;
        auto tree = draw(true, fillsOfTree);
        auto rows = draw(false, fillsOfRows);
        ASSERT_TRUE(tree && rows);
        EXPECT_EQ(tree->rgba(), rows->rgba()) << c.name;
        EXPECT_EQ(fillsOfTree, fillsOfRows + (c.leftOut ? 0 : 1)) << c.name;
    }
}

// A recording context keeps every operation: nothing is left out there.
TEST(CALayerRendering, ARecordingKeepsACoveredBackground) {
    auto parent = CALayer::layer();
    parent->setFrame({0, 0, 10, 10});
    parent->setBackgroundColor(CGColor::white());
    auto cover = CALayer::layer();
    cover->setFrame({0, 0, 10, 10});
    cover->setBackgroundColor(CGColor::black());
    parent->addSublayer(cover);
    auto recording = CGContext::createRecording({10, 10});
    parent->renderInContext(*recording);
    EXPECT_EQ(std::count(recording->operations().begin(), recording->operations().end(), "fillPath"), 2);
    EXPECT_FALSE(parent->hidesFill(*recording, {0, 0, 10, 10}));
    auto bitmap = CGContext::createBitmap(10, 10, 1);
    EXPECT_TRUE(parent->hidesFill(*bitmap, {0, 0, 10, 10}));
    EXPECT_TRUE(parent->hidesFill(*bitmap, {2, 2, 3.5, 3.5}));
    bitmap->setAlpha(0.5);
    EXPECT_FALSE(parent->hidesFill(*bitmap, {0, 0, 10, 10}));
}
