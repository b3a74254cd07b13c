#pragma once
// URL loading sessions. A session runs data tasks over its transport (libcurl's
// multi interface on one worker thread, or a test stub) and delivers every
// callback, completion handlers included, on its delegate queue: the operation
// queue given at creation, or a serial queue of its own.
//
// The session follows redirects itself (at most 16): 301, 302 and 303 turn a
// POST into a body-less GET; a redirect to another scheme, host or port drops
// the Authorization and Cookie fields, so credentials never reach another
// host. TLS peers and host names are always verified; a server that fails
// becomes a server-trust challenge for the delegate and the task then ends
// with serverCertificateUntrusted (or cancelled, when the delegate cancels).
//
// A session with a delegate holds it strongly until the session is
// invalidated; URLSession::shared() is never invalidated.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/URLCredential.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace foundation {

class URLSession;
class URLSessionTransport;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
public:
    enum class State { running = 0, suspended = 1, canceling = 2, completed = 3 };

    virtual ~URLSessionTask();
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    /// Unique within its session.
    std::size_t taskIdentifier() const { return identifier_; }
    /// The request the task was created with.
    const URLRequest& originalRequest() const;
    /// The request being loaded: the original until a redirect replaces it.
    URLRequest currentRequest() const;
    /// The final response, once it has arrived.
    std::shared_ptr<const URLResponse> response() const;
    /// The error the task ended with, once completed.
    ErrorPtr error() const;
    State state() const;
    std::int64_t countOfBytesReceived() const;
    std::int64_t countOfBytesSent() const;

    /// Starts a suspended task; does nothing otherwise.
    void resume();
    /// Ends the task with the cancelled error, exactly once, unless it has
    /// completed already. Any thread.
    void cancel();

    struct Core;

protected:
    explicit URLSessionTask(std::size_t identifier);

private:
    friend class URLSession;
    const std::size_t identifier_;
    std::shared_ptr<Core> core_;
};

class URLSessionDataTask final : public URLSessionTask {
public:
    using CompletionHandler =
        UniqueFunction<void(std::optional<Data> data, std::shared_ptr<const URLResponse> response, ErrorPtr error)>;

    /// Made by its session only (the key is the session's); public for one allocation with its count.
    class Key {
        friend class URLSession;
        Key() = default;
    };
    URLSessionDataTask(Key, std::size_t identifier) : URLSessionTask(identifier) {}
};

enum class URLSessionAuthChallengeDisposition {
    useCredential,
    performDefaultHandling,
    cancelAuthenticationChallenge,
    rejectProtectionSpace,
};

enum class URLSessionResponseDisposition { cancel, allow };

using URLSessionChallengeCompletion =
    UniqueFunction<void(URLSessionAuthChallengeDisposition disposition, std::optional<URLCredential> credential)>;

/// Every method has a default that lets the load go on; all run on the delegate queue.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    /// The last call a session makes to its delegate.
    virtual void didBecomeInvalidWithError(const std::shared_ptr<URLSession>& session, ErrorPtr error);
    /// Session-wide challenges (server trust). The default handling applies when not overridden.
    virtual void didReceiveChallenge(const std::shared_ptr<URLSession>& session,
                                     const URLAuthenticationChallenge& challenge,
                                     URLSessionChallengeCompletion completionHandler);
};

class URLSessionTaskDelegate : public URLSessionDelegate {
public:
    /// Defaults to the session-wide didReceiveChallenge.
    virtual void taskDidReceiveChallenge(const std::shared_ptr<URLSession>& session,
                                         const std::shared_ptr<URLSessionTask>& task,
                                         const URLAuthenticationChallenge& challenge,
                                         URLSessionChallengeCompletion completionHandler);
    virtual void taskDidSendBodyData(const std::shared_ptr<URLSession>& session,
                                     const std::shared_ptr<URLSessionTask>& task, std::int64_t bytesSent,
                                     std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend);
    /// Not called for tasks with a completion handler.
    virtual void taskDidCompleteWithError(const std::shared_ptr<URLSession>& session,
                                          const std::shared_ptr<URLSessionTask>& task, ErrorPtr error);
};

/// Response and data calls reach it only for tasks created without a completion handler.
class URLSessionDataDelegate : public URLSessionTaskDelegate {
public:
    /// Data and completion wait until `completionHandler` is called (from any thread).
    virtual void dataTaskDidReceiveResponse(const std::shared_ptr<URLSession>& session,
                                            const std::shared_ptr<URLSessionDataTask>& dataTask,
                                            const std::shared_ptr<const URLResponse>& response,
                                            UniqueFunction<void(URLSessionResponseDisposition)> completionHandler);
    virtual void dataTaskDidReceiveData(const std::shared_ptr<URLSession>& session,
                                        const std::shared_ptr<URLSessionDataTask>& dataTask, const Data& data);
};

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    /// The process's session: default configuration, no delegate, its own serial queue.
    static const std::shared_ptr<URLSession>& shared();
    /// `delegateQueue` none: a new serial operation queue of the session.
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
                                              std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                              std::shared_ptr<OperationQueue> delegateQueue = nullptr);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    /// A copy of the configuration the session was created with.
    const URLSessionConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<URLSessionDelegate> delegate() const;
    const std::shared_ptr<OperationQueue>& delegateQueue() const { return delegateQueue_; }

    /// A suspended task that reports to the delegate.
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request);
    /// A suspended task that hands body, response and error to `completionHandler`:
    /// on success a body (possibly empty) and the response; on failure no body and the error.
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request,
                                                 URLSessionDataTask::CompletionHandler completionHandler);
    /// The same, the request moved into the task rather than copied.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest&& request,
                                                 URLSessionDataTask::CompletionHandler completionHandler);
    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url,
                                                 URLSessionDataTask::CompletionHandler completionHandler);

    /// No new tasks start; running ones finish, then the delegate hears
    /// didBecomeInvalidWithError and is released. Tasks created afterwards end
    /// with the cancelled error when resumed.
    void finishTasksAndInvalidate();
    /// The same, cancelling every unfinished task first.
    void invalidateAndCancel();

    struct Impl;

private:
    friend class URLSessionTask;
    friend struct URLSessionTask::Core;
    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<OperationQueue> delegateQueue, bool isShared);
    std::shared_ptr<URLSessionDataTask> makeTask(URLRequest request,
                                                 URLSessionDataTask::CompletionHandler completionHandler);
    bool enterRunning(const std::shared_ptr<URLSessionDataTask>& task);
    void leaveRunning(std::size_t identifier);
    void forget(std::size_t identifier);

    URLSessionConfiguration configuration_;
    std::shared_ptr<OperationQueue> delegateQueue_;
    std::shared_ptr<URLSessionTransport> transport_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
