/*
 * Runs HTTP loads as tasks of a session. makeTask joins a task to its core; resume registers it
 * with the session and starts an exchange on the transport, whose events come back to the core
 * through an ExchangeClient. The core follows redirects, watches time-outs, waits for delegate
 * decisions and decides the end once, in finishLocked. Blocks for the delegate queue are collected
 * under the core's mutex and queued after its release. The session's mutex may be taken while a
 * core's is held, so it must not be held when resuming or cancelling a task.
 */
#include "Platform/Foundation/URLSession.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/HTTPCookie.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/URLSessionCurlTransport.hpp"
#include "Platform/Foundation/URLSessionTransport.hpp"

namespace foundation {

namespace {

// Counts redirects followed: once 16 have been, the next redirect answer ends the task with
// httpTooManyRedirects.
constexpr int maximumRedirects = 16;

// Decides whether credentials may travel on to another URL. Scheme and host are stored in lower
// case and the port is filled in, so member-wise comparison is enough: host Example.com over HTTP
// with no port equals example.com with port 80.
struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;
    friend bool operator==(const Origin&, const Origin&) = default;
};

// None for a missing URL or one without a scheme, and two such results compare equal. A scheme
// other than http or https with no port of its own gets port 0.
std::optional<Origin> originOf(const std::optional<URL>& url) {
    if (!url || !url->scheme()) return std::nullopt;
    Origin origin{asciiLowercased(*url->scheme()), asciiLowercased(url->host().value_or("")), 0};
    origin.port = url->port().value_or(origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : 0);
    return origin;
}

// Adding 32 turns 'A' (65) into 'a' (97). Bytes outside A to Z compare as they are, so the result
// does not depend on the locale.
bool sameASCIIText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Checked before an exchange starts and for a redirect's target; the code handling an exchange
// dereferences url() on the strength of it.
bool isHTTPURL(const std::optional<URL>& url) {
    if (!url) return false;
    // Read from the parts in place: a percent-encoded host is empty exactly when its decoded form is.
    const auto& parts = url->parts();
    if (!parts.scheme || !(sameASCIIText(*parts.scheme, "http") || sameASCIIText(*parts.scheme, "https"))) return false;
    std::string_view host = parts.host;
    // One character cannot be both brackets, so the host has at least two here and size() - 2
    // cannot wrap. "[]" leaves an empty host and is refused.
    if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
    return parts.hasAuthority && !host.empty();
}

// Same origin, without working it out for the common case of a URL compared with itself.
bool sameOrigin(const std::optional<URL>& a, const std::optional<URL>& b) {
    if (a && b && *a == *b) return true;
    return originOf(a) == originOf(b);
}

// The failures that didComplete puts to a delegate as a server trust challenge. An error outside
// this list ends the task without asking.
bool isCertificateFailure(const ErrorPtr& error) {
    using Code = URLError::Code;
    for (auto code : {Code::serverCertificateUntrusted, Code::serverCertificateHasBadDate,
                      Code::serverCertificateHasUnknownRoot, Code::serverCertificateNotYetValid}) {
        if (URLError::matches(error, code)) return true;
    }
    return false;
}

// The lines' texts move into the fields rather than being copied.
HTTPHeaderFields joinedFields(HTTPHeaderLines&& lines) {
    HTTPHeaderFields fields;
    for (auto& [name, value] : lines) {
        // The map ignores case, so a repeated name joins the first one under its spelling: "Vary:
        // a" then "vary: b" gives "Vary: a, b". The search has to come before `name` is moved
        // from.
        auto it = fields.lower_bound(name);
        if (it == fields.end() || fields.key_comp()(name, it->first)) {
            fields.emplace_hint(it, std::move(name), std::move(value));
        } else {
            it->second.append(", ").append(value);
        }
    }
    return fields;
}

/// The request a redirect answer leads to, or none when the answer is final.
std::optional<URLRequest> redirectRequest(const URLRequest& current, int status, const HTTPHeaderFields& fields) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
    auto location = fields.find("Location");
    // With no Location, or with one that does not lead to an HTTP URL, the redirect answer itself
    // is passed on as the final response.
    if (location == fields.end() || !current.url()) return std::nullopt;
    auto target = URL::create(location->second, *current.url());
    if (!target || !isHTTPURL(*target)) return std::nullopt;
    // The caller passes the task's request, not the amended one that was sent, so configured
    // headers and stored cookies are worked out afresh for the new URL.
    URLRequest next = current;
    next.setURL(target->absoluteURL());
    const auto& method = current.httpMethod();
    // A POST answered with 301 or 302 goes on as a GET without its body, while a PUT keeps both.
    // After 303 everything but HEAD becomes GET; 307 and 308 change neither method nor body.
    bool becomesGet = status == 303 ? method != "HEAD" : (status == 301 || status == 302) && method == "POST";
    if (becomesGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(std::nullopt);
        next.setValue(std::nullopt, "Content-Type");
        next.setValue(std::nullopt, "Content-Length");
    }
    // Scheme and port count as well as host, so going from https to http on the same host also
    // drops these fields.
    if (originOf(current.url()) != originOf(next.url())) {
        // Credentials and cookies belong to the host they were meant for.
        next.setValue(std::nullopt, "Authorization");
        next.setValue(std::nullopt, "Cookie");
    }
    return next;
}

}  // namespace

// ---- delegate defaults ----

