#pragma once
// The older code's client of one remote service of the legacy API. It owns a
// session manager (and is its delegate), relays the manager's events to its own
// delegate on the main thread, and offers the error check every requester runs
// on a finished request: cancelled, and HTTP statuses of 400 and more, are
// failures; anything else (a transport error included) leaves the future to the
// requester.

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLCredential.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNSessionManager.hpp"

namespace qmcore {

class QMCNWebService;

/// Every call arrives on the main thread.
class QMCNWebServiceDelegate {
public:
    virtual ~QMCNWebServiceDelegate() = default;
    virtual void serviceLoadingDataFromURL(const std::shared_ptr<QMCNWebService>& service,
                                           const foundation::URL& url) = 0;
    /// `owner` is the class name of the service (or of the future's service instance).
    virtual void serviceDataReceivedFromURL(const std::shared_ptr<QMCNWebService>& service, const foundation::URL& url,
                                            bool resultEmpty, const std::string& owner) = 0;
    virtual void serviceDataReceptionCanceledFromURL(const std::shared_ptr<QMCNWebService>& service,
                                                     const foundation::URL& url) = 0;
    virtual void serviceDataReceptionFailedFromURL(const std::shared_ptr<QMCNWebService>& service,
                                                   const foundation::URL& url, long statusCode,
                                                   const std::string& owner) = 0;
    virtual void serviceUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNWebService>& service,
                                                              const std::string& host);
    /// Called on the thread that builds the request.
    virtual foundation::HTTPHeaderFields serviceDefaultHeaderFieldsForRequest(
        const std::shared_ptr<QMCNWebService>& service, const foundation::URLRequest& request);
};

class QMCNWebService final : public foundation::NSObject,
                             public QMCNSessionManagerDelegate,
                             public QMCNFutureDelegate,
                             public std::enable_shared_from_this<QMCNWebService> {
public:
    using AuthenticationErrorHandler = std::function<void()>;
    using CancelBlock = std::function<void()>;
    using RequestsCancelled = std::map<std::string, std::shared_ptr<const CancelBlock>>;
    /// The result object, or an empty any for none.
    using CompletionHandler = foundation::UniqueFunction<void(const std::any& resultObject)>;
    using CompletionHandlerWithErrors = foundation::UniqueFunction<void(const std::any& resultObject, long statusCode,
                                                                        const std::optional<std::string>& errorId)>;

    /// No configuration: the ephemeral one, reloading and ignoring locally cached data. The credential
    /// is answered to Basic challenges of the base URL's host only.
    static std::shared_ptr<QMCNWebService> create(std::optional<foundation::URLSessionConfiguration> configuration,
                                                  std::optional<foundation::URLCredential> credential,
                                                  foundation::URL baseURL, std::string clientIdentifier,
                                                  std::weak_ptr<QMCNWebServiceDelegate> delegate);
    /// Finishes the session manager's session, cancelling its tasks.
    ~QMCNWebService() override;

    /// "QMCNWebService": the owner text of the delegate calls.
    std::string className() const override;

    std::shared_ptr<QMCNWebServiceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMCNWebServiceDelegate> delegate);
    const std::shared_ptr<QMCNSessionManager>& sessionManager() const { return sessionManager_; }
    const foundation::URL& baseURL() const { return baseURL_; }
    const std::string& clientIdentifier() const { return clientIdentifier_; }
    AuthenticationErrorHandler authenticationErrorHandler() const;
    /// Run by the error check on status 401, before the delegate hears of the failure.
    void setAuthenticationErrorHandler(AuthenticationErrorHandler handler);
    /// Blocks by URL text, each waiting for its cancelled request to finish.
    RequestsCancelled requestsCancelled() const;

    /// Cancels every running body-less GET request; requests with another verb or a body go on.
    void cancelAllRequests();
    /// Cancels the future's request (if it is a running GET without body) and, when given, runs
    /// `completion` once a request for that URL has finished; a later block for the URL replaces it.
    /// Main thread.
    void cancelRequestForFuture(const std::shared_ptr<QMCNFuture>& future, CancelBlock completion);

    // The error check, for a finished future: true when the requester may use it. On false
    // the block has been called with the result object (status 0 for a cancelled request).
    bool checkErrorStateForFuture(const std::shared_ptr<QMCNFuture>& future, CompletionHandler completionHandler);
    bool checkErrorStateForFuture(const std::shared_ptr<QMCNFuture>& future, std::any customResultObject,
                                  CompletionHandler completionHandler);
    bool checkErrorStateForFutureWithErrors(const std::shared_ptr<QMCNFuture>& future,
                                            CompletionHandlerWithErrors completionHandlerWithErrors);
    bool checkErrorStateForFutureWithErrors(const std::shared_ptr<QMCNFuture>& future, std::any customResultObject,
                                            CompletionHandlerWithErrors completionHandlerWithErrors);

    // Delegate futures: the delegate hears of the end; the receiver of the future runs the check.
    void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>& future, foundation::ErrorPtr error) override;

    // The session manager's events.
    void sessionManagerTaskStartedForFuture(const std::shared_ptr<QMCNSessionManager>& manager,
                                            const std::shared_ptr<QMCNFuture>& future) override;
    void sessionManagerTaskCompletedForFuture(const std::shared_ptr<QMCNSessionManager>& manager,
                                              const std::shared_ptr<QMCNFuture>& future) override;
    void sessionManagerUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNSessionManager>& manager,
                                                             const std::string& host) override;
    foundation::HTTPHeaderFields sessionManagerDefaultHeaderFieldsForRequest(
        const std::shared_ptr<QMCNSessionManager>& manager, const foundation::URLRequest& request) override;
    void sessionManagerDidSendBodyData(const std::shared_ptr<QMCNSessionManager>& manager, std::int64_t bytesSent,
                                       std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;

private:
    QMCNWebService(foundation::URL baseURL, std::string clientIdentifier,
                   std::weak_ptr<QMCNWebServiceDelegate> delegate);
    std::shared_ptr<QMCNWebService> self();

    mutable std::mutex mutex_;
    std::weak_ptr<QMCNWebServiceDelegate> delegate_;
    std::shared_ptr<QMCNSessionManager> sessionManager_;
    const foundation::URL baseURL_;
    const std::string clientIdentifier_;
    AuthenticationErrorHandler authenticationErrorHandler_;
    std::shared_ptr<const RequestsCancelled> requestsCancelled_;
};

}  // namespace qmcore
