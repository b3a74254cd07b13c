#pragma once
// Info.plist keys every built application has. A missing one is a broken build,
// not bad input, so the program stops and names the key.

#include <string>
#include <string_view>

namespace foundation {
class Bundle;
}

namespace quelmoapp {

/// The text of `key` in the bundle's information dictionary; stops with
/// "Missing required Info.plist key <key>" when it is missing or not text.
std::string infoValue(const foundation::Bundle& bundle, std::string_view key);

}  // namespace quelmoapp
