#pragma once
// The pixels of a UIImage and its copies: given, or drawn by a function the first time
// they are read, so an image whose size is known early (a symbol) is drawn only when
// something looks at it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace uikit::detail {

class UIImagePixels {
public:
    explicit UIImagePixels(std::vector<std::uint8_t> rgba) : rgba_(std::move(rgba)), drawn_(true) {}
    /// `draw` gives the image's bytes (width × height × 4); it runs once, on the first read.
    explicit UIImagePixels(std::function<std::vector<std::uint8_t>()> draw) : draw_(std::move(draw)), drawn_(false) {}

    const std::vector<std::uint8_t>& bytes() const {
        if (drawn_.load(std::memory_order_acquire)) return rgba_;
        std::lock_guard lock(mutex_);
        if (!drawn_.load(std::memory_order_relaxed)) {
            rgba_ = draw_();
            draw_ = nullptr;
            drawn_.store(true, std::memory_order_release);
        }
        return rgba_;
    }

private:
    mutable std::vector<std::uint8_t> rgba_;
    mutable std::function<std::vector<std::uint8_t>()> draw_;
    mutable std::mutex mutex_;
    mutable std::atomic<bool> drawn_;
};

}  // namespace uikit::detail
