#pragma once
// The request runner of the legacy web-service client. It owns one URL session
// whose callbacks arrive on the main operation queue, builds requests (verb,
// basic authorization, the delegate's default header fields), refuses a request
// whose twin is still running, one submitted again within a second, and every
// request while there is no network connection, and keeps one QMCNFuture per
// running request under the request's identity.
//
// Requests may be started from any thread; refusals are reported on the calling
// thread, everything else on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLCredential.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"

namespace qmcore {

enum class QMCNHTTPMethod : std::int32_t {
    GET = 0,
    HEAD = 1,
    POST = 2,
    PUT = 3,
    DELETE = 4,
    TRACE = 5,
    OPTIONS = 6,
    PATCH = 7
};

constexpr std::int32_t rawValue(QMCNHTTPMethod method) { return static_cast<std::int32_t>(method); }

/// The request's identity: the SHA-256 hex digest of its URL text, its verb and its body (when the
/// body is UTF-8). Requests that differ only in header fields share it; it is no unique number.
std::string identifier(const foundation::URLRequest& request);

class QMCNSessionManager;

class QMCNSessionManagerDelegate {
public:
    virtual ~QMCNSessionManagerDelegate() = default;
    /// On the thread that started the request.
    virtual void sessionManagerTaskStartedForFuture(const std::shared_ptr<QMCNSessionManager>& manager,
                                                    const std::shared_ptr<QMCNFuture>& future) = 0;
    /// A completion-block request has ended and its block has run.
    virtual void sessionManagerTaskCompletedForFuture(const std::shared_ptr<QMCNSessionManager>& manager,
                                                      const std::shared_ptr<QMCNFuture>& future) = 0;
    /// The server's certificate failed the trust evaluation; the request ends cancelled.
    virtual void sessionManagerUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNSessionManager>& manager,
                                                                     const std::string& host) = 0;
    /// Fields set on every request built, replacing fields of the same name. On the building thread.
    virtual foundation::HTTPHeaderFields sessionManagerDefaultHeaderFieldsForRequest(
        const std::shared_ptr<QMCNSessionManager>& manager, const foundation::URLRequest& request) = 0;
    virtual void sessionManagerDidSendBodyData(const std::shared_ptr<QMCNSessionManager>& manager,
                                               std::int64_t bytesSent, std::int64_t totalBytesSent,
                                               std::int64_t totalBytesExpectedToSend);
};

