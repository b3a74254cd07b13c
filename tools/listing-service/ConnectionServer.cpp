#include "tools/listing-service/ConnectionServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace listingservice {

namespace {

using Clock = std::chrono::steady_clock;

// Keys of the epoll set's entries other than connections.
constexpr std::uint64_t listenerKey = 0;
constexpr std::uint64_t wakeKey = 1;
constexpr std::uint64_t firstConnectionKey = 2;

// Threads beyond the serving ones: for the control routes and for reading heads.
constexpr std::size_t extraThreads = 64;
// How often parked connections are checked against their times.
constexpr auto sweepInterval = std::chrono::milliseconds(100);
// How long a refused connection's remaining request is read and dropped, so the
// refusal reaches a client still sending rather than being lost to a reset.
constexpr auto drainTime = std::chrono::milliseconds(2'000);

constexpr std::string_view headEndMark = "\r\n\r\n";
constexpr std::string_view controlPrefix = "/_control/";

int remainingMs(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// A connection's stream for the library's request processing: first the bytes already
// read, then the socket, each read waiting at most its time-out and never past the
// request's deadline; writes wait their own time-out.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::string readAhead, int readTimeoutMs, int writeTimeoutMs,
                     Clock::time_point deadline)
        : socket_(socket),
          buffer_(std::move(readAhead)),
          readTimeoutMs_(readTimeoutMs),
          writeTimeoutMs_(writeTimeoutMs),
          deadline_(deadline) {}

    bool is_readable() const override { return start_ < buffer_.size() || ready(POLLIN, readWaitMs()); }
    bool is_writable() const override { return ready(POLLOUT, writeTimeoutMs_); }

    ssize_t read(char* into, size_t size) override {
        if (start_ < buffer_.size()) {
            const std::size_t taken = std::min(size, buffer_.size() - start_);
            std::memcpy(into, buffer_.data() + start_, taken);
            start_ += taken;
            return static_cast<ssize_t>(taken);
        }
        const int waitMs = readWaitMs();
        if (waitMs <= 0 || !ready(POLLIN, waitMs)) return -1;
        if (size >= refill) return receive(into, size);
        buffer_.resize(refill);
        const ssize_t received = receive(buffer_.data(), buffer_.size());
        buffer_.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
        start_ = 0;
        if (received <= 0) return received;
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
    static constexpr std::size_t refill = 4096;

    int readWaitMs() const { return std::min(readTimeoutMs_, remainingMs(deadline_)); }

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
    std::string buffer_;
    std::size_t start_ = 0;
    const int readTimeoutMs_;
    const int writeTimeoutMs_;
    const Clock::time_point deadline_;
};

// A request text for the library to read, its answer dropped.
class TextStream final : public httplib::Stream {
public:
    explicit TextStream(std::string_view text) : text_(text) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* into, size_t size) override {
        const auto taken = std::min(size, text_.size());
        std::memcpy(into, text_.data(), taken);
        text_.remove_prefix(taken);
        return static_cast<ssize_t>(taken);
    }
    ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string_view text_;
};

// The value of the head's first field `name` (lower case, with its colon), or none.
std::optional<std::string_view> fieldValue(std::string_view head, std::string_view name) {
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        const auto line = head.substr(at + 2, head.find("\r\n", at + 2) - (at + 2));
        if (line.size() < name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) continue;
        auto value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return value;
    }
    return std::nullopt;
}

