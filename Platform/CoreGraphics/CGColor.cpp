#include "Platform/CoreGraphics/CGColor.hpp"

#include <cstdio>

namespace coregraphics {

std::string CGColor::description() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f %.3f", red, green, blue, alpha);
    return buffer;
}

}  // namespace coregraphics
