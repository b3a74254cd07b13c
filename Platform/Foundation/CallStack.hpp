#pragma once
// The current thread's call stack as symbol lines, one per frame, innermost
// first; the first line is the function that called callStackSymbols(). Each
// line has the platform's shape
//   "<index> <image name> 0x<return address> <symbol> + <offset>"
// (index padded to 4 columns, image name to 36), where the symbol is the
// demangled function name, or the image's load address when the frame's
// function has no exported name. Names resolve for shared libraries and for
// programs linked with exported symbols.

#include <string>
#include <vector>

namespace foundation {

std::vector<std::string> callStackSymbols();

}  // namespace foundation
