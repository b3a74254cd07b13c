#pragma once
// The application's sandbox: one home folder ("QUELMO_HOME", else
// $XDG_DATA_HOME/quelmo, else ~/.local/share/quelmo) with the platform's
// standard sub-folders, created on first request. The folders hold the user's
// data: a home the sandbox makes is 0700, and its sub-folders are kept 0700.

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
