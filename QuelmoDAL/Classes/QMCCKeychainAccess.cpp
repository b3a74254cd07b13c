/*
 * Stores passwords and auth ids as generic-password keychain items and reads them back. The text
 * methods pick an identifier and go through the data methods, which use the search, add, update
 * and delete helpers; each of these builds its query with newSearchDictionary, so reads and writes
 * address the same item. One process-wide accessor is created on demand under a mutex and
 * published through an atomic pointer. The accessor itself holds nothing but its constant service
 * name.
 */
#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"

#include <atomic>
#include <mutex>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"
#include "QuelmoDAL/Classes/Helpers/UTF8Internal.hpp"

namespace quelmodal {

namespace {

// The mutex lets one thread at a time create the accessor; the atomic pointer lets later calls
// find it without locking.
struct SharedKeychainAccess {
    std::mutex mutex;
    std::atomic<QMCCKeychainAccess*> accessor{nullptr};
};

// The holder is allocated once and not freed, so it stays usable even while static objects are
// being destroyed at exit.
SharedKeychainAccess& sharedKeychainAccess() {
    static auto* shared = new SharedKeychainAccess();
    return *shared;
}

// Gives none both for absent data and for bytes that are not well-formed UTF-8, so callers cannot
// tell the two apart.
std::optional<std::string> keychainText(const std::optional<foundation::Data>& data) {
    if (!data) return std::nullopt;
    std::string text = data->toString();
    if (!isWellFormedUTF8(text)) return std::nullopt;
    return text;
}

}  // namespace

QMCCKeychainAccess::QMCCKeychainAccess(std::string serviceName) : serviceName_(std::move(serviceName)) {}

// Double-checked creation: the first test avoids the lock once an accessor exists, the second
// decides under the lock. With two racing calls, the one that gets the lock first sets the service
// name.
void QMCCKeychainAccess::InitWithServiceName(std::string serviceName) {
    auto& shared = sharedKeychainAccess();
    // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
    // finished object.
    if (shared.accessor.load(std::memory_order_acquire)) return;
    std::lock_guard lock(shared.mutex);
    // Another thread may have stored an accessor while this one waited. Relaxed order is enough
    // because the mutex already orders the two.
    if (shared.accessor.load(std::memory_order_relaxed)) return;
    // Never destroyed: the accessor lives for the rest of the process.
    shared.accessor.store(new QMCCKeychainAccess(std::move(serviceName)), std::memory_order_release);
}

std::shared_ptr<QMCCKeychainAccess> QMCCKeychainAccess::sharedInstance() {
    auto& shared = sharedKeychainAccess();
    auto* accessor = shared.accessor.load(std::memory_order_acquire);
    if (!accessor) {
        // Whether this call creates the accessor or loses to another thread, the pointer is set
        // afterwards, so the second load does not give null.
        InitWithServiceName(foundation::Bundle::mainBundle()->bundleIdentifier().value_or(""));
        accessor = shared.accessor.load(std::memory_order_acquire);
    }
    // A non-owning handle on the leaked accessor.
    return std::shared_ptr<QMCCKeychainAccess>(std::shared_ptr<void>(), accessor);
}

security::SecItemQuery QMCCKeychainAccess::newSearchDictionary(std::string_view identifier,
                                                               std::string_view account) const {
    security::SecItemQuery query;
    query.secClass = security::SecClass::genericPassword;
    std::string attribute;
    // The extra 1 is for the underscore.
    attribute.reserve(identifier.size() + 1 + account.size());
    // Account "a1" with the auth-id identifier gives "QMCCKeychainAccessIdentifierAuthID_a1".
    // Items already stored are found by this exact form, so changing it would leave them
    // unreachable.
    attribute.append(identifier).append("_").append(account);
    query.attrAccount = foundation::Data(std::string_view(attribute));
    query.attrService = serviceName_;
    return query;
}

std::optional<foundation::Data> QMCCKeychainAccess::searchKeychainCopyMatching(std::string_view identifier,
                                                                               std::string_view account) const {
    auto query = newSearchDictionary(identifier, account);
    // The limit and the data request belong to reading only, so they are set here and not in the
    // shared query.
    query.matchLimit = security::SecMatchLimit::one;
    query.returnData = true;
    std::optional<foundation::Data> result;
    // Any status but success reads as none, not just a missing item; setData then takes the add
    // path.
    if (security::SecItemCopyMatching(query, &result) != security::errSecSuccess) return std::nullopt;
    return result;
}

bool QMCCKeychainAccess::createKeychainValue(const foundation::Data& value, std::string_view forIdentifier,
                                             std::string_view account) const {
    // The search attributes double as the new item's attributes, which is why a later search for
    // the same pair finds it.
    auto attributes = newSearchDictionary(forIdentifier, account);
    attributes.valueData = value;
    return security::SecItemAdd(attributes) == security::errSecSuccess;
}

bool QMCCKeychainAccess::updateKeychainValue(const foundation::Data& value, std::string_view forIdentifier,
                                             std::string_view account) const {
    // The change holds only the value data; the item's account and service stay as they are, so it
    // keeps its address.
    security::SecItemQuery change;
    change.valueData = value;
    return security::SecItemUpdate(newSearchDictionary(forIdentifier, account), change) == security::errSecSuccess;
}

bool QMCCKeychainAccess::deleteKeychainValue(std::string_view identifier, std::string_view account) const {
    // When no item matches, the status is not success and the result is false;
    // deleteDataForIdentifier ignores it.
    return security::SecItemDelete(newSearchDictionary(identifier, account)) == security::errSecSuccess;
}

std::optional<foundation::Data> QMCCKeychainAccess::dataForIdentifier(std::string_view identifier,
                                                                      std::string_view inAccount) const {
    return searchKeychainCopyMatching(identifier, inAccount);
}

void QMCCKeychainAccess::setData(const foundation::Data& data, std::string_view forIdentifier,
                                 std::string_view inAccount) const {
    // A failed update or add is dropped, as the keychain's callers expect.
    if (searchKeychainCopyMatching(forIdentifier, inAccount)) {
        // An existing item has to be updated, since SecItemAdd refuses a duplicate of the same
        // class, account and service.
        updateKeychainValue(data, forIdentifier, inAccount);
    } else {
        createKeychainValue(data, forIdentifier, inAccount);
    }
}

void QMCCKeychainAccess::deleteDataForIdentifier(std::string_view identifier, std::string_view inAccount) const {
    deleteKeychainValue(identifier, inAccount);
}

std::optional<std::string> QMCCKeychainAccess::passwordForAccount(std::string_view account) const {
    return keychainText(dataForIdentifier(QMCCKeychainAccessIdentifierPassword, account));
}
void QMCCKeychainAccess::setPassword(std::string_view password, std::string_view forAccount) const {
    // Stores the bytes of the text without a terminator; an earlier password of the account is
    // replaced through setData's update.
    setData(foundation::Data(password), QMCCKeychainAccessIdentifierPassword, forAccount);
}
void QMCCKeychainAccess::deletePasswordForAccount(std::string_view account) const {
    deleteDataForIdentifier(QMCCKeychainAccessIdentifierPassword, account);
}

std::optional<std::string> QMCCKeychainAccess::authIDForAccount(std::string_view account) const {
    return keychainText(dataForIdentifier(QMCCKeychainAccessIdentifierAuthID, account));
}
void QMCCKeychainAccess::setAuthID(std::string_view authID, std::string_view forAccount) const {
    setData(foundation::Data(authID), QMCCKeychainAccessIdentifierAuthID, forAccount);
}
void QMCCKeychainAccess::deleteAuthIDForAccount(std::string_view account) const {
    // Removes the auth-id item alone; the account's password is a separate item and stays.
    deleteDataForIdentifier(QMCCKeychainAccessIdentifierAuthID, account);
}

}  // namespace quelmodal
