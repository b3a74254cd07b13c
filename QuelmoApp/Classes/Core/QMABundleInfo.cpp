#include "QuelmoApp/Classes/Core/QMABundleInfo.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace quelmoapp {

std::string infoValue(const foundation::Bundle& bundle, std::string_view key) {
    const auto* text = bundle.objectForInfoDictionaryKey(key).asString();
    if (!text) foundation::fatalError("Missing required Info.plist key " + std::string(key));
    return *text;
}

}  // namespace quelmoapp
