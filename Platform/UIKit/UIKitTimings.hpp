#pragma once
// The durations of the platform's own animations, in seconds. Each is a
// deadline on the process clock, served by the main run loop.

#include "Platform/Foundation/Clock.hpp"

namespace uikit {

struct UIKitTimings {
    static constexpr foundation::TimeInterval pushPop = 0.35;
    static constexpr foundation::TimeInterval modal = 0.4;
    static constexpr foundation::TimeInterval dissolve = 0.3;
    static constexpr foundation::TimeInterval alert = 0.25;
    static constexpr foundation::TimeInterval keyboard = 0.25;
    static constexpr foundation::TimeInterval rotation = 0.3;
    static constexpr foundation::TimeInterval batch = 0.3;
    static constexpr foundation::TimeInterval longPress = 0.5;
};

}  // namespace uikit
