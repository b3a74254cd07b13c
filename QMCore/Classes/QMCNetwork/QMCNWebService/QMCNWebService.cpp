/*
 * Relays the events of one session manager to a weakly held delegate and judges finished requests
 * for their requesters. The start, completion and certificate events go out on the main thread,
 * while the question for default header fields is answered on the calling thread. The error checks
 * all end in one overload, which tells the requester whether to use the future or has already
 * reported the failure. Blocks for cancelled requests sit in a map by URL text that is never
 * edited in place: a change copies it and swaps the pointer under mutex_, and the completion event
 * takes the block out again.
 */
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QMCore/Classes/QMCGCD.hpp"

namespace qmcore {

void QMCNWebServiceDelegate::serviceUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNWebService>&,
                                                                          const std::string&) {}

// The default adds no header fields, so a delegate overrides this only when it has some to give.
foundation::HTTPHeaderFields QMCNWebServiceDelegate::serviceDefaultHeaderFieldsForRequest(
    const std::shared_ptr<QMCNWebService>&, const foundation::URLRequest&) {
    return {};
}

// requestsCancelled_ starts as an empty map, not null, because the readers dereference it without
// a test. sessionManager_ stays null here; create fills it in.
QMCNWebService::QMCNWebService(foundation::URL baseURL, std::string clientIdentifier,
                               std::weak_ptr<QMCNWebServiceDelegate> delegate)
    : delegate_(std::move(delegate)),
      baseURL_(std::move(baseURL)),
      clientIdentifier_(std::move(clientIdentifier)),
      requestsCancelled_(std::make_shared<const RequestsCancelled>()) {}

std::shared_ptr<QMCNWebService> QMCNWebService::create(std::optional<foundation::URLSessionConfiguration> configuration,
                                                       std::optional<foundation::URLCredential> credential,
                                                       foundation::URL baseURL, std::string clientIdentifier,
                                                       std::weak_ptr<QMCNWebServiceDelegate> delegate) {
    // The constructor is private, so make_shared can't reach it. The shared pointer must exist
    // before the manager does, since the manager needs a weak pointer to the service as its
    // delegate.
    auto service = std::shared_ptr<QMCNWebService>(
        new QMCNWebService(std::move(baseURL), std::move(clientIdentifier), std::move(delegate)));
    if (!configuration) {
        configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
        configuration->requestCachePolicy = foundation::URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    }
    // Weak, because the service owns the manager; a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<QMCNSessionManagerDelegate> managerDelegate = service;
    // The host is read from service->baseURL_ because the baseURL parameter has already been moved
    // from.
    service->sessionManager_ = QMCNSessionManager::create(std::move(*configuration), std::move(credential),
                                                          managerDelegate, service->baseURL_.host());
    return service;
}

QMCNWebService::~QMCNWebService() {
    // The pointer is null if creating the manager threw. By now no shared owner is left, so self()
    // would throw here, and the manager's weak pointer to this service has expired.
    if (sessionManager_) sessionManager_->finishSession();
}

std::string QMCNWebService::className() const { return "QMCNWebService"; }

// Needs a living shared owner, which create provides; called from the constructor or destructor it
// throws std::bad_weak_ptr.
std::shared_ptr<QMCNWebService> QMCNWebService::self() { return shared_from_this(); }

