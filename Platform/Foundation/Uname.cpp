#include "Platform/Foundation/Uname.hpp"

#include <sys/utsname.h>

#include <cstring>
#include <mutex>

namespace foundation {

namespace {
struct UnameOverride {
    std::mutex mutex;
    std::shared_ptr<const UnameInfo> info;
    // The running system's record, read once: it does not change while the process runs.
    std::shared_ptr<const UnameInfo> system;
};
UnameOverride& unameOverride() {
    static auto* state = new UnameOverride();
    return *state;
}

// The fields are zero-filled fixed arrays; a field filled to its end has no terminator.
template <std::size_t N>
std::string unameFieldText(const char (&bytes)[N]) {
    return std::string(bytes, ::strnlen(bytes, N));
}
}  // namespace

UnameInfo UnameInfo::system() {
    struct utsname record;
    std::memset(&record, 0, sizeof record);
    if (::uname(&record) != 0) return {};
    return {unameFieldText(record.sysname), unameFieldText(record.nodename), unameFieldText(record.release),
            unameFieldText(record.version), unameFieldText(record.machine)};
}

UnameInfo UnameInfo::current() { return *currentRecord(); }

std::shared_ptr<const UnameInfo> UnameInfo::currentRecord() {
    auto& state = unameOverride();
    std::lock_guard lock(state.mutex);
    if (state.info) return state.info;
    if (!state.system) state.system = std::make_shared<const UnameInfo>(system());
    return state.system;
}

void UnameInfo::setOverride(std::optional<UnameInfo> info) {
    auto replacement = info ? std::make_shared<const UnameInfo>(std::move(*info)) : nullptr;
    auto& state = unameOverride();
    std::lock_guard lock(state.mutex);
    state.info.swap(replacement);
    // The record replaced ends after the lock, in `replacement`.
}

}  // namespace foundation
