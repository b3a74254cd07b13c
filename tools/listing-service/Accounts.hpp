#pragma once
// The accounts behind the account routes and the hosted user pool: a person
// identifier (a UUID made from a counter), a unique e-mail address (trimmed,
// letter case ignored), a salted PBKDF2-HMAC-SHA-256 hash of the password and
// the user attributes. Passwords are never kept or logged.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace listingservice {

struct AccountInfo {
    std::string personId;
    std::string email;
    /// "given_name", "family_name", "preferred_username", "picture" … as given.
    std::map<std::string, std::string> attributes;
};

class AccountStore {
public:
    static AccountStore& shared();

    /// The new account's person identifier, or nothing when the address is taken.
    std::optional<std::string> create(const std::string& email, const std::string& password,
                                      std::map<std::string, std::string> attributes = {});
    /// True when the account exists and the password is its password (compared in constant time).
    bool verifyPassword(const std::string& personId, const std::string& password) const;
    std::optional<AccountInfo> account(const std::string& personId) const;
    std::optional<std::string> personIdForEmail(const std::string& email) const;
    bool remove(const std::string& personId);
    std::vector<AccountInfo> all() const;

private:
    struct Stored {
        AccountInfo info;
        std::string salt;
        std::string hash;
    };
    mutable std::mutex mutex_;
    std::vector<Stored> accounts_;
    std::uint64_t counter_ = 0;
};

}  // namespace listingservice
