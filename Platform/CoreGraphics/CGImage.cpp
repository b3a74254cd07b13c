#include "Platform/CoreGraphics/CGImage.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "Platform/Foundation/Exception.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace coregraphics {

namespace {

// Straight colour of each premultiplied (colour, alpha) pair, rounded: one table
// look-up in place of a division per channel.
const std::array<std::array<std::uint8_t, 256>, 256>& unpremultiplyTable() {
    static const auto* table = [] {
        auto* made = new std::array<std::array<std::uint8_t, 256>, 256>();
        for (std::uint32_t a = 1; a < 256; ++a) {
            for (std::uint32_t c = 0; c < 256; ++c) {
                (*made)[a][c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            }
        }
        return made;
    }();
    return *table;
}

// One row of cairo's native-endian premultiplied ARGB words into straight RGBA bytes.
// A row of opaque pixels only swaps bytes; that loop vectorizes.
void premultipliedRowToRGBA(const std::uint32_t* row, std::uint8_t* out, std::size_t width) {
    static_assert(std::endian::native == std::endian::little, "the opaque path writes little-endian words");
    std::uint32_t alphas = 0xFF000000u;
    for (std::size_t x = 0; x < width; ++x) alphas &= row[x];
    if (alphas == 0xFF000000u) {
        // Red and blue trade places; as little-endian words, RGBA bytes read 0xAABBGGRR.
        auto swapOne = [&](std::size_t x) {
            const std::uint32_t v = row[x];
            const std::uint32_t word = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
            std::memcpy(out + x * 4, &word, 4);
        };
        std::size_t x = 0;
#if defined(__SSE2__)
        // Streaming stores: a frame is far larger than the caches, and its image is read
        // later if at all, so the stores skip reading each line in first.
        for (; x < width && (reinterpret_cast<std::uintptr_t>(out + x * 4) & 15) != 0; ++x) swapOne(x);
        const __m128i kept = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i swapped = _mm_or_si128(
                _mm_and_si128(v, kept),
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_slli_epi32(_mm_and_si128(v, low), 16)));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x * 4), swapped);
        }
#endif
        for (; x < width; ++x) swapOne(x);
        return;
    }
    const auto& table = unpremultiplyTable();
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t v = row[x];
        const std::uint32_t a = v >> 24;
        std::uint8_t* p = out + x * 4;
        if (a == 0xFF) {
            p[0] = static_cast<std::uint8_t>(v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
        } else {
            const auto& straight = table[a];
            p[0] = straight[(v >> 16) & 0xFF];
            p[1] = straight[(v >> 8) & 0xFF];
            p[2] = straight[v & 0xFF];
        }
        p[3] = static_cast<std::uint8_t>(a);
    }
}

}  // namespace

CGImagePtr CGImage::create(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() / 4 / width != height || rgba.size() != width * height * 4) {
        return nullptr;
    }
    return CGImagePtr(new CGImage(width, height, std::move(rgba)));
}

CGImagePtr CGImage::createDrawnLazily(std::size_t width, std::size_t height,
                                      std::function<std::vector<std::uint8_t>()> draw) {
    if (width == 0 || height == 0 || width > SIZE_MAX / 4 / height || !draw) return nullptr;
    return CGImagePtr(new CGImage(width, height, std::move(draw)));
}

void CGImageFrame::detach(std::size_t width, std::size_t height) {
    std::lock_guard lock(mutex);
    if (words == copy.data() && !copy.empty()) return;
    std::vector<std::uint32_t> own(width * height);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(own.data() + y * width, words + y * strideWords, width * sizeof(std::uint32_t));
    copy = std::move(own);
    words = copy.data();
    strideWords = width;
}

const std::vector<std::uint8_t>& CGImage::rgba() const {
    if (converted_.load(std::memory_order_acquire)) return rgba_;
    std::lock_guard lock(convertMutex_);
    if (!converted_.load(std::memory_order_relaxed) && draw_) {
        auto drawn = draw_();
        if (drawn.size() != width_ * height_ * 4) drawn.assign(width_ * height_ * 4, 0);
        rgba_ = std::move(drawn);
        draw_ = nullptr;
        converted_.store(true, std::memory_order_release);
    }
    if (!converted_.load(std::memory_order_relaxed)) {
        std::vector<std::uint8_t> rgba(width_ * height_ * 4);
        {
            std::lock_guard frameLock(frame_->mutex);
            for (std::size_t y = 0; y < height_; ++y)
                premultipliedRowToRGBA(frame_->words + y * frame_->strideWords, rgba.data() + y * width_ * 4, width_);
#if defined(__SSE2__)
            _mm_sfence();
#endif
        }
        rgba_ = std::move(rgba);
        // The context needs copy nothing for this image any more.
        frame_.reset();
        converted_.store(true, std::memory_order_release);
    }
    return rgba_;
}

std::span<const std::uint8_t, 4> CGImage::pixel(std::size_t x, std::size_t y) const {
    if (x >= width_ || y >= height_) foundation::fatalError("CGImage::pixel outside the image");
    return std::span<const std::uint8_t, 4>(rgba().data() + (y * width_ + x) * 4, 4);
}

foundation::Data pngData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() != width * height * 4) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return foundation::Data(out);
}

foundation::Data pngData(const CGImage& image) { return pngData(image.width(), image.height(), image.rgba()); }

namespace {

struct JPEGWriteError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegWriteErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEGWriteError*>(info->err)->jump, 1);
}

// State that lives across setjmp sits outside the function calling it.
struct JPEGWriter {
    jpeg_compress_struct info;
    JPEGWriteError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row;
};

bool runJPEGWriter(JPEGWriter& w, std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba,
                   int quality) {
    w.info.err = jpeg_std_error(&w.error.base);
    w.error.base.error_exit = jpegWriteErrorExit;
    if (setjmp(w.error.jump)) {
        jpeg_destroy_compress(&w.info);
        return false;
    }
    jpeg_create_compress(&w.info);
    jpeg_mem_dest(&w.info, &w.buffer, &w.size);
    w.info.image_width = static_cast<JDIMENSION>(width);
    w.info.image_height = static_cast<JDIMENSION>(height);
    w.info.input_components = 3;
    w.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&w.info);
    jpeg_set_quality(&w.info, quality, TRUE);
    jpeg_start_compress(&w.info, TRUE);
    w.row.resize(width * 3);
    while (w.info.next_scanline < w.info.image_height) {
        const std::uint8_t* src = rgba.data() + std::size_t{w.info.next_scanline} * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            unsigned alpha = src[x * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                w.row[x * 3 + c] =
                    static_cast<std::uint8_t>((src[x * 4 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
            }
        }
        JSAMPROW row = w.row.data();
        jpeg_write_scanlines(&w.info, &row, 1);
    }
    jpeg_finish_compress(&w.info);
    jpeg_destroy_compress(&w.info);
    return true;
}

}  // namespace

foundation::Data jpegData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba, double quality) {
    if (width == 0 || height == 0 || rgba.size() != width * height * 4) return {};
    auto writer = std::make_unique<JPEGWriter>();
    int q = static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100 + 0.5);
    bool ok = runJPEGWriter(*writer, width, height, rgba, std::max(q, 1));
    foundation::Data out;
    if (ok && writer->buffer) out = foundation::Data(writer->buffer, writer->size);
    std::free(writer->buffer);
    return out;
}

foundation::Data jpegData(const CGImage& image, double quality) {
    return jpegData(image.width(), image.height(), image.rgba(), quality);
}

}  // namespace coregraphics
