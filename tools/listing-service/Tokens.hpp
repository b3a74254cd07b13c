#pragma once
// The access tokens of the token endpoint: opaque random texts of type
// "Bearer", valid until revoked (the client judges expiry on its own clock), so
// the routes that take them only check that a token was issued here and is not
// revoked. The lifetime the answers announce can be set by a control.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace listingservice {

class TokenIssuer {
public:
    static constexpr std::string_view tokenType = "Bearer";
    static constexpr std::int64_t defaultLifetime = 3600;

    /// The tokens of the process.
    static TokenIssuer& shared();

    struct Issued {
        std::string accessToken;
        std::int64_t expiresIn = 0;
    };
    Issued issue();

    /// True for an issued, unrevoked token presented with the issued type (any letter case).
    bool isValid(std::string_view scheme, std::string_view token) const;
    /// Revokes one token; false when it was never issued.
    bool revoke(const std::string& token);
    void revokeAll();

    std::int64_t lifetime() const;
    void setLifetime(std::int64_t seconds);
    std::size_t issuedCount() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> valid_;
    std::size_t issuedCount_ = 0;
    std::int64_t lifetime_ = defaultLifetime;
};

}  // namespace listingservice
