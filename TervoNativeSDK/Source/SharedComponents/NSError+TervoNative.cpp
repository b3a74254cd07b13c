/*
 * Builds the SDK's errors; each path ends in the overload that takes user info, the one place here
 * where the main error domain is set.
 */
#include "TervoNativeSDK/Source/SharedComponents/NSError+TervoNative.hpp"

#include "Platform/Foundation/HTTPURLResponse.hpp"

namespace tervonativesdk {

foundation::ErrorPtr zba_errorWithCode(long code, const std::string& reason) {
    return zba_errorWithCode(code, foundation::UserInfo{{foundation::NSLocalizedDescriptionKey, reason}});
}

foundation::ErrorPtr zba_errorWithCode(long code, foundation::UserInfo userInfo) {
    return foundation::NSError::make(std::string(TervoNativeSDKErrorDomainMain), code, std::move(userInfo));
}

// The HTTP status becomes the error code, so a 404 response gives code 404 in the same domain as
// the SDK's own codes.
foundation::ErrorPtr zba_serviceRequestErrorWithResponse(const foundation::HTTPURLResponse& response) {
    return zba_errorWithCode(
        response.statusCode(),
        "Service request error: " + foundation::HTTPURLResponse::localizedStringForStatusCode(response.statusCode()));
}

}  // namespace tervonativesdk
