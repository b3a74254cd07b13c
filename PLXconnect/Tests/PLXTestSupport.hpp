#pragma once
// What the SDK's tests share: a small stand-in of the partner's event service
// on 127.0.0.1 (port 0), a transport that carries the SDK's HTTPS requests to
// it over plain loopback HTTP while recording the addresses the SDK used, and
// recorders of the SDK's log entries and notifications.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PLXconnect/DependencyContainer.hpp"
#include "PLXconnect/Logger.hpp"
#include "PLXconnect/Networking.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionCurlTransport.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

namespace plxtest {

/// What the service saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    quelmo::test::HttpHeaders headers;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
    foundation::Value json() const {
        auto parsed = foundation::JSONSerialization::jsonObject(foundation::Data(body));
        return parsed ? parsed.value() : foundation::Value();
    }
};

/// A scripted answer for the next request of a path.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    /// Hold the request until the server stops (for time-outs).
    bool hold = false;
};

/// The partner's event service as this SDK knows it: the three POST routes under
/// "/sdk/v1/". A request needs a "Token" authorization (else 401) and a body with
/// the app, device and locale sections and a session id (else 400); a location
/// event also needs its payload. Initialize and location events answer with the
/// service configuration; keywords answer with it and the current keyword list.
class PartnerTestServer {
public:
    static constexpr const char* configuration = R"({"gps":{"enabled":true},"keyword":{"delays":[500,2500]}})";

