#pragma once
// The log of the API requests that reached the service, for tests that count
// requests or check what a client sent: method, target, header names, the
// Content-Type, the Authorization scheme with a SHA-256 prefix of the whole
// field (never the credential itself), the body's size and a SHA-256 prefix of
// it. GET "_control/requests" answers the entries in arrival order, DELETE
// empties the log.

#include <mutex>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace listingservice {

class RequestLog {
public:
    static RequestLog& shared();

    void record(const httplib::Request& request);
    /// The entries as a serialised JSON array.
    std::string entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;  // serialised JSON objects
};

}  // namespace listingservice
