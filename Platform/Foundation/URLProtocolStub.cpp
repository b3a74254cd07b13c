/*
 * Stands in for a network transport and answers requests from handlers registered by URL text.
 * start() records the request and queues resolve(), which asks the handler and then leaves, holds,
 * delays or delivers the answer. An exchange stays in pending_ until deliver() or cancel() takes
 * it out, and whichever does so first ends it, so a client sees at most one completion. mutex_
 * guards the shared state and is released before handlers or clients are called.
 */
#include "Platform/Foundation/URLProtocolStub.hpp"

namespace foundation {

URLProtocolStub::Answer URLProtocolStub::Answer::with(int statusCode, std::string_view body, HTTPHeaderLines headers) {
    Answer answer;
    answer.statusCode = statusCode;
    answer.body = Data(body);
    answer.headers = std::move(headers);
    return answer;
}

URLProtocolStub::Answer URLProtocolStub::Answer::failure(URLError::Code code) {
    Answer answer;
    answer.error = URLError::make(code);
    return answer;
}

URLProtocolStub::URLProtocolStub() : queue_(DispatchQueue::serial("URLProtocolStub")) {}

// The stub calls shared_from_this(), which needs an object already owned by a shared_ptr.
std::shared_ptr<URLProtocolStub> URLProtocolStub::create() {
    return std::shared_ptr<URLProtocolStub>(new URLProtocolStub());
}

// The answer is captured by copy and copied again for each request, so it can be used repeatedly.
void URLProtocolStub::setAnswer(const std::string& url, Answer answer) {
    setHandler(url, [answer](const URLRequest&) { return answer; });
}

void URLProtocolStub::setHandler(const std::string& url, Handler handler) {
    std::lock_guard lock(mutex_);
    // A second handler for the same URL replaces the first. The key must equal the request's
    // absoluteString() exactly.
    handlers_[url] = std::move(handler);
}

void URLProtocolStub::setFallbackHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

std::vector<URLRequest> URLProtocolStub::recordedRequests() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::size_t URLProtocolStub::requestCount() const {
    std::lock_guard lock(mutex_);
    return recorded_.size();
}

std::size_t URLProtocolStub::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

// Held, delayed and never-answered exchanges count as pending too.
std::size_t URLProtocolStub::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::size_t URLProtocolStub::cancelledCount() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

URLSessionTransport::ExchangeId URLProtocolStub::start(const URLRequest& request, std::shared_ptr<Client> client) {
    ExchangeId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        recorded_.push_back(request);
        // The entry must exist before resolve() is queued, because resolve() takes a missing entry
        // for a cancelled exchange.
        pending_.emplace(id, Pending{request, std::move(client), nullptr});
    }
    // The handler is test code: it runs on the stub's queue, never under the caller's locks.
    std::weak_ptr<URLProtocolStub> weak = shared_from_this();
    // The weak pointer keeps queued work from prolonging the stub's life; if the stub is gone, the
    // work does nothing.
    queue_->async([weak, id] {
        if (auto stub = weak.lock()) stub->resolve(id);
    });
    return id;
}

void URLProtocolStub::resolve(ExchangeId id) {
    Handler handler;
    URLRequest request(std::nullopt);
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        // Cancelled before its turn, so the handler is not called.
        if (it == pending_.end()) return;
        request = it->second.request;
        auto url = request.url() ? request.url()->absoluteString() : std::string();
        if (auto h = handlers_.find(url); h != handlers_.end()) {
            // Copied so that it can run after the lock is released; a handler may then call
            // setHandler() or another method that takes the lock.
            handler = h->second;
        } else {
            handler = fallback_;
        }
    }
    Answer answer = handler ? handler(request) : Answer::failure(URLError::Code::cannotConnectToHost);
    // The order of the tests decides: never wins over hold, and hold over delay. The entry stays
    // pending until it is cancelled.
    if (answer.never) return;
    if (answer.hold) {
        std::lock_guard lock(mutex_);
        // The exchange may have been cancelled while the handler ran, so it is looked up again
        // under the lock that guards held_.
        if (pending_.count(id)) held_.emplace_back(id, std::move(answer));
        return;
    }
    if (answer.delay > 0) {
        std::weak_ptr<URLProtocolStub> weak = shared_from_this();
        // Read before the answer is moved into the work item.
        auto delay = answer.delay;
        auto item = DispatchWorkItem::create([weak, id, answer = std::move(answer)]() mutable {
            if (auto stub = weak.lock()) stub->deliver(id, std::move(answer));
        });
        {
            std::lock_guard lock(mutex_);
            auto it = pending_.find(id);
            if (it == pending_.end()) return;
            // Stored before scheduling so that cancel() can reach the item. If the exchange is
            // already gone, nothing is scheduled.
            it->second.delayed = item;
        }
        queue_->asyncAfter(delay, item);
        return;
    }
    deliver(id, std::move(answer));
}

void URLProtocolStub::deliver(ExchangeId id, Answer answer) {
    Pending pending{URLRequest(std::nullopt), nullptr, nullptr};
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Taking the entry out under the lock claims the exchange: a later cancel() finds nothing.
        // The local copy also keeps the client alive during the calls below.
        pending = std::move(it->second);
        pending_.erase(it);
    }
    auto& client = *pending.client;
    if (auto body = pending.request.httpBody(); body && !body->isEmpty() && !answer.error) {
        auto count = static_cast<std::int64_t>(body->count());
        // The upload is reported as one finished step: a 5-byte body gives 5, 5, 5.
        client.transportDidSendBodyData(count, count, count);
    }
    if (answer.error) {
        client.transportDidComplete(answer.error);
        return;
    }
    // The client relies on this order: response, then data if there is any, then completion with a
    // null error.
    client.transportDidReceiveResponse(answer.statusCode, answer.httpVersion, std::move(answer.headers));
    if (!answer.body.isEmpty()) client.transportDidReceiveData(std::move(answer.body));
    client.transportDidComplete(nullptr);
}

// Releases the oldest held answer. True means that delivery was queued, not that it has happened;
// a cancel() in between still stops it.
bool URLProtocolStub::releaseNext() {
    std::pair<ExchangeId, Answer> next;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) return false;
        next = std::move(held_.front());
        held_.pop_front();
    }
    std::weak_ptr<URLProtocolStub> weak = shared_from_this();
    queue_->async([weak, next = std::move(next)]() mutable {
        if (auto stub = weak.lock()) stub->deliver(next.first, std::move(next.second));
    });
    return true;
}

void URLProtocolStub::releaseAll() {
    while (releaseNext()) {
    }
}

// Drops the exchange without calling its client. One that is already finished or unknown is
// ignored and not counted.
void URLProtocolStub::cancel(ExchangeId exchange) {
    std::shared_ptr<DispatchWorkItem> delayed;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(exchange);
        if (it == pending_.end()) return;
        delayed = std::move(it->second.delayed);
        pending_.erase(it);
        // Otherwise heldCount() would include the cancelled exchange, and releaseNext() would
        // spend a call on it.
        std::erase_if(held_, [exchange](const auto& entry) { return entry.first == exchange; });
        ++cancelled_;
    }
    // Should the item run all the same, deliver() finds no entry and returns.
    if (delayed) delayed->cancel();
}

}  // namespace foundation
