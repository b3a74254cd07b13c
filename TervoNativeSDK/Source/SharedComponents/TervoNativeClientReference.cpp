/*
 * Keeps one identifier per installation in the user defaults: the first read makes and stores a
 * value, so later reads return the same text until another is set.
 */
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeClientReference.hpp"

#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSString+TervoNative.hpp"

namespace tervonativesdk {

std::string TervoNativeClientReference::getRef() {
    const auto& defaults = foundation::UserDefaults::standardUserDefaults();
    foundation::Value stored = defaults->objectForKey(TervoNativeClientReferenceKey);
    if (const std::string* text = stored.asString(); text && !text->empty()) return *text;
    // A UUID's text is never empty, so the digest is present here and the empty fallback merely
    // unwraps the optional.
    std::string ref = stringFromMD5(foundation::UUID().uuidString()).value_or(std::string());
    defaults->set(foundation::Value(ref), TervoNativeClientReferenceKey);
    return ref;
}

void TervoNativeClientReference::setRef(const std::optional<std::string>& ref) {
    foundation::UserDefaults::standardUserDefaults()->set(ref, TervoNativeClientReferenceKey);
}

}  // namespace tervonativesdk
