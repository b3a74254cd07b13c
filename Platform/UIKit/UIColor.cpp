#include "Platform/UIKit/UIColor.hpp"

namespace uikit {

UIColor UIColor::grayColor() { return colorWithWhite(0.5, 1); }

}  // namespace uikit
