/*
 * Keeps password items in one JSON file and offers adding, lookup, update and removal over it.
 * Each operation checks its query, takes the mutex, loads the whole file into a local Store and
 * works on that copy; those that change something then write the whole file back. Nothing is
 * cached between calls, so returning an error before save discards the pending changes. The
 * SecItem functions forward to a shared instance on the default path. The mutex belongs to one
 * Keychain object and does not order two objects that use the same path.
 */
#include "Platform/Security/Keychain.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Text.hpp"

namespace security {

namespace {

// Class, account and service together identify an item; data is its payload. The account is raw
// bytes, while the service is text.
struct Item {
    SecClass secClass = SecClass::genericPassword;
    foundation::Data account;
    std::string service;
    foundation::Data data;
};

// This text is written to the file and read back by classFromText, so the two must change together
// or stored items stop loading.
constexpr std::string_view classText(SecClass c) {
    switch (c) {
        case SecClass::genericPassword:
            return "genp";
    }
    return "genp";
}

std::optional<SecClass> classFromText(std::string_view text) {
    if (text == "genp") return SecClass::genericPassword;
    return std::nullopt;
}

// Reads two digits per byte in either case: "4a" gives 4 << 4 | 10, which is 74. An odd length or
// any other character gives nullopt, but an empty string gives empty data, so an item with an
// empty account loads again.
std::optional<foundation::Data> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return foundation::Data(bytes);
}

// The file holds services as JSON texts, which must be UTF-8.
bool hasUTF8Service(const SecItemQuery& query) {
    return !query.attrService || foundation::isValidUTF8(*query.attrService);
}

// A field absent from the query matches anything, so a query with only a class selects every item
// of that class. valueData is not compared.
bool matches(const Item& item, const SecItemQuery& query) {
    if (query.secClass && *query.secClass != item.secClass) return false;
    if (query.attrAccount && *query.attrAccount != item.account) return false;
    if (query.attrService && *query.attrService != item.service) return false;
    return true;
}

// Data is left out, so two items that differ only in their data count as duplicates.
bool samePrimaryKey(const Item& a, const Item& b) {
    return a.secClass == b.secClass && a.account == b.account && a.service == b.service;
}

}  // namespace

struct Keychain::Store {
    std::vector<Item> items;
};

Keychain::Keychain(std::string path) : path_(std::move(path)) {}

std::string Keychain::defaultPath() { return foundation::Sandbox::libraryDirectory() + "/Keychains/items.json"; }

Keychain& Keychain::shared() {
    static auto* instance = new Keychain(defaultPath());
    return *instance;
}

OSStatus Keychain::load(Store& store) {
    store.items.clear();
    std::ifstream in(path_, std::ios::binary);
    // A missing file is an empty keychain. One that exists but cannot be opened is an error, so
    // callers stop before saving over it.
    if (!in) {
        std::error_code ec;
        return std::filesystem::exists(path_, ec) ? errSecIO : errSecSuccess;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next check.
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    bool valid = document.is_object() && document.contains("items") && document["items"].is_array();
    if (valid) {
        // One bad entry rejects the whole file. Skipping it would let the next save drop it for
        // good.
        for (const auto& entry : document["items"]) {
            if (!entry.is_object()) {
                valid = false;
                break;
            }
            // The null default makes a missing class and a class that is not a string take the
            // same path to nullopt.
            auto cls = entry.value("class", nlohmann::json()).is_string()
                           ? classFromText(entry["class"].get<std::string>())
                           : std::nullopt;
            auto textOf = [&](const char* key) -> std::optional<std::string> {
                auto it = entry.find(key);
                if (it == entry.end() || !it->is_string()) return std::nullopt;
                return it->get<std::string>();
            };
            auto account = textOf("account");
            auto service = textOf("service");
            auto data = textOf("data");
            std::optional<foundation::Data> accountBytes = account ? fromHex(*account) : std::nullopt;
            std::optional<foundation::Data> dataBytes = data ? fromHex(*data) : std::nullopt;
            if (!cls || !accountBytes || !service || !dataBytes) {
                valid = false;
                break;
            }
            store.items.push_back({*cls, std::move(*accountBytes), std::move(*service), std::move(*dataBytes)});
        }
    }
    if (!valid) {
        // An unreadable file is kept beside the new one rather than overwritten,
        // so nothing it may still hold is destroyed by the next write.
        store.items.clear();
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".corrupt", ec);
        // After a successful rename the caller goes on with an empty store; after a failed one
        // this error keeps it from writing over the file.
        if (ec) return errSecIO;
    }
    return errSecSuccess;
}

