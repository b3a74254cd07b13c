#pragma once
// The SDK's error values: one domain, the reason as localized description.

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"

namespace foundation {
class HTTPURLResponse;
}

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeSDKErrorDomainMain = "ch.velmar.data-analytics.TervoNativeSDK";

/// An RPC agent asked to send without an address.
inline constexpr long TervoNativeErrorCodeURLNotConfigured = 1;
/// An RPC payload that cannot be encoded as JSON.
inline constexpr long TervoNativeErrorCodePayloadNotEncodable = 2;

foundation::ErrorPtr zba_errorWithCode(long code, const std::string& reason);
foundation::ErrorPtr zba_errorWithCode(long code, foundation::UserInfo userInfo);
/// Code = the status; reason "Service request error: <the status's localized text>".
foundation::ErrorPtr zba_serviceRequestErrorWithResponse(const foundation::HTTPURLResponse& response);

}  // namespace tervonativesdk
