#include "QMCore/Categories/UIImage+Additions.hpp"

#include <span>
#include <utility>

#include "Platform/Foundation/Dispatch.hpp"

namespace qmcore {

void image(foundation::Data data, foundation::UniqueFunction<void(uikit::UIImagePtr)> completion) {
    using foundation::DispatchQueue;
    DispatchQueue::global(foundation::QualityOfService::default_)
        ->async([data = std::move(data), completion = std::move(completion)]() mutable {
            // Decoding yields the full pixel buffer, so nothing is left to do when the image is drawn.
            uikit::UIImagePtr decoded = uikit::UIImage::imageWithData(std::span(data.bytes(), data.count()));
            DispatchQueue::main()->async(
                [decoded = std::move(decoded), completion = std::move(completion)] { completion(decoded); });
        });
}

}  // namespace qmcore
