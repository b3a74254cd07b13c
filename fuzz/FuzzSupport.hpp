#pragma once
// What the fuzz targets share: a private home folder for the sandbox (set
// before anything reads it) and a stop that names the broken promise.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelmofuzz {

/// Points the sandbox at a fresh folder of this process, once.
inline const std::string& home() {
    static const std::string* folder = [] {
        char pattern[] = "/tmp/quelmo-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        ::setenv("QUELMO_HOME", made, 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(home(), ec);
        });
        return new std::string(made);
    }();
    return *folder;
}

/// A promise of the decoder does not hold: report and crash, so libFuzzer keeps the input.
[[noreturn]] inline void broken(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void check(bool holds, std::string_view what) {
    if (!holds) broken(what);
}

}  // namespace quelmofuzz
