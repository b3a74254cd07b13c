#include "tools/listing-service/Tokens.hpp"

#include <strings.h>

#include <random>

namespace listingservice {

TokenIssuer& TokenIssuer::shared() {
    static auto* issuer = new TokenIssuer();
    return *issuer;
}

TokenIssuer::Issued TokenIssuer::issue() {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device entropy;
    std::string token;
    for (int i = 0; i < 8; ++i) {
        auto word = entropy();
        for (int k = 0; k < 8; ++k, word >>= 4) token.push_back(hex[word & 15]);
    }
    std::lock_guard lock(mutex_);
    valid_.insert(token);
    ++issuedCount_;
    return Issued{token, lifetime_};
}

bool TokenIssuer::isValid(std::string_view scheme, std::string_view token) const {
    if (scheme.size() != tokenType.size() || strncasecmp(scheme.data(), tokenType.data(), tokenType.size()) != 0)
        return false;
    std::lock_guard lock(mutex_);
    return valid_.find(token) != valid_.end();
}

bool TokenIssuer::revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    return valid_.erase(token) > 0;
}

void TokenIssuer::revokeAll() {
    std::lock_guard lock(mutex_);
    valid_.clear();
}

std::int64_t TokenIssuer::lifetime() const {
    std::lock_guard lock(mutex_);
    return lifetime_;
}

void TokenIssuer::setLifetime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    lifetime_ = seconds;
}

std::size_t TokenIssuer::issuedCount() const {
    std::lock_guard lock(mutex_);
    return issuedCount_;
}

}  // namespace listingservice
