/*
 * Defines value types that are filled by their constructors and then read through getters, with no
 * setters. The challenge ties them together: it carries the space, perhaps a credential to try,
 * and the history of failures, so its receiver can choose an answer by the space's authentication
 * method.
 */
#pragma once
// Authentication as URL loading asks for it: a credential (user name and
// password, or a server trust to accept), the protection space it is for, and
// the challenge a session hands its delegate.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/ServerTrust.hpp"

namespace foundation {

// A protection space keeps its method as a free string, so it is compared with these by content
// and is not limited to them.
inline constexpr std::string_view NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr std::string_view NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr std::string_view NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

// Holds one of two kinds, told apart by which members are set, since no constructor fills both the
// user and the trust.
class URLCredential {
public:
    // The class only stores and returns this choice; nothing here keeps or shares a credential
    // because of it.
    enum class Persistence { none, forSession, permanent, synchronizable };

    URLCredential(std::string user, std::string password, Persistence persistence);
    /// Accepts the server whose chain `trust` describes.
    explicit URLCredential(ServerTrustRef trust);

    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    // Tests presence, not content, so an empty password counts as one.
    bool hasPassword() const { return password_.has_value(); }
    Persistence persistence() const { return persistence_; }
    const ServerTrustRef& serverTrust() const { return trust_; }

private:
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    // The default serves the trust constructor, which takes no persistence.
    Persistence persistence_ = Persistence::none;
    ServerTrustRef trust_;
};

class URLProtectionSpace {
public:
    URLProtectionSpace(std::string host, int port, std::optional<std::string> protocol,
                       std::optional<std::string> realm, std::string authenticationMethod,
                       ServerTrustRef serverTrust = nullptr);

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::optional<std::string>& protocol() const { return protocol_; }
    const std::optional<std::string>& realm() const { return realm_; }
    const std::string& authenticationMethod() const { return method_; }
    /// The server's chain, for server-trust spaces; null otherwise.
    const ServerTrustRef& serverTrust() const { return trust_; }
    // The match is exact: "HTTPS" in capitals or an absent protocol gives false. Presence is
    // tested first because an empty optional must not be read.
    bool receivesCredentialSecurely() const { return protocol_ && *protocol_ == "https"; }

private:
    std::string host_;
    int port_;
    std::optional<std::string> protocol_;
    std::optional<std::string> realm_;
    std::string method_;
    ServerTrustRef trust_;
};

class URLAuthenticationChallenge {
public:
    URLAuthenticationChallenge(URLProtectionSpace protectionSpace, std::optional<URLCredential> proposedCredential,
                               long previousFailureCount, ErrorPtr error);

    const URLProtectionSpace& protectionSpace() const { return space_; }
    const std::optional<URLCredential>& proposedCredential() const { return proposed_; }
    // The count is whatever the creator of the challenge passed in; the class does not advance it.
    long previousFailureCount() const { return failures_; }
    const ErrorPtr& error() const { return error_; }

private:
    URLProtectionSpace space_;
    std::optional<URLCredential> proposed_;
    long failures_;
    ErrorPtr error_;
};

}  // namespace foundation
