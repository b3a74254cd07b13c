/*
 * Sends one JSON POST to the listing service over a blocking IPv4 socket and turns the outcome
 * into success or a described error. The port is read from the base URL, and the opened socket
 * goes to a guard that closes it on every later return. The request is then sent whole and the
 * answer read to its end, but only its status line decides the result.
 */
#include "tools/screens/ScreenServiceControl.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelmoscreens {

namespace {

foundation::ErrorPtr serviceControlError(std::string message) {
    return foundation::NSError::make("QuelmoScreens", 1, {{foundation::NSLocalizedDescriptionKey, std::move(message)}});
}

/// The port of "http://localhost:<port>" or "http://127.0.0.1:<port>[/…]"; 0 for anything else.
int loopbackPort(const std::string& apiBaseUrl) {
    for (const char* prefix : {"http://localhost:", "http://127.0.0.1:"}) {
        if (!apiBaseUrl.starts_with(prefix)) continue;
        int port = 0;
        for (std::size_t i = std::strlen(prefix); i < apiBaseUrl.size() && apiBaseUrl[i] != '/'; ++i) {
            if (apiBaseUrl[i] < '0' || apiBaseUrl[i] > '9') return 0;
            port = port * 10 + (apiBaseUrl[i] - '0');
            // Checking after each digit keeps the value at 655359 or less, so the int cannot
            // overflow however long the number is.
            if (port > 65535) return 0;
        }
        // Without digits after the colon this is 0 as well, which the caller reports as an
        // unusable address.
        return port;
    }
    return 0;
}

// Owns the descriptor until the end of the scope. It cannot be copied, because a second copy would
// close the same number again, which might by then belong to another open file.
class SocketCloser {
public:
    explicit SocketCloser(int descriptor) : descriptor_(descriptor) {}
    ~SocketCloser() { ::close(descriptor_); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int descriptor_;
};

}  // namespace

foundation::Result<void> postListingServiceControl(const std::string& apiBaseUrl, const std::string& path,
                                                   const std::string& json) {
    const int port = loopbackPort(apiBaseUrl);
    if (port == 0)
        return serviceControlError("apiBaseUrl is no loopback address of the listing service: " + apiBaseUrl);
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return serviceControlError(std::string("socket: ") + std::strerror(errno));
    SocketCloser closer(descriptor);
    // Ten seconds for each blocking call, not for the whole exchange.
    timeval limit{10, 0};
    (void)::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    (void)::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Both accepted prefixes lead here; the name localhost is not looked up.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return serviceControlError("cannot reach the listing service at " + apiBaseUrl + ": " + std::strerror(errno));

    const std::string request = "POST /_control/" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
                                "\r\nConnection: close\r\n\r\n" + json;
    // One send may take only part of the request, so the loop goes on from the first unsent byte.
    for (std::size_t sent = 0; sent < request.size();) {
        // With MSG_NOSIGNAL a connection closed by the service gives an error here instead of a
        // SIGPIPE, which would by default end the process.
        auto count = ::send(descriptor, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0)
            return serviceControlError(std::string("sending to the listing service: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(count);
    }
    std::string answer;
    char buffer[1024];
    for (;;) {
        auto count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        // The request asks for "Connection: close", so the end of the stream marks the end of the
        // answer. An error or time-out also stops the reading, and what has arrived by then is
        // judged.
        if (count <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    // "HTTP/1.1 200 OK"
    if (answer.size() < 12 || !answer.starts_with("HTTP/1.") || answer[9] != '2') {
        auto line = answer.substr(0, answer.find('\r'));
        return serviceControlError("the listing service refused /_control/" + path + ": " +
                                   (line.empty() ? std::string("no answer") : line));
    }
    return {};
}

}  // namespace quelmoscreens
