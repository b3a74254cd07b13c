/*
 * Carries a request from submission to completion over one URL session. A request is hashed into
 * an identity, passes checkGates, and is registered by start before its task is resumed. The
 * session's callbacks then hash the task's original request again to find the future, feed it, and
 * at the end take it out of the map and complete it. The running futures and the submission
 * history are shared between the calling threads and the main queue, so both are touched under
 * mutex_, while futures, delegates and handlers are called with the mutex released.
 */
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNSessionManager.hpp"

#include <array>

#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Security/SecTrust.hpp"
#include "QMCore/Classes/QMCNetwork/QMCCHash.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNReachability/QMCNReachability.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"

namespace qmcore {

namespace {

constexpr std::string_view noCompletionHandlerReason =
    "No completion handler was supplied. The completion handler is necessary to inform the requester about the "
    "arrival of the requested data.";

// Strict UTF-8, as the platform decodes a body into text: no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes) {
    // Each pass decodes one scalar: the lead byte gives the length and the top bits, and every
    // continuation byte adds six more. C3 A9 starts with 0x03, and (0x03 << 6) | 0x29 gives 0xE9,
    // a valid two-byte scalar. An empty body passes.
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        std::uint32_t scalar;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            scalar = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            scalar = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            scalar = byte & 0x07;
        } else {
            // A stray continuation byte (80 to BF) or a lead byte from F8 up cannot start a
            // sequence.
            return false;
        }
        // Must come before the loop below, which reads length - 1 bytes ahead; a body that ends in
        // E2 82 is rejected here instead of being read past its end.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Smallest scalar that needs each length, indexed by the length itself; entries 0 and 1
        // only pad the table, since length is 2 to 4 here.
        static constexpr std::array<std::uint32_t, 5> minimum = {0, 0, 0x80, 0x800, 0x10000};
        // Examples of what is refused: C0 80 decodes to 0, below 0x80, so it is overlong; ED A0 80
        // gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000, above the last scalar.
        if (scalar < minimum[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Host names do not depend on letter case, so "Host" equals "host". The whole name must match:
// "a.host" is not "host".
bool sameHost(std::string_view a, std::string_view b) {
    return foundation::compare(a, b, foundation::CompareOptions::caseInsensitive) ==
           foundation::ComparisonResult::orderedSame;
}

}  // namespace

// The same text must come out at submission and in every session callback, because the digest is
// the key of both maps. The parts are joined without separators, a missing URL adds nothing, and a
// body that is not UTF-8 is left out, so it does not tell two requests apart.
std::string identifier(const foundation::URLRequest& request) {
    std::string text;
    if (request.url()) text += request.url()->absoluteString();
    text += request.httpMethod();
    if (const auto& body = request.httpBody(); body && isValidUTF8(body->view())) text += body->view();
    return QMCCHash::hashSHA256(text);
}

// Empty by default, so a delegate that has no use for upload progress need not override it.
void QMCNSessionManagerDelegate::sessionManagerDidSendBodyData(const std::shared_ptr<QMCNSessionManager>&, std::int64_t,
                                                               std::int64_t, std::int64_t) {}

// Both maps start as empty objects rather than null pointers, because the readers dereference them
// without a check. The session is still null here; create supplies it.
QMCNSessionManager::QMCNSessionManager(std::optional<foundation::URLCredential> credential,
                                       std::weak_ptr<QMCNSessionManagerDelegate> delegate,
                                       std::optional<std::string> credentialHost)
    : credential_(std::move(credential)),
      delegate_(std::move(delegate)),
      credentialHost_(std::move(credentialHost)),
      futuresDict_(std::make_shared<const FuturesDictionary>()),
      requestHistory_(std::make_shared<const RequestHistory>()) {}

// Two steps are needed: the session takes the manager as its delegate, so the manager must already
// be owned by a shared_ptr. That ownership is also what shared_from_this relies on later.
std::shared_ptr<QMCNSessionManager> QMCNSessionManager::create(foundation::URLSessionConfiguration configuration,
                                                               std::optional<foundation::URLCredential> credential,
                                                               std::weak_ptr<QMCNSessionManagerDelegate> delegate,
                                                               std::optional<std::string> credentialHost) {
    auto manager = std::shared_ptr<QMCNSessionManager>(
        new QMCNSessionManager(std::move(credential), std::move(delegate), std::move(credentialHost)));
    // The main queue makes the session's callbacks arrive on the main thread, where futures must
    // be touched.
    manager->session_ =
        foundation::URLSession::create(std::move(configuration), manager, foundation::OperationQueue::mainQueue());
    return manager;
}

// Returns a copy of the map, so later starts and completions do not show in it; the futures
// themselves are shared with the manager.
QMCNSessionManager::FuturesDictionary QMCNSessionManager::futuresDict() const {
    std::lock_guard lock(mutex_);
    return *futuresDict_;
}

QMCNSessionManager::RequestHistory QMCNSessionManager::requestHistory() const {
    std::lock_guard lock(mutex_);
    return *requestHistory_;
}

// requestForURL dereferences user name and password on the strength of this check, so it has to
// stay false whenever either is missing.
bool QMCNSessionManager::useBasicAuthorization() const {
    if (!credential_) return false;
    const auto& user = credential_->user();
    const auto& password = credential_->password();
    return !QMCUtilities::isNilOrEmpty(user ? std::optional<std::string_view>(*user) : std::nullopt) &&
           !QMCUtilities::isNilOrEmpty(password ? std::optional<std::string_view>(*password) : std::nullopt);
}

std::string QMCNSessionManager::nameForHTTPMethod(QMCNHTTPMethod method) {
    switch (method) {
        case QMCNHTTPMethod::GET:
            return std::string(QMCNHTTPMethodGET);
        case QMCNHTTPMethod::HEAD:
            return std::string(QMCNHTTPMethodHEAD);
        case QMCNHTTPMethod::POST:
            return std::string(QMCNHTTPMethodPOST);
        case QMCNHTTPMethod::PUT:
            return std::string(QMCNHTTPMethodPUT);
        case QMCNHTTPMethod::DELETE:
            return std::string(QMCNHTTPMethodDELETE);
        case QMCNHTTPMethod::TRACE:
            return std::string(QMCNHTTPMethodTRACE);
        case QMCNHTTPMethod::OPTIONS:
            return std::string(QMCNHTTPMethodOPTIONS);
        case QMCNHTTPMethod::PATCH:
            return std::string(QMCNHTTPMethodPATCH);
    }
    // Reached only by a value cast from an integer that matches no enumerator, since each
    // enumerator returns above.
    return std::string(QMCNHTTPMethodGET);
}

QMCNHTTPMethod QMCNSessionManager::HTTPMethodForName(std::string_view name) {
    if (name == QMCNHTTPMethodHEAD) return QMCNHTTPMethod::HEAD;
    if (name == QMCNHTTPMethodPOST) return QMCNHTTPMethod::POST;
    if (name == QMCNHTTPMethodPUT) return QMCNHTTPMethod::PUT;
    if (name == QMCNHTTPMethodDELETE) return QMCNHTTPMethod::DELETE;
    if (name == QMCNHTTPMethodTRACE) return QMCNHTTPMethod::TRACE;
    if (name == QMCNHTTPMethodOPTIONS) return QMCNHTTPMethod::OPTIONS;
    if (name == QMCNHTTPMethodPATCH) return QMCNHTTPMethod::PATCH;
    return QMCNHTTPMethod::GET;
}

// Looks for the fragments anywhere in the full URL text, not just at the start of the path. A
// fragment that ends in "?" matches only when a query follows directly: "/rs/real-estates?page=2"
// is exempt, "/rs/real-estates/7" is not.
bool QMCNSessionManager::isWhitelistedURL(const foundation::URL& url) {
    static constexpr std::array<std::string_view, 6> fragments = {
        "/rs/cities",        "/rs/mutable-real-estates",
        "/rs/real-estates?", "/rs/meta-data/real-estates/search-parameters?",
        "/rs/watchlist",     "/webtracking/4/getnumber"};
    constexpr auto options =
        foundation::CompareOptions::caseInsensitive | foundation::CompareOptions::diacriticInsensitive;
    const auto& text = url.absoluteString();
    for (auto fragment : fragments) {
        if (foundation::contains(text, fragment, options)) return true;
    }
    return false;
}

foundation::URLRequest QMCNSessionManager::requestForURL(const foundation::URL& url, QMCNHTTPMethod method) {
    foundation::URLRequest request(url);
    request.setHTTPMethod(nameForHTTPMethod(method));
    if (useBasicAuthorization()) {
        // User "u" and password "p" are joined to "u:p" and sent as "Basic dTpw".
        auto pair = *credential_->user() + ":" + *credential_->password();
        request.setValue("Basic " + foundation::base64EncodedString(pair), "Authorization");
    }
    // Runs last, so the delegate sees the verb and the authorization already in place, and a field
    // it returns under "Authorization" replaces the one set above.
    if (auto delegate = delegate_.lock()) {
        for (const auto& [name, value] :
             delegate->sessionManagerDefaultHeaderFieldsForRequest(shared_from_this(), request)) {
            request.setValue(value, name);
        }
    }
    return request;
}

// The caller must hold mutex_. Looks the identity up and records this attempt in one step, so two
// threads with the same request cannot both be told that it is new.
bool QMCNSessionManager::alreadySubmittedLocked(const std::string& identity, foundation::TimeInterval interval) {
    auto now = foundation::Clock::current().now();
    auto history = *requestHistory_;
    // Pruning comes before the lookup, so an interval longer than requestHistoryLifetime has no
    // further reach: an entry 6 seconds old is gone even when the interval is 10.
    std::erase_if(history,
                  [&](const auto& entry) { return now.timeIntervalSince(entry.second) >= requestHistoryLifetime; });
    bool submitted = false;
    if (auto found = history.find(identity); found != history.end()) {
        // The age is taken before the time is overwritten, and a refused attempt restarts the
        // window too. With an interval of 1.0, attempts at 0, 0.8 and 1.6 seconds give false,
        // true, true; one at 2.7 is 1.1 after the last and gives false. An age of exactly 1.0
        // still counts as a repeat.
        submitted = now.timeIntervalSince(found->second) <= interval;
        found->second = now;
    } else {
        history.emplace(identity, now);
    }
    requestHistory_ = std::make_shared<const RequestHistory>(std::move(history));
    return submitted;
}

// Not a plain query: asking records an attempt, so a call just before requestDataUsingRequest
// makes that submission count as a repeat. An exempt URL returns before the history is touched.
bool QMCNSessionManager::requestAlreadySubmittedDuringTimeInterval(const foundation::URLRequest& request,
                                                                   foundation::TimeInterval interval) {
    if (request.url() && isWhitelistedURL(*request.url())) return false;
    std::lock_guard lock(mutex_);
    return alreadySubmittedLocked(identifier(request), interval);
}

// The order decides what is recorded. A running twin is refused before the history is consulted,
// so its window does not restart. The connection is checked last, when the attempt is already in
// the history; a retry within a second of an offline attempt therefore ends as refused, not as
// noConnection.
QMCNSessionManager::Gate QMCNSessionManager::checkGates(const foundation::URLRequest& request,
                                                        const std::string& identity) {
    // A request without a URL could only end in a transport error; it is refused like a twin.
    if (!request.url()) return Gate::refused;
    {
        std::lock_guard lock(mutex_);
        if (futuresDict_->contains(identity)) return Gate::refused;
        // An exempt URL short-circuits here and leaves no history entry; for it only the running
        // twin and the connection count.
        if (!isWhitelistedURL(*request.url()) && alreadySubmittedLocked(identity, duplicateRequestInterval)) {
            return Gate::refused;
        }
    }
    if (!QMCNReachability::reachabilityForInternetConnection()->connectionAvailable()) return Gate::noConnection;
    return Gate::passed;
}

// The completion handler, when present, decides the kind of future and the delegate is then
// ignored. A null result means a twin won; the handler has been moved into the discarded future by
// then, so the caller has to report the refusal itself.
std::shared_ptr<QMCNFuture> QMCNSessionManager::start(const foundation::URLRequest& request,
                                                      const std::string& identity, CompletionHandler completionHandler,
                                                      const std::weak_ptr<QMCNFutureDelegate>& delegate) {
    auto task = session_->dataTask(request);
    auto future = completionHandler ? QMCNFuture::create(*request.url(), task, std::move(completionHandler))
                                    : QMCNFuture::create(*request.url(), task, delegate);
    {
        std::lock_guard lock(mutex_);
        // Another thread may have started the twin since the gates let this one through.
        if (futuresDict_->contains(identity)) {
            task->cancel();
            return nullptr;
        }
        // The published map is never edited in place: a copy is changed and swapped in, so a
        // reader that took the old pointer can go on iterating without the lock.
        auto futures = *futuresDict_;
        futures.emplace(identity, future);
        futuresDict_ = std::make_shared<const FuturesDictionary>(std::move(futures));
    }
    // Only after registration: a callback for a task that is not in the map finds no future and
    // cancels the task. The mutex is already released, as the delegate below may call back into
    // the manager and std::mutex cannot be locked twice by one thread.
    task->resume();
    if (auto managerDelegate = delegate_.lock())
        managerDelegate->sessionManagerTaskStartedForFuture(shared_from_this(), future);
    return future;
}

// The handler is checked after the gates, so a refused request without one ends quietly in
// failureHandler, and the exception is raised only for a request that would have started.
void QMCNSessionManager::requestDataUsingRequest(const foundation::URLRequest& request,
                                                 CompletionHandler completionHandler, FailureHandler failureHandler) {
    auto identity = identifier(request);
    auto gate = checkGates(request, identity);
    // Only a missing connection is announced; a refused twin or repeat is not. The notification
    // goes out before the failure handler runs.
    if (gate == Gate::noConnection)
        QMCNReachability::reachabilityForInternetConnection()->postReachabilityChangedNotification();
    if (gate != Gate::passed) {
        if (failureHandler) failureHandler();
        return;
    }
    if (!completionHandler) {
        foundation::NSException::raise(std::string(QMCNSessionManagerNoCompletionHandlerException),
                                       std::string(noCompletionHandlerReason));
    }
    // Null here means that another thread registered the same identity between the gates and
    // start.
    if (!start(request, identity, std::move(completionHandler), {}) && failureHandler) failureHandler();
}

void QMCNSessionManager::requestDataFromURL(const foundation::URL& url, QMCNHTTPMethod method,
                                            CompletionHandler completionHandler, FailureHandler failureHandler) {
    requestDataUsingRequest(requestForURL(url, method), std::move(completionHandler), std::move(failureHandler));
}

// Has no failure handler: a refusal by the gates and a lost race in start both come back as null.
std::shared_ptr<QMCNFuture> QMCNSessionManager::requestDataUsingRequest(
    const foundation::URLRequest& request, const std::weak_ptr<QMCNFutureDelegate>& delegate) {
    auto identity = identifier(request);
    auto gate = checkGates(request, identity);
    if (gate == Gate::noConnection)
        QMCNReachability::reachabilityForInternetConnection()->postReachabilityChangedNotification();
    if (gate != Gate::passed) return nullptr;
    // Checked before the task is made, because a future whose delegate is gone would have nobody
    // to hand its result to.
    if (delegate.expired()) {
        foundation::NSException::raise(std::string(QMCNSessionManagerNoCompletionHandlerException),
                                       std::string(noCompletionHandlerReason));
    }
    // The null handler makes start build the delegate kind of future.
    return start(request, identity, nullptr, delegate);
}

std::shared_ptr<QMCNFuture> QMCNSessionManager::requestDataFromURL(const foundation::URL& url, QMCNHTTPMethod method,
                                                                   const std::weak_ptr<QMCNFutureDelegate>& delegate) {
    return requestDataUsingRequest(requestForURL(url, method), delegate);
}

// Holds the lock just long enough to take the pointer; the map behind it no longer changes, so the
// copying can run unlocked.
std::vector<std::shared_ptr<QMCNFuture>> QMCNSessionManager::futuresForRunningRequests() const {
    std::shared_ptr<const FuturesDictionary> futures;
    {
        std::lock_guard lock(mutex_);
        futures = futuresDict_;
    }
    std::vector<std::shared_ptr<QMCNFuture>> running;
    running.reserve(futures->size());
    for (const auto& [identity, future] : *futures) running.push_back(future);
    return running;
}

// Rebuilds the GET request to get its identity. This finds the running one even if the delegate
// now returns other default fields, since header fields are not hashed. Without a running match
// the history stays as it is.
void QMCNSessionManager::cancelRequestWithURL(const foundation::URL& url) {
    auto identity = identifier(requestForURL(url, QMCNHTTPMethod::GET));
    std::shared_ptr<QMCNFuture> future;
    {
        std::lock_guard lock(mutex_);
        auto found = futuresDict_->find(identity);
        if (found == futuresDict_->end()) return;
        future = found->second;
        auto history = *requestHistory_;
        history.erase(identity);
        requestHistory_ = std::make_shared<const RequestHistory>(std::move(history));
    }
    // Called after the lock is released. The future stays in futuresDict_, because
    // taskDidCompleteWithError must still find it there to deliver its completion and remove it.
    future->cancelRequest();
}

void QMCNSessionManager::finishSession() { session_->invalidateAndCancel(); }

std::shared_ptr<QMCNFuture> QMCNSessionManager::futureForTask(const foundation::URLSessionTask& task) const {
    // The original request is used because a redirect changes the task's current one, and with it
    // the URL that went into the key.
    auto identity = identifier(task.originalRequest());
    std::lock_guard lock(mutex_);
    auto found = futuresDict_->find(identity);
    // Only the future of this very task: a stray task (one that lost a race to its twin) feeds nothing.
    if (found == futuresDict_->end() || found->second->sessionTask().get() != &task) return nullptr;
    return found->second;
}

void QMCNSessionManager::dataTaskDidReceiveResponse(
    const std::shared_ptr<foundation::URLSession>&, const std::shared_ptr<foundation::URLSessionDataTask>& dataTask,
    const std::shared_ptr<const foundation::URLResponse>& response,
    foundation::UniqueFunction<void(foundation::URLSessionResponseDisposition)> completionHandler) {
    // The session waits for a disposition, so completionHandler is called on both paths. The
    // future takes the response first, since that gives it the fresh buffer the following data is
    // appended to.
    auto future = futureForTask(*dataTask);
    if (!future) {
        completionHandler(foundation::URLSessionResponseDisposition::cancel);
        return;
    }
    future->requestReceivedResponse(dataTask->originalRequest(), response);
    completionHandler(foundation::URLSessionResponseDisposition::allow);
}

void QMCNSessionManager::dataTaskDidReceiveData(const std::shared_ptr<foundation::URLSession>&,
                                                const std::shared_ptr<foundation::URLSessionDataTask>& dataTask,
                                                const foundation::Data& data) {
    if (auto future = futureForTask(*dataTask)) {
        future->appendData(data);
    } else {
        dataTask->cancel();
    }
}

// Finds and removes the future under one lock, so it is completed at most once. The task is
// compared as well as the identity; otherwise the end of a stray task would remove its running
// twin.
void QMCNSessionManager::taskDidCompleteWithError(const std::shared_ptr<foundation::URLSession>&,
                                                  const std::shared_ptr<foundation::URLSessionTask>& task,
                                                  foundation::ErrorPtr error) {
    auto identity = identifier(task->originalRequest());
    std::shared_ptr<QMCNFuture> future;
    {
        std::lock_guard lock(mutex_);
        auto found = futuresDict_->find(identity);
        if (found != futuresDict_->end() && found->second->sessionTask() == task) {
            future = found->second;
            auto futures = *futuresDict_;
            // Removed before the completion runs, so a block that submits the same request again,
            // as when polling an exempt URL, is not refused as its own twin.
            futures.erase(identity);
            futuresDict_ = std::make_shared<const FuturesDictionary>(std::move(futures));
        }
    }
    if (!future) {
        task->cancel();
        return;
    }
    // Read before completing: the future's delegate may be released during the call, and an
    // expired delegate would make the future look block-based afterwards.
    bool blockBased = future->isBlockBased();
    future->requestCompletedWithResponse(task->response(), std::move(error));
    if (!blockBased) return;
    if (auto delegate = delegate_.lock()) delegate->sessionManagerTaskCompletedForFuture(shared_from_this(), future);
}

void QMCNSessionManager::taskDidSendBodyData(const std::shared_ptr<foundation::URLSession>&,
                                             const std::shared_ptr<foundation::URLSessionTask>&, std::int64_t bytesSent,
                                             std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) {
    if (auto delegate = delegate_.lock()) {
        delegate->sessionManagerDidSendBodyData(shared_from_this(), bytesSent, totalBytesSent,
                                                totalBytesExpectedToSend);
    }
}

void QMCNSessionManager::didBecomeInvalidWithError(const std::shared_ptr<foundation::URLSession>&,
                                                   foundation::ErrorPtr) {}

// Each path calls completionHandler exactly once. Server trust and Basic are handled here;
// anything else, and a Basic challenge that fails a condition below, goes to the platform's
// default handling.
void QMCNSessionManager::didReceiveChallenge(const std::shared_ptr<foundation::URLSession>&,
                                             const foundation::URLAuthenticationChallenge& challenge,
                                             foundation::URLSessionChallengeCompletion completionHandler) {
    const auto& space = challenge.protectionSpace();
    if (space.authenticationMethod() == foundation::NSURLAuthenticationMethodServerTrust) {
        // The null argument drops the reason for a failure; only the verdict is used.
        if (security::SecTrustEvaluateWithError(space.serverTrust(), nullptr)) {
            completionHandler(foundation::URLSessionAuthChallengeDisposition::useCredential,
                              foundation::URLCredential(space.serverTrust()));
            return;
        }
        // The delegate hears of the host before the challenge is cancelled, thus before the
        // request's completion reports the failure.
        if (auto delegate = delegate_.lock()) {
            delegate->sessionManagerUntrustedCertificateEncounteredAtHost(shared_from_this(), space.host());
        }
        completionHandler(foundation::URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, std::nullopt);
        return;
    }
    // The credential goes to its own host only, and only once: a rejected credential is not offered again.
    if (space.authenticationMethod() == foundation::NSURLAuthenticationMethodHTTPBasic && useBasicAuthorization() &&
        credentialHost_ && sameHost(space.host(), *credentialHost_) && challenge.previousFailureCount() == 0) {
        completionHandler(foundation::URLSessionAuthChallengeDisposition::useCredential, credential_);
        return;
    }
    completionHandler(foundation::URLSessionAuthChallengeDisposition::performDefaultHandling, std::nullopt);
}

}  // namespace qmcore
