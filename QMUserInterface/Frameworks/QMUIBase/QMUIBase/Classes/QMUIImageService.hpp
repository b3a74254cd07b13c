#pragma once
// Listing images from the image CDN at the pixel size a screen needs, kept as
// files in the user's Caches folder, with one download per transformed URL
// however many callers wait for it.
//
// Three roads lead to the CDN: the thumbnail step ("/tn/W/H"), a named
// transformation behind "image/upload" (sent with the web site as "Referer"),
// and the shrink and crop steps. Every loading call answers its handler exactly
// once (the image roads' exception guard aside), on the main thread except where
// a road says otherwise:
// - a cache hit on the thumbnail road answers before the call returns; on the
//   named road later on the main queue; on the shrink road after a read on a
//   global queue;
// - a file URL is read directly (only inside the application's bundle or
//   sandbox); other schemes than http and https are never loaded;
// - callers that ask for one transformed URL while its download runs are
//   answered together, in the order they asked, with the URL of the first.
// Downloads go through the legacy web service's session manager. Its Basic
// credential and the delegate's header fields go only to the web service's own
// host; images on other hosts are fetched without them. Only a 2xx answer
// whose body decodes as an image is cached and handed out. A repeat that the
// session manager refuses (its one-second rule) is answered from the download
// that just ended.
//
// Callers use the service on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"

namespace qmuibase {

/// 0 small, 1 medium, 2 large; any other value is treated as small.
enum class QMUIImageServiceOutputSize : std::uint64_t { small = 0, medium = 1, large = 2 };

inline constexpr std::string_view QMUIImageServiceNoImageReceivedHandlerException =
    "QMUIImageServiceNoImageReceivedHandlerException";
inline constexpr std::string_view QMUIImageServiceNoImageDataReceivedHandlerException =
    "QMUIImageServiceNoImageDataReceivedHandlerException";
inline constexpr std::string_view kTransformationFormatSmall = "t_ios_small_%lu";
inline constexpr std::string_view kTransformationFormatMedium = "t_ios_medium_%lu";
inline constexpr std::string_view kTransformationFormatLarge = "t_ios_large_%lu";

/// The name of the application's background task that trims the cache.
inline constexpr std::string_view QMUIImageServiceCleanupBackgroundTaskName = "CleanupImageCacheBackgroundTask";

class QMUIImageService final : public foundation::NSObject, public std::enable_shared_from_this<QMUIImageService> {
public:
    /// The image (null when there is none) and the URL the sending caller passed.
    using ImageReceivedHandler =
        foundation::UniqueFunction<void(uikit::UIImagePtr image, const std::optional<foundation::URL>& url)>;
    using DataReceivedHandler = foundation::UniqueFunction<void(const std::optional<foundation::Data>& data,
                                                                const std::optional<foundation::URL>& url)>;
    using HandlerList = std::vector<std::shared_ptr<DataReceivedHandler>>;
    /// Remote (transformed) URL text → the handlers waiting for it, in registration order.
    using CompletionHandlers = std::map<std::string, std::shared_ptr<const HandlerList>>;

    /// Files a trim keeps.
    static constexpr std::size_t defaultCacheFileLimit = 100;

    /// Creates the shared instance on the first call; later calls do nothing.
    static void CreateImageServiceWithWebService(std::shared_ptr<qmcore::QMCNWebService> webService);
    /// Null before creation.
    static std::shared_ptr<QMUIImageService> sharedInstance();
    /// An instance of its own (the shared one is made the same way).
    static std::shared_ptr<QMUIImageService> create(std::shared_ptr<qmcore::QMCNWebService> webService);

    static std::string transformationForOutputSize(QMUIImageServiceOutputSize outputSize);
    /// The pixel size of the output size on the main screen (its scale as first read).
    static uikit::CGSize sizeForOutputSize(QMUIImageServiceOutputSize outputSize);

    /// Deletes every cache file the service wrote.
    static void purgeCacheDirectory();
    /// Keeps the newest defaultCacheFileLimit cache files.
    static void cleanupCacheDirectory();
    /// Keeps the newest `filesToKeep` of the service's cache files (0: none) and deletes the
    /// older ones; other files of the folder stay. Synchronous.
    static void cleanupCacheDirectory(std::size_t filesToKeep);

