#pragma once
// The one JSON encoder of the newer code, all settings at their defaults.

#include "Platform/Foundation/JSONEncoder.hpp"

namespace groundwork {

/// Created on first use (thread-safely), then always the same instance; never destroyed.
/// Encoding is const, so the instance is shared without locking.
const foundation::JSONEncoder& sharedJSONEncoder();

}  // namespace groundwork