    PartnerTestServer() {
        route("/sdk/v1/initialize/", false, false);
        route("/sdk/v1/event/gps/", true, false);
        route("/sdk/v1/keywords/", false, true);
        listener_.start();
    }
    ~PartnerTestServer() { stop(); }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        listener_.stop();
    }

    int port() const { return listener_.port(); }

    /// The keyword list of later keywords answers.
    void setKeywords(std::vector<std::string> keywords) {
        std::lock_guard lock(mutex_);
        keywords_ = std::move(keywords);
    }
    /// Answers the next request of `path` (e.g. "/sdk/v1/keywords/") with `answer` instead.
    void script(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        scripted_[path].push_back(std::move(answer));
    }

    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<SeenRequest> seen(const std::string& path) const {
        std::vector<SeenRequest> matching;
        for (auto& request : seen())
            if (request.path == path) matching.push_back(request);
        return matching;
    }
    std::size_t seenCount() const {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

private:
    void route(const std::string& path, bool needsPayload, bool answersKeywords) {
        listener_.post(path, [this, path, needsPayload, answersKeywords](const quelmo::test::LoopbackRequest& request,
                                                                         quelmo::test::LoopbackResponse& response) {
            std::optional<Answer> answer;
            std::vector<std::string> keywords;
            {
                std::unique_lock lock(mutex_);
                seen_.push_back({request.method, request.path, request.body, request.headers});
                auto& queue = scripted_[path];
                if (!queue.empty()) {
                    answer = queue.front();
                    queue.pop_front();
                }
                keywords = keywords_;
                foundation::RunLoop::main().wakeUp();
                if (answer && answer->hold) {
                    released_.wait(lock, [this] { return stopping_; });
                    return;
                }
            }
            if (!answer) answer = serve(request, needsPayload, answersKeywords, keywords);
            response.status = answer->status;
            response.setContent(answer->body, answer->contentType);
        });
    }

    static Answer serve(const quelmo::test::LoopbackRequest& request, bool needsPayload, bool answersKeywords,
                        const std::vector<std::string>& keywords) {
        auto authorization = request.header("Authorization");
        if (authorization.rfind("Token ", 0) != 0 || authorization.size() == 6)
            return {401, R"({"detail":"Authentication credentials were not provided."})"};
        auto parsed = foundation::JSONSerialization::jsonObject(foundation::Data(request.body));
        if (!parsed || !parsed.value().isDictionary()) return {400, R"({"detail":"The body is no JSON object."})"};
        const auto& body = parsed.value();
        for (const char* section : {"app", "device", "locale"}) {
            if (!body[section].isDictionary()) return {400, std::string(R"({"detail":"Missing )") + section + "\"}"};
        }
        if (!body["session_id"].isString()) return {400, R"({"detail":"Missing session_id"})"};
        if (needsPayload && !body["payload"].isDictionary()) return {400, R"({"detail":"Missing payload"})"};
        std::string answer = std::string(R"({"configuration":)") + configuration;
        if (answersKeywords) {
            answer += R"(,"keywords":[)";
            for (std::size_t i = 0; i < keywords.size(); ++i) answer += (i ? ",\"" : "\"") + keywords[i] + "\"";
            answer += "]";
        }
        return {200, answer + "}"};
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<std::string> keywords_{"immobilien", "zuerich"};
    std::map<std::string, std::deque<Answer>> scripted_;
    std::vector<SeenRequest> seen_;
    quelmo::test::LoopbackListener listener_;
};

/// Carries every exchange to 127.0.0.1:<port> over HTTP, keeping path and
/// query, and remembers the address each request was made for.
class LoopbackTransport final : public foundation::URLSessionTransport {
public:
    explicit LoopbackTransport(int port) : port_(port) {}

    ExchangeId start(const foundation::URLRequest& request, std::shared_ptr<Client> client) override {
        foundation::URLRequest wire = request;
        std::string path = "/";
        if (request.url()) {
            std::lock_guard lock(mutex_);
            addresses_.push_back(request.url()->absoluteString());
            path = pathAndQuery(request.url()->absoluteString());
        }
        wire.setURL(foundation::URL::create("http://127.0.0.1:" + std::to_string(port_) + path));
        active_->fetch_add(1);
        return foundation::URLSessionCurlTransport::shared()->start(
            wire, std::make_shared<CountingClient>(std::move(client), active_, bodiesSent_));
    }
    void cancel(ExchangeId exchange) override { foundation::URLSessionCurlTransport::shared()->cancel(exchange); }

    /// The addresses the SDK asked for, in order.
    std::vector<std::string> addresses() const {
        std::lock_guard lock(mutex_);
        return addresses_;
    }
    int active() const { return active_->load(); }
    /// Exchanges whose body has gone out whole (the session counts that as activity).
    int bodiesSent() const { return bodiesSent_->load(); }

private:
    static std::string pathAndQuery(const std::string& url) {
        auto scheme = url.find("://");
        auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return slash == std::string::npos ? "/" : url.substr(slash);
    }

    class CountingClient final : public Client {
    public:
        CountingClient(std::shared_ptr<Client> inner, std::shared_ptr<std::atomic<int>> active,
                       std::shared_ptr<std::atomic<int>> bodiesSent)
            : inner_(std::move(inner)), active_(std::move(active)), bodiesSent_(std::move(bodiesSent)) {}
        void transportDidSendBodyData(std::int64_t sent, std::int64_t total, std::int64_t expected) override {
            inner_->transportDidSendBodyData(sent, total, expected);
            if (total == expected) {
                bodiesSent_->fetch_add(1);
                foundation::RunLoop::main().wakeUp();
            }
        }
        void transportDidReceiveResponse(int status, std::string version,
                                         foundation::HTTPHeaderLines headers) override {
            inner_->transportDidReceiveResponse(status, std::move(version), std::move(headers));
        }
        void transportDidReceiveData(foundation::Data data) override {
            inner_->transportDidReceiveData(std::move(data));
        }
        void transportDidComplete(foundation::ErrorPtr error) override {
            inner_->transportDidComplete(std::move(error));
            finish();
        }
        // A cancelled exchange reports no completion; its client is released instead.
        ~CountingClient() override { finish(); }

    private:
        void finish() {
            if (done_.exchange(true)) return;
            active_->fetch_sub(1);
            foundation::RunLoop::main().wakeUp();
        }

        std::shared_ptr<Client> inner_;
        std::shared_ptr<std::atomic<int>> active_;
        std::shared_ptr<std::atomic<int>> bodiesSent_;
        std::atomic<bool> done_{false};
    };

    const int port_;
    mutable std::mutex mutex_;
    std::vector<std::string> addresses_;
    std::shared_ptr<std::atomic<int>> active_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> bodiesSent_ = std::make_shared<std::atomic<int>>(0);
};

/// One log entry as an observer sees it.
struct LogEntry {
    std::optional<plxconnect::LogType> type;
    std::string text;
    std::string timestamp;
    /// Every piece of the text carries the entry's colour.
    bool uniformlyColoured = false;
};

inline std::optional<plxconnect::LogType> typeOfColour(const uikit::UIColor& colour) {
    for (auto type : {plxconnect::LogType::info, plxconnect::LogType::request, plxconnect::LogType::error,
                      plxconnect::LogType::keywords}) {
        if (plxconnect::color(type) == colour) return type;
    }
    return std::nullopt;
}

/// Collects the in-SDK log and the SDK's notifications, in order of posting.
class Recorder {
public:
    explicit Recorder(std::vector<std::string> notificationNames) {
        const auto& center = foundation::NotificationCenter::defaultCenter();
        tokens_.push_back(center->addObserver(std::string(plxconnect::Logger::notificationName), nullptr, nullptr,
                                              [this](const foundation::Notification& n) { record(n); }));
        for (auto& name : notificationNames) {
            tokens_.push_back(center->addObserver(name, nullptr, nullptr, [this](const foundation::Notification& n) {
                events.push_back("notification " + n.name);
            }));
        }
    }

    std::vector<LogEntry> log;
    /// Log texts as "log <text>" and notifications as "notification <name>", interleaved.
    std::vector<std::string> events;

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (auto& entry : log) all.push_back(entry.text);
        return all;
    }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (auto& entry : log) n += entry.text == text ? 1 : 0;
        return n;
    }
    void record(const std::string& event) { events.push_back(event); }

