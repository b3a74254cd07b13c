#pragma once
// The HTTP server loop of the service: connections are taken, their requests
// read without a thread of their own and then served on one, within bounds
// that keep slow and flooding clients from starving the others.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace listingservice {

struct ConnectionLimits {
    /// Requests served at once; a request beyond them is answered 503.
    std::size_t servingThreads = 256;
    /// Open connections of one client address, and of all together.
    std::size_t connectionsPerAddress = 512;
    std::size_t connections = 1024;
    /// Connections beyond those caps that are still read, for the control routes.
    std::size_t controlReserve = 32;
    /// Fields of a request head and its bytes (431 beyond).
    std::size_t headFields = 100;
    std::size_t headBytes = 64 * 1024;
    /// Body bytes read ahead before a thread takes the request; the rest it reads itself.
    std::size_t bodyReadAhead = 64 * 1024;
    /// The time for a whole request head and body, from the connection's start. A
    /// connection waiting for its first byte holds no thread, so it may wait as long.
    std::chrono::milliseconds requestDeadline{10'000};
    /// Silence between bytes of a request once it has begun.
    std::chrono::milliseconds readWait{2'000};
};

/// Whether `head` (the request line and fields, without the blank line) is
/// within `limits`: 0, or the status that refuses it (431).
int headRefusal(std::string_view head, const ConnectionLimits& limits);

class ConnectionServer final : public httplib::Server {
public:
    explicit ConnectionServer(ConnectionLimits limits);
    ~ConnectionServer() override;

    /// Serves the bound, listening `socket` until stopServing(), then closes it;
    /// false when the socket could not be served.
    bool serve(int socket);
    /// Ends serving, before or after serve() has begun.
    void stopServing();

private:
    struct Connection;

    bool watch(int socket);
    void primeRequestReading();
    void wakeOne() const;
    void rearmListener() const;
    void startThreadLocked();
    void work();
    void sweep();
    void accept();
    void resume(std::uint64_t id);
    void advance(std::unique_ptr<Connection> connection);
    void park(std::unique_ptr<Connection> connection);
    void refuse(std::unique_ptr<Connection> connection, int status, std::string_view reason);
    void close(std::unique_ptr<Connection> connection);
    void serveRequest(std::unique_ptr<Connection> connection);

    const ConnectionLimits limits_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::condition_variable parkedChanged_;
    std::vector<std::thread> threads_;
    std::thread sweeper_;
    std::size_t idle_ = 0;     // threads waiting for work or about to
    std::size_t serving_ = 0;  // threads serving an API request
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    // Connections waiting for more of their request, by id; a thread that takes
    // one out owns it until it parks it again.
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> parked_;
    std::unordered_map<std::uint32_t, std::size_t> openByAddress_;
    std::size_t open_ = 0;
    std::size_t openBeyondCaps_ = 0;
    std::uint64_t nextId_ = 1;
    int socket_ = -1;
    int events_ = -1;
    int wake_ = -1;
};

}  // namespace listingservice
