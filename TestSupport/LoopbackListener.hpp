#pragma once
// A server of the HTTP library for a test: bound to 127.0.0.1 on a port the
// system picks, listening on a thread of its own, stopped and joined by its
// owner or its destructor. Declare it after whatever its handlers touch, so it
// stops before those go away.

#include <httplib.h>

#include <string>
#include <thread>
#include <utility>

#include "Platform/Foundation/FatalError.hpp"
#include "TestSupport/Wait.hpp"

namespace quelmo::test {

template <class ServerType = httplib::Server>
class LoopbackListener {
public:
    template <class... Args>
    explicit LoopbackListener(Args&&... args) : server_(std::forward<Args>(args)...) {
        // One request per connection: a parked keep-alive connection would hold
        // a server thread for seconds after the test.
        server_.set_keep_alive_max_count(1);
    }
    ~LoopbackListener() { stop(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// The server, to add routes to before start().
    ServerType& server() { return server_; }

    /// Binds and listens; returns the port.
    int start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ < 0) foundation::fatalError("loopback server: cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        return port_;
    }

    void stop() {
        if (!thread_.joinable()) return;
        // stop() only takes effect once listening has begun.
        if (!waitUntil([this] { return server_.is_running(); })) {
            foundation::fatalError("loopback server: the listener did not start");
        }
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        constexpr bool plain = std::is_same_v<ServerType, httplib::Server>;
        return std::string(plain ? "http" : "https") + "://" + host + ":" + std::to_string(port_) + path;
    }

private:
    ServerType server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace quelmo::test