    const std::shared_ptr<qmcore::QMCNWebService>& webService() const { return webService_; }
    std::shared_ptr<const CompletionHandlers> completionHandlers() const;
    bool verboseLogging() const { return verboseLogging_; }
    void setVerboseLogging(bool verbose) { verboseLogging_ = verbose; }

    void imageAtURL(const std::optional<foundation::URL>& url, QMUIImageServiceOutputSize outputSize,
                    bool useCloudinaryNamedTransformation, ImageReceivedHandler imageReceivedHandler);
    void imageDataAtURL(const std::optional<foundation::URL>& url, QMUIImageServiceOutputSize outputSize,
                        bool useCloudinaryNamedTransformation, DataReceivedHandler dataReceivedHandler);
    void thumbnailAtURL(const std::optional<foundation::URL>& url, uikit::CGSize thumbnailSize,
                        ImageReceivedHandler imageReceivedHandler);
    void thumbnailDataAtURL(const std::optional<foundation::URL>& url, uikit::CGSize thumbnailSize,
                            DataReceivedHandler dataReceivedHandler);
    void imageAtURL(const std::optional<foundation::URL>& url, const std::string& namedTransformation,
                    ImageReceivedHandler imageReceivedHandler);
    void imageDataAtURL(const std::optional<foundation::URL>& url, const std::string& namedTransformation,
                        DataReceivedHandler dataReceivedHandler);
    void imageAtURL(const std::optional<foundation::URL>& url, uikit::CGSize shrinkSize, uikit::CGSize cropSize,
                    ImageReceivedHandler imageReceivedHandler);
    void imageDataAtURL(const std::optional<foundation::URL>& url, uikit::CGSize shrinkSize, uikit::CGSize cropSize,
                        DataReceivedHandler dataReceivedHandler);

    /// The body of a finished download when it may be used as the image (a 2xx answer whose
    /// body decodes), written to the cache file; none otherwise, and nothing is written.
    /// Any thread.
    static std::optional<foundation::Data> processImageDataFromFuture(const std::shared_ptr<qmcore::QMCNFuture>& future,
                                                                      const foundation::URL& cacheURL);

    bool requestRunningForRemoteImageURL(const foundation::URL& remoteURL) const;
    void registerImageDataReceivedHandler(DataReceivedHandler handler, const foundation::URL& remoteURL);

    std::string className() const override { return "QMUIImageService"; }

private:
    enum class Road { thumbnail, namedTransformation, shrinkAndCrop };
    struct RoadRequest;
    struct RecentDownload {
        foundation::Data data;
        foundation::Date lastUse;
    };

    explicit QMUIImageService(std::shared_ptr<qmcore::QMCNWebService> webService);

    void loadData(Road road, const std::optional<foundation::URL>& url, RoadRequest request,
                  DataReceivedHandler handler);
    void answerFromCacheFile(Road road, const foundation::URL& cacheURL, const foundation::URL& url,
                             DataReceivedHandler handler);
    void sendRequest(Road road, const foundation::URL& remoteURL, const foundation::URL& cacheURL,
                     const foundation::URL& url);
    foundation::URLRequest requestForImageURL(const foundation::URL& remoteURL, Road road) const;
    /// Answers every handler waiting for the remote URL and forgets them. Main thread.
    void deliver(const foundation::URL& remoteURL, const std::optional<foundation::Data>& data,
                 const foundation::URL& url);
    /// A refused request: the download that just ended answers it, else nothing does. Main thread.
    void deliverRefusal(const foundation::URL& remoteURL, const foundation::URL& cacheURL, const foundation::URL& url);
    void rememberRecentDownload(const std::string& remoteURL, const foundation::Data& data);
    std::optional<foundation::Data> recentDownload(const std::string& remoteURL);
    void storeCompletionHandlers(std::shared_ptr<const CompletionHandlers> handlers);

    const std::shared_ptr<qmcore::QMCNWebService> webService_;
    bool verboseLogging_ = false;
    mutable std::mutex handlersMutex_;
    std::shared_ptr<const CompletionHandlers> completionHandlers_;
    std::map<std::string, RecentDownload> recentDownloads_;  // main thread
};

/// Whether a file URL may be read as an image: it lies inside the application's
/// bundle or its sandbox (symbolic links and dot segments resolved first).
bool isReadableLocalImageURL(const foundation::URL& url);

}  // namespace qmuibase
