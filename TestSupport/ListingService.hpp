#pragma once
// The local listing service as a child process of a test: started on a free
// port of 127.0.0.1, pointed at through the process environment "apiBaseUrl",
// stopped with SIGTERM. The child also ends when the thread that started it
// ends (start it from the test's own thread), so no service outlives its test.

#include <sys/types.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"

namespace quelmo::test {

/// What one route answers instead of its normal answer.
struct ListingServiceFault {
    /// The route ("geo/locations") or an exact request path, without a leading slash.
    std::string route{};
    std::optional<int> status{};
    /// ListingService::malformedBody, ListingService::truncatedBody, or a text sent as the body.
    std::optional<std::string> body{};
    /// The answer's Content-Type (of the faulted body, or of the normal one).
    std::optional<std::string> contentType{};
    /// The answer waits until release() (or the service stops: then the connection drops).
    bool delayUntilReleased = false;
    /// The connection closes without an answer.
    bool drop = false;
    /// How many requests it applies to; without a count, until reset().
    std::optional<int> times{};
    /// How many matching requests pass before it applies.
    int skip = 0;
    /// Substrings the request's body must hold for the fault to apply.
    std::optional<std::string> matchBody{};
    /// The name release() lets its held answers go by; the route by default.
    std::optional<std::string> label{};
};

class ListingService {
public:
    /// A body that is well framed but not JSON.
    static constexpr std::string_view malformedBody = "malformed";
    /// A body cut off halfway, after a header that announced all of it.
    static constexpr std::string_view truncatedBody = "truncated";

    /// Which listings the service loads: every tenth (quick to start) or all of them.
    enum class DataSet { small, full };

    /// Starts QUELMO_BIN_DIR/listing-service and sets "apiBaseUrl" to its base URL.
    static foundation::Result<std::shared_ptr<ListingService>> start(DataSet dataSet = DataSet::small);
    /// Stops the service if it still runs.
    ~ListingService();
    ListingService(const ListingService&) = delete;
    ListingService& operator=(const ListingService&) = delete;

    int port() const { return port_; }
    /// "http://localhost:<port>": the mock root of the API.
    std::string baseURL() const;
    pid_t processIdentifier() const { return pid_; }

    /// SIGTERM, then waits for the exit; an error unless it exits cleanly.
    /// Removes the "apiBaseUrl" override that start() set.
    foundation::Result<void> stop();

    foundation::Result<void> setFault(const ListingServiceFault& fault);
    /// Lets held answers go: those of one route, or all.
    foundation::Result<void> release(const std::optional<std::string>& route = std::nullopt);
    /// Waits until at least `count` requests are held by the service.
    foundation::Result<void> waitUntilHeld(int count = 1);
    /// Clears every fault and releases every held answer.
    foundation::Result<void> reset();
    /// A control call ("GET", "POST" or "PATCH" with a JSON body, or "DELETE") to a path below "/_control/";
    /// the answer's body, or an error for a status of 300 or more.
    foundation::Result<std::string> controlAnswer(const std::string& method, const std::string& path,
                                                  const std::string& body = "");

private:
    ListingService(pid_t pid, int port) : pid_(pid), port_(port) {}
    foundation::Result<void> control(const std::string& method, const std::string& path, const std::string& body);

    pid_t pid_;
    int port_;
    bool running_ = true;
};

/// The whole text of a gzip file; empty when it cannot be read.
std::string gunzippedFile(const std::string& path);

/// The entries of the service's gzip data file at `path` (the JSON after each line's last tab), at
/// most `count`, with the host placeholder filled in as a service at "http://127.0.0.1:8080" fills
/// it; none when the file cannot be read.
std::vector<std::string> listingEntriesOfDataFile(const std::string& path,
                                                  std::size_t count = std::numeric_limits<std::size_t>::max());

/// {"listings":[…]} of the first `count` of those entries; empty when the file cannot be read.
std::string listingsDocumentOfDataFile(const std::string& path, std::size_t count);

}  // namespace quelmo::test
