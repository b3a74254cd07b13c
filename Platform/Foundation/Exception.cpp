#include "Platform/Foundation/Exception.hpp"

#include <cstdio>
#include <cstdlib>

namespace foundation {

NSException::NSException(std::string name, std::string reason, UserInfo userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)), what_(name_ + ": " + reason_) {}

void NSException::raise(std::string name, std::string reason, UserInfo userInfo) {
    throw NSException(std::move(name), std::move(reason), std::move(userInfo));
}

void fatalError(std::string_view message) {
    std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace foundation
