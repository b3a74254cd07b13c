#pragma once
// Bitmaps: pixel width and height and RGBA bytes (straight alpha, red first,
// rows top to bottom). Immutable and shared: a CGImagePtr may travel freely
// between threads. PNG and JPEG output live here too.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/Foundation/Data.hpp"

namespace coregraphics {

class CGImage;
using CGImagePtr = std::shared_ptr<const CGImage>;

/// The last frame of a bitmap context as its images see it: the context's own pixels
/// (premultiplied native-endian ARGB words) until it draws again, then a copy of them.
/// An image made of a frame costs nothing until it is read, and a frame no image holds
/// any more is never copied.
struct CGImageFrame {
    std::mutex mutex;
    const std::uint32_t* words = nullptr;
    std::size_t strideWords = 0;
    std::vector<std::uint32_t> copy;

    /// Gives the frame a copy of its pixels; the context calls it before its next drawing.
    void detach(std::size_t width, std::size_t height);
};

class CGImage {
public:
    /// Null when the buffer does not hold width × height × 4 bytes or a side is zero.
    static CGImagePtr create(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba);
    /// An image whose pixels `draw` makes at the first read of them, so an image that is
    /// made but never looked at costs nothing. Null when a side is zero; pixels that are
    /// not width × height × 4 bytes read as transparent.
    static CGImagePtr createDrawnLazily(std::size_t width, std::size_t height,
                                        std::function<std::vector<std::uint8_t>()> draw);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    /// The pixels; an image of a context's frame converts them at the first call.
    const std::vector<std::uint8_t>& rgba() const;
    std::span<const std::uint8_t, 4> pixel(std::size_t x, std::size_t y) const;

private:
    friend class CGContext;
    CGImage(std::size_t w, std::size_t h, std::vector<std::uint8_t> rgba)
        : width_(w), height_(h), rgba_(std::move(rgba)), converted_(true) {}
    CGImage(std::size_t w, std::size_t h, std::shared_ptr<CGImageFrame> frame)
        : width_(w), height_(h), frame_(std::move(frame)), converted_(false) {}
    CGImage(std::size_t w, std::size_t h, std::function<std::vector<std::uint8_t>()> draw)
        : width_(w), height_(h), draw_(std::move(draw)), converted_(false) {}

    std::size_t width_;
    std::size_t height_;
    mutable std::vector<std::uint8_t> rgba_;
    // Until converted: the frame the pixels come from, let go once they are.
    mutable std::shared_ptr<CGImageFrame> frame_;
    // Or the drawing that makes them, let go once it has.
    mutable std::function<std::vector<std::uint8_t>()> draw_;
    mutable std::mutex convertMutex_;
    mutable std::atomic<bool> converted_;
};

/// PNG bytes of RGBA pixels; empty when the pixels do not fit the size.
foundation::Data pngData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba);
foundation::Data pngData(const CGImage& image);
/// Baseline JPEG bytes at `quality` from 0 to 1 (alpha is dropped over white).
foundation::Data jpegData(std::size_t width, std::size_t height, std::span<const std::uint8_t> rgba, double quality);
foundation::Data jpegData(const CGImage& image, double quality);

}  // namespace coregraphics
