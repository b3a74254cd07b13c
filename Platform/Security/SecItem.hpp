#pragma once
// Keychain items: generic passwords addressed by account and service. A query
// names the attributes to match (an absent attribute matches any value) and,
// for reads, what to return; the same record carries the attributes to add or
// to change.

#include <optional>
#include <string>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Security/SecBase.hpp"

namespace security {

enum class SecClass { genericPassword };
enum class SecMatchLimit { one, all };

struct SecItemQuery {
    std::optional<SecClass> secClass;             // kSecClass, required by every function
    std::optional<foundation::Data> attrAccount;  // kSecAttrAccount
    std::optional<std::string> attrService;       // kSecAttrService
    std::optional<foundation::Data> valueData;    // kSecValueData
    std::optional<SecMatchLimit> matchLimit;      // kSecMatchLimit, one when absent
    bool returnData = false;                      // kSecReturnData
};

/// Adds an item with the attributes and value data of `attributes`;
/// errSecDuplicateItem when one with the same class, account and service exists.
OSStatus SecItemAdd(const SecItemQuery& attributes);
/// Finds the first matching item; with `returnData` its value data goes to `result`.
OSStatus SecItemCopyMatching(const SecItemQuery& query, std::optional<foundation::Data>* result);
/// Changes account, service or value data of every matching item.
OSStatus SecItemUpdate(const SecItemQuery& query, const SecItemQuery& attributesToUpdate);
/// Removes every matching item.
OSStatus SecItemDelete(const SecItemQuery& query);

}  // namespace security
