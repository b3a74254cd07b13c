#pragma once
// The log of the API requests that reached the service, for tests that count
// requests or check what a client sent: method, target, header names, the
// Content-Type, the Authorization scheme with a SHA-256 prefix of the whole
// field (never the credential itself), the body's size and a SHA-256 prefix of
// it. GET "_control/requests" answers the entries in arrival order (the
// newest `capacity` of them), DELETE empties the log.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
}

namespace listingservice {

class RequestLog {
public:
    /// The newest entries kept, so a long-running service does not grow without bound.
    static constexpr std::size_t capacity = 10'000;

    static RequestLog& shared();

    void record(const httplib::Request& request);
    /// The entries as a serialised JSON array.
    std::string entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> entries_;  // serialised JSON objects
};

}  // namespace listingservice
