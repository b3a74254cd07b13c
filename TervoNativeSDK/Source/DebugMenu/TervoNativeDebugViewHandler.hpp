#pragma once
// A hidden trigger for the testers' settings screen: a horizontal zig-zag
// (left, right, left, right, within one pan or over several) on a view the
// host chooses calls the host's callback. And the screen's values: the
// information rows and the text report a tester shares. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace tervonativesdk {

class TervoNativeDebugMenuViewController;

class TervoNativeDebugViewHandler final : public foundation::NSObject,
                                          public uikit::UIGestureRecognizerDelegate,
                                          public std::enable_shared_from_this<TervoNativeDebugViewHandler> {
public:
    /// Lives for the process.
    static const std::shared_ptr<TervoNativeDebugViewHandler>& instance();

    /// Resets the progress, keeps `triggerHandler` and adds a new pan recognizer to `view`.
    static std::shared_ptr<uikit::UIPanGestureRecognizer> addGestureRecognizerTo(
        const std::shared_ptr<uikit::UIView>& view, foundation::UniqueFunction<void()> triggerHandler);
    /// Forgets the callback; the recognizer stays and keeps counting.
    static void invalidate();
    /// A new settings screen, for the host's callback to present.
    static std::shared_ptr<TervoNativeDebugMenuViewController> createDebugMenuViewController();

    /// Each movement report of the pan: advances the zig-zag by the horizontal velocity.
    void panned(const std::shared_ptr<uikit::UIPanGestureRecognizer>& recognizer);
    /// One step: below 0 is left, above 0 right, 0 changes nothing. True when the zig-zag
    /// completed (the callback, if any, was called).
    bool advanceZigZag(double horizontalVelocity);
    /// Its own recognizer begins only for mainly horizontal movement.
    bool gestureRecognizerShouldBegin(uikit::UIGestureRecognizer& recognizer) override;

    std::int64_t panStatus() const { return panStatus_; }
    std::shared_ptr<uikit::UIPanGestureRecognizer> pan() const { return pan_.lock(); }

    TervoNativeDebugViewHandler() = default;

private:
    std::weak_ptr<uikit::UIPanGestureRecognizer> pan_;
    std::int64_t panStatus_ = 0;
    foundation::UniqueFunction<void()> gestureTrigger_;
};

/// The information rows, in order: "SDK config", "ClientRef", "SDK version", "Opt-out",
/// "App ID", "AAID/IDFA", "BID (userId)", "Session ID".
std::vector<std::pair<std::string, std::string>> TervoNativeDebugInformationRows();

/// "label: value" lines joined by line feeds: the app's name and version, the device, the
/// operating system, the SDK's and the location tracking's switches, then `sdkData`.
std::string TervoNativeDebugShareText(const std::vector<std::pair<std::string, std::string>>& sdkData);

}  // namespace tervonativesdk
