#include "tools/listing-service/ListingImages.hpp"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace listingservice {

namespace {

struct Colour {
    int r, g, b;
};

// The rows of the digits 0-9 in a 5x7 font, the top row first, the left pixel the highest bit.
constexpr std::array<std::array<std::uint8_t, 7>, 10> digitGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

std::uint64_t mixedBits(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

Colour colourOf(std::uint64_t bits) {
    return {static_cast<int>(60 + bits % 160), static_cast<int>(60 + (bits >> 8) % 160),
            static_cast<int>(60 + (bits >> 16) % 160)};
}

// Rows of RGB bytes.
std::vector<std::uint8_t> drawPixels(const PictureDrawing& drawing) {
    const int w = drawing.width, h = drawing.height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    Colour top = colourOf(mixedBits(drawing.seed));
    Colour bottom = colourOf(mixedBits(drawing.seed + 1));
    Colour house = {top.r / 3, top.g / 3, top.b / 3};
    // The silhouette: a wall and a roof, placed by the seed.
    const int wallLeft = w / 5 + static_cast<int>(mixedBits(drawing.seed + 2) % static_cast<std::uint64_t>(w / 4 + 1));
    const int wallWidth = w * 2 / 5;
    const int wallTop = h / 2, groundY = h * 7 / 8, roofTop = h / 4;
    const int roofMiddle = wallLeft + wallWidth / 2;
    for (int y = 0; y < h; ++y) {
        Colour row{top.r + (bottom.r - top.r) * y / std::max(1, h - 1),
                   top.g + (bottom.g - top.g) * y / std::max(1, h - 1),
                   top.b + (bottom.b - top.b) * y / std::max(1, h - 1)};
        std::uint8_t* line = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
        for (int x = 0; x < w; ++x) {
            Colour c = row;
            bool wall = x >= wallLeft && x < wallLeft + wallWidth && y >= wallTop && y < groundY;
            int halfRoof = (y - roofTop) * (wallWidth * 6 / 10) / std::max(1, wallTop - roofTop);
            bool roof = y >= roofTop && y < wallTop && x >= roofMiddle - halfRoof && x <= roofMiddle + halfRoof;
            if (wall || roof || y >= groundY) c = house;
            line[x * 3] = static_cast<std::uint8_t>(c.r);
            line[x * 3 + 1] = static_cast<std::uint8_t>(c.g);
            line[x * 3 + 2] = static_cast<std::uint8_t>(c.b);
        }
    }
    // The label in white along the bottom left, one font pixel per `scale` pixels.
    int digits = 0;
    for (char ch : drawing.label) digits += (ch >= '0' && ch <= '9');
    if (digits == 0) return pixels;
    const int scale = std::max(1, std::min(h / 40, w / (digits * 6 + 2)));
    int penX = scale * 2;
    const int penY = h - scale * 9;
    if (penY < 0) return pixels;
    for (char ch : drawing.label) {
        if (ch < '0' || ch > '9') continue;
        const auto& glyph = digitGlyphs[static_cast<std::size_t>(ch - '0')];
        for (int gy = 0; gy < 7; ++gy) {
            for (int gx = 0; gx < 5; ++gx) {
                if (!(glyph[static_cast<std::size_t>(gy)] & (0x10 >> gx))) continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        int x = penX + gx * scale + dx, y = penY + gy * scale + dy;
                        if (x >= w || y >= h) continue;
                        auto* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                   static_cast<std::size_t>(x)) *
                                                      3;
                        p[0] = p[1] = p[2] = 250;
                    }
                }
            }
        }
        penX += scale * 6;
    }
    return pixels;
}

