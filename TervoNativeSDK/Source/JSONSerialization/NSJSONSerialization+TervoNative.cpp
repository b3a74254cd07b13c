#include "TervoNativeSDK/Source/JSONSerialization/NSJSONSerialization+TervoNative.hpp"

#include "Platform/Foundation/ProcessInfo.hpp"

namespace tervonativesdk {

foundation::JSONWritingOptions zba_defaultWritingOptions() {
    foundation::JSONWritingOptions options;
    options.withoutEscapingSlashes = foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({13, 0, 0});
    return options;
}

std::optional<foundation::Data> zba_dataWithJSONObject(const foundation::Value& object) {
    if (!object.isDictionary() && !object.isArray()) return std::nullopt;
    auto data = foundation::JSONSerialization::data(object, zba_defaultWritingOptions());
    if (!data) return std::nullopt;
    return std::move(data).value();
}

}  // namespace tervonativesdk