void URLSessionDelegate::didBecomeInvalidWithError(const std::shared_ptr<URLSession>&, ErrorPtr) {}

// An override has to call the handler sooner or later: the task waits for the answer with its
// time-out withdrawn, so until then just cancelling ends it.
void URLSessionDelegate::didReceiveChallenge(const std::shared_ptr<URLSession>&, const URLAuthenticationChallenge&,
                                             URLSessionChallengeCompletion completionHandler) {
    completionHandler(URLSessionAuthChallengeDisposition::performDefaultHandling, std::nullopt);
}

// Passes the challenge on to the session-wide method, so a delegate that overrides that one alone
// still gets to answer for its tasks.
void URLSessionTaskDelegate::taskDidReceiveChallenge(const std::shared_ptr<URLSession>& session,
                                                     const std::shared_ptr<URLSessionTask>&,
                                                     const URLAuthenticationChallenge& challenge,
                                                     URLSessionChallengeCompletion completionHandler) {
    didReceiveChallenge(session, challenge, std::move(completionHandler));
}

void URLSessionTaskDelegate::taskDidSendBodyData(const std::shared_ptr<URLSession>&,
                                                 const std::shared_ptr<URLSessionTask>&, std::int64_t, std::int64_t,
                                                 std::int64_t) {}

void URLSessionTaskDelegate::taskDidCompleteWithError(const std::shared_ptr<URLSession>&,
                                                      const std::shared_ptr<URLSessionTask>&, ErrorPtr) {}

void URLSessionDataDelegate::dataTaskDidReceiveResponse(
    const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionDataTask>&,
    const std::shared_ptr<const URLResponse>&, UniqueFunction<void(URLSessionResponseDisposition)> completionHandler) {
    // Until this is called, body data is held back in the core and the task cannot complete
    // successfully.
    completionHandler(URLSessionResponseDisposition::allow);
}

void URLSessionDataDelegate::dataTaskDidReceiveData(const std::shared_ptr<URLSession>&,
                                                    const std::shared_ptr<URLSessionDataTask>&, const Data&) {}

// ---- configuration ----

URLSessionConfiguration URLSessionConfiguration::defaultConfiguration() {
    URLSessionConfiguration configuration;
    // Sessions made from this configuration share one cookie storage, so a cookie stored by one is
    // sent by the others where it applies.
    configuration.httpCookieStorage = HTTPCookieStorage::shared();
    return configuration;
}

// Gets a cookie storage of its own, apart from the shared one. Sessions created from copies of one
// such configuration still use the same storage, as the pointer is what is copied.
URLSessionConfiguration URLSessionConfiguration::ephemeralConfiguration() {
    URLSessionConfiguration configuration;
    configuration.httpCookieStorage = HTTPCookieStorage::create();
    configuration.isEphemeral = true;
    return configuration;
}

// ---- session state ----

struct URLSession::Impl {
    // Guards the fields below. resume() takes it while holding a task's lock, so taking a task's
    // lock while holding this one could deadlock.
    std::mutex mutex;
    std::shared_ptr<URLSessionDelegate> delegate;
    bool isShared = false;
    bool invalidated = false;
    bool invalidationDelivered = false;
    bool cancellingAll = false;  // invalidation waits until every cancelled task has reported
    std::size_t nextIdentifier = 1;
    // The tasks not yet finished, each held strongly once resumed: one entry a task for both.
    struct TaskEntry {
        std::weak_ptr<URLSessionDataTask> task;
        // Closes a deliberate cycle of session, task, core and session, which keeps a load alive
        // when the caller drops both session and task. leaveRunning breaks it at the end of the
        // task.
        std::shared_ptr<URLSessionDataTask> running;
    };
    // makeTask adds an entry; leaveRunning removes it when the task ends, and forget when the task
    // is destroyed without having ended.
    std::map<std::size_t, TaskEntry> tasks;
    // The number of entries whose `running` is set. enterRunning and leaveRunning have to change
    // the two together, or invalidation would come too early or not at all.
    std::size_t runningCount = 0;

    // Called with the mutex held; posts the last delegate call once nothing runs.
    void invalidateIfIdleLocked(URLSession& session) {
        // Tasks that were never resumed are not in runningCount and so do not delay the last call.
        if (!invalidated || invalidationDelivered || cancellingAll || runningCount != 0) return;
        invalidationDelivered = true;
        // From here on delegate() returns null. Tasks already created still report, because each
        // core holds its own reference to the delegate.
        auto released = std::move(delegate);
        delegate.reset();
        if (!released) return;
        // The block owns the session and the delegate, so both live until the call has been made.
        auto self = session.shared_from_this();
        session.delegateQueue()->addOperation([released, self] { released->didBecomeInvalidWithError(self, nullptr); });
    }
};

// ---- task state ----

struct URLSessionTask::Core : std::enable_shared_from_this<URLSessionTask::Core> {
    // The casts are made once here; a pointer is null when the delegate does not implement that
    // interface. Members are initialised in the order they are declared, so `delegate`,
    // `completion` and `original` have to stay above the members worked out from them.
    Core(std::shared_ptr<URLSession> owner, URLRequest request, URLSessionDataTask::CompletionHandler handler,
         std::shared_ptr<URLSessionDelegate> sessionDelegate)
        : session(std::move(owner)),
          delegate(std::move(sessionDelegate)),
          taskDelegate(dynamic_cast<URLSessionTaskDelegate*>(delegate.get())),
          dataDelegate(dynamic_cast<URLSessionDataDelegate*>(delegate.get())),
          completion(std::move(handler)),
          hasCompletionHandler(static_cast<bool>(completion)),
          original(std::move(request)),
          originalURL(original.url()) {}

