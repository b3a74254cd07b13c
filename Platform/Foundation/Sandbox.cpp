#include "Platform/Foundation/Sandbox.hpp"

#include <filesystem>
#include <system_error>

#include "Platform/Foundation/ProcessInfo.hpp"

namespace foundation {

namespace {
std::string ensured(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}
}  // namespace

std::string Sandbox::homeDirectory() {
    auto& info = ProcessInfo::processInfo();
    if (auto home = info.environmentValue("QUELMO_HOME"); home && !home->empty()) return ensured(*home);
    if (auto data = info.environmentValue("XDG_DATA_HOME"); data && !data->empty()) return ensured(*data + "/quelmo");
    auto user = info.environmentValue("HOME").value_or("/tmp");
    return ensured(user + "/.local/share/quelmo");
}

std::string Sandbox::documentsDirectory() { return ensured(homeDirectory() + "/Documents"); }
std::string Sandbox::libraryDirectory() { return ensured(homeDirectory() + "/Library"); }
std::string Sandbox::cachesDirectory() { return ensured(homeDirectory() + "/Library/Caches"); }
std::string Sandbox::preferencesDirectory() { return ensured(homeDirectory() + "/Library/Preferences"); }
std::string Sandbox::temporaryDirectory() { return ensured(homeDirectory() + "/tmp"); }

}  // namespace foundation
