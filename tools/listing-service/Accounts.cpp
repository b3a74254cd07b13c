#include "tools/listing-service/Accounts.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace listingservice {

namespace {

constexpr int accountHashIterations = 4096;

std::string foldedAccountEmail(std::string email) {
    auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    email.erase(email.begin(), std::find_if(email.begin(), email.end(), notBlank));
    email.erase(std::find_if(email.rbegin(), email.rend(), notBlank).base(), email.end());
    for (auto& c : email) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return email;
}

std::string passwordHash(const std::string& password, const std::string& salt) {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                      accountHashIterations, EVP_sha256(), sizeof out, out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

}  // namespace

AccountStore& AccountStore::shared() {
    static auto* store = new AccountStore();
    return *store;
}

std::optional<std::string> AccountStore::create(const std::string& email, const std::string& password,
                                                std::map<std::string, std::string> attributes) {
    const std::string folded = foldedAccountEmail(email);
    unsigned char saltBytes[16];
    RAND_bytes(saltBytes, sizeof saltBytes);
    const std::string salt(reinterpret_cast<const char*>(saltBytes), sizeof saltBytes);
    const std::string hash = passwordHash(password, salt);
    std::lock_guard lock(mutex_);
    for (const auto& stored : accounts_)
        if (stored.info.email == folded) return std::nullopt;
    char personId[40];
    std::snprintf(personId, sizeof personId, "00000000-0000-4000-8000-%012llx",
                  static_cast<unsigned long long>(++counter_));
    accounts_.push_back(Stored{AccountInfo{personId, folded, std::move(attributes)}, salt, hash});
    return std::string(personId);
}

bool AccountStore::verifyPassword(const std::string& personId, const std::string& password) const {
    std::string salt, hash;
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(accounts_.begin(), accounts_.end(),
                                  [&](const Stored& stored) { return stored.info.personId == personId; });
        if (found == accounts_.end()) return false;
        salt = found->salt;
        hash = found->hash;
    }
    const std::string candidate = passwordHash(password, salt);
    return CRYPTO_memcmp(candidate.data(), hash.data(), hash.size()) == 0;
}

std::optional<AccountInfo> AccountStore::account(const std::string& personId) const {
    std::lock_guard lock(mutex_);
    for (const auto& stored : accounts_)
        if (stored.info.personId == personId) return stored.info;
    return std::nullopt;
}

std::optional<std::string> AccountStore::personIdForEmail(const std::string& email) const {
    const std::string folded = foldedAccountEmail(email);
    std::lock_guard lock(mutex_);
    for (const auto& stored : accounts_)
        if (stored.info.email == folded) return stored.info.personId;
    return std::nullopt;
}

bool AccountStore::remove(const std::string& personId) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(accounts_.begin(), accounts_.end(),
                              [&](const Stored& stored) { return stored.info.personId == personId; });
    if (found == accounts_.end()) return false;
    accounts_.erase(found);
    return true;
}

std::vector<AccountInfo> AccountStore::all() const {
    std::lock_guard lock(mutex_);
    std::vector<AccountInfo> infos;
    for (const auto& stored : accounts_) infos.push_back(stored.info);
    return infos;
}

}  // namespace listingservice