    std::shared_ptr<URLSession> session;
    // Weak because the task owns the core; a strong pointer back would keep both alive for good.
    std::weak_ptr<URLSessionDataTask> task;
    const std::shared_ptr<URLSessionDelegate> delegate;
    URLSessionTaskDelegate* const taskDelegate;
    URLSessionDataDelegate* const dataDelegate;

    mutable std::mutex mutex;
    URLSessionDataTask::CompletionHandler completion;
    // Fixed at creation, because `completion` itself is emptied on delivery. It decides whether
    // the body is collected for the handler or events go to the delegate.
    const bool hasCompletionHandler;
    State state = State::suspended;
    bool finished = false;  // the end is decided (and posted)
    // The request of the task as created, and the one a redirect replaced it with.
    const URLRequest original;
    std::optional<URLRequest> redirected;
    const URLRequest& current() const { return redirected ? *redirected : original; }
    const std::optional<URL> originalURL;
    std::shared_ptr<const URLResponse> response;
    ErrorPtr error;
    std::int64_t received = 0;
    std::int64_t sent = 0;
    Data body;  // collected for the completion handler
    std::optional<Data> deliveredBody;  // the body of a success, until the handler has it

    // The exchange in flight.
    std::optional<URLSessionTransport::ExchangeId> exchange;
    // An exchange's client carries the value set when it started. Starting and stopping an
    // exchange both raise it, so late events of an earlier exchange no longer match and are
    // dropped.
    std::uint64_t generation = 0;
    int redirects = 0;
    // Set when a redirect answer arrives and followed once that exchange has completed. Until then
    // the body bytes that arrive are ignored.
    std::optional<URLRequest> pendingRedirect;

    // Delegate decisions the load waits for.
    bool awaitingDisposition = false;
    std::vector<Data> heldData;
    bool heldCompletion = false;
    bool awaitingChallenge = false;
    ErrorPtr challengeError;

    // Time-outs, in clock uptime.
    TimeInterval idleTimeout = 60;
    TimeInterval resourceDeadline = 0;
    TimeInterval lastActivity = 0;
    // 0 while no time-out is armed.
    detail::DeadlineId deadline = 0;

    // Blocks for the delegate queue are collected under the lock and queued
    // once it is released (see Locked), so the queue's thread never wakes only
    // to wait for this lock. Mostly one block is decided at a time: it waits apart from any
    // further ones, so that collecting it needs no list.
    UniqueFunction<void()> pendingFirst;
    std::vector<UniqueFunction<void()>> pendingMore;
    // Held from before the lock is released until the collected blocks are
    // queued, so blocks reach the queue in the order they were decided.
    std::mutex postOrder;
    // The finished task's identifier, to leave the session's running tasks once its blocks are queued.
    std::optional<std::size_t> leaving;
    // Set once the task is on its way out of the session's tasks: its end no longer needs to
    // take it out again.
    std::atomic<bool> leftSession{false};
    // The time-out of the exchange just stopped, withdrawn after the lock is released.
    detail::DeadlineId withdrawnDeadline = 0;

    // To be called with the lock held through Locked, whose destructor queues the blocks; under a
    // plain lock_guard they would stay here until some later call. pendingMore fills up only after
    // pendingFirst, so an empty pendingFirst means there are no blocks at all.
    void post(UniqueFunction<void()> block) {
        if (!pendingFirst) {
            pendingFirst = std::move(block);
        } else {
            pendingMore.push_back(std::move(block));
        }
    }

    // The task's lock for a call that may post to the delegate queue.
    class Locked {
    public:
        explicit Locked(Core& core) : core_(core), lock_(core.mutex) {}
        ~Locked() {
            if (!core_.pendingFirst && !core_.leaving && !core_.withdrawnDeadline) return;
            std::lock_guard order(core_.postOrder);
            auto first = std::exchange(core_.pendingFirst, nullptr);
            auto more = std::move(core_.pendingMore);
            core_.pendingMore.clear();
            auto leaving = std::exchange(core_.leaving, std::nullopt);
            const auto withdrawn = std::exchange(core_.withdrawnDeadline, 0);
            // Other threads may change the core as soon as the lock is released, so what is used
            // below is taken out before that. The copy also keeps the session alive to the end of
            // this destructor.
            auto session = core_.session;
            lock_.unlock();
            const auto& queue = session->delegateQueue();
            if (first) queue->addOperation(std::move(first));
            for (auto& block : more) queue->addOperation(std::move(block));
            if (withdrawn) detail::cancelDeadline(withdrawn);
            // After the task's last blocks, so the session's own last call follows them.
            if (leaving) {
                // Set before leaveRunning, which may drop the last reference to the task: its
                // destructor then sees that the session has already let go and skips forget.
                core_.leftSession.store(true);
                session->leaveRunning(*leaving);
            }
        }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        Core& core_;
        std::unique_lock<std::mutex> lock_;
    };

    void touch() { lastActivity = Clock::current().uptime(); }

