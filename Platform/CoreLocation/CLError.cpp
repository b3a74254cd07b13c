/*
 * Builds location errors by giving the base error the domain, the numeric code and a description
 * chosen from the code, and recognises such errors again by domain and number.
 */
#include "Platform/CoreLocation/CLError.hpp"

namespace corelocation {

namespace {
std::string descriptionFor(CLError::Code code) {
    switch (code) {
        case CLError::Code::locationUnknown:
            return "The location is currently unknown.";
        case CLError::Code::denied:
            return "Access to location services was denied.";
        case CLError::Code::network:
            return "The geocoding service could not be reached.";
        case CLError::Code::geocodeFoundNoResult:
            return "No result was found for the geocoding request.";
        case CLError::Code::geocodeFoundPartialResult:
            return "Only a partial result was found for the geocoding request.";
        case CLError::Code::geocodeCanceled:
            return "The geocoding request was cancelled.";
    }
    // Reached for a value outside the listed cases, such as one cast from 5, so every code gets
    // some text.
    return "A location error occurred.";
}
}  // namespace

CLError::CLError(Code code)
    : NSError(std::string(kCLErrorDomain), rawValue(code),
              foundation::UserInfo{{foundation::NSLocalizedDescriptionKey, descriptionFor(code)}}),
      code_(code) {}

std::shared_ptr<const CLError> CLError::make(Code code) { return std::make_shared<const CLError>(code); }

bool CLError::matches(const foundation::ErrorPtr& error, Code code) {
    // The null test must come first, as the rest dereferences the error. Class is not compared: a
    // plain NSError in this domain with code 2 matches network.
    return error && error->domain() == kCLErrorDomain && error->code() == rawValue(code);
}

}  // namespace corelocation
