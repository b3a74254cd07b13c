#pragma once
// The errors JSON and property-list serialization share: the platform's
// "not in the correct format" codes, with the reason as the debug description.

#include <string>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

/// NSCocoaErrorDomain 3840: bytes that are not in the format.
ErrorPtr serializationReadError(const std::string& debugDescription);
/// NSCocoaErrorDomain 3852: a value the format cannot hold.
ErrorPtr serializationWriteError(const std::string& debugDescription);

}  // namespace foundation