    // Replaces an armed time-out with one at the earlier of the two limits: activity at 100 with
    // an idle limit of 60 gives 160, but a resource deadline of 130 makes it 130.
    void scheduleDeadlineLocked() {
        if (deadline) detail::cancelDeadline(deadline);
        auto at = std::min(lastActivity + idleTimeout, resourceDeadline);
        // Weak, so that a time-out still waiting does not keep a finished load in memory.
        std::weak_ptr<Core> weak = shared_from_this();
        deadline = detail::scheduleDeadline(
            at,
            [weak] {
                // The check may take the task's lock and end the task, so it is moved to a global
                // queue and does not hold up whatever fires the deadlines.
                DispatchQueue::global()->async([weak] {
                    if (auto core = weak.lock()) core->checkTimeout();
                });
            },
            "URLTask timeout");  // short enough to need no allocation of its own
    }

    void checkTimeout() {
        Locked lock(*this);
        // This deadline has fired, so there is nothing left to withdraw.
        deadline = 0;
        if (finished || !exchange) return;
        auto now = Clock::current().uptime();
        // Activity merely moves lastActivity and leaves the armed time-out alone, so it can fire
        // early. Armed at 100 for 160, with data at 150, it fires at 160, finds the limit is now
        // 210 and is armed again.
        if (now >= lastActivity + idleTimeout || now >= resourceDeadline) {
            finishLocked(URLError::make(URLError::Code::timedOut, current().url()));
        } else {
            scheduleDeadlineLocked();
        }
    }

    void stopExchangeLocked() {
        // Withdrawn once the end's blocks are queued (see Locked): a time-out firing meanwhile
        // finds the task finished and does nothing.
        if (deadline) withdrawnDeadline = std::exchange(deadline, 0);
        if (exchange) {
            // Called with the task's lock held, as start is. A transport must not call its client
            // from inside either call, because the mutex is not recursive.
            session->transport_->cancel(*exchange);
            exchange.reset();
        }
        ++generation;  // events still under way are ignored
    }

    // The request as it goes out: `current` itself unless the configuration adds to it, in
    // which case `copy` holds the amended one.
    const URLRequest& wireRequestLocked(std::optional<URLRequest>& copy) {
        const auto& configuration = session->configuration();
        // Makes the copy on the first change, so a request that needs none goes out without being
        // copied.
        auto wire = [&]() -> URLRequest& {
            if (!copy) copy.emplace(current());
            return *copy;
        };
        // A policy set on the request itself wins; the configuration's fills in where the request
        // has the default.
        if (current().cachePolicy() == URLRequest::CachePolicy::useProtocolCachePolicy &&
            configuration.requestCachePolicy != URLRequest::CachePolicy::useProtocolCachePolicy) {
            wire().setCachePolicy(configuration.requestCachePolicy);
        }
        if (!configuration.httpAdditionalHeaders.empty()) {
            // Compared with the task's first URL, not the previous hop. Configured credentials are
            // left out while a redirect chain is at another origin and are added again if it
            // returns.
            const bool fromOrigin = sameOrigin(current().url(), originalURL);
            const auto& fields = current().allHTTPHeaderFields();
            for (const auto& [name, value] : configuration.httpAdditionalHeaders) {
                if (!fromOrigin && (sameASCIIText(name, "authorization") || sameASCIIText(name, "cookie"))) continue;
                // A field the request already has, in whatever case, wins over the configured one.
                if (!fields.contains(name)) wire().setValue(value, name);
            }
        }
        const auto& sent = copy ? *copy : current();
        // A Cookie field set by the request or by the configuration replaces the stored cookies
        // altogether; the two are not merged.
        if (configuration.httpShouldSetCookies && configuration.httpCookieStorage &&
            !sent.allHTTPHeaderFields().contains("Cookie")) {
            auto cookies = configuration.httpCookieStorage->cookiesForURL(*current().url());
            if (!cookies.empty()) {
                auto fields = HTTPCookie::requestHeaderFields(cookies);
                for (const auto& [name, value] : fields) wire().setValue(value, name);
            }
        }
        return copy ? *copy : current();
    }

    void startExchangeLocked();

    void resume() {
        Locked lock(*this);
        // Resuming a task that is running, being cancelled or finished does nothing.
        if (state != State::suspended || finished) return;
        state = State::running;
        // Refused once the session is invalidated. The task then still ends in the usual way, with
        // `cancelled` reported to its handler or delegate.
        if (!session->enterRunning(task.lock())) {
            finishLocked(URLError::make(URLError::Code::cancelled, current().url()));
            return;
        }
        const auto& configuration = session->configuration();
        // The stricter positive limit applies: 60 in the configuration and 10 in the request give
        // 10. A limit of zero or less counts as not set, and with neither set the result is 60.
        idleTimeout = configuration.timeoutIntervalForRequest > 0 ? configuration.timeoutIntervalForRequest : 60;
        if (current().timeoutInterval() > 0) idleTimeout = std::min(idleTimeout, current().timeoutInterval());
        touch();
        // Set once for the whole task, so redirects share it while the idle limit starts again
        // with each exchange. Without a positive setting it is seven days, 604800 seconds.
        resourceDeadline =
            lastActivity +
            (configuration.timeoutIntervalForResource > 0 ? configuration.timeoutIntervalForResource : 7 * 24 * 3600.0);
        startExchangeLocked();
    }

    void cancel() {
        Locked lock(*this);
        if (finished) return;
        // The state stays `canceling` until the final block runs on the delegate queue and makes
        // it `completed`.
        if (state == State::running || state == State::suspended) state = State::canceling;
        finishLocked(URLError::make(URLError::Code::cancelled, current().url()));
    }

