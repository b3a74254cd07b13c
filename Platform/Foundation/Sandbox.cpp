#include "Platform/Foundation/Sandbox.hpp"

#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"

namespace foundation {

namespace {

// The home is made private when it is made; a folder someone named as the home keeps its mode.
std::string ensuredHome(const std::string& path) {
    (void)createPrivateDirectory(path, false);
    return path;
}

// The sandbox's own folders are private even when an earlier run left them open.
std::string ensuredPrivate(const std::string& path) {
    (void)createPrivateDirectory(path, true);
    return path;
}

}  // namespace

std::string Sandbox::homeDirectory() {
    auto& info = ProcessInfo::processInfo();
    if (auto home = info.environmentValue("QUELMO_HOME"); home && !home->empty()) return ensuredHome(*home);
    if (auto data = info.environmentValue("XDG_DATA_HOME"); data && !data->empty())
        return ensuredHome(*data + "/quelmo");
    auto user = info.environmentValue("HOME").value_or("/tmp");
    return ensuredHome(user + "/.local/share/quelmo");
}

std::string Sandbox::documentsDirectory() { return ensuredPrivate(homeDirectory() + "/Documents"); }
std::string Sandbox::libraryDirectory() { return ensuredPrivate(homeDirectory() + "/Library"); }
std::string Sandbox::cachesDirectory() { return ensuredPrivate(libraryDirectory() + "/Caches"); }
std::string Sandbox::preferencesDirectory() { return ensuredPrivate(libraryDirectory() + "/Preferences"); }
std::string Sandbox::temporaryDirectory() { return ensuredPrivate(homeDirectory() + "/tmp"); }

}  // namespace foundation
