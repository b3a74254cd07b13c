#pragma once
// A scripted transport for tests: a session created over it (configuration's
// `transport`) sends nothing to the network. Each request gets the answer set
// for its URL, or the one its handler returns; answers may be held until the
// test releases them, delayed on the process clock (so a manual clock decides
// when they come), never come (the session's time-out ends the task), or be
// transport failures. Every request is recorded as it went out, session header
// fields and cookies included.
//
// Answers are delivered, and handlers run, on a serial queue of the stub.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLSessionTransport.hpp"

namespace foundation {

class URLProtocolStub final : public URLSessionTransport, public std::enable_shared_from_this<URLProtocolStub> {
public:
    struct Answer {
        int statusCode = 200;
        HTTPHeaderLines headers;
        Data body;
        /// A transport failure instead of an answer.
        ErrorPtr error;
        /// Kept until releaseNext or releaseAll.
        bool hold = false;
        /// Never answered; only cancelling (or the session's time-out) ends it.
        bool never = false;
        /// Seconds of clock uptime before the answer comes.
        TimeInterval delay = 0;
        std::string httpVersion = "HTTP/1.1";

        static Answer with(int statusCode, std::string_view body = {}, HTTPHeaderLines headers = {});
        static Answer failure(URLError::Code code);
    };
    using Handler = std::function<Answer(const URLRequest& request)>;

    static std::shared_ptr<URLProtocolStub> create();

    /// The answer to every request for `url` (its absolute text, query included).
    void setAnswer(const std::string& url, Answer answer);
    void setHandler(const std::string& url, Handler handler);
    /// Answers requests no URL entry matches; by default they fail with cannotConnectToHost.
    void setFallbackHandler(Handler handler);

    std::vector<URLRequest> recordedRequests() const;
    std::size_t requestCount() const;
    /// Answers held and not yet released.
    std::size_t heldCount() const;
    /// Releases the earliest held answer; false when none is held.
    bool releaseNext();
    void releaseAll();
    /// Exchanges started and neither answered nor cancelled.
    std::size_t pendingCount() const;
    std::size_t cancelledCount() const;

    ExchangeId start(const URLRequest& request, std::shared_ptr<Client> client) override;
    void cancel(ExchangeId exchange) override;

private:
    URLProtocolStub();
    struct Pending {
        URLRequest request;
        std::shared_ptr<Client> client;
        std::shared_ptr<DispatchWorkItem> delayed;
    };
    void resolve(ExchangeId id);
    void deliver(ExchangeId id, Answer answer);

    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    ExchangeId nextId_ = 1;
    std::map<std::string, Handler> handlers_;
    Handler fallback_;
    std::vector<URLRequest> recorded_;
    std::map<ExchangeId, Pending> pending_;
    std::deque<std::pair<ExchangeId, Answer>> held_;
    std::size_t cancelled_ = 0;
};

}  // namespace foundation