    // The end of the task: decided once, delivered after everything posted before.
    void finishLocked(ErrorPtr failure) {
        if (finished) return;
        // Set before anything else, so that events, time-outs and delegate answers arriving later
        // find the task finished and return.
        finished = true;
        stopExchangeLocked();
        awaitingDisposition = false;
        awaitingChallenge = false;
        heldData.clear();
        error = failure;
        auto self = shared_from_this();
        auto strongTask = task.lock();
        if (hasCompletionHandler) {
            // The block holds the core alone, small enough to need no allocation of its own; the
            // handler and the body wait in the core until it runs.
            if (!failure) deliveredBody = std::move(body);
            // The state becomes `completed` inside this block, not now, so it changes on the
            // delegate queue just before the handler is called.
            post([self] { self->deliverCompletion(); });
        } else {
            auto owner = session;
            // Holds the task as well, so the delegate still gets a live object even if the session
            // and the caller have let go of it.
            post([self, owner, strongTask, failure] {
                self->markCompleted();
                if (self->taskDelegate && strongTask)
                    self->taskDelegate->taskDidCompleteWithError(owner, strongTask, failure);
            });
        }
        body = Data();
        // Makes the destructor of Locked take the task out of the session once the block above is
        // queued. Set even for a task that never ran, whose entry has to go too.
        leaving = identifierLocked();
    }

    std::size_t identifierLocked() const {
        auto strongTask = task.lock();
        // Identifiers start at 1, so 0 matches no entry when the task object is already gone.
        return strongTask ? strongTask->taskIdentifier() : 0;
    }

    // On the delegate queue: the end of a task with a completion handler, handed to it.
    void deliverCompletion() {
        URLSessionDataTask::CompletionHandler handler;
        std::optional<Data> data;
        std::shared_ptr<const URLResponse> answer;
        ErrorPtr failure;
        {
            // A plain lock is enough, as nothing is posted here. It is released before the handler
            // is called, so the handler may use the task, whose methods take the same lock.
            std::lock_guard lock(mutex);
            state = State::completed;
            handler = std::move(completion);
            failure = error;
            // After a failure the handler gets neither data nor response, even if an answer had
            // begun to arrive; response() on the task still returns it.
            if (!failure) {
                data = std::move(deliveredBody);
                answer = response;
            }
            deliveredBody.reset();
        }
        if (handler) handler(std::move(data), std::move(answer), std::move(failure));
    }

    void markCompleted() {
        std::lock_guard lock(mutex);
        state = State::completed;
    }

    // ---- transport events ----

    void didSendBodyData(std::uint64_t gen, std::int64_t bytes, std::int64_t total, std::int64_t expected) {
        Locked lock(*this);
        // Drops events of an exchange that has been stopped or replaced, and whatever comes after
        // the end. The other transport events begin with the same test.
        if (gen != generation || finished) return;
        touch();
        // Recorded even without a task delegate, since countOfBytesSent reads it.
        sent = total;
        if (!taskDelegate) return;
        auto self = shared_from_this();
        auto strongTask = task.lock();
        auto owner = session;
        post([self, owner, strongTask, bytes, total, expected] {
            if (strongTask) self->taskDelegate->taskDidSendBodyData(owner, strongTask, bytes, total, expected);
        });
    }

    void didReceiveResponse(std::uint64_t gen, int status, std::string version, HTTPHeaderLines lines) {
        Locked lock(*this);
        if (gen != generation || finished) return;
        touch();
        const auto& configuration = session->configuration();
        // Read from the separate lines, before joinedFields merges them: a cookie's expiry date
        // contains a comma, so joined values could not be told apart reliably. Cookies of a
        // redirect answer are stored as well, in time for the next request.
        if (configuration.httpShouldSetCookies && configuration.httpCookieStorage) {
            std::vector<std::string> setCookies;
            for (const auto& [name, value] : lines) {
                if (sameASCIIText(name, "set-cookie")) setCookies.push_back(value);
            }
            if (!setCookies.empty()) {
                for (const auto& cookie : HTTPCookie::cookiesWithSetCookieValues(setCookies, *current().url())) {
                    configuration.httpCookieStorage->setCookie(cookie);
                }
            }
        }
        auto fields = joinedFields(std::move(lines));
        if (auto next = redirectRequest(current(), status, fields)) {
            if (redirects >= maximumRedirects) {
                finishLocked(URLError::make(URLError::Code::httpTooManyRedirects, current().url()));
                return;
            }
            // The next exchange waits for didComplete, so a task never has two exchanges in
            // flight.
            pendingRedirect = std::move(next);
            return;
        }
        auto answer = HTTPURLResponse::create(*current().url(), status, std::move(version), std::move(fields));
        response = answer;
        if (hasCompletionHandler) {
            // Room for the announced body at once, rather than growing it chunk by chunk;
            // a length the peer merely claims reserves at most a few megabytes.
            constexpr std::int64_t reservedAtMost = std::int64_t{8} << 20;
            const auto announced = answer->expectedContentLength();
            // An announced 100 MB reserves 8 MB, and the body grows from there as data arrives. An
            // unknown length, given as -1, reserves nothing.
            if (announced > 0) body.reserve(static_cast<std::size_t>(std::min(announced, reservedAtMost)));
            return;
        }
        if (!dataDelegate) return;
        // Set now, not when the delegate is called, so data arriving before the delegate's turn is
        // held and cannot overtake its decision.
        awaitingDisposition = true;
        auto self = shared_from_this();
        auto strongTask = task.lock();
        auto owner = session;
        std::shared_ptr<const URLResponse> base = answer;
        post([self, owner, strongTask, base] {
            if (!strongTask) return;
            self->dataDelegate->dataTaskDidReceiveResponse(
                owner, strongTask, base,
                [self](URLSessionResponseDisposition disposition) { self->didDecide(disposition); });
        });
    }

