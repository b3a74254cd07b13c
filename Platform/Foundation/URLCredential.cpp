/*
 * Builds the authentication value types by moving the constructor arguments into their members,
 * without checking or changing them.
 */
#include "Platform/Foundation/URLCredential.hpp"

namespace foundation {

URLCredential::URLCredential(std::string user, std::string password, Persistence persistence)
    : user_(std::move(user)), password_(std::move(password)), persistence_(persistence) {}

// Leaves user_ and password_ unset and persistence_ at its default, so hasPassword() is false for
// such a credential.
URLCredential::URLCredential(ServerTrustRef trust) : trust_(std::move(trust)) {}

URLProtectionSpace::URLProtectionSpace(std::string host, int port, std::optional<std::string> protocol,
                                       std::optional<std::string> realm, std::string authenticationMethod,
                                       ServerTrustRef serverTrust)
    : host_(std::move(host)),
      port_(port),
      protocol_(std::move(protocol)),
      realm_(std::move(realm)),
      method_(std::move(authenticationMethod)),
      trust_(std::move(serverTrust)) {}

// Arguments are taken by value and moved on, so the challenge holds its own space and proposed
// credential, apart from the caller's objects.
URLAuthenticationChallenge::URLAuthenticationChallenge(URLProtectionSpace protectionSpace,
                                                       std::optional<URLCredential> proposedCredential,
                                                       long previousFailureCount, ErrorPtr error)
    : space_(std::move(protectionSpace)),
      proposed_(std::move(proposedCredential)),
      failures_(previousFailureCount),
      error_(std::move(error)) {}

}  // namespace foundation
