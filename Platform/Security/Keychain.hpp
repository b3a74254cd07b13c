#pragma once
// The file behind the keychain functions: every item in one file readable by
// the user alone (0600 in a 0700 folder), rewritten atomically on each change
// and read afresh on each call, so two objects over one file (or a relaunch)
// see the same items.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Security/SecItem.hpp"

namespace security {

class Keychain {
public:
    explicit Keychain(std::string path);

    /// The keychain of the process: <Library>/Keychains/items.json in the sandbox.
    static Keychain& shared();
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    OSStatus add(const SecItemQuery& attributes);
    OSStatus copyMatching(const SecItemQuery& query, std::optional<foundation::Data>* result);
    OSStatus update(const SecItemQuery& query, const SecItemQuery& attributesToUpdate);
    OSStatus remove(const SecItemQuery& query);

private:
    struct Store;
    OSStatus load(Store& store);
    OSStatus save(const Store& store);

    std::string path_;
    std::mutex mutex_;  // one reader-writer at a time within the process
};

}  // namespace security
