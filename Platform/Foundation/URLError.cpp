/*
 * Creates URL loading errors and recognises them again. make() gathers the description, the
 * failing URL and any diagnostic text into the user info before constructing the error, which is
 * then shared as const. failingURLString() reads the URL back from there, while matches() looks
 * only at the domain and the number.
 */
#include "Platform/Foundation/URLError.hpp"

namespace foundation {

// Different codes can share a text, as badURL and unsupportedURL do, so compare codes and not
// descriptions.
std::string URLError::localizedDescriptionForCode(Code code) {
    switch (code) {
        case Code::cancelled:
            return "cancelled";
        case Code::badURL:
            return "unsupported URL";
        case Code::timedOut:
            return "The request timed out.";
        case Code::unsupportedURL:
            return "unsupported URL";
        case Code::cannotFindHost:
            return "A server with the specified hostname could not be found.";
        case Code::cannotConnectToHost:
            return "Could not connect to the server.";
        case Code::networkConnectionLost:
            return "The network connection was lost.";
        case Code::httpTooManyRedirects:
            return "too many HTTP redirects";
        case Code::resourceUnavailable:
            return "The requested resource is not available.";
        case Code::notConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case Code::redirectToNonExistentLocation:
            return "The server redirected to a location that does not exist.";
        case Code::badServerResponse:
            return "The server returned a bad response.";
        case Code::userCancelledAuthentication:
            return "The user cancelled authentication.";
        case Code::userAuthenticationRequired:
            return "Authentication is required to access the resource.";
        case Code::cannotDecodeContentData:
            return "The content of the response could not be decoded.";
        case Code::cannotParseResponse:
            return "The response could not be parsed.";
        case Code::secureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case Code::serverCertificateHasBadDate:
            return "The certificate for this server has expired.";
        case Code::serverCertificateUntrusted:
            return "The certificate for this server is invalid.";
        case Code::serverCertificateHasUnknownRoot:
            return "The certificate for this server was signed by an unknown authority.";
        case Code::serverCertificateNotYetValid:
            return "The certificate for this server is not yet valid.";
        case Code::unknown:
            break;
    }
    // Reached for unknown and also for a value cast from a number that has no enumerator, since
    // the switch has no default.
    return "An unknown error occurred.";
}

// The code is kept twice: as a number in the base class, for code that sees only an NSError, and
// typed in code_ for errorCode().
URLError::URLError(Code code, UserInfo userInfo)
    : NSError(std::string(NSURLErrorDomain), static_cast<long>(code), std::move(userInfo)), code_(code) {}

std::shared_ptr<const URLError> URLError::make(Code code, const std::optional<URL>& failingURL,
                                               std::optional<std::string> debugDescription) {
    UserInfo info{{NSLocalizedDescriptionKey, localizedDescriptionForCode(code)}};
    // Without a URL the key is left out rather than set to an empty text, so failingURLString()
    // gives nullopt.
    if (failingURL) info[NSURLErrorFailingURLStringErrorKey] = failingURL->absoluteString();
    if (debugDescription) info["NSDebugDescription"] = std::move(*debugDescription);
    return std::make_shared<const URLError>(code, std::move(info));
}

// An error built directly through the constructor has a URL here only if its user info was given
// this key.
std::optional<std::string> URLError::failingURLString() const {
    if (auto it = userInfo().find(NSURLErrorFailingURLStringErrorKey); it != userInfo().end()) return it->second;
    return std::nullopt;
}

// A null error matches nothing. There is no cast to URLError, so a plain NSError with this domain
// and code -999 matches Code::cancelled.
bool URLError::matches(const ErrorPtr& error, Code code) {
    return error && error->domain() == NSURLErrorDomain && error->code() == static_cast<long>(code);
}

}  // namespace foundation
