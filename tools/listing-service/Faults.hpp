#pragma once
// Faults that tests ask for through the control routes: a route answers a
// chosen status, a malformed or truncated body, waits until released, or drops
// the connection without an answer.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listingservice {

/// How long a held request waits for its release at most, so forgotten holds
/// never keep the service's threads.
inline constexpr std::chrono::seconds heldFaultLimit{30};

inline constexpr std::string_view malformedBody = "malformed";
inline constexpr std::string_view truncatedBody = "truncated";

struct Fault {
    /// The route ("geo/locations") or the exact request path without its leading slash.
    std::string route;
    std::optional<int> status;
    /// "malformed", "truncated", or a text that replaces the answer's body.
    std::optional<std::string> body;
    /// The Content-Type of the answer (of the faulted body, or of the normal one).
    std::optional<std::string> contentType;
    bool delayUntilReleased = false;
    bool drop = false;
    /// How many requests the fault applies to; without a count it stays until reset.
    std::optional<int> times;
    /// How many of the requests it matches pass unfaulted before it applies.
    int skip = 0;
    /// Substrings the request's method, query text and body must hold for the fault to apply.
    std::optional<std::string> matchMethod, matchQuery, matchBody;
    /// The name its held requests are released by; the route by default.
    std::optional<std::string> label;
};

/// What a fault is matched against.
struct FaultRequest {
    std::string_view route;
    std::string_view path;
    std::string_view method;
    std::string_view query;
    std::string_view body;
};

class FaultInjector {
public:
    void add(Fault fault);
    /// The first fault that applies to a request of `route` at `path`, using up one of its times.
    std::optional<Fault> take(std::string_view route, std::string_view path);
    /// The same, also matching the fault's substrings and counting down its skips.
    std::optional<Fault> take(const FaultRequest& request);

    /// Holds the calling request until it is released, or releases it itself after
    /// heldFaultLimit; false when the service stops instead.
    bool hold(const std::string& route);
    /// Releases the held requests (of one route, or all); returns how many.
    std::size_t release(const std::optional<std::string>& route);
    /// Waits until at least `count` requests are held; false on time-out or stop.
    bool waitUntilHeld(std::size_t count, std::chrono::milliseconds timeout);

    /// Drops every fault and releases every held request.
    void reset();
    /// Wakes every held request for good: the service is stopping.
    void shutdown();

private:
    struct Hold {
        std::string route;
        bool released = false;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Fault> faults_;
    std::list<Hold*> holds_;
    bool stopping_ = false;
};

}  // namespace listingservice
