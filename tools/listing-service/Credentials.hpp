#pragma once
// The credentials the service checks: the client pairs of the token endpoint
// and the Basic pairs of the legacy web service, both from the build settings
// the data layer is built with; and digests for logging a credential without
// revealing it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace listingservice {

struct CredentialPair {
    std::string_view user;
    std::string_view password;
};

/// Client id and secret of the token endpoint, test and production.
std::array<CredentialPair, 2> tokenClientPairs();
/// User and password of the legacy web service, test and production.
std::array<CredentialPair, 2> legacyPairs();

/// "Basic " and the standard Base64 text of "<user>:<password>".
std::string basicAuthorizationField(std::string_view user, std::string_view password);
/// The pair among `pairs` whose Basic field `field` is, compared in constant time per pair.
std::optional<CredentialPair> matchingBasicPair(std::string_view field, const std::array<CredentialPair, 2>& pairs);

/// The first 16 hex digits of the SHA-256 digest of `text`.
std::string sha256Prefix(std::string_view text);

}  // namespace listingservice
