#pragma once
// Errors of URL loading, in the domain "NSURLErrorDomain" with the platform's
// codes. The failing URL's text travels in the user info.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"

namespace foundation {

inline constexpr std::string_view NSURLErrorDomain = "NSURLErrorDomain";

class URLError : public NSError {
public:
    enum class Code : long {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        redirectToNonExistentLocation = -1010,
        badServerResponse = -1011,
        userCancelledAuthentication = -1012,
        userAuthenticationRequired = -1013,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        secureConnectionFailed = -1200,
        serverCertificateHasBadDate = -1201,
        serverCertificateUntrusted = -1202,
        serverCertificateHasUnknownRoot = -1203,
        serverCertificateNotYetValid = -1204,
    };

    /// The platform's text for the code.
    static std::string localizedDescriptionForCode(Code code);
    /// An error with the code's text, the failing URL's text and, when given, a
    /// diagnostic text of the transport (under "NSDebugDescription").
    static std::shared_ptr<const URLError> make(Code code, const std::optional<URL>& failingURL = std::nullopt,
                                                std::optional<std::string> debugDescription = std::nullopt);

    URLError(Code code, UserInfo userInfo);

    Code errorCode() const { return code_; }
    std::optional<std::string> failingURLString() const;

    /// True for an error of this domain with `code`, whatever class carries it.
    static bool matches(const ErrorPtr& error, Code code);

private:
    Code code_;
};

constexpr long rawValue(URLError::Code code) { return static_cast<long>(code); }

}  // namespace foundation
