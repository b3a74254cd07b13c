#pragma once
// The installation's persistent client reference, carried by every event: 32
// lower-case hexadecimal digits, made once and kept in the standard user
// defaults until replaced. It survives opt-out and restarts of the SDK.

#include <optional>
#include <string>
#include <string_view>

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeClientReferenceKey =
    "ch.velmar.data-analytics.TervoNativeSDK.clientRef.key";

class TervoNativeClientReference {
public:
    /// The stored reference; a missing, empty or non-text entry is replaced by a new one (the MD5
    /// text of a new random UUID's standard text), which is stored and returned.
    static std::string getRef();
    /// Stores `ref`; nothing removes the entry, so the next getRef makes a new one.
    static void setRef(const std::optional<std::string>& ref);
};

}  // namespace tervonativesdk
