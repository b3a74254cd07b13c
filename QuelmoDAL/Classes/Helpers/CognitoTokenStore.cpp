/*
 * Passes each token operation to the shared keychain accessor under one fixed account; the
 * accessor is fetched once, at construction, and held for the store's lifetime.
 */
#include "QuelmoDAL/Classes/Helpers/CognitoTokenStore.hpp"

namespace quelmodal {

CognitoTokenStore::CognitoTokenStore() : keychainAccess_(QMCCKeychainAccess::sharedInstance()) {}

void CognitoTokenStore::persistToken(std::string_view token) const {
    keychainAccess_->setAuthID(token, keychainAccount);
}

void CognitoTokenStore::removeToken() const { keychainAccess_->deleteAuthIDForAccount(keychainAccount); }

std::optional<std::string> CognitoTokenStore::token() const {
    return keychainAccess_->authIDForAccount(keychainAccount);
}

}  // namespace quelmodal