std::string statusLine(int status) {
    const char* reason = status == 408   ? "Request Timeout"
                         : status == 431 ? "Request Header Fields Too Large"
                                         : "Service Unavailable";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

// Whether the peer has sent bytes no thread has read yet. Silence is the client's,
// not ours: on a loaded machine the thread that will read them may be late.
bool bytesWaiting(int socket) {
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace

int headRefusal(std::string_view head, const ConnectionLimits& limits) {
    if (head.size() + headEndMark.size() > limits.headBytes) return 431;
    std::size_t fields = 0;
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        if (++fields > limits.headFields) return 431;
    }
    return 0;
}

struct ConnectionServer::Connection {
    int socket = -1;
    std::uint64_t id = 0;
    std::uint32_t address = 0;
    bool beyondCaps = false;
    bool watched = false;  // in the epoll set
    bool draining = false;
    bool control = false;
    Clock::time_point started{};
    Clock::time_point lastByte{};
    Clock::time_point drainUntil{};
    std::string buffer;
    std::size_t headEnd = std::string::npos;  // where the blank line after the head starts
    std::size_t searchedTo = 0;
    std::size_t wanted = 0;  // bytes to have before a thread serves the request
};

ConnectionServer::ConnectionServer(ConnectionLimits limits) : limits_(limits) {}

ConnectionServer::~ConnectionServer() {
    for (auto& [id, connection] : parked_) ::close(connection->socket);
    if (events_ >= 0) ::close(events_);
    if (wake_ >= 0) ::close(wake_);
}

bool ConnectionServer::serve(int socket) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            if (watch(socket)) {
                socket_ = socket;
                primeRequestReading();
                startThreadLocked();
                sweeper_ = std::thread([this] { sweep(); });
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
    }
    // Requests under way are answered first; threads started meanwhile are joined too.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            threads = std::move(threads_);
            threads_.clear();
        }
        if (threads.empty()) break;
        for (auto& thread : threads) thread.join();
    }
    if (sweeper_.joinable()) sweeper_.join();
    if (socket >= 0) ::close(socket);
    return !failed_;
}

// The library makes the set of request methods it knows on the first request line it
// reads, behind a guard whose fast path the thread sanitizer cannot see; made here,
// before any thread starts, it is ordered before every thread's reads. An unknown
// method ends the request there, before any route.
void ConnectionServer::primeRequestReading() {
    TextStream stream("PRIME / HTTP/1.1\r\n\r\n");
    bool closed = false;
    process_request(stream, true, closed, nullptr);
}

void ConnectionServer::stopServing() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wakeOne();
    stopped_.notify_all();
    parkedChanged_.notify_all();
}

// The listening socket, non-blocking, in a new epoll set with the stop's wake-up.
bool ConnectionServer::watch(int socket) {
    if (socket < 0) return false;
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    events_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (events_ < 0 || wake_ < 0) return false;
    // One waiter is woken per connection, and the listening socket is watched again
    // once it is taken, so a second connection wakes a second thread.
    epoll_event listening{EPOLLIN | EPOLLONESHOT, {}};
    listening.data.u64 = listenerKey;
    // Never read: once written, every waiter sees the stop.
    epoll_event stop{EPOLLIN, {}};
    stop.data.u64 = wakeKey;
    return ::epoll_ctl(events_, EPOLL_CTL_ADD, socket, &listening) == 0 &&
           ::epoll_ctl(events_, EPOLL_CTL_ADD, wake_, &stop) == 0;
}

