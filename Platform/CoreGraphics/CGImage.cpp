#include "Platform/CoreGraphics/CGImage.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "Platform/Foundation/Exception.hpp"

namespace coregraphics {

CGImagePtr CGImage::create(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() / 4 / width != height || rgba.size() != width * height * 4) {
        return nullptr;
    }
    return CGImagePtr(new CGImage(width, height, std::move(rgba)));
}

std::span<const std::uint8_t, 4> CGImage::pixel(std::size_t x, std::size_t y) const {
    if (x >= width_ || y >= height_) foundation::fatalError("CGImage::pixel outside the image");
    return std::span<const std::uint8_t, 4>(rgba_.data() + (y * width_ + x) * 4, 4);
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
