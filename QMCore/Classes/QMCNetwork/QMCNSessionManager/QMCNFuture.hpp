#pragma once
// One request of the legacy web-service client, in flight or finished. The
// session manager creates it when it starts the request's task and feeds it the
// session's events; when the request ends the future hands itself to its
// completion block or to its delegate. It interprets nothing: a transport error
// stays in error(), an HTTP error status in response(), for the web service's
// error check. Futures are touched on the main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/Value.hpp"

namespace qmcore {

class QMCNFuture;

class QMCNFutureDelegate {
public:
    virtual ~QMCNFutureDelegate() = default;
    /// The request has ended; `error` is its transport error, or null.
    virtual void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>& future, foundation::ErrorPtr error) = 0;
};

class QMCNFuture final : public std::enable_shared_from_this<QMCNFuture> {
public:
    using CompletionHandler = foundation::UniqueFunction<void(const std::shared_ptr<QMCNFuture>& future)>;

    /// Room the body buffer starts with when the response announces no length.
    static constexpr std::size_t defaultDataCapacity = 1024;
    /// The most an announced length reserves up front, so a bogus length cannot exhaust memory.
    static constexpr std::size_t maximumInitialDataCapacity = 4 * 1024 * 1024;

    static std::shared_ptr<QMCNFuture> create(foundation::URL url,
                                              std::shared_ptr<foundation::URLSessionTask> sessionTask,
                                              CompletionHandler completionHandler);
    static std::shared_ptr<QMCNFuture> create(foundation::URL url,
                                              std::shared_ptr<foundation::URLSessionTask> sessionTask,
                                              std::weak_ptr<QMCNFutureDelegate> delegate);

    bool dataHasArrived() const { return dataHasArrived_; }
    bool canceled() const { return canceled_; }
    const foundation::URL& url() const { return url_; }
    /// None until a response arrives.
    const std::shared_ptr<const foundation::URLResponse>& response() const { return response_; }
    const std::shared_ptr<foundation::URLSessionTask>& sessionTask() const { return sessionTask_; }
    /// The transport error the task ended with, or null.
    const foundation::ErrorPtr& error() const { return error_; }
    /// The body received so far; none until the first response arrives.
    const std::optional<foundation::Data>& data() const { return data_; }
    /// The requester's own entries. Under kQMDUserInfoServiceInstance it may hold a
    /// service object, stored as Value::object(std::shared_ptr<foundation::NSObject>).
    foundation::ValueDictionary& userInfo() { return userInfo_; }
    const foundation::ValueDictionary& userInfo() const { return userInfo_; }
    /// Until the request has ended; the block is released once it has run.
    bool hasCompletionHandler() const { return static_cast<bool>(completionHandler_); }
    std::shared_ptr<QMCNFutureDelegate> delegate() const { return delegate_.lock(); }

    /// The request the task was created with (none without a task).
    std::optional<foundation::URLRequest> request() const;
    /// True when no delegate is set.
    bool isBlockBased() const { return delegate_.expired(); }
    /// The body has no bytes, or there is no body.
    bool resultIsEmpty() const { return !data_ || data_->isEmpty(); }
    /// The response when it is an HTTP response.
    std::shared_ptr<const foundation::HTTPURLResponse> httpResponse() const;

    /// Keeps the response and starts a new, empty body buffer.
    void requestReceivedResponse(const foundation::URLRequest& request,
                                 std::shared_ptr<const foundation::URLResponse> response);
    void appendData(const foundation::Data& bytes);
    /// Keeps both, marks the data as arrived, then tells the delegate, else runs the completion block.
    void requestCompletedWithResponse(std::shared_ptr<const foundation::URLResponse> response,
                                      foundation::ErrorPtr error);
    /// Cancels the task; the completion still arrives later through the session.
    void cancelRequest();

    /// The text under "reason" of a JSON object body; none for any other body.
    std::optional<std::string> errorId() const;
    /// A multi-line text for diagnostics: request URL, method and header fields, response status and
    /// header fields. Never a body (the two flags change nothing), and never the value of a field
    /// that carries credentials ("Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie",
    /// in any letter case).
    std::string descriptionIncludingRequestData(bool includingRequestData, bool includingResponseData) const;

private:
    QMCNFuture(foundation::URL url, std::shared_ptr<foundation::URLSessionTask> sessionTask);

    bool dataHasArrived_ = false;
    bool canceled_ = false;
    foundation::URL url_;
    std::shared_ptr<const foundation::URLResponse> response_;
    std::shared_ptr<foundation::URLSessionTask> sessionTask_;
    foundation::ErrorPtr error_;
    std::optional<foundation::Data> data_;
    foundation::ValueDictionary userInfo_;
    CompletionHandler completionHandler_;
    std::weak_ptr<QMCNFutureDelegate> delegate_;
};

}  // namespace qmcore
