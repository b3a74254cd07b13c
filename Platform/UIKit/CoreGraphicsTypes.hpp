#pragma once
// The geometry of CoreGraphics under the names UIKit code uses.

#include "Platform/CoreGraphics/CGGeometry.hpp"

namespace uikit {

using coregraphics::CGAffineTransform;
using coregraphics::CGFloat;
using coregraphics::CGPoint;
using coregraphics::CGRect;
using coregraphics::CGSize;
using coregraphics::CGVector;
using coregraphics::UIEdgeInsets;
using coregraphics::UIEdgeInsetsInsetRect;

}  // namespace uikit
