#pragma once
// The application's symbol icons, each with its weight, and the aspect-fit scaler.

#include "Platform/UIKit/UIImage.hpp"

namespace quelmoapp::icons {

uikit::UIImagePtr trash();
uikit::UIImagePtr location();
uikit::UIImagePtr ellipsis();
uikit::UIImagePtr magnifyingglass();
uikit::UIImagePtr forwardApp();
uikit::UIImagePtr exclamationMarkBubble();
uikit::UIImagePtr message();
uikit::UIImagePtr doubleBed();
uikit::UIImagePtr bell();
uikit::UIImagePtr dollarSign();
uikit::UIImagePtr signature();
uikit::UIImagePtr eye();
uikit::UIImagePtr eyeGlasses();
uikit::UIImagePtr xMark();
uikit::UIImagePtr pencil();
uikit::UIImagePtr heartImage();
uikit::UIImagePtr squareAndArrowUpImage();
uikit::UIImagePtr heartFillImage();
/// The accessibility label that goes with heartFillImage (images carry none here).
std::string heartFillImageAccessibilityLabel();

}  // namespace quelmoapp::icons

namespace quelmoapp {

/// The image scaled to fit within `size`, aspect kept, at the device's scale;
/// null when no bitmap can be made. Any thread.
uikit::UIImagePtr aspectFitImage(const uikit::UIImage& image, uikit::CGSize size);

}  // namespace quelmoapp