    void didDecide(URLSessionResponseDisposition disposition) {
        Locked lock(*this);
        // Ignores a second answer, and one that comes after the task has ended by cancelling,
        // time-out or failure.
        if (finished || !awaitingDisposition) return;
        awaitingDisposition = false;
        if (disposition == URLSessionResponseDisposition::cancel) {
            finishLocked(URLError::make(URLError::Code::cancelled, current().url()));
            return;
        }
        // Held chunks are posted in order of arrival, under the same lock that didReceive takes,
        // so newer data cannot slip in between them.
        for (auto& data : heldData) postDataLocked(std::move(data));
        heldData.clear();
        // The exchange had already completed while the decision was awaited; the end is posted
        // after the held data.
        if (heldCompletion) finishLocked(nullptr);
    }

    void postDataLocked(Data data) {
        auto self = shared_from_this();
        auto strongTask = task.lock();
        auto owner = session;
        post([self, owner, strongTask, data = std::move(data)] {
            if (strongTask) self->dataDelegate->dataTaskDidReceiveData(owner, strongTask, data);
        });
    }

    void didReceiveData(std::uint64_t gen, Data data) { didReceive(gen, data.view(), &data); }
    // `bytes` (those of `data` when it is given, which is then moved on rather than copied):
    // appended straight to the body for a completion handler, else posted as they came.
    void didReceive(std::uint64_t gen, std::string_view bytes, Data* data = nullptr) {
        Locked lock(*this);
        if (gen != generation || finished) return;
        // Comes before the redirect test, so a redirect's body still counts as activity even
        // though its bytes are dropped and not counted as received.
        touch();
        if (pendingRedirect) return;  // the body of a redirect is not the answer
        received += static_cast<std::int64_t>(bytes.size());
        if (hasCompletionHandler) {
            body.append(bytes);
        } else if (dataDelegate) {
            // `bytes` may point into `*data`, so it must not be read after this move.
            Data chunk = data ? std::move(*data) : Data(bytes);
            if (awaitingDisposition) {
                heldData.push_back(std::move(chunk));
            } else {
                postDataLocked(std::move(chunk));
            }
        }
    }

    void didComplete(std::uint64_t gen, ErrorPtr failure) {
        Locked lock(*this);
        if (gen != generation || finished) return;
        // The exchange is over; clearing it first keeps finishLocked from cancelling it on the
        // transport.
        exchange.reset();
        if (failure) {
            // The delegate is asked just for certificate failures; without a delegate these end
            // the task like other failures.
            if (isCertificateFailure(failure) && delegate) {
                challengeLocked(std::move(failure));
                return;
            }
            finishLocked(std::move(failure));
            return;
        }
        // Tested before `response`, which a redirect answer never sets.
        if (pendingRedirect) {
            redirected = std::move(*pendingRedirect);
            pendingRedirect.reset();
            ++redirects;
            startExchangeLocked();
            return;
        }
        if (!response) {
            // A transport that ends without an answer has failed, whatever it says.
            finishLocked(URLError::make(URLError::Code::badServerResponse, current().url()));
            return;
        }
        if (awaitingDisposition) {
            // The whole answer is here, so a delegate slow to decide must not turn it into a
            // time-out.
            if (deadline) {
                detail::cancelDeadline(deadline);
                deadline = 0;
            }
            heldCompletion = true;
            return;
        }
        finishLocked(nullptr);
    }

    // Needs a delegate, which didComplete has checked. The exchange is already over, so the task
    // rests here until didAnswer or cancel ends it.
    void challengeLocked(ErrorPtr failure) {
        if (deadline) {
            detail::cancelDeadline(deadline);
            deadline = 0;
        }
        awaitingChallenge = true;
        challengeError = failure;
        // The URL is present, because startExchangeLocked passed it before this exchange began.
        const auto& url = *current().url();
        auto host = url.host().value_or("");
        auto trust = std::make_shared<const ServerTrust>(host, failure);
        URLProtectionSpace space(host, url.port().value_or(443), asciiLowercased(url.scheme().value_or("https")),
                                 std::nullopt, std::string(NSURLAuthenticationMethodServerTrust), trust);
        auto challenge = std::make_shared<URLAuthenticationChallenge>(std::move(space), std::nullopt, 0, failure);
        auto self = shared_from_this();
        auto strongTask = task.lock();
        auto owner = session;
        post([self, owner, strongTask, challenge] {
            URLSessionChallengeCompletion answer = [self](URLSessionAuthChallengeDisposition disposition,
                                                          std::optional<URLCredential>) {
                self->didAnswer(disposition);
            };
            // A task delegate is asked first, and its default passes the question to
            // didReceiveChallenge. A plain session delegate is asked there directly.
            if (self->taskDelegate && strongTask) {
                self->taskDelegate->taskDidReceiveChallenge(owner, strongTask, *challenge, std::move(answer));
            } else {
                self->delegate->didReceiveChallenge(owner, *challenge, std::move(answer));
            }
        });
    }

