#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"

#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace quelmoapp {

namespace {

/// Downloads one body. The platform's operations finish when main returns, so
/// main waits for its data task; an operation cancelled before its task was
/// started finishes at once without a request.
class ImageDownloaderOperation final : public foundation::Operation {
public:
    static std::shared_ptr<ImageDownloaderOperation> create(foundation::URL url) {
        return std::shared_ptr<ImageDownloaderOperation>(new ImageDownloaderOperation(std::move(url)));
    }

    /// The body, absent until the task completed and when it failed.
    std::optional<foundation::Data> receivedData() const {
        std::lock_guard lock(mutex_);
        return receivedData_;
    }

protected:
    void main() override {
        auto task = session()->dataTask(
            url_, [this](std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse>,
                         foundation::ErrorPtr) {
                std::lock_guard lock(mutex_);
                receivedData_ = std::move(data);
                didCompleteTask_ = true;
                completed_.notify_all();
            });
        if (isCancelled()) return;
        task->resume();
        std::unique_lock lock(mutex_);
        completed_.wait(lock, [this] { return didCompleteTask_; });
    }

private:
    explicit ImageDownloaderOperation(foundation::URL url) : url_(std::move(url)) {}

    /// Ephemeral: nothing kept on disk, no cookies.
    static const std::shared_ptr<foundation::URLSession>& session() {
        static const auto shared =
            foundation::URLSession::create(foundation::URLSessionConfiguration::ephemeralConfiguration());
        return shared;
    }

    foundation::URL url_;
    mutable std::mutex mutex_;
    std::condition_variable completed_;
    std::optional<foundation::Data> receivedData_;
    bool didCompleteTask_ = false;
};

}  // namespace

foundation::URL SimpleImageDownloader::requestURL(const foundation::URL& imageUrl,
                                                  std::optional<ImageServiceOutputSize> size) {
    if (!size) return imageURL(imageUrl, ImageServiceOutputSize::small);
    if (*size == ImageServiceOutputSize::original) return imageUrl;
    return imageURL(imageUrl, *size);
}

SimpleImageDownloader::ImageCache& SimpleImageDownloader::imageCache() {
    static ImageCache cache;
    return cache;
}

const std::shared_ptr<foundation::OperationQueue>& SimpleImageDownloader::queue() {
    // Each download holds its thread until the session answers, and the session answers on the
    // default pool: the downloads run on another pool, a few at a time, so a list asking for many
    // pictures at once never takes every thread the answers need.
    static const auto shared = [] {
        auto made = foundation::OperationQueue::create(foundation::QualityOfService::utility);
        made->setMaxConcurrentOperationCount(4);
        return made;
    }();
    return shared;
}

void SimpleImageDownloader::downloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size,
                                          Priority priority, Completion completion) {
    auto key = requestURL(imageUrl, size).absoluteString();
    if (auto cached = imageCache().objectForKey(key)) {
        if (completion) completion(std::move(cached));
        return;
    }
    auto operation = ImageDownloaderOperation::create(requestURL(imageUrl, size));
    operation->setQueuePriority(priority);
    operation->setName(key);
    std::weak_ptr<ImageDownloaderOperation> weakOperation = operation;
    operation->setCompletionBlock([weakOperation, key, completion = std::move(completion)]() mutable {
        uikit::UIImagePtr image;
        if (auto finished = weakOperation.lock()) {
            if (auto data = finished->receivedData()) image = uikit::UIImage::imageWithData(*data);
        }
        if (image) imageCache().setObject(image, key);
        foundation::DispatchQueue::main()->async([image = std::move(image), completion = std::move(completion)] {
            if (completion) completion(image);
        });
    });
    queue()->addOperation(operation);
}

void SimpleImageDownloader::cancelDownloadImage(const foundation::URL& imageUrl,
                                                std::optional<ImageServiceOutputSize> size) {
    auto name = requestURL(imageUrl, size).absoluteString();
    for (const auto& operation : queue()->operations()) {
        if (operation->name() == name) operation->cancel();
    }
}

void SimpleImageDownloader::deleteCachedImages() { imageCache().removeAllObjects(); }

}  // namespace quelmoapp
