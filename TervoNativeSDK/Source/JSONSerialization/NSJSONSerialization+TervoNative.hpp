#pragma once
// The SDK's JSON writing: compact, key order unspecified, "/" unescaped on
// systems from 13.0 on (the option does not exist before).

#include <optional>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Value.hpp"

namespace tervonativesdk {

/// The writing options of the running system.
foundation::JSONWritingOptions zba_defaultWritingOptions();
/// The UTF-8 JSON bytes of a dictionary or array; nothing for anything else or what cannot be encoded.
std::optional<foundation::Data> zba_dataWithJSONObject(const foundation::Value& object);

}  // namespace tervonativesdk
