#pragma once
// Small shared pieces of the SDK's sources.

#include <memory>

#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"

namespace tervonativesdk {

/// The SDK's logger, as every source writes to it.
inline const std::shared_ptr<TervoNativeLogger>& logger() { return TervoNativeLogger::defaultLogger(); }

/// TervoNativeUtils::applicationState() of an application in the background.
inline constexpr long kBackgroundState = 2;

}  // namespace tervonativesdk
