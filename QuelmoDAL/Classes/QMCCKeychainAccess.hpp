#pragma once
// A thin accessor of the keychain: generic-password items of one service name,
// each addressed by an identifier (password or auth id) and an account. The
// item's account attribute is the UTF-8 bytes of "<identifier>_<account>", so a
// password and an auth id of one account are two items. Failures of the
// keychain functions are not reported: a missing item reads as none, a failed
// write or delete changes nothing. Any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Security/SecItem.hpp"

namespace quelmodal {

inline constexpr std::string_view QMCCKeychainAccessIdentifierPassword = "QMCCKeychainAccessIdentifierPassword";
inline constexpr std::string_view QMCCKeychainAccessIdentifierAuthID = "QMCCKeychainAccessIdentifierAuthID";

class QMCCKeychainAccess {
public:
    /// A new accessor for `serviceName`.
    explicit QMCCKeychainAccess(std::string serviceName);

    /// Creates the shared accessor with `serviceName` unless one exists (a later name changes nothing).
    static void InitWithServiceName(std::string serviceName);
    /// The shared accessor; made with the main bundle's identifier when none exists yet.
    static std::shared_ptr<QMCCKeychainAccess> sharedInstance();

    const std::string& serviceName() const { return serviceName_; }

    std::optional<foundation::Data> dataForIdentifier(std::string_view identifier, std::string_view inAccount) const;
    /// Updates the matching item, or adds one when none matches.
    void setData(const foundation::Data& data, std::string_view forIdentifier, std::string_view inAccount) const;
    void deleteDataForIdentifier(std::string_view identifier, std::string_view inAccount) const;

    /// The texts of the password items; stored value data that is no UTF-8 reads as none.
    std::optional<std::string> passwordForAccount(std::string_view account) const;
    void setPassword(std::string_view password, std::string_view forAccount) const;
    void deletePasswordForAccount(std::string_view account) const;

    /// The same with the auth-id items.
    std::optional<std::string> authIDForAccount(std::string_view account) const;
    void setAuthID(std::string_view authID, std::string_view forAccount) const;
    void deleteAuthIDForAccount(std::string_view account) const;

    /// Class, account and service of the item, as written and searched.
    security::SecItemQuery newSearchDictionary(std::string_view identifier, std::string_view account) const;
    /// The value data of the matching item when the search succeeds and returns data.
    std::optional<foundation::Data> searchKeychainCopyMatching(std::string_view identifier,
                                                               std::string_view account) const;
    bool createKeychainValue(const foundation::Data& value, std::string_view forIdentifier,
                             std::string_view account) const;
    bool updateKeychainValue(const foundation::Data& value, std::string_view forIdentifier,
                             std::string_view account) const;
    bool deleteKeychainValue(std::string_view identifier, std::string_view account) const;

private:
    const std::string serviceName_;
};

}  // namespace quelmodal
