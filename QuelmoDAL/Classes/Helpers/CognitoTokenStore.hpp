#pragma once
// The one access token of the service-token client across launches: an
// auth-id item of the keychain under the account
// "QMDCognitoAuthenticationService", through the shared keychain accessor. The
// store holds no token of its own; every call goes to the keychain afresh.
// Tests get a keychain of their own with their temporary home, so the token is
// never kept anywhere in the clear.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"

namespace quelmodal {

class CognitoTokenStore {
public:
    static constexpr std::string_view keychainAccount = "QMDCognitoAuthenticationService";

    /// Over the shared keychain accessor (made with the bundle identifier when none exists).
    CognitoTokenStore();

    const std::shared_ptr<QMCCKeychainAccess>& keychainAccess() const { return keychainAccess_; }

    /// Replaces the stored token.
    void persistToken(std::string_view token) const;
    /// Removes the stored token; nothing happens when there is none.
    void removeToken() const;
    /// The stored token, or none.
    std::optional<std::string> token() const;

private:
    std::shared_ptr<QMCCKeychainAccess> keychainAccess_;
};

}  // namespace quelmodal
