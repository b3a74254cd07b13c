#pragma once
// Listing pictures at a size of the image service: one memory cache and one
// operation queue shared by every downloader of the process. Calls come from
// the main thread; completions run on the main queue, except a cache hit,
// which answers before downloadImage returns.

#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/NSCache.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Core/Images/ImageServiceOutputSize.hpp"

namespace quelmoapp {

/// What screens hold, so that they can be given another implementation.
class ImageDownloader {
public:
    using Completion = std::function<void(uikit::UIImagePtr image)>;
    using Priority = foundation::Operation::QueuePriority;

    virtual ~ImageDownloader() = default;
    /// The picture of `imageUrl` at `size` (small when absent), or null.
    virtual void downloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size,
                               Priority priority, Completion completion) = 0;
    virtual void downloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size,
                               Completion completion) {
        downloadImage(imageUrl, size, Priority::normal, std::move(completion));
    }
    virtual void deleteCachedImages() = 0;
};

class SimpleImageDownloader final : public ImageDownloader {
public:
    using ImageCache = foundation::NSCache<std::string, const uikit::UIImage>;

    using ImageDownloader::downloadImage;
    void downloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size,
                       Priority priority, Completion completion) override;
    /// Cancels the queued or running downloads of that picture at that size; the
    /// cache stays. A running download still completes and caches its picture.
    void cancelDownloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size);
    void deleteCachedImages() override;

    /// What is downloaded: the small rewrite when `size` is absent, the URL
    /// itself for the original, else the rewrite of `size`. Its absolute text
    /// keys the cache and names the operation.
    static foundation::URL requestURL(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size);

    /// The process-wide cache and queue, made on first use.
    static ImageCache& imageCache();
    static const std::shared_ptr<foundation::OperationQueue>& queue();
};

}  // namespace quelmoapp
