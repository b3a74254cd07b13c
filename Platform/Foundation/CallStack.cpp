#include "Platform/Foundation/CallStack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace foundation {

namespace {
std::string demangle(const char* symbol) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : symbol;
    std::free(demangled);
    return name;
}

std::string imageName(const char* path) {
    if (path == nullptr || *path == '\0') return "???";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string frameLine(std::size_t index, void* frame, bool isReturnAddress) {
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    // A return address may lie just past the end of a call's function, so look up the call itself.
    auto lookup = isReturnAddress && address > 0 ? address - 1 : address;
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    std::string image = "???";
    std::string symbol;
    std::uintptr_t offset = 0;
    if (::dladdr(reinterpret_cast<void*>(lookup), &info) != 0) {
        image = imageName(info.dli_fname);
        if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
            symbol = demangle(info.dli_sname);
            offset = address - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        } else if (info.dli_fbase != nullptr) {
            char base[32];
            std::snprintf(base, sizeof base, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(info.dli_fbase));
            symbol = base;
            offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        }
    }
    if (symbol.empty()) {
        char raw[32];
        std::snprintf(raw, sizeof raw, "0x%" PRIxPTR, address);
        symbol = raw;
    }
    auto line = std::to_string(index);
    line.resize(std::max<std::size_t>(line.size() + 1, 4), ' ');
    line += image;
    line.resize(std::max<std::size_t>(line.size() + 1, 40), ' ');
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%016" PRIxPTR " ", address);
    return line + hex + symbol + " + " + std::to_string(offset);
}
}  // namespace

__attribute__((noinline)) std::vector<std::string> callStackSymbols() {
    constexpr int kMaxFrames = 256;
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    // Frames up to this function's own belong to the unwinder (and, under sanitizers, its
    // interceptors); the caller comes after it.
    int first = 1;
    auto* self = reinterpret_cast<void*>(&callStackSymbols);
    for (int i = 0; i < count && i < 8; ++i) {
        Dl_info info;
        if (::dladdr(frames[i], &info) != 0 && info.dli_saddr == self) {
            first = i + 1;
            break;
        }
    }
    std::vector<std::string> lines;
    for (int i = first; i < count; ++i) lines.push_back(frameLine(lines.size(), frames[i], true));
    return lines;
}

}  // namespace foundation