struct PictureBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Bilinear samples of the source rectangle (sx, sy, sw, sh) at width x height.
PictureBuffer resampledPicture(const PictureBuffer& source, double sx, double sy, double sw, double sh, int width,
                               int height) {
    PictureBuffer out{
        width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)};
    auto at = [&](int x, int y, int channel) {
        x = std::clamp(x, 0, source.width - 1);
        y = std::clamp(y, 0, source.height - 1);
        return static_cast<double>(source.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) +
                                               static_cast<std::size_t>(x)) *
                                                  3 +
                                              static_cast<std::size_t>(channel)]);
    };
    for (int y = 0; y < height; ++y) {
        const double fy = sy + (y + 0.5) * sh / height - 0.5;
        const int y0 = static_cast<int>(std::floor(fy));
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = sx + (x + 0.5) * sw / width - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            const double tx = fx - x0;
            auto* pixel =
                out.rgb.data() +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            for (int c = 0; c < 3; ++c) {
                const double top = at(x0, y0, c) * (1 - tx) + at(x0 + 1, y0, c) * tx;
                const double bottom = at(x0, y0 + 1, c) * (1 - tx) + at(x0 + 1, y0 + 1, c) * tx;
                pixel[c] = static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

PictureBuffer centreCutOut(const PictureBuffer& source, int width, int height) {
    width = std::min(width, source.width);
    height = std::min(height, source.height);
    const int left = (source.width - width) / 2, top = (source.height - height) / 2;
    PictureBuffer out{width, height, {}};
    out.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = top; y < top + height; ++y) {
        const auto* row =
            source.rgb.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) + static_cast<std::size_t>(left)) * 3;
        out.rgb.insert(out.rgb.end(), row, row + static_cast<std::size_t>(width) * 3);
    }
    return out;
}

std::pair<int, int> fittedPictureSize(int width, int height, int boxWidth, int boxHeight) {
    const double factor = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    return {std::max(1, static_cast<int>(width * factor)), std::max(1, static_cast<int>(height * factor))};
}

PictureBuffer appliedPictureStep(const PictureBuffer& picture, const PictureStep& step) {
    switch (step.kind) {
        case PictureStep::Kind::cover: {
            const double factor = std::max(static_cast<double>(step.width) / picture.width,
                                           static_cast<double>(step.height) / picture.height);
            const double sw = step.width / factor, sh = step.height / factor;
            return resampledPicture(picture, (picture.width - sw) / 2, (picture.height - sh) / 2, sw, sh, step.width,
                                    step.height);
        }
        case PictureStep::Kind::fit: {
            auto [w, h] = fittedPictureSize(picture.width, picture.height, step.width, step.height);
            return resampledPicture(picture, 0, 0, picture.width, picture.height, w, h);
        }
        case PictureStep::Kind::crop:
            return centreCutOut(picture, step.width, step.height);
        case PictureStep::Kind::scaleAndCrop:
            return centreCutOut(resampledPicture(picture, 0, 0, picture.width, picture.height, step.width, step.height),
                                step.cropWidth, step.cropHeight);
    }
    return picture;
}

PictureBuffer transformedPicture(const PictureDrawing& drawing) {
    PictureBuffer picture{drawing.width, drawing.height, drawPixels(drawing)};
    for (const auto& step : drawing.steps) picture = appliedPictureStep(picture, step);
    return picture;
}

void appendPNGBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

}  // namespace

std::pair<int, int> transformedPictureSize(int width, int height, const std::vector<PictureStep>& steps) {
    for (const auto& step : steps) {
        switch (step.kind) {
            case PictureStep::Kind::cover:
                width = step.width;
                height = step.height;
                break;
            case PictureStep::Kind::fit:
                std::tie(width, height) = fittedPictureSize(width, height, step.width, step.height);
                break;
            case PictureStep::Kind::crop:
                width = std::min(width, step.width);
                height = std::min(height, step.height);
                break;
            case PictureStep::Kind::scaleAndCrop:
                width = std::min(step.width, step.cropWidth);
                height = std::min(step.height, step.cropHeight);
                break;
        }
    }
    return {width, height};
}

std::uint64_t pictureSeed(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string renderJPEG(const PictureDrawing& drawing) {
    const auto picture = transformedPicture(drawing);
    const auto& pixels = picture.rgb;
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(picture.width);
    compressor.image_height = static_cast<JDIMENSION>(picture.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 80, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    const auto stride = static_cast<std::size_t>(picture.width) * 3;
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(pixels.data()) + compressor.next_scanline * stride;
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string renderPNG(const PictureDrawing& drawing) {
    const auto picture = transformedPicture(drawing);
    const auto& pixels = picture.rgb;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, &appendPNGBytes, &flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const auto stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, const_cast<std::uint8_t*>(pixels.data()) + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace listingservice
