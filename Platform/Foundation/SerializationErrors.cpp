/*
 * Both functions keep the sentence meant for the user fixed and carry the caller's reason under a
 * separate key, so the technical detail stays out of the localized description but remains
 * available for debugging.
 */
#include "Platform/Foundation/SerializationErrors.hpp"

namespace foundation {

ErrorPtr serializationReadError(const std::string& debugDescription) {
    return NSError::make(
        "NSCocoaErrorDomain", 3840,
        {{NSLocalizedDescriptionKey, "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
         {"NSDebugDescription", debugDescription}});
}

ErrorPtr serializationWriteError(const std::string& debugDescription) {
    return NSError::make(
        "NSCocoaErrorDomain", 3852,
        {{NSLocalizedDescriptionKey, "The data couldn\u2019t be written because it isn\u2019t in the correct format."},
         {"NSDebugDescription", debugDescription}});
}

}  // namespace foundation
