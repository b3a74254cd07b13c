/*
 * Builds the SDK's GET and POST requests: each builder creates the request, sets its method and
 * passes it to one shared function for the time-out and the identifying headers, so a change to
 * those reaches both kinds.
 */
#include "TervoNativeSDK/Source/SharedComponents/NSURLRequest+TervoNative.hpp"

#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"

namespace tervonativesdk {

void zba_setCommonValues(foundation::URLRequest& request, const std::string& appID) {
    request.setTimeoutInterval(TervoNativeRequestTimeoutInterval);
    request.setValue(std::string(TervoNativeUserAgent), "User-Agent");
    request.setValue(std::string("ios"), "platform");
    request.setValue(appID, "appId");
    request.setValue(std::string(TervoNative::sdkVersion()), "sdk-version");
    request.setValue(TervoNativeEvent::appFullVersion(), TervoNativeAppVersionKey);
}

foundation::URLRequest zba_getRequestWithURL(const foundation::URL& url, const std::string& appID) {
    foundation::URLRequest request(url);
    request.setHTTPMethod("GET");
    zba_setCommonValues(request, appID);
    return request;
}

foundation::URLRequest zba_postRequestWithURL(const foundation::URL& url, std::optional<foundation::Data> body,
                                              const std::string& appID) {
    foundation::URLRequest request(url);
    request.setHTTPMethod("POST");
    // An absent body is handed on as it is, and the JSON content type is set all the same, so the
    // caller has to supply data that is already encoded as JSON.
    request.setHTTPBody(std::move(body));
    zba_setCommonValues(request, appID);
    request.setValue(std::string("application/json; charset=utf-8"), "Content-Type");
    return request;
}

}  // namespace tervonativesdk