private:
    void record(const foundation::Notification& notification) {
        auto entry = notification.objectAs<plxconnect::LogViewModel>();
        if (!entry) return;
        LogEntry seen;
        seen.text = entry->text().string();
        seen.timestamp = entry->timestamp().string();
        seen.uniformlyColoured = !entry->text().runs().empty();
        std::optional<uikit::UIColor> colour;
        for (const auto& run : entry->text().runs()) {
            auto it = run.attributes.find(uikit::NSForegroundColorAttributeName);
            const auto* value = it == run.attributes.end() ? nullptr : std::any_cast<uikit::UIColor>(&it->second);
            if (!value || (colour && !(*colour == *value))) seen.uniformlyColoured = false;
            if (value && !colour) colour = *value;
        }
        if (colour) seen.type = typeOfColour(*colour);
        log.push_back(seen);
        events.push_back("log " + seen.text);
    }

    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> tokens_;
};

/// The process prepared for the SDK: a manual clock, the test service and the
/// container's transport pointed at it.
class PLXTest : public ::testing::Test {
protected:
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::unique_ptr<PartnerTestServer> server = std::make_unique<PartnerTestServer>();
    std::shared_ptr<LoopbackTransport> transport = std::make_shared<LoopbackTransport>(server->port());

    void SetUp() override { networking()->setUrlSession(session()); }

    std::shared_ptr<foundation::URLSession> session() {
        auto configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = transport;
        return foundation::URLSession::create(configuration);
    }

    static std::shared_ptr<plxconnect::Networking> networking() {
        return std::dynamic_pointer_cast<plxconnect::Networking>(
            plxconnect::DependencyContainer::shared().networking());
    }

    /// Runs the main run loop (without moving time) until `predicate` holds.
    bool waitFor(const std::function<bool()>& predicate) { return clock.runUntil(predicate, 20); }
    /// Waits until no exchange is under way, then delivers what they left on the queues.
    void drainNetwork() {
        EXPECT_TRUE(waitFor([&] { return transport->active() == 0; }));
        clock.advance(0);
    }
    /// Delivers what is due now (main-queue blocks, posted log entries).
    void settle() { clock.advance(0); }
};

}  // namespace plxtest
