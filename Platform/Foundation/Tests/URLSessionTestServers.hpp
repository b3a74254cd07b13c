#pragma once
// Loopback servers for the URL loading tests, all bound to 127.0.0.1 on a port
// the system picks: an HTTP server that records what reached it,
// the same over TLS with a self-signed certificate made at run time, and a raw
// socket server that drops or holds connections. Every event wakes the main
// run loop, so a test waits on a condition instead of a timer.

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

namespace urltest {

/// What a server saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    quelmo::test::HttpHeaders headers;

    bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class LoopbackServer {
public:
    LoopbackServer() = default;
    /// Over TLS with this certificate and key.
    LoopbackServer(X509* certificate, EVP_PKEY* key) : listener_(certificate, key) {}
    ~LoopbackServer() { stop(); }

    /// Routes `path` for every method; the handler fills the response.
    void on(const std::string& path, quelmo::test::LoopbackHandler handler) {
        auto wrapped = [this, handler](const quelmo::test::LoopbackRequest& request,
                                       quelmo::test::LoopbackResponse& response) {
            {
                std::lock_guard lock(mutex_);
                seen_.push_back({request.method, request.path, request.body, request.headers});
            }
            handler(request, response);
            foundation::RunLoop::main().wakeUp();
        };
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) listener_.route(method, path, wrapped);
    }

    void start() { listener_.start(); }
    void stop() { listener_.stop(); }

    int port() const { return listener_.port(); }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return listener_.url(path, host);
    }
    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::size_t seenCount() const {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    quelmo::test::LoopbackListener listener_;
};

/// A key and a certificate for 127.0.0.1 signed by that key alone, so no
/// trust store knows its issuer.
struct SelfSignedIdentity {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    SelfSignedIdentity() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // The name matches; only the issuer is unknown.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(certificate, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSignedIdentity() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    SelfSignedIdentity(const SelfSignedIdentity&) = delete;
    SelfSignedIdentity& operator=(const SelfSignedIdentity&) = delete;
};

class SelfSignedServer {
public:
    SelfSignedServer() : server_(identity_.certificate, identity_.key) {}
    LoopbackServer& server() { return server_; }

private:
    SelfSignedIdentity identity_;
    LoopbackServer server_;
};

/// A server that reads one request per connection and then drops the
/// connection or keeps it open without answering.
class RawServer {
public:
    enum class Behaviour { dropAfterRequest, holdAfterRequest };

    explicit RawServer(Behaviour behaviour) : behaviour_(behaviour) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        for (int fd : held_) ::close(fd);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requestsSeen() const { return requests_.load(); }

private:
    void serve() {
        for (;;) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string received;
            char buffer[4096];
            while (received.find("\r\n\r\n") == std::string::npos) {
                auto n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            if (behaviour_ == Behaviour::dropAfterRequest) {
                ::close(client);
            } else {
                held_.push_back(client);
            }
            ++requests_;
            foundation::RunLoop::main().wakeUp();
        }
    }

    Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> held_;  // touched by the server thread, then by the destructor after join
    std::atomic<int> requests_{0};
};

/// A port on which nothing listens.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace urltest
