#include "tools/listing-service/Service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tools/listing-service/Faults.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/Places.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

constexpr const char* host = "127.0.0.1";

// Enough for every connection a test suite or a person's browser keeps open at
// once, held answers included.
constexpr std::size_t maximumConnectionThreads = 256;
// How long a connection may stay silent before its request, and between the
// reads of one request: a loopback client sends at once, and an idle socket
// must not keep a thread for long.
constexpr time_t idleTimeoutSeconds = 1;
constexpr time_t readTimeoutSeconds = 2;
// How long the kernel keeps a connection that sends nothing before handing it
// over anyway (to be closed after the idle time).
constexpr int deferAcceptSeconds = 5;
// The library listens with a backlog of 5; a burst of connections beyond it
// would have its handshakes dropped and retried a second later.
constexpr int listenBacklog = SOMAXCONN;

// A connection's stream for the library's request processing, as its own socket stream
// is: every read and write waits at most its time-out, and reads are buffered.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, int readTimeoutMs, int writeTimeoutMs)
        : socket_(socket), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    bool is_readable() const override { return start_ < end_ || ready(POLLIN, readTimeoutMs_); }
    bool is_writable() const override { return ready(POLLOUT, writeTimeoutMs_); }

    ssize_t read(char* into, size_t size) override {
        if (start_ < end_) {
            const std::size_t taken = std::min(size, end_ - start_);
            std::memcpy(into, buffer_.data() + start_, taken);
            start_ += taken;
            return static_cast<ssize_t>(taken);
        }
        if (!ready(POLLIN, readTimeoutMs_)) return -1;
        if (size >= buffer_.size()) return receive(into, size);
        const ssize_t received = receive(buffer_.data(), buffer_.size());
        if (received <= 0) return received;
        start_ = 0;
        end_ = static_cast<std::size_t>(received);
        return read(into, size);
    }

    ssize_t write(const char* from, size_t size) override {
        if (!ready(POLLOUT, writeTimeoutMs_)) return -1;
        for (;;) {
            const ssize_t sent = ::send(socket_, from, size, MSG_NOSIGNAL);
            if (sent >= 0 || errno != EINTR) return sent;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(&::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(&::getsockname, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    bool ready(short events, int timeoutMs) const {
        pollfd entry{socket_, events, 0};
        for (;;) {
            const int result = ::poll(&entry, 1, timeoutMs);
            if (result >= 0 || errno != EINTR) return result > 0;
        }
    }

    ssize_t receive(char* into, std::size_t size) {
        for (;;) {
            const ssize_t received = ::recv(socket_, into, size, 0);
            if (received >= 0 || errno != EINTR) return received;
        }
    }

    void address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        if (query(socket_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (storage.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
            ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            port = ntohs(in.sin_port);
        } else if (storage.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
            ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
            port = ntohs(in6.sin6_port);
        }
        ip = text;
    }

    const int socket_;
    const int readTimeoutMs_;
    const int writeTimeoutMs_;
    std::array<char, 4096> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

int milliseconds(time_t seconds, time_t microseconds) { return static_cast<int>(seconds * 1000 + microseconds / 1000); }

// The library's server with a loop of its own: each connection is taken and served by
// the same thread. The library's loop has one thread accept and hand every connection
// to another; after a quiet moment, waking two threads one after the other costs an
// answer more than its own work. Idle threads wait on one epoll set, whose waiters the
// kernel wakes one at a time and the last to wait first: a connection goes to the thread
// that served the one before, still running, rather than to one long asleep. A thread
// that takes a connection while no other is idle starts one more (up to a maximum), so
// a new request never waits behind connections that stay open without sending; threads
// stay for the next connections.
class SelfAcceptingServer final : public httplib::Server {
public:
    explicit SelfAcceptingServer(std::size_t maximumThreads) : maximumThreads_(maximumThreads) {}
    ~SelfAcceptingServer() override {
        if (events_ >= 0) ::close(events_);
        if (wake_ >= 0) ::close(wake_);
    }

    // Serves the bound, listening `socket` until stopServing(), then closes it; false when
    // the socket could not be served.
    bool serve(int socket) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                if (watch(socket)) {
                    socket_ = socket;
                    startThreadLocked();
                } else {
                    failed_ = true;
                    stopping_ = true;
                }
            }
        }
        std::vector<std::thread> threads;
        {
            std::unique_lock lock(mutex_);
            stopped_.wait(lock, [&] { return stopping_; });
            threads = std::move(threads_);
        }
        // Connections under way are answered first.
        for (auto& thread : threads) thread.join();
        if (socket >= 0) ::close(socket);
        return !failed_;
    }

    // Ends serving, before or after serve() has begun.
    void stopServing() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wakeOne();
        stopped_.notify_all();
    }

private:
    // The listening socket, non-blocking, in a new epoll set with the stop's wake-up.
    bool watch(int socket) {
        if (socket < 0) return false;
        const int flags = ::fcntl(socket, F_GETFL);
        if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return false;
        events_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (events_ < 0 || wake_ < 0) return false;
        // One waiter is woken per connection, and the listening socket is watched again
        // once it is taken, so a second connection wakes a second thread.
        epoll_event listening{EPOLLIN | EPOLLONESHOT, {}};
        listening.data.fd = socket;
        epoll_event stop{EPOLLIN, {}};
        stop.data.fd = wake_;
        return ::epoll_ctl(events_, EPOLL_CTL_ADD, socket, &listening) == 0 &&
               ::epoll_ctl(events_, EPOLL_CTL_ADD, wake_, &stop) == 0;
    }

    // Each thread that sees the stop wakes the next waiter on its way out.
    void wakeOne() const {
        if (wake_ < 0) return;
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    void rearm() const {
        epoll_event listening{EPOLLIN | EPOLLONESHOT, {}};
        listening.data.fd = socket_;
        ::epoll_ctl(events_, EPOLL_CTL_MOD, socket_, &listening);
    }

    void startThreadLocked() {
        if (threads_.size() >= maximumThreads_) return;
        ++idle_;
        threads_.emplace_back([this] { work(); });
    }

    void work() {
        for (;;) {
            epoll_event event{};
            const int ready = ::epoll_wait(events_, &event, 1, -1);
            if (ready < 0 && errno != EINTR) {
                failed_ = true;
                stopServing();
            }
            int connection = -1;
            if (ready > 0 && event.data.fd == socket_) {
                connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
                const int error = errno;
                rearm();
                // Out of descriptors or memory: the connection waits in the backlog meanwhile.
                if (connection < 0 && (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    if (connection >= 0) ::close(connection);
                    wakeOne();
                    return;
                }
                if (connection < 0) continue;
                if (--idle_ == 0) startThreadLocked();
            }
            serveConnection(connection);
            std::lock_guard lock(mutex_);
            ++idle_;
        }
    }

    // As the library serves a connection: up to its keep-alive count of requests, each
    // arriving within the keep-alive time, the last one answered with the connection closed.
    void serveConnection(int connection) {
        // A send or receive that the peer stalls ends at its time-out too, as the library's do:
        // a client that stops reading an answer must not hold the thread.
        const timeval readTimeout{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
        const timeval writeTimeout{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
        ConnectionStream stream(connection, milliseconds(read_timeout_sec_, read_timeout_usec_),
                                milliseconds(write_timeout_sec_, write_timeout_usec_));
        const int idleMs = milliseconds(keep_alive_timeout_sec_, 0);
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, idleMs) <= 0) break;
            bool closed = false;
            if (!process_request(stream, left == 1, closed, nullptr) || closed) break;
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    const std::size_t maximumThreads_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;  // threads waiting for a connection or about to
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    int socket_ = -1;
    int events_ = -1;
    int wake_ = -1;
};

void sendServiceRefusal(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(R"({"error":")" + message + R"("})", "application/json; charset=utf-8");
}

// What the server refuses before it reads a body. A body without a length
// (chunked) or compressed could grow past every limit while it is read or
// inflated, and the client sends neither.
httplib::Server::HandlerResponse refuseUnboundedBodies(const httplib::Request& request, httplib::Response& response) {
    if (request.has_header("Transfer-Encoding")) {
        sendServiceRefusal(response, 411, "a body needs a Content-Length");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (request.has_header("Content-Encoding")) {
        sendServiceRefusal(response, 415, "a body must not be compressed");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// A client that waits for "100 Continue" learns of a body beyond its route's
// limit before it sends the body.
int continueWithinPayloadLimit(const httplib::Request& request, httplib::Response& response) {
    const auto length = request.get_header_value<std::uint64_t>("Content-Length");
    const auto limit = payloadLimit(request.path);
    if (length <= limit) return 100;
    sendServiceRefusal(response, 413, "the body is larger than " + std::to_string(limit) + " bytes");
    return 413;
}

std::string defaultDataDirectory() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "ListingService.bundle";
    return (program.parent_path() / "ListingService.bundle").string();
}

}  // namespace

std::variant<Options, std::string> parseOptions(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (argument == "--port") {
            auto text = value();
            int port = -1;
            if (!text) return std::string("--port needs a number");
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
            if (error != std::errc() || end != text->data() + text->size() || port < 0 || port > 65535) {
                return "--port needs a number from 0 to 65535, not " + std::string(*text);
            }
            options.port = port;
        } else if (argument == "--data-dir") {
            auto text = value();
            if (!text || text->empty()) return std::string("--data-dir needs a folder");
            options.dataDirectory = *text;
        } else if (argument == "--data-set") {
            auto text = value();
            if (text == "full") {
                options.dataSet = ListingDataSet::full;
            } else if (text == "small") {
                options.dataSet = ListingDataSet::small;
            } else {
                return std::string("--data-set needs full or small");
            }
        } else if (argument == "--parent-death") {
            options.parentDeath = true;
        } else {
            return "unknown argument " + std::string(argument);
        }
    }
    if (options.dataDirectory.empty()) options.dataDirectory = defaultDataDirectory();
    return options;
}

struct Service::Impl {
    GeoIndex geo;
    ListingData listings;
    Places places;
    FaultInjector faults;
    SelfAcceptingServer server{maximumConnectionThreads};
    Router router{server, faults};
    std::atomic<int> listeningSocket{-1};

    Impl(GeoIndex geoIndex, ListingData listingData, Places placeIndex)
        : geo(std::move(geoIndex)), listings(std::move(listingData)), places(std::move(placeIndex)) {}
};

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() = default;

std::unique_ptr<Service> Service::create(const Options& options, std::string& error) {
    auto geo = GeoIndex::load(options.dataDirectory, error);
    if (!geo) return nullptr;
    auto listings = ListingData::load(options.dataDirectory, options.dataSet, error);
    if (!listings) return nullptr;
    auto places = Places::load(options.dataDirectory, error);
    if (!places) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(*geo), std::move(*listings), std::move(*places));
    // One request per connection: a client never reuses a connection that a
    // fault is about to break, and stopping waits for no idle connection.
    impl->server.set_keep_alive_max_count(1);
    impl->server.set_keep_alive_timeout(idleTimeoutSeconds);
    impl->server.set_read_timeout(readTimeoutSeconds, 0);
    // The library reads no body beyond the largest route family's limit (413, the
    // body skipped); each route checks its own family's limit before parsing.
    impl->server.set_payload_max_length(limits::largestPayload);
    impl->server.set_pre_routing_handler(refuseUnboundedBodies);
    impl->server.set_expect_100_continue_handler(continueWithinPayloadLimit);
    // Headers and body go out as separate writes; without this the body waits
    // for the client's delayed acknowledgement of the headers.
    impl->server.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // service share a taken port instead of failing to bind.
    impl->server.set_socket_options([impl = impl.get()](int socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The kernel hands a connection over once its request begins to arrive: a
        // client the machine is slow to schedule between connecting and sending is
        // not closed as idle, and a silent socket holds no thread meanwhile.
        int deferSeconds = deferAcceptSeconds;
        ::setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
        impl->listeningSocket = socket;
    });
    impl->server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404 && response.body.empty() && !response.has_header("Content-Type")) {
            response.set_content(R"({"error":"no such route"})", "application/json; charset=utf-8");
        }
    });
    registerRoutes(impl->router, ServiceData{impl->geo, impl->listings, impl->places});
    return std::unique_ptr<Service>(new Service(std::move(impl)));
}

int Service::bind(int port) {
    int bound = port == 0 ? impl_->server.bind_to_any_port(host) : (impl_->server.bind_to_port(host, port) ? port : -1);
    // Listening again on a listening socket only changes its backlog.
    if (bound >= 0 && impl_->listeningSocket >= 0) ::listen(impl_->listeningSocket, listenBacklog);
    return bound;
}

bool Service::listen() { return impl_->server.serve(impl_->listeningSocket); }

void Service::stop() {
    impl_->faults.shutdown();
    impl_->server.stopServing();
}

}  // namespace listingservice
