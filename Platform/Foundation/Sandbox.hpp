#pragma once
// The application's sandbox: one home folder ("QUELMO_HOME", else
// $XDG_DATA_HOME/quelmo, else ~/.local/share/quelmo) with the platform's
// standard sub-folders, created on first request.

#include <string>

namespace foundation {

class Sandbox {
public:
    /// The home folder, read from the process environment on every call so a
    /// test's override takes effect before anything has been written.
    static std::string homeDirectory();
    static std::string documentsDirectory();   // <home>/Documents
    static std::string libraryDirectory();     // <home>/Library
    static std::string cachesDirectory();      // <home>/Library/Caches
    static std::string preferencesDirectory(); // <home>/Library/Preferences
    static std::string temporaryDirectory();   // <home>/tmp
};

}  // namespace foundation
