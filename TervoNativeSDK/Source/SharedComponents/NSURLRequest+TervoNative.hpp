#pragma once
// The two request builders every SDK request goes through: the same time-out
// and the same five identifying headers on every request, and the JSON content
// type on posts. No other header, no authorization of any kind.

#include <optional>
#include <string>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace tervonativesdk {

inline constexpr foundation::TimeInterval TervoNativeRequestTimeoutInterval = 20;

/// Method "GET" with the common values.
foundation::URLRequest zba_getRequestWithURL(const foundation::URL& url, const std::string& appID);
/// Method "POST", the body, the common values, then "Content-Type: application/json; charset=utf-8".
foundation::URLRequest zba_postRequestWithURL(const foundation::URL& url, std::optional<foundation::Data> body,
                                              const std::string& appID);
/// The time-out and the headers "User-Agent", "platform", "appId", "sdk-version" and "appVersion".
void zba_setCommonValues(foundation::URLRequest& request, const std::string& appID);

}  // namespace tervonativesdk
