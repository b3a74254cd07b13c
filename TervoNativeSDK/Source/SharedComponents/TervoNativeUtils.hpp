#pragma once
// Small questions the SDK asks of the platform: the application's state, which
// the application object answers only on the main thread, and the SDK's own
// resource bundle.

#include <memory>

namespace foundation {
class Bundle;
}

namespace tervonativesdk {

class TervoNativeUtils {
public:
    /// The shared application's state: 0 active, 1 inactive, 2 background. Off the main
    /// thread the question runs synchronously on the main queue, so the caller must not be
    /// something the main thread waits on.
    static long applicationState();
    /// "TervoNativeSDK.bundle" inside the bundle that holds this library; null when it is not there.
    static std::shared_ptr<foundation::Bundle> resourceBundle();
};

}  // namespace tervonativesdk