void ConnectionServer::wakeOne() const {
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void ConnectionServer::rearmListener() const {
    epoll_event listening{EPOLLIN | EPOLLONESHOT, {}};
    listening.data.u64 = listenerKey;
    ::epoll_ctl(events_, EPOLL_CTL_MOD, socket_, &listening);
}

void ConnectionServer::startThreadLocked() {
    if (threads_.size() >= limits_.servingThreads + extraThreads) return;
    ++idle_;
    threads_.emplace_back([this] { work(); });
}

// Idle threads wait on one epoll set, whose waiters the kernel wakes one at a time and
// the last to wait first: work goes to the thread that did the last, still running,
// rather than to one long asleep. A thread that takes work while no other is idle
// starts one more, so new connections are always taken.
void ConnectionServer::work() {
    for (;;) {
        epoll_event event{};
        const int ready = ::epoll_wait(events_, &event, 1, -1);
        if (ready < 0 && errno != EINTR) {
            failed_ = true;
            stopServing();
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (ready <= 0 || event.data.u64 == wakeKey) continue;
            if (--idle_ == 0) startThreadLocked();
        }
        if (event.data.u64 == listenerKey) {
            accept();
        } else {
            resume(event.data.u64);
        }
        std::lock_guard lock(mutex_);
        ++idle_;
    }
}

void ConnectionServer::accept() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int socket = ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    const int error = errno;
    rearmListener();
    if (socket < 0) {
        // Out of descriptors or memory: the connection waits in the backlog meanwhile.
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->address = peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0;
    connection->started = connection->lastByte = Clock::now();
    {
        std::lock_guard lock(mutex_);
        connection->id = nextId_++ + firstConnectionKey;
        auto& ofAddress = openByAddress_[connection->address];
        if (ofAddress < limits_.connectionsPerAddress && open_ < limits_.connections) {
            ++ofAddress;
            ++open_;
        } else {
            if (ofAddress == 0) openByAddress_.erase(connection->address);
            if (openBeyondCaps_ >= limits_.controlReserve) {
                // Not even the control routes are read now.
                const std::string refusal = statusLine(503) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::send(socket, refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                ::close(socket);
                return;
            }
            connection->beyondCaps = true;
            ++openBeyondCaps_;
        }
    }
    advance(std::move(connection));
}

void ConnectionServer::resume(std::uint64_t id) {
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        auto found = parked_.find(id);
        if (found == parked_.end()) return;  // the sweep closed it meanwhile
        connection = std::move(found->second);
        parked_.erase(found);
    }
    advance(std::move(connection));
}

// Reads what has arrived without waiting; serves the request once its head (and the
// first part of its body) is there, parks the connection until more arrives, or refuses.
void ConnectionServer::advance(std::unique_ptr<Connection> connection) {
    auto& c = *connection;
    bool ended = false;
    char chunk[16 * 1024];
    for (;;) {
        // While the head is unfinished, one byte beyond its limit shows it is too long.
        const std::size_t need = c.draining                       ? sizeof chunk
                                 : c.headEnd == std::string::npos ? limits_.headBytes + 1
                                                                  : c.wanted;
        if (!c.draining && c.buffer.size() >= need) break;
        const std::size_t room = c.draining ? sizeof chunk : std::min(sizeof chunk, need - c.buffer.size());
        if (c.draining && Clock::now() >= c.drainUntil) return close(std::move(connection));
        const ssize_t got = ::recv(c.socket, chunk, room, MSG_DONTWAIT);
        if (got == 0) {
            ended = true;
            break;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return close(std::move(connection));
        }
        c.lastByte = Clock::now();
        if (c.draining) continue;
        c.buffer.append(chunk, static_cast<std::size_t>(got));
        if (c.headEnd != std::string::npos) continue;
        const auto from = c.searchedTo >= headEndMark.size() ? c.searchedTo - (headEndMark.size() - 1) : 0;
        c.headEnd = c.buffer.find(headEndMark, from);
        c.searchedTo = c.buffer.size();
        if (c.headEnd == std::string::npos) continue;
        const std::string_view head(c.buffer.data(), c.headEnd);
        if (const int status = headRefusal(head, limits_))
            return refuse(std::move(connection), status, "the request head is larger than allowed");
        const auto lineEnd = head.find("\r\n");
        const auto requestLine = head.substr(0, lineEnd);
        const auto target = requestLine.substr(std::min(requestLine.size(), requestLine.find(' ') + 1));
        c.control = target.substr(0, controlPrefix.size()) == controlPrefix;
        if (c.beyondCaps && !c.control)
            return refuse(std::move(connection), 503, "the service has too many open connections");
        c.wanted = c.headEnd + headEndMark.size();
        // A client that waits for "100 Continue" sends its body only when asked.
        const auto length = fieldValue(head, "content-length:");
        std::size_t bodyBytes = 0;
        if (length && !fieldValue(head, "expect:")) {
            const auto digits = length->substr(0, length->find_first_of(" \t"));
            std::from_chars(digits.data(), digits.data() + digits.size(), bodyBytes);
        }
        c.wanted += std::min(bodyBytes, limits_.bodyReadAhead);
    }
    if (c.draining) {
        if (ended) return close(std::move(connection));
        return park(std::move(connection));
    }
    if (c.headEnd == std::string::npos && c.buffer.size() > limits_.headBytes)
        return refuse(std::move(connection), 431, "the request head is larger than allowed");
    if (c.headEnd != std::string::npos && c.buffer.size() >= c.wanted) return serveRequest(std::move(connection));
    if (ended) return close(std::move(connection));
    park(std::move(connection));
}

void ConnectionServer::park(std::unique_ptr<Connection> connection) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        return close(std::move(connection));
    }
    epoll_event entry{EPOLLIN | EPOLLRDHUP | EPOLLONESHOT, {}};
    entry.data.u64 = connection->id;
    const bool watched =
        ::epoll_ctl(events_, connection->watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection->socket, &entry) == 0;
    if (!watched) {
        lock.unlock();
        return close(std::move(connection));
    }
    connection->watched = true;
    const bool first = parked_.empty();
    parked_.emplace(connection->id, std::move(connection));
    if (first) parkedChanged_.notify_all();
}

