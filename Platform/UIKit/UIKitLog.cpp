#include "Platform/UIKit/UIKitLog.hpp"

#include <cstdio>

#include "Platform/Foundation/MainThread.hpp"

namespace uikit {

namespace {
std::vector<std::string>& uikitLogStorage() {
    static auto* lines = new std::vector<std::string>();
    return *lines;
}
}  // namespace

void UIKitLogLine(std::string line) {
    foundation::dispatchPreconditionOnMain("UIKitLogLine");
    std::fprintf(stderr, "%s\n", line.c_str());
    uikitLogStorage().push_back(std::move(line));
}

const std::vector<std::string>& UIKitLoggedLines() { return uikitLogStorage(); }

}  // namespace uikit
