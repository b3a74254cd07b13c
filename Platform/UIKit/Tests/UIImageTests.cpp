/*
 * Builds PNG and JPEG bytes in memory with libpng and libjpeg, then gives them to UIImage whole,
 * damaged or as files in the test home. The pixels are known, so decoded colours can be compared
 * exactly for PNG and within a small margin for JPEG. Failure shows in two ways: decode() returns
 * a result carrying a UIImageDecodingError, while the calls that return an image directly give
 * null. The last test also sets the main screen's scale, which decides which file variant named()
 * picks.
 */
#include <gtest/gtest.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>
#include <png.h>

#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using uikit::UIImage;
using uikit::UIImageDecodingError;
using Bytes = std::vector<std::uint8_t>;

// A 3 x 2 picture with a distinct colour per pixel and a half-transparent one.
Bytes samplePixels() {
    // Rows run top to bottom with four bytes per pixel, 24 in all, so pixel (0, 1) starts at byte
    // 12. Its colour stays 255 at alpha 128, which means the colour is not multiplied by the
    // alpha.
    return {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,  //
            255, 255, 255, 128, 0, 0,   0, 255, 200, 100, 50,  255};
}

Bytes encodePNG(const Bytes& rgba, unsigned width, unsigned height) {
    png_image image;
    // libpng's simplified API needs the struct zeroed and its version set before any other use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no output buffer this call only reports how many bytes are needed; the second call does
    // the writing. A row stride of 0 means tightly packed rows, so rgba must hold width * height *
    // 4 bytes.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A flat-coloured JPEG at top quality, so the decoded colour is predictable.
Bytes encodeJPEG(unsigned width, unsigned height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress(), which already reports
    // its problems through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the output itself and leaves it to the
    // caller, hence the free() at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality comes after,
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    for (unsigned x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
    // next_scanline moves on with each line written, and the same row serves for every line
    // because the picture is one flat colour.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last data and settles buffer and size, so the copy has to come after
    // it.
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

TEST(UIImageDecoding, PNGGivesSizeScaleAndExactPixels) {
    auto bytes = encodePNG(samplePixels(), 3, 2);
    // At scale 2 the 3 x 2 pixels measure 1.5 x 1.0 points.
    auto result = UIImage::decode(bytes, 2.0);
    ASSERT_TRUE(result.ok()) << result.error()->localizedDescription();
    const auto& image = *result.value();
    EXPECT_EQ(image.pixelWidth(), 3u);
    EXPECT_EQ(image.pixelHeight(), 2u);
    EXPECT_DOUBLE_EQ(image.scale(), 2.0);
    EXPECT_DOUBLE_EQ(image.size().width, 1.5);
    EXPECT_DOUBLE_EQ(image.size().height, 1.0);
    EXPECT_EQ(image.rgba(), samplePixels());
    auto p = image.pixel(0, 1);
    EXPECT_EQ((Bytes{p.begin(), p.end()}), (Bytes{255, 255, 255, 128}));
}

TEST(UIImageDecoding, JPEGGivesOpaqueRGBA) {
    auto bytes = encodeJPEG(16, 8, 200, 40, 90);
    auto result = UIImage::decode(bytes);
    ASSERT_TRUE(result.ok()) << result.error()->localizedDescription();
    const auto& image = *result.value();
    EXPECT_EQ(image.pixelWidth(), 16u);
    EXPECT_EQ(image.pixelHeight(), 8u);
    EXPECT_DOUBLE_EQ(image.scale(), 1.0);
    auto p = image.pixel(7, 3);
    // JPEG is lossy even at quality 100, so each channel may be off by 3. The format has no alpha,
    // so that byte must be exactly 255.
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 40, 3);
    EXPECT_NEAR(p[2], 90, 3);
    EXPECT_EQ(p[3], 255);
}

TEST(UIImageDecoding, DamagedBytesAreErrorsNotCrashes) {
    auto png = encodePNG(samplePixels(), 3, 2);
    auto jpeg = encodeJPEG(64, 64, 10, 20, 30);
    // Both helpers take the bytes by value, so the originals stay whole for the other cases.
    auto truncated = [](Bytes b, std::size_t keep) {
        b.resize(keep);
        return b;
    };
    auto flipped = [](Bytes b, std::size_t at) {
        b[at] ^= 0x5A;
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        UIImageDecodingError::Code code;
    };
    // Bytes with no known signature are unknownFormat; once the format is recognized, damage is
    // corrupt. Cutting 20 bytes off the PNG removes its 12-byte end chunk and the last 8 bytes
    // before it. Byte 20 is part of the height, so changing it breaks the header's checksum.
    const std::vector<Case> cases = {
        {"empty", {}, UIImageDecodingError::Code::unknownFormat},
        {"text", {'h', 'e', 'l', 'l', 'o'}, UIImageDecodingError::Code::unknownFormat},
        {"PNG signature only", truncated(png, 8), UIImageDecodingError::Code::corrupt},
        {"PNG cut in its data", truncated(png, png.size() - 20), UIImageDecodingError::Code::corrupt},
        {"PNG with a bad header checksum", flipped(png, 20), UIImageDecodingError::Code::corrupt},
        {"JPEG start marker only", truncated(jpeg, 3), UIImageDecodingError::Code::corrupt},
        {"JPEG cut in its scan", truncated(jpeg, jpeg.size() / 2), UIImageDecodingError::Code::corrupt},
    };
    for (const auto& c : cases) {
        auto result = UIImage::decode(c.bytes);
        ASSERT_FALSE(result.ok()) << c.name;
        const auto* error = result.errorAs<UIImageDecodingError>();
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->kind(), c.code) << c.name << ": " << error->localizedDescription();
        EXPECT_EQ(UIImage::imageWithData(c.bytes), nullptr) << c.name;
    }
}

std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives all ones when it is 1 and zero when it is 0, so
        // the polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(UIImageDecoding, HeaderClaimingHugeSizeIsRefusedBeforeAllocating) {
    auto png = encodePNG(samplePixels(), 3, 2);
    // Width and height live at bytes 16..23 of the header chunk; its CRC follows.
    const std::uint8_t huge[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    std::memcpy(png.data() + 16, huge, 8);
    // The checksum covers the 4-byte chunk type at byte 12 and the 13 header bytes after it, 17 in
    // all, ending where the checksum starts at byte 29.
    auto crc = crc32Of(png.data() + 12, 17);
    // Stored high byte first, as PNG requires. A stale checksum would make the result corrupt, not
    // tooLarge. Each side is now 65536, so the RGBA pixels would take 16 GiB.
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    auto result = UIImage::decode(png);
    ASSERT_FALSE(result.ok());
    ASSERT_NE(result.errorAs<UIImageDecodingError>(), nullptr);
    EXPECT_EQ(result.errorAs<UIImageDecodingError>()->kind(), UIImageDecodingError::Code::tooLarge);
}

TEST(UIImageFiles, ScaleComesFromTheFileNameSuffix) {
    auto folder = std::filesystem::path(quelmo::test::testHome()) / "images";
    std::filesystem::create_directories(folder);
    auto bytes = encodePNG(samplePixels(), 3, 2);
    // The three icons hold the same bytes, so a difference in scale can only come from the name.
    for (const char* name : {"icon.png", "icon@2x.png", "icon@3x.png", "broken.png"}) {
        std::ofstream out(folder / name, std::ios::binary);
        if (std::string(name) == "broken.png") {
            out << "not an image";
        } else {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    EXPECT_DOUBLE_EQ(UIImage::imageWithContentsOfFile(folder / "icon.png")->scale(), 1.0);
    EXPECT_DOUBLE_EQ(UIImage::imageWithContentsOfFile(folder / "icon@2x.png")->scale(), 2.0);
    EXPECT_DOUBLE_EQ(UIImage::imageWithContentsOfFile(folder / "icon@3x.png")->scale(), 3.0);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder / "broken.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder / "missing.png"), nullptr);
}

TEST(UIImageCreation, RejectsBuffersThatDoNotMatchTheSize) {
    EXPECT_NE(UIImage::create(3, 2, samplePixels()), nullptr);
    // The sample has 24 bytes, which fits 3 x 2 x 4, while 2 x 2 needs 16. An empty buffer does
    // fit 0 x 0, so the next check shows that a zero size is refused in its own right.
    EXPECT_EQ(UIImage::create(2, 2, samplePixels()), nullptr);
    EXPECT_EQ(UIImage::create(0, 0, {}), nullptr);
    EXPECT_EQ(UIImage::create(3, 2, samplePixels(), 0.0), nullptr);
}

}  // namespace

namespace {

TEST(UIImageNamed, PrefersTheScreensScaleAndFallsBackToOtherVariants) {
    auto folder = std::filesystem::path(quelmo::test::testHome()) / "Images.bundle";
    std::filesystem::create_directories(folder / "en.lproj");
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto png = encodePNG(samplePixels(), 3, 2);
    write("icon.png", png);
    write("icon@2x.png", png);
    write("photo.jpg", encodeJPEG(8, 8, 1, 2, 3));
    write("en.lproj/flag.png", png);
    write("broken.png", Bytes{'n', 'o'});
    auto bundle = foundation::Bundle::create(folder.string());
    ASSERT_NE(bundle, nullptr);

    auto& screen = uikit::UIScreen::mainScreen();
    // There is no @3x file, so the @2x one is chosen over the plain one. A name with its extension
    // finds the same variant.
    screen.setScale(3);
    EXPECT_DOUBLE_EQ(UIImage::named("icon", bundle)->scale(), 2.0);
    EXPECT_DOUBLE_EQ(UIImage::named("icon.png", bundle)->scale(), 2.0);
    screen.setScale(1);
    EXPECT_DOUBLE_EQ(UIImage::named("icon", bundle)->scale(), 1.0);
    EXPECT_DOUBLE_EQ(UIImage::named("icon", bundle)->size().width, 3.0);
    EXPECT_EQ(UIImage::named("photo", bundle)->pixelWidth(), 8u);
    // The flag exists only inside en.lproj, so the lookup has to search the language folder too.
    EXPECT_NE(UIImage::named("flag", bundle), nullptr);
    // A given extension is binding: icon.png exists but does not stand in for icon.jpg.
    EXPECT_EQ(UIImage::named("icon.jpg", bundle), nullptr);
    EXPECT_EQ(UIImage::named("broken", bundle), nullptr);
    EXPECT_EQ(UIImage::named("missing", bundle), nullptr);
    EXPECT_EQ(UIImage::named("", bundle), nullptr);
}

}  // namespace
