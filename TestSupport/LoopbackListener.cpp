#include "TestSupport/LoopbackListener.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "Platform/Foundation/FatalError.hpp"
#include "TestSupport/Wait.hpp"

namespace quelmo::test {

bool HeaderNameLess::operator()(const std::string& left, const std::string& right) const {
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(),
        [](unsigned char l, unsigned char r) { return std::tolower(l) < std::tolower(r); });
}

namespace {

std::string firstHeaderValue(const HttpHeaders& headers, const std::string& name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace

std::string LoopbackRequest::header(const std::string& name) const { return firstHeaderValue(headers, name); }

std::string HttpAnswer::header(const std::string& name) const { return firstHeaderValue(headers, name); }

std::string LoopbackRequest::param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void LoopbackResponse::setContent(std::string content, const std::string& contentType) {
    body = std::move(content);
    headers.erase("Content-Type");
    headers.emplace("Content-Type", contentType);
}

void LoopbackResponse::setRedirect(const std::string& location, int redirectStatus) {
    headers.erase("Location");
    headers.emplace("Location", location);
    status = redirectStatus >= 300 && redirectStatus < 400 ? redirectStatus : 302;
}

struct LoopbackListener::Server {
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
};

namespace {

httplib::Server::Handler loopbackHandler(LoopbackHandler handler) {
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        LoopbackRequest seen;
        seen.method = request.method;
        seen.path = request.path;
        seen.target = request.target;
        seen.params.insert(request.params.begin(), request.params.end());
        seen.headers.insert(request.headers.begin(), request.headers.end());
        seen.body = request.body;
        LoopbackResponse answer;
        handler(seen, answer);
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) response.set_header(name, value);
        response.body = std::move(answer.body);
    };
}

}  // namespace

LoopbackListener::LoopbackListener() : server_(std::make_unique<Server>()) {
    server_->http = std::make_unique<httplib::Server>();
    // One request per connection: a parked keep-alive connection would hold
    // a server thread for seconds after the test.
    server_->http->set_keep_alive_max_count(1);
}

LoopbackListener::LoopbackListener(x509_st* certificate, evp_pkey_st* key)
    : server_(std::make_unique<Server>()), tls_(true) {
    server_->http = std::make_unique<httplib::SSLServer>(certificate, key);
    server_->http->set_keep_alive_max_count(1);
}

LoopbackListener::~LoopbackListener() { stop(); }

void LoopbackListener::route(std::string_view method, const std::string& pattern, LoopbackHandler handler) {
    auto& http = *server_->http;
    auto wrapped = loopbackHandler(std::move(handler));
    if (method == "GET") {
        http.Get(pattern, std::move(wrapped));
    } else if (method == "POST") {
        http.Post(pattern, std::move(wrapped));
    } else if (method == "PUT") {
        http.Put(pattern, std::move(wrapped));
    } else if (method == "DELETE") {
        http.Delete(pattern, std::move(wrapped));
    } else if (method == "PATCH") {
        http.Patch(pattern, std::move(wrapped));
    } else {
        foundation::fatalError("loopback server: no route for method " + std::string(method));
    }
}

int LoopbackListener::start() {
    port_ = server_->http->bind_to_any_port("127.0.0.1");
    if (port_ < 0) foundation::fatalError("loopback server: cannot bind 127.0.0.1");
    server_->thread = std::thread([this] { server_->http->listen_after_bind(); });
    return port_;
}

void LoopbackListener::stop() {
    if (!server_->thread.joinable()) return;
    // stop() only takes effect once listening has begun.
    if (!waitUntil([this] { return server_->http->is_running(); })) {
        foundation::fatalError("loopback server: the listener did not start");
    }
    server_->http->stop();
    server_->thread.join();
}

std::string LoopbackListener::url(const std::string& path, const std::string& host) const {
    return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + path;
}

std::optional<HttpAnswer> httpCall(int port, const HttpCall& call, std::string* failure) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(call.readLimit);
    httplib::Headers headers(call.headers.begin(), call.headers.end());
    httplib::Params params(call.params.begin(), call.params.end());
    auto target = params.empty() ? call.path : httplib::append_query_params(call.path, params);
    httplib::Result result = [&] {
        if (call.method == "GET") return client.Get(target, headers);
        if (call.method == "DELETE") return client.Delete(target, headers, call.body, call.contentType);
        if (call.method == "PUT") return client.Put(target, headers, call.body, call.contentType);
        if (call.method == "PATCH") return client.Patch(target, headers, call.body, call.contentType);
        if (call.method == "POST") return client.Post(target, headers, call.body, call.contentType);
        foundation::fatalError("httpCall: no method " + call.method);
    }();
    if (!result) {
        if (failure) *failure = httplib::to_string(result.error());
        return std::nullopt;
    }
    HttpAnswer answer;
    answer.status = result->status;
    answer.headers.insert(result->headers.begin(), result->headers.end());
    answer.body = result->body;
    return answer;
}

QueryParams queryParameters(const std::string& query) {
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    return {params.begin(), params.end()};
}

}  // namespace quelmo::test