    void didAnswer(URLSessionAuthChallengeDisposition disposition) {
        Locked lock(*this);
        // Allows one answer: a repeated one, or one given after cancelling, changes nothing.
        if (finished || !awaitingChallenge) return;
        awaitingChallenge = false;
        // The chain failed the check libcurl made; no answer can make it pass.
        if (disposition == URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge) {
            finishLocked(URLError::make(URLError::Code::cancelled, current().url()));
        } else {
            // Ends with the transport's own error, so the caller sees which certificate check
            // failed.
            finishLocked(challengeError);
        }
    }
};

namespace {

// Ties transport events to one exchange of one core. The core is held weakly, so a transport that
// keeps its client does not keep the load alive, and events for a core that is gone are dropped.
class ExchangeClient final : public URLSessionTransport::Client {
public:
    ExchangeClient(std::weak_ptr<URLSessionTask::Core> core, std::uint64_t generation)
        : core_(std::move(core)), generation_(generation) {}

    void transportDidSendBodyData(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                  std::int64_t totalBytesExpectedToSend) override {
        if (auto core = core_.lock())
            core->didSendBodyData(generation_, bytesSent, totalBytesSent, totalBytesExpectedToSend);
    }
    void transportDidReceiveResponse(int statusCode, std::string httpVersion, HTTPHeaderLines headers) override {
        if (auto core = core_.lock()) {
            core->didReceiveResponse(generation_, statusCode, std::move(httpVersion), std::move(headers));
        }
    }
    void transportDidReceiveData(Data data) override {
        if (auto core = core_.lock()) core->didReceiveData(generation_, std::move(data));
    }
    // These bytes belong to the transport, so didReceive copies them, into the body or into a new
    // chunk, before returning.
    void transportDidReceiveBytes(std::string_view bytes) override {
        if (auto core = core_.lock()) core->didReceive(generation_, bytes);
    }
    void transportDidComplete(ErrorPtr error) override {
        if (auto core = core_.lock()) core->didComplete(generation_, std::move(error));
    }

private:
    std::weak_ptr<URLSessionTask::Core> core_;
    std::uint64_t generation_;
};

}  // namespace

void URLSessionTask::Core::startExchangeLocked() {
    // Applies to the first request and to redirects alike. A URL with a scheme that cannot be
    // loaded gives unsupportedURL; a missing one, or one without a scheme, gives badURL.
    if (!isHTTPURL(current().url())) {
        auto code = current().url() && current().url()->scheme() ? URLError::Code::unsupportedURL : URLError::Code::badURL;
        finishLocked(URLError::make(code, current().url()));
        return;
    }
    // Has to outlive the call to start, because `wire` may refer to the request inside it.
    std::optional<URLRequest> amended;
    const auto& wire = wireRequestLocked(amended);
    // Raised before start, so the new client carries the current number and events of the previous
    // exchange stop matching.
    auto gen = ++generation;
    touch();
    exchange = session->transport_->start(wire, std::make_shared<ExchangeClient>(weak_from_this(), gen));
    // Armed once the exchange is on its way (its events wait for this lock), so the transfer
    // thread is woken without waiting for it.
    scheduleDeadlineLocked();
}

// ---- task ----

URLSessionTask::URLSessionTask(std::size_t identifier) : identifier_(identifier) {}

// Needs no lock: the original request is const from the core's construction, which is also why a
// reference can be returned.
const URLRequest& URLSessionTask::originalRequest() const { return core_->original; }

// Tells the session about a task that never ended, such as one never resumed. The core is null if
// creation failed before it was attached.
URLSessionTask::~URLSessionTask() {
    if (core_ && !core_->leftSession.load()) core_->session->forget(identifier_);
}

// Returns a copy made under the lock, since a redirect may replace the request at any moment.
URLRequest URLSessionTask::currentRequest() const {
    std::lock_guard lock(core_->mutex);
    return core_->current();
}

std::shared_ptr<const URLResponse> URLSessionTask::response() const {
    std::lock_guard lock(core_->mutex);
    return core_->response;
}

// Set when the end is decided, so it can be seen here before state() says `completed` and before
// the handler has run.
ErrorPtr URLSessionTask::error() const {
    std::lock_guard lock(core_->mutex);
    return core_->error;
}

URLSessionTask::State URLSessionTask::state() const {
    std::lock_guard lock(core_->mutex);
    return core_->state;
}

std::int64_t URLSessionTask::countOfBytesReceived() const {
    std::lock_guard lock(core_->mutex);
    return core_->received;
}

std::int64_t URLSessionTask::countOfBytesSent() const {
    std::lock_guard lock(core_->mutex);
    return core_->sent;
}

void URLSessionTask::resume() { core_->resume(); }

void URLSessionTask::cancel() { core_->cancel(); }

// ---- session ----

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<OperationQueue> delegateQueue, bool isShared)
    : configuration_(std::move(configuration)),
      delegateQueue_(std::move(delegateQueue)),
      impl_(std::make_unique<Impl>()) {
    // With no queue given, a serial one is made so that a task's calls arrive one at a time and in
    // order. A queue passed in keeps its own settings.
    if (!delegateQueue_) {
        delegateQueue_ = OperationQueue::create();
        delegateQueue_->setMaxConcurrentOperationCount(1);
        delegateQueue_->setName("URLSession delegate queue");
    }
    transport_ = configuration_.transport ? configuration_.transport : URLSessionCurlTransport::shared();
    impl_->delegate = std::move(delegate);
    impl_->isShared = isShared;
}

