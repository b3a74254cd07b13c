/*
 * Loads images in transformed sizes through a file cache and merges simultaneous requests for the
 * same transformed address. The public overloads choose a road and end in loadData, which answers
 * from a local or cached file, or else registers the handler and sends one request. A finished
 * download is decoded and written off the main thread; deliver then takes the waiting handlers out
 * of the table and calls them on the main queue. The handler table and the recent downloads are
 * changed on the main thread, where loading has to start.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"

#include <cstdio>
#include <filesystem>
#include <span>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Categories/FileManager+Additions.hpp"
#include "QMCore/Categories/UIImage+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/Generated/QMUIBaseSettings.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/NSURL+QMUICacheHelper.hpp"

namespace qmuibase {

namespace {

constexpr std::string_view supplyAHandlerReason = "You have to supply a handler block.";
// A download that just ended answers refused repeats this long after its last use.
constexpr foundation::TimeInterval recentDownloadLifetime = qmcore::QMCNSessionManager::requestHistoryLifetime;
// Bounds the memory taken by remembered image bodies; beyond it the least recently used one is
// dropped.
constexpr std::size_t recentDownloadLimit = 32;

// The sizes use the full screen scale, while the scale field holds only its whole part for the
// transformation names.
struct ImageServiceSizeTable {
    unsigned long scale;
    uikit::CGSize small;
    uikit::CGSize medium;
    uikit::CGSize large;
};

// Computed once, from the main screen's scale as first read.
const ImageServiceSizeTable& imageServiceSizeTable() {
    static const ImageServiceSizeTable table = [] {
        const double s = uikit::UIScreen::mainScreen().scale();
        // At scale 2 this is 750 by 450, which makes medium 1500 by 900 and large 2250 by 1350.
        const uikit::CGSize base{375 * s, 225 * s};
        // The test for a positive scale matters because converting a negative double to an
        // unsigned type is undefined.
        return ImageServiceSizeTable{s > 0 ? static_cast<unsigned long>(s) : 0ul,
                                     base,
                                     {base.width * 2, base.height * 2},
                                     {base.width * 3, base.height * 3}};
    }();
    return table;
}

// The once flag lets only the first creation through. The mutex is still needed, since
// sharedInstance reads the pointer without passing through the flag.
struct SharedImageServiceSlot {
    std::once_flag once;
    std::mutex mutex;
    std::shared_ptr<QMUIImageService> instance;
};

SharedImageServiceSlot& sharedImageServiceSlot() {
    static auto* slot = new SharedImageServiceSlot();  // never destroyed
    return *slot;
}

// Fills in the scheme's default port, so that an https address without a port equals one that
// spells out 443. Other schemes without a port give -1.
int effectivePort(const foundation::URL& url) {
    if (url.port()) return *url.port();
    auto scheme = foundation::lowercased(url.scheme().value_or(""));
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
}

// Decides in requestForImageURL whether a request is built by the session manager. The same host
// under http and https counts as two origins, because both the scheme and the port differ.
bool sameOrigin(const foundation::URL& a, const foundation::URL& b) {
    return foundation::lowercased(a.scheme().value_or("")) == foundation::lowercased(b.scheme().value_or("")) &&
           foundation::lowercased(a.host().value_or("")) == foundation::lowercased(b.host().value_or("")) &&
           effectivePort(a) == effectivePort(b);
}

bool isWebImageURL(const foundation::URL& url) {
    auto scheme = foundation::lowercased(url.scheme().value_or(""));
    return (scheme == "http" || scheme == "https") && url.host() && !url.host()->empty();
}

// The path must already be canonical, as isReadableLocalImageURL passes it; only the folder is
// resolved here.
bool isInsideFolder(const std::filesystem::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    auto root = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    auto rootText = root.string();
    auto text = path.string();
    // The closing slash keeps siblings out: with the folder /app/data, the path /app/database/x
    // must not match. The folder itself does not match either.
    if (!rootText.ends_with('/')) rootText += '/';
    return text.starts_with(rootText);
}

std::optional<foundation::Data> fileContents(const foundation::URL& fileURL) {
    auto data = foundation::Data::contentsOfFile(fileURL.path());
    if (!data) return std::nullopt;
    return data.value();
}

// A body that may be the image: a 2xx answer that ended without a transport error and has bytes.
std::optional<foundation::Data> candidateImageBody(const qmcore::QMCNFuture& future) {
    if (future.error() || future.resultIsEmpty()) return std::nullopt;
    auto http = future.httpResponse();
    if (!http || http->statusCode() < 200 || http->statusCode() > 299) return std::nullopt;
    return future.data();
}

// Decodes to check and writes the cache file; the body, or none when it is no image.
std::optional<foundation::Data> cacheDecodableImageBody(std::optional<foundation::Data> body,
                                                        const foundation::URL& cacheURL) {
    if (!body) return std::nullopt;
    // Decoding comes before the write because loadData later serves a cache file without checking
    // it. A 2xx answer that carries a web page is dropped here and does not become a cached image.
    if (!uikit::UIImage::imageWithData(*body)) return std::nullopt;
    // A failed write is ignored: the next request downloads the image again.
    (void)foundation::writePrivateFile(cacheURL.path(), body->view());
    return body;
}

}  // namespace

// Carries the parameters of all three roads. Each road reads its own part, which is the thumbnail
// size, the transformation, or the shrink and crop sizes together, and the rest stays empty or
// zero.
struct QMUIImageService::RoadRequest {
    uikit::CGSize thumbnailSize;
    std::string transformation;
    uikit::CGSize shrinkSize;
    uikit::CGSize cropSize;
};

bool isReadableLocalImageURL(const foundation::URL& url) {
    if (!url.isFileURL()) return false;
    std::error_code error;
    // Resolves ".." and symbolic links first, so that the folder comparison sees where the path
    // really leads.
    auto path = std::filesystem::weakly_canonical(url.path(), error);
    if (error || path.empty()) return false;
    auto bundle = foundation::Bundle::mainBundle();
    return (bundle && isInsideFolder(path, bundle->bundlePath())) ||
           isInsideFolder(path, foundation::Sandbox::homeDirectory());
}

// The table starts empty and not null, because its readers dereference it without a check.
QMUIImageService::QMUIImageService(std::shared_ptr<qmcore::QMCNWebService> webService)
    : webService_(std::move(webService)), completionHandlers_(std::make_shared<const CompletionHandlers>()) {}

std::shared_ptr<QMUIImageService> QMUIImageService::create(std::shared_ptr<qmcore::QMCNWebService> webService) {
    if (!webService) foundation::fatalError("QMUIImageService needs a web service");
    // The service has to be owned by a shared_ptr: sendRequest takes weak_from_this, and without
    // an owner that pointer would be empty and the answers would be dropped.
    return std::shared_ptr<QMUIImageService>(new QMUIImageService(std::move(webService)));
}

void QMUIImageService::CreateImageServiceWithWebService(std::shared_ptr<qmcore::QMCNWebService> webService) {
    auto& slot = sharedImageServiceSlot();
    // The first call decides; a later call returns without using its web service. The service is
    // built before the lock is taken, so readers wait only for the assignment.
    std::call_once(slot.once, [&] {
        auto service = create(std::move(webService));
        std::lock_guard lock(slot.mutex);
        slot.instance = std::move(service);
    });
}

// Null until CreateImageServiceWithWebService has run.
std::shared_ptr<QMUIImageService> QMUIImageService::sharedInstance() {
    auto& slot = sharedImageServiceSlot();
    std::lock_guard lock(slot.mutex);
    return slot.instance;
}

std::string QMUIImageService::transformationForOutputSize(QMUIImageServiceOutputSize outputSize) {
    // Small is the starting value, so anything other than medium or large falls back to it, as in
    // sizeForOutputSize.
    std::string_view format = kTransformationFormatSmall;
    if (outputSize == QMUIImageServiceOutputSize::medium) format = kTransformationFormatMedium;
    if (outputSize == QMUIImageServiceOutputSize::large) format = kTransformationFormatLarge;
    char buffer[64];
    // The scale is passed as an unsigned long, so the format constants must contain the matching
    // conversion. Text beyond 63 characters would be cut off.
    std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), imageServiceSizeTable().scale);
    return buffer;
}

uikit::CGSize QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize outputSize) {
    const auto& table = imageServiceSizeTable();
    if (outputSize == QMUIImageServiceOutputSize::medium) return table.medium;
    if (outputSize == QMUIImageServiceOutputSize::large) return table.large;
    return table.small;
}

void QMUIImageService::purgeCacheDirectory() { cleanupCacheDirectory(0); }

void QMUIImageService::cleanupCacheDirectory() { cleanupCacheDirectory(defaultCacheFileLimit); }

void QMUIImageService::cleanupCacheDirectory(std::size_t filesToKeep) {
    auto folder = qmcore::QMCUtilities::cacheDirectoryURL();
    if (!folder) return;
    auto& manager = foundation::FileManager::defaultManager();
    // Newest first; only the files this service names, whatever else shares the folder.
    auto files = qmcore::filesAtPath(manager, folder->absoluteString(), true);
    // Filtering comes before the count, so files of other owners neither use up the limit nor get
    // deleted.
    std::erase_if(files, [](const foundation::URL& file) { return !isImageCacheFileName(file.lastPathComponent()); });
    if (files.size() <= filesToKeep) return;
    // With five files and a limit of three, indexes 3 and 4 go, which are the two oldest.
    for (std::size_t i = filesToKeep; i < files.size(); ++i) {
        (void)manager.removeItem(files[i].path());  // a failed deletion is skipped
    }
}

// Hands out a snapshot. A stored table is not modified but replaced as a whole, so the caller can
// go on reading it after the lock is released, even when a newer table has been stored.
std::shared_ptr<const QMUIImageService::CompletionHandlers> QMUIImageService::completionHandlers() const {
    std::lock_guard lock(handlersMutex_);
    return completionHandlers_;
}

void QMUIImageService::storeCompletionHandlers(std::shared_ptr<const CompletionHandlers> handlers) {
    // The lock covers the pointer swap alone. Two threads that each copied, changed and stored the
    // table could still lose an entry, hence the main thread rule in loadData.
    std::lock_guard lock(handlersMutex_);
    completionHandlers_ = std::move(handlers);
}

bool QMUIImageService::requestRunningForRemoteImageURL(const foundation::URL& remoteURL) const {
    auto handlers = completionHandlers();
    auto found = handlers->find(remoteURL.absoluteString());
    // An address counts as running from the registration of its first handler until deliver erases
    // the key.
    return found != handlers->end() && found->second && !found->second->empty();
}

// Copies the list and the table, appends, and stores the copies, so snapshots already handed out
// stay as they were. The key is the transformed address: one image asked for in two sizes has two
// entries and two requests.
void QMUIImageService::registerImageDataReceivedHandler(DataReceivedHandler handler, const foundation::URL& remoteURL) {
    auto handlers = completionHandlers();
    auto key = remoteURL.absoluteString();
    HandlerList list;
    if (auto found = handlers->find(key); found != handlers->end() && found->second) list = *found->second;
    list.push_back(std::make_shared<DataReceivedHandler>(std::move(handler)));
    auto updated = *handlers;
    updated[key] = std::make_shared<const HandlerList>(std::move(list));
    storeCompletionHandlers(std::make_shared<const CompletionHandlers>(std::move(updated)));
}

// Does the check, the decoding and the write in one go on the calling thread; sendRequest runs the
// same two helpers on separate queues.
std::optional<foundation::Data> QMUIImageService::processImageDataFromFuture(
    const std::shared_ptr<qmcore::QMCNFuture>& future, const foundation::URL& cacheURL) {
    if (!future) return std::nullopt;
    return cacheDecodableImageBody(candidateImageBody(*future), cacheURL);
}

// Loading -----------------------------------------------------------------------------------------

void QMUIImageService::imageDataAtURL(const std::optional<foundation::URL>& url, QMUIImageServiceOutputSize outputSize,
                                      bool useCloudinaryNamedTransformation, DataReceivedHandler dataReceivedHandler) {
    if (useCloudinaryNamedTransformation) {
        imageDataAtURL(url, transformationForOutputSize(outputSize), std::move(dataReceivedHandler));
    } else if (outputSize == QMUIImageServiceOutputSize::medium || outputSize == QMUIImageServiceOutputSize::large) {
        // Medium and large are shrink steps with a zero crop size, so no crop step is added. Small
        // takes the thumbnail road instead and therefore gets a different address and cache name.
        imageDataAtURL(url, sizeForOutputSize(outputSize), uikit::CGSize{}, std::move(dataReceivedHandler));
    } else {
        thumbnailDataAtURL(url, sizeForOutputSize(QMUIImageServiceOutputSize::small), std::move(dataReceivedHandler));
    }
}

void QMUIImageService::imageAtURL(const std::optional<foundation::URL>& url, QMUIImageServiceOutputSize outputSize,
                                  bool useCloudinaryNamedTransformation, ImageReceivedHandler imageReceivedHandler) {
    if (useCloudinaryNamedTransformation) {
        imageAtURL(url, transformationForOutputSize(outputSize), std::move(imageReceivedHandler));
    } else if (outputSize == QMUIImageServiceOutputSize::medium || outputSize == QMUIImageServiceOutputSize::large) {
        imageAtURL(url, sizeForOutputSize(outputSize), uikit::CGSize{}, std::move(imageReceivedHandler));
    } else {
        thumbnailAtURL(url, sizeForOutputSize(QMUIImageServiceOutputSize::small), std::move(imageReceivedHandler));
    }
}

void QMUIImageService::thumbnailDataAtURL(const std::optional<foundation::URL>& url, uikit::CGSize thumbnailSize,
                                          DataReceivedHandler dataReceivedHandler) {
    loadData(Road::thumbnail, url, RoadRequest{thumbnailSize, {}, {}, {}}, std::move(dataReceivedHandler));
}

void QMUIImageService::imageDataAtURL(const std::optional<foundation::URL>& url, const std::string& namedTransformation,
                                      DataReceivedHandler dataReceivedHandler) {
    loadData(Road::namedTransformation, url, RoadRequest{{}, namedTransformation, {}, {}},
             std::move(dataReceivedHandler));
}

void QMUIImageService::imageDataAtURL(const std::optional<foundation::URL>& url, uikit::CGSize shrinkSize,
                                      uikit::CGSize cropSize, DataReceivedHandler dataReceivedHandler) {
    loadData(Road::shrinkAndCrop, url, RoadRequest{{}, {}, shrinkSize, cropSize}, std::move(dataReceivedHandler));
}

void QMUIImageService::thumbnailAtURL(const std::optional<foundation::URL>& url, uikit::CGSize thumbnailSize,
                                      ImageReceivedHandler imageReceivedHandler) {
    // This cannot be left to loadData: the lambda below is never empty, so a missing image handler
    // would pass the check there and fail only when the answer arrives.
    if (!imageReceivedHandler) {
        foundation::NSException::raise(std::string(QMUIImageServiceNoImageReceivedHandlerException),
                                       std::string(supplyAHandlerReason));
    }
    thumbnailDataAtURL(url, thumbnailSize,
                       [handler = std::move(imageReceivedHandler)](const std::optional<foundation::Data>& data,
                                                                   const std::optional<foundation::URL>& answered) {
                           // Decodes on the answering thread, unlike decodingImageHandler. A
                           // cached thumbnail thus reaches the handler before this method returns.
                           handler(data ? uikit::UIImage::imageWithData(*data) : nullptr, answered);
                       });
}

namespace {

// Decodes off the main thread, then answers on the main queue; a handler that raises is answered
// once more without an image.
QMUIImageService::DataReceivedHandler decodingImageHandler(QMUIImageService::ImageReceivedHandler imageHandler) {
    // Shared because the handler is needed by the outer lambda, by the decoding callback and again
    // after an exception.
    auto shared = std::make_shared<QMUIImageService::ImageReceivedHandler>(std::move(imageHandler));
    return [shared](const std::optional<foundation::Data>& data, const std::optional<foundation::URL>& answered) {
        if (!data) {
            (*shared)(nullptr, answered);
            return;
        }
        qmcore::image(*data, [shared, answered](uikit::UIImagePtr image) {
            // A handler may be called twice for one request, first with the image and then with
            // null, so it must cope with having done part of its work already.
            try {
                (*shared)(std::move(image), answered);
            } catch (const foundation::NSException& exception) {
                qmcore::QMCLog::logError("Exception trying to load image: %s", exception.what());
                (*shared)(nullptr, answered);
            }
        });
    };
}

}  // namespace

void QMUIImageService::imageAtURL(const std::optional<foundation::URL>& url, const std::string& namedTransformation,
                                  ImageReceivedHandler imageReceivedHandler) {
    // Checked before wrapping, for the same reason as in thumbnailAtURL.
    if (!imageReceivedHandler) {
        foundation::NSException::raise(std::string(QMUIImageServiceNoImageReceivedHandlerException),
                                       std::string(supplyAHandlerReason));
    }
    imageDataAtURL(url, namedTransformation, decodingImageHandler(std::move(imageReceivedHandler)));
}

void QMUIImageService::imageAtURL(const std::optional<foundation::URL>& url, uikit::CGSize shrinkSize,
                                  uikit::CGSize cropSize, ImageReceivedHandler imageReceivedHandler) {
    if (!imageReceivedHandler) {
        foundation::NSException::raise(std::string(QMUIImageServiceNoImageReceivedHandlerException),
                                       std::string(supplyAHandlerReason));
    }
    imageDataAtURL(url, shrinkSize, cropSize, decodingImageHandler(std::move(imageReceivedHandler)));
}

// Common path of all roads. The order is handler, local file, web address, cache file, then
// network, and input that is turned away is answered before this method returns, with no data.
void QMUIImageService::loadData(Road road, const std::optional<foundation::URL>& url, RoadRequest request,
                                DataReceivedHandler handler) {
    // Registration and delivery share the handler table without a lock around the read-copy-store.
    foundation::dispatchPreconditionOnMain("QMUIImageService loading");
    // Tested before the URL, because the branches below call the handler straight away.
    if (!handler) {
        foundation::NSException::raise(std::string(QMUIImageServiceNoImageDataReceivedHandlerException),
                                       std::string(supplyAHandlerReason));
    }
    if (!url) {
        handler(std::nullopt, std::nullopt);
        return;
    }
    if (url->isFileURL()) {
        // Addresses come from listing documents: only files of the application itself are read.
        handler(isReadableLocalImageURL(*url) ? fileContents(*url) : std::nullopt, url);
        return;
    }
    if (!isWebImageURL(*url)) {
        handler(std::nullopt, url);
        return;
    }
    auto folder = qmcore::QMCUtilities::cacheDirectoryURL();
    std::optional<foundation::URL> cacheURL;
    switch (road) {
        case Road::thumbnail:
            cacheURL = cacheURLWithThumbnailSize(*url, request.thumbnailSize, folder);
            break;
        case Road::namedTransformation:
            cacheURL = cacheURLWithCloudinaryNamedTransformation(*url, request.transformation, folder);
            break;
        case Road::shrinkAndCrop:
            cacheURL = cacheURLWithShrinkSize(*url, request.shrinkSize, request.cropSize, folder);
            break;
    }
    // A missing cache folder also ends here: without a file name for the result nothing is
    // downloaded.
    if (!cacheURL) {
        handler(std::nullopt, url);
        return;
    }
    // An existing file wins whatever its age, so a changed remote image is not noticed until the
    // file has been removed.
    if (foundation::FileManager::defaultManager().fileExists(cacheURL->path())) {
        answerFromCacheFile(road, *cacheURL, *url, std::move(handler));
        return;
    }
    std::optional<foundation::URL> remoteURL;
    switch (road) {
        case Road::thumbnail:
            remoteURL = appendThumbnailSize(*url, request.thumbnailSize);
            break;
        case Road::namedTransformation:
            remoteURL = insertCloudinaryNamedTransformation(*url, request.transformation);
            break;
        case Road::shrinkAndCrop:
            remoteURL = appendShrinkSize(*url, request.shrinkSize, request.cropSize);
            break;
    }
    // Only the named transformation can fail to give an address here; the two append functions
    // return a URL in every case.
    if (!remoteURL) {
        handler(std::nullopt, url);
        return;
    }
    // Has to be read before registering, since the registration itself makes the address count as
    // running. Three calls for one address in a row send one request and leave three handlers
    // waiting.
    const bool running = requestRunningForRemoteImageURL(*remoteURL);
    registerImageDataReceivedHandler(std::move(handler), *remoteURL);
    if (running) return;
    sendRequest(road, *remoteURL, *cacheURL, *url);
}

void QMUIImageService::answerFromCacheFile(Road road, const foundation::URL& cacheURL, const foundation::URL& url,
                                           DataReceivedHandler handler) {
    using foundation::DispatchQueue;
    // The road decides when the handler runs: a thumbnail is answered within the call, the other
    // two in a later turn of the main queue. Callers of a thumbnail must be ready for an answer
    // before the call returns.
    switch (road) {
        case Road::thumbnail:
            handler(fileContents(cacheURL), url);
            return;
        case Road::namedTransformation:
            // The file is read now, while the capture is built; only the handler call is put off.
            DispatchQueue::main()->async(
                [data = fileContents(cacheURL), url, handler = std::move(handler)] { handler(data, url); });
            return;
        case Road::shrinkAndCrop:
            DispatchQueue::global(foundation::QualityOfService::userInitiated)
                ->async([cacheURL, url, handler = std::move(handler)]() mutable {
                    // Here the capture is built on the background queue, so the file is read there
                    // and only the finished data crosses to the main queue.
                    DispatchQueue::main()->async(
                        [data = fileContents(cacheURL), url, handler = std::move(handler)] { handler(data, url); });
                });
            return;
    }
}

foundation::URLRequest QMUIImageService::requestForImageURL(const foundation::URL& remoteURL, Road road) const {
    const auto& manager = webService_->sessionManager();
    // The credential and the delegate's fields belong to the web service's own host.
    foundation::URLRequest request = [&] {
        if (sameOrigin(remoteURL, webService_->baseURL())) {
            return manager->requestForURL(remoteURL, qmcore::QMCNHTTPMethod::GET);
        }
        foundation::URLRequest plain(remoteURL);
        plain.setHTTPMethod(qmcore::QMCNSessionManager::nameForHTTPMethod(qmcore::QMCNHTTPMethod::GET));
        return plain;
    }();
    // Set for the service's own host and for other hosts alike, but on this road only.
    if (road == Road::namedTransformation) request.setValue(std::string(generated::websiteHost), "Referer");
    return request;
}

void QMUIImageService::sendRequest(Road road, const foundation::URL& remoteURL, const foundation::URL& cacheURL,
                                   const foundation::URL& url) {
    using foundation::DispatchQueue;
    // The callbacks hold the service weakly, so a pending download does not keep it alive. If it
    // is gone by then, the image is still written to the cache but no handler is called.
    auto weak = weak_from_this();
    auto request = requestForImageURL(remoteURL, road);
    auto manager = webService_->sessionManager();
    qmcore::QMCNSessionManager::CompletionHandler completion =
        [weak, remoteURL, cacheURL, url](const std::shared_ptr<qmcore::QMCNFuture>& future) {
            // The future is read here on the main queue; decoding and the write run off it.
            auto body = future ? candidateImageBody(*future) : std::nullopt;
            DispatchQueue::global(foundation::QualityOfService::default_)
                ->async([weak, remoteURL, cacheURL, url, body = std::move(body)]() mutable {
                    // The write comes before the delivery, so a handler that asks for the same
                    // image again normally finds the file.
                    auto data = cacheDecodableImageBody(std::move(body), cacheURL);
                    DispatchQueue::main()->async([weak, remoteURL, url, data = std::move(data)] {
                        if (auto self = weak.lock()) self->deliver(remoteURL, data, url);
                    });
                });
        };
    // Answers a request that the session manager refuses. The handlers are already registered at
    // this point, so this path must reach deliver as well, or the address would count as running
    // for good.
    qmcore::QMCNSessionManager::FailureHandler failure = [weak, road, remoteURL, cacheURL, url] {
        // A refused thumbnail is answered inside the call that sent it when that is the main
        // thread; all else waits for a turn of the main queue.
        if (road == Road::thumbnail && foundation::Thread::isMainThread()) {
            if (auto self = weak.lock()) self->deliverRefusal(remoteURL, cacheURL, url);
            return;
        }
        DispatchQueue::main()->async([weak, remoteURL, cacheURL, url] {
            if (auto self = weak.lock()) self->deliverRefusal(remoteURL, cacheURL, url);
        });
    };
    // This road hands its request over on a background queue, so its refusal can arrive off the
    // main thread and has to be sent back to it.
    if (road == Road::shrinkAndCrop) {
        DispatchQueue::global(foundation::QualityOfService::userInitiated)
            ->async([manager, request = std::move(request), completion = std::move(completion),
                     failure = std::move(failure)]() mutable {
                manager->requestDataUsingRequest(request, std::move(completion), std::move(failure));
            });
        return;
    }
    manager->requestDataUsingRequest(request, std::move(completion), std::move(failure));
}

void QMUIImageService::deliver(const foundation::URL& remoteURL, const std::optional<foundation::Data>& data,
                               const foundation::URL& url) {
    auto key = remoteURL.absoluteString();
    auto handlers = completionHandlers();
    auto found = handlers->find(key);
    // No entry means the handlers have been answered already, so a second delivery for the same
    // address does nothing.
    if (found == handlers->end()) return;
    auto waiting = found->second;
    auto updated = *handlers;
    updated.erase(key);
    // The key goes before any handler runs. A handler that loads the same address again then
    // starts a new entry, and does not join a list that is already being answered.
    storeCompletionHandlers(std::make_shared<const CompletionHandlers>(std::move(updated)));
    // Remembered before the handlers run, so that a repeat refused during one of them can be
    // answered from memory. A failed load is not remembered.
    if (data) rememberRecentDownload(key, *data);
    if (!waiting) return;
    // All waiting handlers get the url of the call that sent the request.
    for (const auto& handler : *waiting) (*handler)(data, url);
}

void QMUIImageService::deliverRefusal(const foundation::URL& remoteURL, const foundation::URL& cacheURL,
                                      const foundation::URL& url) {
    auto data = recentDownload(remoteURL.absoluteString());
    // The file may have been written since loadData looked for it, so it is tried again when
    // memory has nothing.
    if (!data && foundation::FileManager::defaultManager().fileExists(cacheURL.path())) data = fileContents(cacheURL);
    // Runs even without data, since the waiting handlers must be answered and their key erased.
    deliver(remoteURL, data, url);
}

void QMUIImageService::rememberRecentDownload(const std::string& remoteURL, const foundation::Data& data) {
    auto now = foundation::Clock::current().now();
    // Expired bodies go first, so they do not push out fresh ones when the limit is applied below.
    std::erase_if(recentDownloads_, [&](const auto& entry) {
        return now.timeIntervalSince(entry.second.lastUse) > recentDownloadLifetime;
    });
    recentDownloads_[remoteURL] = RecentDownload{data, now};
    // With 33 entries one pass removes the one with the earliest use; at 32 or fewer nothing
    // happens. The linear scan is cheap at this size.
    while (recentDownloads_.size() > recentDownloadLimit) {
        auto oldest = recentDownloads_.begin();
        for (auto it = recentDownloads_.begin(); it != recentDownloads_.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        recentDownloads_.erase(oldest);
    }
}

std::optional<foundation::Data> QMUIImageService::recentDownload(const std::string& remoteURL) {
    auto found = recentDownloads_.find(remoteURL);
    if (found == recentDownloads_.end()) return std::nullopt;
    auto now = foundation::Clock::current().now();
    // Checked on reading too, because the sweep in rememberRecentDownload runs only when a body is
    // stored.
    if (now.timeIntervalSince(found->second.lastUse) > recentDownloadLifetime) {
        recentDownloads_.erase(found);
        return std::nullopt;
    }
    // Each refused repeat restarts the session manager's window, so the answer stays as long.
    found->second.lastUse = now;
    return found->second.data;
}

}  // namespace qmuibase
