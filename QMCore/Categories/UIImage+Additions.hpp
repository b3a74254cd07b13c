#pragma once
// Decoding image data off the main thread, so the image is ready to draw when
// it reaches the main queue.

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace qmcore {

/// Decodes `data` on the global default queue and then calls `completion` once on the
/// main queue, after this call has returned: with the fully decoded image, or with
/// null when the data is no image.
void image(foundation::Data data, foundation::UniqueFunction<void(uikit::UIImagePtr)> completion);

}  // namespace qmcore