URLSession::~URLSession() = default;

const std::shared_ptr<URLSession>& URLSession::shared() {
    // Allocated once and never destroyed, so loads still under way while the program exits do not
    // find the shared session gone.
    static const auto* instance = new std::shared_ptr<URLSession>(
        new URLSession(URLSessionConfiguration::defaultConfiguration(), nullptr, nullptr, true));
    return *instance;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
                                               std::shared_ptr<URLSessionDelegate> delegate,
                                               std::shared_ptr<OperationQueue> delegateQueue) {
    return std::shared_ptr<URLSession>(
        new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue), false));
}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->delegate;
}

std::shared_ptr<URLSessionDataTask> URLSession::makeTask(URLRequest request,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
    // The delegate is taken at creation. A task made after the session gave up its delegate has
    // none, and resuming it ends it with `cancelled`.
    std::shared_ptr<URLSessionDelegate> delegate;
    std::size_t identifier;
    {
        std::lock_guard lock(impl_->mutex);
        delegate = impl_->delegate;
        identifier = impl_->nextIdentifier++;
    }
    auto self = shared_from_this();
    // The task's one copy of the request lives in its core.
    auto task = std::make_shared<URLSessionDataTask>(URLSessionDataTask::Key(), identifier);
    task->core_ =
        std::make_shared<URLSessionTask::Core>(self, std::move(request), std::move(completionHandler), delegate);
    // The core finds its task through this pointer; resume would be refused without it, so it is
    // set before the task is handed out.
    task->core_->task = task;
    std::lock_guard lock(impl_->mutex);
    impl_->tasks[identifier].task = task;
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URLRequest& request) {
    // No handler means the task reports to the delegate.
    return makeTask(request, nullptr);
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URLRequest& request,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
    // The temporary copy selects the overload taking an rvalue; passing `request` itself would
    // call this function again without end.
    return dataTask(URLRequest(request), std::move(completionHandler));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest&& request,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
    // A task without a handler would report to the delegate instead; keep the kinds apart.
    if (!completionHandler)
        completionHandler = [](std::optional<Data>, std::shared_ptr<const URLResponse>, ErrorPtr) {};
    return makeTask(std::move(request), std::move(completionHandler));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
    URLRequest request(url, configuration_.requestCachePolicy,
                       configuration_.timeoutIntervalForRequest > 0 ? configuration_.timeoutIntervalForRequest
                                                                    : URLRequest::defaultTimeoutInterval);
    return dataTask(std::move(request), std::move(completionHandler));
}

bool URLSession::enterRunning(const std::shared_ptr<URLSessionDataTask>& task) {
    // The core's weak pointer to its task may have expired, and there is then nothing to keep
    // running.
    if (!task) return false;
    std::lock_guard lock(impl_->mutex);
    if (impl_->invalidated) return false;
    auto& entry = impl_->tasks[task->taskIdentifier()];
    // Tested before `running` is set below, so a task is counted once at most.
    if (!entry.running) ++impl_->runningCount;
    entry.task = task;
    entry.running = task;
    return true;
}

void URLSession::leaveRunning(std::size_t identifier) {
    std::shared_ptr<URLSessionDataTask> released;
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->tasks.find(identifier); it != impl_->tasks.end()) {
        // Released after the lock: the task may be the last owner of this session.
        released = std::move(it->second.running);
        // A task cancelled before it was resumed, or refused by enterRunning, has no `running`
        // reference and was never counted.
        if (released) --impl_->runningCount;
        impl_->tasks.erase(it);
    }
    // Called even when no entry was found; the last task to leave is what lets an invalidated
    // session make its final delegate call.
    impl_->invalidateIfIdleLocked(*this);
    // `released` is destroyed after the lock_guard (declared first), so never under the lock.
}

// Called from the task's destructor and takes the session's mutex, so the last reference to such a
// task must not be dropped while that mutex is held.
void URLSession::forget(std::size_t identifier) {
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.erase(identifier);
}

void URLSession::finishTasksAndInvalidate() {
    std::lock_guard lock(impl_->mutex);
    // The shared session cannot be invalidated. Otherwise running tasks go on to their end, while
    // resuming another one is refused from now on.
    if (impl_->isShared || impl_->invalidated) return;
    impl_->invalidated = true;
    impl_->invalidateIfIdleLocked(*this);
}

// Also works after finishTasksAndInvalidate, to cut short the tasks still running;
// invalidationDelivered keeps the delegate from being told twice.
void URLSession::invalidateAndCancel() {
    std::vector<std::shared_ptr<URLSessionDataTask>> unfinished;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->isShared) return;
        impl_->invalidated = true;
        impl_->cancellingAll = true;
        // Covers suspended tasks as well as running ones. The strong references keep the tasks
        // alive for the loop below, which runs without the lock.
        for (auto& [identifier, entry] : impl_->tasks) {
            if (auto task = entry.task.lock()) unfinished.push_back(std::move(task));
        }
    }
    // Done without the session's lock, since ending a task calls leaveRunning, which takes it.
    // That call also erases entries, which would upset the loop over `tasks` above.
    for (auto& task : unfinished) task->cancel();
    std::lock_guard lock(impl_->mutex);
    // cancel() has queued the blocks of each end it decided before returning, so the session's
    // last call, if it is due now, comes after them.
    impl_->cancellingAll = false;
    impl_->invalidateIfIdleLocked(*this);
}

}  // namespace foundation
