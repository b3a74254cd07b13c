#pragma once
// HTTP for tests. A server bound to 127.0.0.1 on a port the system picks,
// listening on a thread of its own, stopped and joined by its owner or its
// destructor. Declare it after whatever its handlers touch, so it stops before
// those go away. Handlers run on the server's threads and see the request and
// answer as plain records; the HTTP library stays inside TestSupport. Also a
// plain client call for a test that talks to a loopback server directly.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// OpenSSL's certificate and key types (X509, EVP_PKEY), for a server over TLS.
struct x509_st;
struct evp_pkey_st;

namespace quelmo::test {

/// Orders header names without regard to case, as HTTP compares them.
struct HeaderNameLess {
    bool operator()(const std::string& left, const std::string& right) const;
};

/// Header fields by name, case-insensitively; a name may repeat.
using HttpHeaders = std::multimap<std::string, std::string, HeaderNameLess>;

/// Query parameters by name, decoded; a name may repeat.
using QueryParams = std::multimap<std::string, std::string>;

/// One request as it reached the server.
struct LoopbackRequest {
    std::string method;
    /// The decoded path, without the query.
    std::string path;
    /// The path and query as sent, not decoded.
    std::string target;
    /// Query parameters (and those of a form body).
    QueryParams params;
    HttpHeaders headers;
    std::string body;

    /// The first value of a header or parameter, or an empty text.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string param(const std::string& name) const;
};

/// The answer a handler fills; 200 with an empty body unless it says otherwise.
struct LoopbackResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;

    void setHeader(const std::string& name, const std::string& value) { headers.emplace(name, value); }
    void setContent(std::string content, const std::string& contentType);
    /// A redirect to `location` with a 3xx status.
    void setRedirect(const std::string& location, int redirectStatus = 302);
};

using LoopbackHandler = std::function<void(const LoopbackRequest&, LoopbackResponse&)>;

class LoopbackListener {
public:
    /// Plain HTTP.
    LoopbackListener();
    /// HTTPS with this certificate and its key; the caller keeps them alive while the server runs.
    LoopbackListener(x509_st* certificate, evp_pkey_st* key);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// Answers requests of `method` ("GET", "POST", "PUT", "DELETE") whose path
    /// matches the regular expression `pattern` as a whole; routes added before start().
    void route(std::string_view method, const std::string& pattern, LoopbackHandler handler);
    void get(const std::string& pattern, LoopbackHandler handler) { route("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, LoopbackHandler handler) { route("POST", pattern, std::move(handler)); }

    /// Binds and listens; returns the port.
    int start();
    /// Stops listening and joins the server's thread; also done by the destructor.
    void stop();

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

private:
    struct Server;
    std::unique_ptr<Server> server_;
    bool tls_ = false;
    int port_ = 0;
};

/// One plain HTTP request to 127.0.0.1.
struct HttpCall {
    std::string method = "GET";
    std::string path{};
    /// Added to the path as its query.
    QueryParams params{};
    HttpHeaders headers{};
    std::string body{};
    std::string contentType{};
    /// How long the answer may take.
    std::chrono::seconds readLimit{120};
};

struct HttpAnswer {
    int status = 0;
    HttpHeaders headers;
    std::string body;

    /// The first value of a header, or an empty text.
    std::string header(const std::string& name) const;
};

/// Sends `call` to 127.0.0.1:`port`; nothing when no complete answer arrived,
/// and then `failure`, when given, says which step failed ("Connection", "Read", ...).
std::optional<HttpAnswer> httpCall(int port, const HttpCall& call, std::string* failure = nullptr);

/// The decoded parameters of a query text ("a=1&b=x%20y").
QueryParams queryParameters(const std::string& query);

}  // namespace quelmo::test
