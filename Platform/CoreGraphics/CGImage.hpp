#pragma once
// Bitmaps: pixel width and height and RGBA bytes (straight alpha, red first,
// rows top to bottom). Immutable and shared: a CGImagePtr may travel freely
// between threads. PNG and JPEG output live here too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Foundation/Data.hpp"

namespace coregraphics {

class CGImage;
using CGImagePtr = std::shared_ptr<const CGImage>;

class CGImage {
public:
    /// Null when the buffer does not hold width × height × 4 bytes or a side is zero.
    static CGImagePtr create(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::span<const std::uint8_t, 4> pixel(std::size_t x, std::size_t y) const;

private:
    // A context writes a frame into an image of its own that no one else holds any more.
    friend class CGContext;
    CGImage(std::size_t w, std::size_t h, std::vector<std::uint8_t> rgba)
        : width_(w), height_(h), rgba_(std::move(rgba)) {}
    std::size_t width_;
    std::size_t height_;
    std::vector<std::uint8_t> rgba_;
};

/// PNG bytes of RGBA pixels; empty when the pixels do not fit the size.
foundation::Data pngData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba);
foundation::Data pngData(const CGImage& image);
/// Baseline JPEG bytes at `quality` from 0 to 1 (alpha is dropped over white).
foundation::Data jpegData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba, double quality);
foundation::Data jpegData(const CGImage& image, double quality);

}  // namespace coregraphics
