/*
 * Checks bitmap and recording contexts, the images made from them, lazily drawn images and PNG and
 * JPEG output. Most tests draw a few shapes, call makeImage and compare single pixels through
 * at(), with sample positions chosen to tell the right result from a likely wrong one. Bitmap
 * sizes are given in pixels while drawing is in points, so the scale passed to createBitmap
 * decides which pixel a point lands on. Two tests also read images from other threads, and join
 * those threads before looking at what they saw.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Platform/CoreGraphics/CGContext.hpp"

namespace {

using namespace coregraphics;

// Widens the bytes to int, so they compare with plain literals and failures print numbers rather
// than characters.
std::array<int, 4> at(const CGImage& image, std::size_t x, std::size_t y) {
    auto p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(CGContext, StateStackRestoresColoursMatrixAndClip) {
    auto ctx = CGContext::createBitmap(20, 10, 1);
    ASSERT_TRUE(ctx);
    ctx->setFillColor({1, 0, 0, 1});
    ctx->saveGState();
    EXPECT_EQ(ctx->gStateDepth(), 1u);
    // These three changes belong to the saved state: the red fill further down works only if the
    // restore undoes the colour, the shift and the clip together.
    ctx->setFillColor({0, 0, 1, 1});
    ctx->translateBy(10, 0);
    ctx->clip(CGRect{0, 0, 5, 10});
    ctx->fill({0, 0, 20, 10});  // clipped to x 10..15
    ctx->restoreGState();
    ctx->restoreGState();  // unbalanced: ignored
    EXPECT_EQ(ctx->gStateDepth(), 0u);
    EXPECT_TRUE(ctx->ctm().isIdentity());
    ctx->fill({0, 0, 5, 10});
    auto image = ctx->makeImage();
    EXPECT_EQ(at(*image, 2, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(*image, 12, 5), (std::array<int, 4>{0, 0, 255, 255}));
    // x = 17 lies inside the shifted fill but outside the clip, and x = 7 lies outside both fills,
    // so both must stay transparent.
    EXPECT_EQ(at(*image, 17, 5), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(at(*image, 7, 5), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(ctx->operations(), (std::vector<std::string>{"clip", "fillRect", "fillRect"}));
}

TEST(CGContext, AntialiasOffLeavesOnlyFullCoverage) {
    // Running both settings shows that the circle does have partly covered edge pixels when
    // antialiasing is on; otherwise finding none with it off would prove nothing.
    for (bool antialias : {true, false}) {
        auto ctx = CGContext::createBitmap(40, 40, 2);
        ctx->setShouldAntialias(antialias);
        ctx->setFillColor(CGColor::black());
        ctx->addArc({10, 10}, 7.3, 0, 6.28318, true);
        ctx->fillPath();
        auto image = ctx->makeImage();
        bool partial = false;
        // Starts at 3 and steps by 4 to visit the alpha bytes alone, which hold the coverage of an
        // opaque colour.
        for (std::size_t i = 3; i < image->rgba().size(); i += 4) {
            partial = partial || (image->rgba()[i] != 0 && image->rgba()[i] != 255);
        }
        EXPECT_EQ(partial, antialias);
    }
}

TEST(CGContext, LinearGradientExtendsPastItsEndsOnlyWhenAsked) {
    CGGradient gradient(CGColorSpace::deviceRGB(), {{1, 0, 0, 1}, {0, 0, 1, 1}}, std::vector<CGFloat>{0, 1});
    struct Case {
        unsigned options;
        int alphaBefore, alphaAfter;
    };
    for (auto c : {Case{0, 0, 0}, Case{kCGGradientDrawsBeforeStartLocation, 255, 0},
                   Case{kCGGradientDrawsAfterEndLocation, 0, 255},
                   Case{kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, 255, 255}}) {
        auto ctx = CGContext::createBitmap(30, 1, 1);
        ctx->drawLinearGradient(gradient, {10, 0}, {20, 0}, c.options);
        auto image = ctx->makeImage();
        EXPECT_EQ(at(*image, 2, 0)[3], c.alphaBefore) << c.options;
        EXPECT_EQ(at(*image, 27, 0)[3], c.alphaAfter) << c.options;
        auto middle = at(*image, 15, 0);
        // The centre of pixel 15 is at 15.5, or 0.55 of the way from 10 to 20: red is about 115
        // and blue about 140, both within 14 of 128.
        EXPECT_NEAR(middle[0], 128, 14);
        EXPECT_NEAR(middle[2], 128, 14);
        if (c.alphaBefore) {
            EXPECT_EQ(at(*image, 2, 0)[0], 255);
        }
        if (c.alphaAfter) {
            EXPECT_EQ(at(*image, 27, 0)[2], 255);
        }
    }
}

TEST(CGContext, ScaleMapsPointsToPixelsAndShadowFallsBesideTheShape) {
    auto ctx = CGContext::createBitmap(60, 60, 3);  // 20 × 20 points
    EXPECT_EQ(ctx->size(), (CGSize{20, 20}));
    // The offset counts in points. The shape covers pixels 6 to 30 and its shadow 18 to 42, so
    // pixel 36 is shadow alone and 50 is clear; an offset of 4 pixels would end at 34 and leave 36
    // empty.
    ctx->setShadow({4, 4}, 0, CGColor{0, 0, 0, 1});
    ctx->setFillColor(CGColor::white());
    ctx->fill({2, 2, 8, 8});
    auto image = ctx->makeImage();
    EXPECT_EQ(at(*image, 15, 15), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(at(*image, 36, 36), (std::array<int, 4>{0, 0, 0, 255}));  // shadow at 12..13 points
    EXPECT_EQ(at(*image, 50, 50)[3], 0);
}

// Rows of opaque pixels only, of opaque and translucent ones, and of translucent ones only:
// each pixel drawn from straight RGBA comes back straight, rounded as cairo's 8-bit
// premultiplied storage allows.
TEST(CGContext, ImagePixelsComeBackStraightWhateverTheirAlpha) {
    using Pixel = std::array<int, 4>;
    struct Case {
        Pixel drawn, read;
    };
    // For example, 200 at alpha 128 is stored as 200 * 128 / 255, about 100, and comes back as 100
    // * 255 / 128, about 199. At alpha 2 the small values 3, 2 and 1 all round to 0, and at alpha
    // 0 no colour survives.
    const std::vector<std::vector<Case>> rows = {
        {{{90, 60, 30, 255}, {90, 60, 30, 255}},
         {{0, 0, 0, 255}, {0, 0, 0, 255}},
         {{255, 255, 255, 255}, {255, 255, 255, 255}},
         {{1, 2, 3, 255}, {1, 2, 3, 255}}},
        {{{90, 60, 30, 255}, {90, 60, 30, 255}},
         {{200, 100, 50, 128}, {199, 100, 50, 128}},
         {{255, 255, 255, 0}, {0, 0, 0, 0}},
         {{10, 250, 128, 254}, {10, 250, 128, 254}}},
        {{{255, 255, 255, 1}, {255, 255, 255, 1}},
         {{255, 0, 17, 77}, {255, 0, 17, 77}},
         {{3, 2, 1, 2}, {0, 0, 0, 2}},
         {{200, 100, 50, 128}, {199, 100, 50, 128}}},
    };
    std::vector<std::uint8_t> rgba;
    for (const auto& row : rows) {
        for (const auto& c : row) {
            for (int v : c.drawn) rgba.push_back(static_cast<std::uint8_t>(v));
        }
    }
    auto source = CGImage::create(4, 3, rgba);
    ASSERT_TRUE(source);
    auto ctx = CGContext::createBitmap(4, 3, 1);
    ctx->draw(*source, {0, 0, 4, 3});
    auto image = ctx->makeImage();
    ASSERT_TRUE(image);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            EXPECT_EQ(at(*image, x, y), rows[y][x].read) << "pixel " << x << ", " << y;
        }
    }
}

TEST(CGContext, ResetKeepsThePixelsAndStartsAFreshState) {
    auto ctx = CGContext::createBitmap(20, 10, 2);
    ctx->setFillColor({1, 0, 0, 1});
    ctx->saveGState();
    ctx->translateBy(5, 0);
    // After the shift this clip covers points 5 to 7, which at scale 2 are pixels 10 to 14; pixel
    // 12, checked after the reset, lies inside it.
    ctx->clip(CGRect{0, 0, 2, 5});
    ctx->fill({0, 0, 10, 5});
    ctx->move({1, 1});
    ctx->reset();
    EXPECT_EQ(ctx->gStateDepth(), 0u);
    // The matrix is the identity although the bitmap has scale 2, so ctm() leaves the bitmap's own
    // scale out.
    EXPECT_TRUE(ctx->ctm().isIdentity());
    EXPECT_TRUE(ctx->isPathEmpty());
    EXPECT_TRUE(ctx->operations().empty());
    EXPECT_EQ(ctx->gState().fillColor, CGColor::black());
    auto kept = ctx->makeImage();
    EXPECT_EQ(at(*kept, 12, 2), (std::array<int, 4>{255, 0, 0, 255}));
    // No clip is left: a fill reaches every pixel, at the bitmap's scale.
    ctx->fill({0, 0, 10, 5});
    auto image = ctx->makeImage();
    EXPECT_EQ(at(*image, 1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    // Had the reset lost the scale, the fill would cover only 10 × 5 pixels and miss this corner.
    EXPECT_EQ(at(*image, 19, 9), (std::array<int, 4>{0, 0, 0, 255}));
}

// An image shares the context's pixels until the context draws again; whenever it is
// read, it shows the frame it was made of.
TEST(CGContext, AnImageKeepsItsFrameWhateverTheContextDrawsNext) {
    using Pixel = std::array<int, 4>;
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // The moments at which an image may be read: while it still shares the context's pixels, after
    // they were drawn over, after the context was destroyed, and while the next drawing runs.
    enum class Read { beforeNextDrawing, afterNextDrawing, afterTheContextIsGone, onAnotherThread };
    for (auto read : {Read::beforeNextDrawing, Read::afterNextDrawing, Read::afterTheContextIsGone,
                      Read::onAnotherThread}) {
        SCOPED_TRACE(static_cast<int>(read));
        auto ctx = CGContext::createBitmap(8, 4, 1);
        ctx->setFillColor({1, 0, 0, 1});
        ctx->fill({0, 0, 8, 4});
        auto first = ctx->makeImage();
        // Made with no drawing in between, so both images show the same frame; reading one early
        // must not disturb the other.
        auto twin = ctx->makeImage();
        if (read == Read::beforeNextDrawing) {
            EXPECT_EQ(at(*first, 3, 1), red);
        }
        std::thread reader;
        Pixel seen{};
        // Deliberately not joined before the next fill, so the read and the drawing may overlap.
        if (read == Read::onAnotherThread) reader = std::thread([&] { seen = at(*first, 3, 1); });
        ctx->setFillColor({0, 0, 1, 1});
        ctx->fill({0, 0, 8, 4});
        auto second = ctx->makeImage();
        // The join comes before `seen` is read, and a thread still joinable at its destruction
        // would end the program.
        if (reader.joinable()) reader.join();
        // This resets the smart pointer and destroys the context, unlike ctx->reset(), which
        // starts a fresh state.
        if (read == Read::afterTheContextIsGone) ctx.reset();
        EXPECT_EQ(at(*first, 3, 1), red);
        EXPECT_EQ(at(*twin, 7, 3), red);
        EXPECT_EQ(at(*second, 3, 1), blue);
        if (read == Read::onAnotherThread) {
            EXPECT_EQ(seen, red);
        }
    }
}

TEST(CGImage, ADrawnImageDrawsOnceAtItsFirstReadWhicheverThreadsRead) {
    std::atomic<int> draws = 0;
    auto image = CGImage::createDrawnLazily(2, 1, [&] {
        ++draws;
        return std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 2u);
    // Asking for the width must not trigger the drawing.
    EXPECT_EQ(draws, 0);
    std::vector<std::thread> readers;
    std::array<std::array<int, 4>, 4> seen{};
    // `i` is captured by value because the loop goes on while the threads run. Each thread writes
    // its own slot of `seen`, so no lock is needed until the joins.
    for (std::size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = at(*image, 1, 0); });
    for (auto& reader : readers) reader.join();
    for (const auto& pixel : seen) EXPECT_EQ(pixel, (std::array<int, 4>{5, 6, 7, 8}));
    EXPECT_EQ(image->rgba().size(), 8u);
    EXPECT_EQ(draws, 1);

    // A drawing of the wrong size reads as transparent, never past its end; no side, no image.
    auto wrong = CGImage::createDrawnLazily(2, 2, [] { return std::vector<std::uint8_t>(3, 255); });
    ASSERT_TRUE(wrong);
    // The drawing returns 3 bytes where 2 × 2 × 4 = 16 are needed, so 16 zero bytes are read.
    EXPECT_EQ(wrong->rgba(), std::vector<std::uint8_t>(16, 0));
    EXPECT_FALSE(CGImage::createDrawnLazily(0, 2, [] { return std::vector<std::uint8_t>(); }));
}

// Building a path is not logged as an operation, but stroking it is, and a gradient without
// colours is logged too. With no pixels behind the context, makeImage returns null.
TEST(CGContext, RecordingContextRecordsWithoutPixels) {
    auto ctx = CGContext::createRecording({100, 100});
    ctx->addEllipse({0, 0, 10, 10});
    ctx->strokePath();
    ctx->drawLinearGradient(CGGradient(CGColorSpace::deviceRGB(), {}), {0, 0}, {1, 1}, 0);
    EXPECT_FALSE(ctx->makeImage());
    EXPECT_EQ(ctx->operations(), (std::vector<std::string>{"strokePath", "drawLinearGradient"}));
    EXPECT_FALSE(CGContext::createBitmap(0, 10));
    // 100000 × 100000 pixels at 4 bytes each would take 40 GB; the request yields null.
    EXPECT_FALSE(CGContext::createBitmap(100000, 100000));
}

TEST(ImageEncoding, PNGRoundTripsPixelsAndJPEGIsBaseline) {
    // The third pixel has alpha 0 but keeps its blue, so the comparison below also shows that PNG
    // output does not premultiply.
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
    auto png = pngData(2, 2, rgba);
    ASSERT_GT(png.count(), 8u);
    png_image image;
    // libpng's simplified reader requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.bytes(), png.count()));
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgba);
    // 3 × 2 pixels need 24 bytes and only 16 are given.
    EXPECT_EQ(pngData(3, 2, rgba).count(), 0u);

    auto jpeg = jpegData(2, 2, rgba, 0.7);
    ASSERT_GT(jpeg.count(), 4u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // Adding 1 turns "less than" into "at most", as so small an image may take the same size at
    // both qualities.
    EXPECT_LT(jpegData(2, 2, rgba, 0.1).count(), jpegData(2, 2, rgba, 1.0).count() + 1);
}

}  // namespace