void QMCNWebService::setDelegate(std::weak_ptr<QMCNWebServiceDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// Returns a copy, so the caller runs the handler without holding mutex_. A handler that replaces
// itself through the setter therefore doesn't deadlock.
QMCNWebService::AuthenticationErrorHandler QMCNWebService::authenticationErrorHandler() const {
    std::lock_guard lock(mutex_);
    return authenticationErrorHandler_;
}

void QMCNWebService::setAuthenticationErrorHandler(AuthenticationErrorHandler handler) {
    std::lock_guard lock(mutex_);
    authenticationErrorHandler_ = std::move(handler);
}

// The result is a snapshot: blocks added or taken out later don't show in it.
QMCNWebService::RequestsCancelled QMCNWebService::requestsCancelled() const {
    std::lock_guard lock(mutex_);
    return *requestsCancelled_;
}

// Registers no blocks of its own. Blocks stored earlier by cancelRequestForFuture stay in place
// until a request for their URL completes.
void QMCNWebService::cancelAllRequests() {
    for (const auto& future : sessionManager_->futuresForRunningRequests()) {
        sessionManager_->cancelRequestWithURL(future->url());
    }
}

void QMCNWebService::cancelRequestForFuture(const std::shared_ptr<QMCNFuture>& future, CancelBlock completion) {
    if (!future) return;
    sessionManager_->cancelRequestWithURL(future->url());
    if (!completion) return;
    // The completion event looks blocks up on the main thread. As this method runs there too, a
    // completion arriving from another thread can't do its lookup before the block is stored.
    std::lock_guard lock(mutex_);
    auto blocks = *requestsCancelled_;
    blocks[future->url().absoluteString()] = std::make_shared<const CancelBlock>(std::move(completion));
    requestsCancelled_ = std::make_shared<const RequestsCancelled>(std::move(blocks));
}

bool QMCNWebService::checkErrorStateForFuture(const std::shared_ptr<QMCNFuture>& future,
                                              CompletionHandler completionHandler) {
    return checkErrorStateForFuture(future, std::any(), std::move(completionHandler));
}

bool QMCNWebService::checkErrorStateForFuture(const std::shared_ptr<QMCNFuture>& future, std::any customResultObject,
                                              CompletionHandler completionHandler) {
    // Wraps the plain handler in one that drops the status code and error id, so both families of
    // checks share one set of rules.
    return checkErrorStateForFutureWithErrors(
        future, std::move(customResultObject),
        [handler = std::move(completionHandler)](const std::any& result, long, const std::optional<std::string>&) {
            // The wrapper itself is never empty, so the shared check's own test can't notice a
            // missing handler; it has to be tested here.
            if (handler) handler(result);
        });
}

bool QMCNWebService::checkErrorStateForFutureWithErrors(const std::shared_ptr<QMCNFuture>& future,
                                                        CompletionHandlerWithErrors completionHandlerWithErrors) {
    return checkErrorStateForFutureWithErrors(future, std::any(), std::move(completionHandlerWithErrors));
}

bool QMCNWebService::checkErrorStateForFutureWithErrors(const std::shared_ptr<QMCNFuture>& future,
                                                        std::any customResultObject,
                                                        CompletionHandlerWithErrors completionHandlerWithErrors) {
    // Holding the delegate strongly for the whole check keeps it alive even if the authentication
    // handler or completion block releases it elsewhere.
    auto listener = delegate();
    // Cancellation is tested before the status, so a cancelled future counts as cancelled even if
    // it carries an HTTP response.
    if (future->canceled()) {
        if (listener) listener->serviceDataReceptionCanceledFromURL(self(), future->url());
        if (completionHandlerWithErrors) completionHandlerWithErrors(customResultObject, 0, std::nullopt);
        return false;
    }
    auto http = future->httpResponse();
    // Without an HTTP response the status is 0, which passes the test below: the check returns
    // true and the requester must deal with the future itself. Likewise 304 gives true, while 404
    // reports the failure and gives false. On true the completion block is not run.
    long statusCode = http ? http->statusCode() : 0;
    if (statusCode < 400) return true;
    // For 401 the order is authentication handler, delegate, completion block; the handler adds to
    // the normal failure path and doesn't replace it.
    if (statusCode == 401) {
        if (auto handler = authenticationErrorHandler()) handler();
    }
    if (listener) listener->serviceDataReceptionFailedFromURL(self(), future->url(), statusCode, className());
    if (completionHandlerWithErrors) completionHandlerWithErrors(customResultObject, statusCode, future->errorId());
    return false;
}

void QMCNWebService::futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>& future, foundation::ErrorPtr) {
    // Capturing the future by reference is sound only because the dispatch is synchronous; an
    // asynchronous one would have to copy it.
    QMCGCD::shared().dispatchSyncOnMainThread([this, &future] {
        auto listener = delegate();
        // A cancelled future ends here, so the service instance in its user info isn't told.
        if (future->canceled()) {
            if (listener) listener->serviceDataReceptionCanceledFromURL(self(), future->url());
            return;
        }
        std::shared_ptr<foundation::NSObject> instance;
        if (const auto* entry = future->userInfo().find(kQMDUserInfoServiceInstance)) {
            instance = entry->objectAs<foundation::NSObject>();
        }
        // The owner text names the service instance when the future carries one, otherwise this
        // class. No status is looked at here, so a future with status 500 is also announced as
        // received.
        auto owner = instance ? instance->className() : className();
        if (listener) listener->serviceDataReceivedFromURL(self(), future->url(), future->resultIsEmpty(), owner);
        // The service instance hears of the future too, unless it is this very service (which would loop).
        auto receiver = std::dynamic_pointer_cast<QMCNFutureDelegate>(instance);
        // Both sides are compared as QMCNFutureDelegate pointers, since with several base classes
        // that part of the object can have another address than the object itself.
        if (receiver && receiver.get() != static_cast<QMCNFutureDelegate*>(this)) {
            receiver->futureDataReceivedWithError(future, nullptr);
        }
    });
}

