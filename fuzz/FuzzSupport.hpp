#pragma once
// What the fuzz targets share: a private home folder for the sandbox (set
// before anything reads it) and a stop that names the broken promise.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Foundation/Value.hpp"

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

/// Value equality in which a NaN equals a NaN (a round trip keeps it, == does not).
inline bool sameValue(const foundation::Value& a, const foundation::Value& b) {
    if (a.isReal() && b.isReal() && std::isnan(*a.asDouble()) && std::isnan(*b.asDouble())) return true;
    if (a.kind() != b.kind()) return a == b;
    if (const auto* array = a.asArray()) {
        const auto& other = *b.asArray();
        if (array->size() != other.size()) return false;
        for (std::size_t i = 0; i < array->size(); ++i)
            if (!sameValue((*array)[i], other[i])) return false;
        return true;
    }
    if (const auto* dictionary = a.asDictionary()) {
        const auto& other = *b.asDictionary();
        if (dictionary->size() != other.size()) return false;
        for (const auto& entry : *dictionary) {
            const auto* found = other.find(entry.key);
            if (!found || !sameValue(entry.value, *found)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace quelmofuzz
