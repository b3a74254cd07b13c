#pragma once
// The one JSON decoder of the newer code, all settings at their defaults.

#include "Platform/Foundation/JSONDecoder.hpp"

namespace groundwork {

/// Created on first use (thread-safely), then always the same instance; never destroyed.
/// Decoding is const, so the instance is shared without locking.
const foundation::JSONDecoder& sharedJSONDecoder();

}  // namespace groundwork