OSStatus Keychain::save(const Store& store) {
    if (!foundation::createPrivateDirectory(std::filesystem::path(path_).parent_path().string())) return errSecIO;

    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : store.items) {
        // Account and data can be any bytes, which JSON strings cannot hold, so they go out as
        // hex. The service goes out as it is, and dump() throws on invalid UTF-8, which is why add
        // and update check it first.
        items.push_back({{"class", classText(item.secClass)},
                         {"account", item.account.hexString()},
                         {"service", item.service},
                         {"data", item.data.hexString()}});
    }
    auto text = nlohmann::json{{"items", std::move(items)}}.dump();

    if (!foundation::writePrivateFile(path_, text)) return errSecIO;
    return errSecSuccess;
}

// Only the class is required. A missing account, service or data is stored as empty, so a second
// add that gives nothing but the class returns errSecDuplicateItem.
OSStatus Keychain::add(const SecItemQuery& attributes) {
    if (!attributes.secClass || !hasUTF8Service(attributes)) return errSecParam;
    std::lock_guard lock(mutex_);
    Store store;
    if (auto status = load(store); status != errSecSuccess) return status;
    Item item{*attributes.secClass, attributes.attrAccount.value_or(foundation::Data()),
              attributes.attrService.value_or(std::string()), attributes.valueData.value_or(foundation::Data())};
    for (const auto& existing : store.items) {
        if (samePrimaryKey(existing, item)) return errSecDuplicateItem;
    }
    store.items.push_back(std::move(item));
    return save(store);
}

OSStatus Keychain::copyMatching(const SecItemQuery& query, std::optional<foundation::Data>* result) {
    // Cleared before any check, so a failed lookup never leaves an earlier value with the caller.
    if (result) result->reset();
    if (!query.secClass || !hasUTF8Service(query)) return errSecParam;
    bool all = query.matchLimit == SecMatchLimit::all;
    // Data of several items has no single place to go.
    if (all && query.returnData) return errSecParam;
    std::lock_guard lock(mutex_);
    Store store;
    if (auto status = load(store); status != errSecSuccess) return status;
    // The first match in stored order decides the answer. Without returnData this only tests for
    // existence, and one match is then enough even when the limit is all.
    for (const auto& item : store.items) {
        if (!matches(item, query)) continue;
        if (query.returnData && result) *result = item.data;
        return errSecSuccess;
    }
    return errSecItemNotFound;
}

OSStatus Keychain::update(const SecItemQuery& query, const SecItemQuery& attributesToUpdate) {
    // The query must name a class and the new attributes must not, so an update cannot change an
    // item's class.
    if (!query.secClass || attributesToUpdate.secClass || !hasUTF8Service(query) || !hasUTF8Service(attributesToUpdate))
        return errSecParam;
    std::lock_guard lock(mutex_);
    Store store;
    if (auto status = load(store); status != errSecSuccess) return status;
    bool found = false;
    // Every matching item is changed in the local copy, and fields absent from attributesToUpdate
    // keep their values.
    for (auto& item : store.items) {
        if (!matches(item, query)) continue;
        found = true;
        if (attributesToUpdate.attrAccount) item.account = *attributesToUpdate.attrAccount;
        if (attributesToUpdate.attrService) item.service = *attributesToUpdate.attrService;
        if (attributesToUpdate.valueData) item.data = *attributesToUpdate.valueData;
    }
    if (!found) return errSecItemNotFound;
    // Keys are compared only after all changes, since the update itself can make them equal:
    // giving service "a" to two items with the same account makes them collide. Returning here
    // skips save, so the file keeps the old items.
    for (std::size_t i = 0; i < store.items.size(); ++i) {
        for (std::size_t j = i + 1; j < store.items.size(); ++j) {
            if (samePrimaryKey(store.items[i], store.items[j])) return errSecDuplicateItem;
        }
    }
    return save(store);
}

OSStatus Keychain::remove(const SecItemQuery& query) {
    if (!query.secClass || !hasUTF8Service(query)) return errSecParam;
    std::lock_guard lock(mutex_);
    Store store;
    if (auto status = load(store); status != errSecSuccess) return status;
    // erase_if returns how many items it removed; with none removed, the file is not rewritten.
    auto removed = std::erase_if(store.items, [&](const Item& item) { return matches(item, query); });
    if (removed == 0) return errSecItemNotFound;
    return save(store);
}

OSStatus SecItemAdd(const SecItemQuery& attributes) { return Keychain::shared().add(attributes); }

OSStatus SecItemCopyMatching(const SecItemQuery& query, std::optional<foundation::Data>* result) {
    return Keychain::shared().copyMatching(query, result);
}

// The first query selects the items and the second carries their new values.
OSStatus SecItemUpdate(const SecItemQuery& query, const SecItemQuery& attributesToUpdate) {
    return Keychain::shared().update(query, attributesToUpdate);
}

OSStatus SecItemDelete(const SecItemQuery& query) { return Keychain::shared().remove(query); }

}  // namespace security
