/*
 * Maps body content types to and from their MIME text, creates the error for an undecodable body,
 * and renders errors for failure messages.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"

#include "Platform/Foundation/Coder.hpp"

namespace qmnetwork {

std::string_view rawValue(ContentType contentType) {
    switch (contentType) {
        case ContentType::json:
            return "application/json";
        case ContentType::formURL:
            return "application/x-www-form-urlencoded";
    }
    return "application/json";
}

std::optional<ContentType> contentTypeFromRawValue(std::string_view text) {
    // The lookup compares against rawValue, so both directions share one spelling. A match is
    // exact: "application/json; charset=utf-8" gives nullopt. A new content type must join this
    // list, or its text is never recognised.
    for (ContentType c : {ContentType::json, ContentType::formURL}) {
        if (rawValue(c) == text) return c;
    }
    return std::nullopt;
}

std::shared_ptr<const DataParsingError> DataParsingError::invalidResponse(std::string message) {
    return std::make_shared<const DataParsingError>(Case::invalidResponse, std::move(message));
}

std::string errorDescription(const foundation::Error& error) {
    if (dynamic_cast<const foundation::DecodingError*>(&error) ||
        dynamic_cast<const foundation::EncodingError*>(&error)) {
        return foundation::describeCodingError(error);
    }
    return "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) + " \"" +
           error.localizedDescription() + "\"";
}

}  // namespace qmnetwork
