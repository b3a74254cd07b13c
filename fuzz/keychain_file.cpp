// The keychain file: any bytes in its place give a status, never a crash; a file
// that reads keeps its items through a write.

#include <filesystem>
#include <fstream>

#include "Platform/Security/Keychain.hpp"
#include "fuzz/FuzzSupport.hpp"

using security::Keychain;
using security::SecClass;
using security::SecItemQuery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = quelmofuzz::home() + "/Keychains/items.json";
    std::filesystem::create_directories(quelmofuzz::home() + "/Keychains");
    // A leftover from an earlier input in the same process would make this run depend on more than
    // its own bytes.
    std::filesystem::remove(path + ".corrupt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the keychain opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    Keychain keychain(path);
    SecItemQuery all;
    all.secClass = SecClass::genericPassword;
    all.matchLimit = security::SecMatchLimit::all;
    // Only the status matters here, hence the null result. It is taken before the add, so the last
    // check can tell whether there was anything to keep.
    const bool hadItems = keychain.copyMatching(all, nullptr) == security::errSecSuccess;

    SecItemQuery probe;
    probe.secClass = SecClass::genericPassword;
    probe.attrService = std::string("ch.quelmo.fuzz");
    probe.attrAccount = foundation::Data(std::string_view("account"));
    probe.valueData = foundation::Data(std::string_view("secret"));
    const auto added = keychain.add(probe);
    // The input may itself hold an item with this service and account, so a duplicate is as good
    // an outcome as success.
    quelmofuzz::check(added == security::errSecSuccess || added == security::errSecDuplicateItem,
                      "a damaged keychain file is set aside and a new item can be added");
    if (hadItems) quelmofuzz::check(keychain.copyMatching(all, nullptr) == security::errSecSuccess, "items survive");
    return 0;
}
