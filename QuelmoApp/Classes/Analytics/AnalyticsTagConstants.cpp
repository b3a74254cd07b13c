#include "QuelmoApp/Classes/Analytics/AnalyticsTagConstants.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Core/Push/DeviceTokenStore.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace quelmoapp::AnalyticsTags {

const std::optional<std::string>& gtmApsDeviceTokenRepresentation() {
    foundation::dispatchPreconditionOnMain("AnalyticsTags::gtmApsDeviceTokenRepresentation");
    static const auto* token = new std::optional<std::string>(
        DeviceTokenStore(foundation::UserDefaults::standardUserDefaults()).deviceToken());
    return *token;
}

const std::string& gtmResultZbaClientRefValue() {
    foundation::dispatchPreconditionOnMain("AnalyticsTags::gtmResultZbaClientRefValue");
    static const auto* clientRef = new std::string(tervonativesdk::TervoNative::clientRef());
    return *clientRef;
}

}  // namespace quelmoapp::AnalyticsTags
