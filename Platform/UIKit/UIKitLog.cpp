#include "Platform/UIKit/UIKitLog.hpp"

#include "Platform/Foundation/LogDestination.hpp"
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
    foundation::writeLogLine(line);
    uikitLogStorage().push_back(std::move(line));
}

const std::vector<std::string>& UIKitLoggedLines() { return uikitLogStorage(); }

}  // namespace uikit