// Answers at once with `status` and reads what the client still sends for a moment.
void ConnectionServer::refuse(std::unique_ptr<Connection> connection, int status, std::string_view reason) {
    const std::string body = R"({"error":")" + std::string(reason) + R"("})";
    const std::string answer = statusLine(status) + "Content-Type: application/json; charset=utf-8\r\n" +
                               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               body;
    (void)!::send(connection->socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(connection->socket, SHUT_WR);
    connection->draining = true;
    connection->drainUntil = Clock::now() + drainTime;
    std::string().swap(connection->buffer);
    advance(std::move(connection));
}

void ConnectionServer::close(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (connection->beyondCaps) {
            --openBeyondCaps_;
        } else {
            --open_;
            auto found = openByAddress_.find(connection->address);
            if (found != openByAddress_.end() && --found->second == 0) openByAddress_.erase(found);
        }
    }
    ::close(connection->socket);
}

// As the library serves a connection's one request, answered with the connection closed.
void ConnectionServer::serveRequest(std::unique_ptr<Connection> connection) {
    const bool api = !connection->control;
    {
        std::unique_lock lock(mutex_);
        if (api && serving_ >= limits_.servingThreads) {
            lock.unlock();
            return refuse(std::move(connection), 503, "the service is serving as many requests as it can");
        }
        if (api) ++serving_;
    }
    const int socket = connection->socket;
    // A send or receive that the peer stalls ends at its time-out too, as the library's do:
    // a client that stops reading an answer must not hold the thread.
    const timeval readTimeout{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
    const timeval writeTimeout{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
    {
        ConnectionStream stream(socket, std::move(connection->buffer),
                                static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                                static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000),
                                connection->started + limits_.requestDeadline);
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
    ::shutdown(socket, SHUT_RDWR);
    if (api) {
        std::lock_guard lock(mutex_);
        --serving_;
    }
    close(std::move(connection));
}

// Closes parked connections whose request took too long in all or went silent, and
// refused ones at the end of their drain.
void ConnectionServer::sweep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (parked_.empty()) {
            parkedChanged_.wait(lock, [&] { return stopping_ || !parked_.empty(); });
            continue;
        }
        parkedChanged_.wait_for(lock, sweepInterval, [&] { return stopping_; });
        const auto now = Clock::now();
        std::vector<std::unique_ptr<Connection>> expired;
        for (auto at = parked_.begin(); at != parked_.end();) {
            const auto& c = *at->second;
            const bool over = c.draining ? now >= c.drainUntil
                                         : now >= c.started + limits_.requestDeadline ||
                                               (!c.buffer.empty() && now >= c.lastByte + limits_.readWait &&
                                                !bytesWaiting(c.socket));
            if (!over) {
                ++at;
                continue;
            }
            ::epoll_ctl(events_, EPOLL_CTL_DEL, c.socket, nullptr);
            expired.push_back(std::move(at->second));
            at = parked_.erase(at);
        }
        lock.unlock();
        for (auto& connection : expired) {
            if (!connection->draining && !connection->buffer.empty()) {
                const std::string answer = statusLine(408) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::send(connection->socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            close(std::move(connection));
        }
        lock.lock();
    }
    // Stopping: whatever is parked is closed unanswered.
    std::vector<std::unique_ptr<Connection>> left;
    for (auto& [id, connection] : parked_) left.push_back(std::move(connection));
    parked_.clear();
    lock.unlock();
    for (auto& connection : left) close(std::move(connection));
}

}  // namespace listingservice