void QMCNWebService::sessionManagerTaskStartedForFuture(const std::shared_ptr<QMCNSessionManager>&,
                                                        const std::shared_ptr<QMCNFuture>& future) {
    if (foundation::Thread::isMainThread()) {
        if (auto listener = delegate()) listener->serviceLoadingDataFromURL(self(), future->url());
        return;
    }
    // The main queue may run the block after the service is gone, so it holds a weak pointer and
    // its own copy of the URL, not the future reference.
    std::weak_ptr<QMCNWebService> weak = self();
    foundation::DispatchQueue::main()->async([weak, url = future->url()] {
        auto service = weak.lock();
        if (!service) return;
        if (auto listener = service->delegate()) listener->serviceLoadingDataFromURL(service, url);
    });
}

void QMCNWebService::sessionManagerTaskCompletedForFuture(const std::shared_ptr<QMCNSessionManager>&,
                                                          const std::shared_ptr<QMCNFuture>& future) {
    QMCGCD::shared().dispatchSyncOnMainThread([this, &future] {
        if (auto listener = delegate()) {
            listener->serviceDataReceivedFromURL(self(), future->url(), future->resultIsEmpty(), className());
        }
        // Taken out under the lock but run after it: the block may call back into the service, and
        // mutex_ is not recursive. The shared pointer keeps the block alive once its map entry is
        // erased.
        std::shared_ptr<const CancelBlock> block;
        {
            std::lock_guard lock(mutex_);
            auto key = future->url().absoluteString();
            auto found = requestsCancelled_->find(key);
            if (found == requestsCancelled_->end()) return;
            block = found->second;
            auto blocks = *requestsCancelled_;
            // Erasing before the run makes the block run once and lets it register a new one for
            // the same URL without losing it.
            blocks.erase(key);
            requestsCancelled_ = std::make_shared<const RequestsCancelled>(std::move(blocks));
        }
        (*block)();
    });
}

void QMCNWebService::sessionManagerUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNSessionManager>&,
                                                                         const std::string& host) {
    QMCGCD::shared().dispatchSyncOnMainThread([this, &host] {
        if (auto listener = delegate()) listener->serviceUntrustedCertificateEncounteredAtHost(self(), host);
    });
}

foundation::HTTPHeaderFields QMCNWebService::sessionManagerDefaultHeaderFieldsForRequest(
    const std::shared_ptr<QMCNSessionManager>&, const foundation::URLRequest& request) {
    // No hop to the main thread: the caller needs the fields as the return value. With the
    // delegate gone, no fields are added.
    auto listener = delegate();
    if (!listener) return {};
    return listener->serviceDefaultHeaderFieldsForRequest(self(), request);
}

// Upload progress ends here; the service's delegate has no call for it.
void QMCNWebService::sessionManagerDidSendBodyData(const std::shared_ptr<QMCNSessionManager>&, std::int64_t,
                                                   std::int64_t, std::int64_t) {}

}  // namespace qmcore
