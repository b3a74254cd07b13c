#pragma once
// The lines the UI stand-ins print about a caller's mistakes the platform
// only logs (a refused presentation, an unbalanced appearance call): written
// to stderr and kept, so tests can see them. Main thread.

#include <string>
#include <vector>

namespace uikit {

void UIKitLogLine(std::string line);
/// Every line logged so far, oldest first.
const std::vector<std::string>& UIKitLoggedLines();

}  // namespace uikit