class QMCNSessionManager : public foundation::URLSessionDataDelegate,
                           public std::enable_shared_from_this<QMCNSessionManager> {
public:
    using CompletionHandler = QMCNFuture::CompletionHandler;
    using FailureHandler = foundation::UniqueFunction<void()>;
    using FuturesDictionary = std::map<std::string, std::shared_ptr<QMCNFuture>>;
    using RequestHistory = std::map<std::string, foundation::Date>;

    /// A repeat within this many seconds of the last attempt is refused.
    static constexpr foundation::TimeInterval duplicateRequestInterval = 1.0;
    /// History entries this old are dropped at the next submission.
    static constexpr foundation::TimeInterval requestHistoryLifetime = 5.0;

    /// The session is created with `configuration`, this manager as its delegate (held until
    /// finishSession) and the main operation queue. `credentialHost` is the one host whose Basic
    /// challenges are answered with the credential; without it no challenge is.
    static std::shared_ptr<QMCNSessionManager> create(foundation::URLSessionConfiguration configuration,
                                                      std::optional<foundation::URLCredential> credential,
                                                      std::weak_ptr<QMCNSessionManagerDelegate> delegate,
                                                      std::optional<std::string> credentialHost = std::nullopt);

    const std::optional<foundation::URLCredential>& credential() const { return credential_; }
    std::shared_ptr<QMCNSessionManagerDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<foundation::URLSession>& session() const { return session_; }
    const std::optional<std::string>& credentialHost() const { return credentialHost_; }
    FuturesDictionary futuresDict() const;
    RequestHistory requestHistory() const;
    /// A credential whose user name and password are both neither empty nor blank.
    bool useBasicAuthorization() const;

    /// A request for `url` with the verb, basic authorization and the delegate's default fields.
    foundation::URLRequest requestForURL(const foundation::URL& url, QMCNHTTPMethod method);

    /// Starts the request, or refuses it through `failureHandler` (running twin, repeat within a
    /// second, no connection, no URL). Raises QMCNSessionManagerNoCompletionHandlerException when a
    /// request that passed the gates has no completion handler.
    void requestDataUsingRequest(const foundation::URLRequest& request, CompletionHandler completionHandler,
                                 FailureHandler failureHandler);
    void requestDataFromURL(const foundation::URL& url, QMCNHTTPMethod method, CompletionHandler completionHandler,
                            FailureHandler failureHandler);
    /// The same gates; none when refused. Raises the exception above when `delegate` is gone.
    std::shared_ptr<QMCNFuture> requestDataUsingRequest(const foundation::URLRequest& request,
                                                        const std::weak_ptr<QMCNFutureDelegate>& delegate);
    std::shared_ptr<QMCNFuture> requestDataFromURL(const foundation::URL& url, QMCNHTTPMethod method,
                                                   const std::weak_ptr<QMCNFutureDelegate>& delegate);

    /// In no defined order.
    std::vector<std::shared_ptr<QMCNFuture>> futuresForRunningRequests() const;
    /// Cancels the running body-less GET request for `url`, if any, and forgets its last
    /// submission so it may be sent again at once. It stays running until the session reports it.
    void cancelRequestWithURL(const foundation::URL& url);
    /// Invalidates the session and cancels its tasks; the manager is unusable afterwards.
    void finishSession();

    /// The verb text; any value outside the enumeration gives "GET".
    static std::string nameForHTTPMethod(QMCNHTTPMethod method);
    /// Exact, case-sensitive; any other text ("GET" included) gives GET.
    static QMCNHTTPMethod HTTPMethodForName(std::string_view name);
    /// Whether the URL is exempt from the repeat rule (the legacy paths that are polled or paged).
    static bool isWhitelistedURL(const foundation::URL& url);

    /// The repeat rule. Every non-exempt call restarts the window of the request's identity and first
    /// drops history entries older than requestHistoryLifetime.
    bool requestAlreadySubmittedDuringTimeInterval(const foundation::URLRequest& request,
                                                   foundation::TimeInterval interval);

    // Session callbacks, on the main operation queue.
    void dataTaskDidReceiveResponse(
        const std::shared_ptr<foundation::URLSession>& session,
        const std::shared_ptr<foundation::URLSessionDataTask>& dataTask,
        const std::shared_ptr<const foundation::URLResponse>& response,
        foundation::UniqueFunction<void(foundation::URLSessionResponseDisposition)> completionHandler) override;
    void dataTaskDidReceiveData(const std::shared_ptr<foundation::URLSession>& session,
                                const std::shared_ptr<foundation::URLSessionDataTask>& dataTask,
                                const foundation::Data& data) override;
    void taskDidCompleteWithError(const std::shared_ptr<foundation::URLSession>& session,
                                  const std::shared_ptr<foundation::URLSessionTask>& task,
                                  foundation::ErrorPtr error) override;
    void taskDidSendBodyData(const std::shared_ptr<foundation::URLSession>& session,
                             const std::shared_ptr<foundation::URLSessionTask>& task, std::int64_t bytesSent,
                             std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didBecomeInvalidWithError(const std::shared_ptr<foundation::URLSession>& session,
                                   foundation::ErrorPtr error) override;
    /// Server trust: the platform's verdict decides; an untrusted server is reported and the
    /// challenge cancelled. Basic: the credential, for the credential host's first attempt only.
    void didReceiveChallenge(const std::shared_ptr<foundation::URLSession>& session,
                             const foundation::URLAuthenticationChallenge& challenge,
                             foundation::URLSessionChallengeCompletion completionHandler) override;

private:
    QMCNSessionManager(std::optional<foundation::URLCredential> credential,
                       std::weak_ptr<QMCNSessionManagerDelegate> delegate, std::optional<std::string> credentialHost);

    enum class Gate { passed, refused, noConnection };
    Gate checkGates(const foundation::URLRequest& request, const std::string& identity);
    /// Starts the task of a request that passed the gates; none when a twin started meanwhile.
    std::shared_ptr<QMCNFuture> start(const foundation::URLRequest& request, const std::string& identity,
                                      CompletionHandler completionHandler,
                                      const std::weak_ptr<QMCNFutureDelegate>& delegate);
    bool alreadySubmittedLocked(const std::string& identity, foundation::TimeInterval interval);
    std::shared_ptr<QMCNFuture> futureForTask(const foundation::URLSessionTask& task) const;

    const std::optional<foundation::URLCredential> credential_;
    const std::weak_ptr<QMCNSessionManagerDelegate> delegate_;
    const std::optional<std::string> credentialHost_;
    std::shared_ptr<foundation::URLSession> session_;

    // Both maps are replaced as a whole on each change, so a reader's copy never changes under it.
    mutable std::mutex mutex_;
    std::shared_ptr<const FuturesDictionary> futuresDict_;
    std::shared_ptr<const RequestHistory> requestHistory_;
};

}  // namespace qmcore
