#include "tools/listing-service/Router.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/Faults.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/RequestLog.hpp"

namespace listingservice {

namespace {

std::string pattern(const std::string& route) { return "/" + route; }

// The server reads bodies up to the largest family's limit; a route refuses
// what is beyond its own family's before anything parses it.
bool bodyFitsItsRoute(const httplib::Request& request, httplib::Response& response) {
    const auto limit = payloadLimit(request.path);
    if (request.body.size() <= limit) return true;
    sendError(response, 413, "the body is larger than " + std::to_string(limit) + " bytes");
    return false;
}

Handler refusingOversizeBodies(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        if (bodyFitsItsRoute(request, response)) handler(request, response);
    };
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The body of a "malformed" fault: complete and well framed, but not JSON.
constexpr std::string_view malformedText = R"({"from": 0, "size": 20, "total": 1, "results": [{"geoLocation": }])";

void applyBody(const std::string& body, const std::string& contentType, httplib::Response& response) {
    if (body == malformedBody) {
        response.set_content(std::string(malformedText), contentType);
    } else if (body == truncatedBody) {
        // The header announces the whole answer; half of it goes out before the
        // connection closes, so the client sees a short read, not an answer.
        auto full = std::make_shared<std::string>(response.body.empty() ? std::string(malformedText)
                                                                        : std::move(response.body));
        response.body.clear();
        response.set_content_provider(full->size(), contentType,
                                      [full](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          auto half = full->size() / 2;
                                          if (offset < half) sink.write(full->data() + offset, half - offset);
                                          return false;
                                      });
    } else {
        response.set_content(body, contentType);
    }
}

}  // namespace

bool dropConnection(const httplib::Request& request) {
    // The server library keeps the socket to itself; find it by its two ports.
    // shutdown() leaves the descriptor to its owner, which closes it as usual.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        if (portOf(local) == request.local_port && portOf(peer) == request.remote_port) {
            return ::shutdown(fd, SHUT_RDWR) == 0;
        }
    }
    std::fprintf(stderr, "listing-service: no connection to drop for port %d\n", request.remote_port);
    return false;
}

Router::Router(httplib::Server& server, FaultInjector& faults) : server_(server), faults_(faults) {}

Handler Router::faulted(const std::string& route, Handler handler) {
    return [this, route, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        RequestLog::shared().record(request);
        if (!bodyFitsItsRoute(request, response)) return;
        std::string_view path = request.path;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        std::string_view query = request.target;
        query = query.find('?') == std::string_view::npos ? std::string_view() : query.substr(query.find('?') + 1);
        auto fault = faults_.take(FaultRequest{route, path, request.method, query, request.body});
        if (!fault) return handler(request, response);
        if (fault->delayUntilReleased && !faults_.hold(fault->label.value_or(route))) {
            // The service stops while the answer is held: give up on it.
            dropConnection(request);
            return;
        }
        if (fault->drop) {
            dropConnection(request);
            return;
        }
        handler(request, response);
        // A faulted answer is changed as a whole.
        takeStreamedBody(response);
        if (fault->status) {
            response.status = *fault->status;
            // A failing status comes with an error text unless the fault names a body.
            if (*fault->status >= 300 && !fault->body) sendError(response, *fault->status, "injected fault");
        }
        if (fault->body) {
            applyBody(*fault->body, fault->contentType.value_or(std::string(jsonContentType)), response);
        } else if (fault->contentType) {
            response.headers.erase("Content-Type");
            response.set_header("Content-Type", *fault->contentType);
        }
    };
}

void Router::get(const std::string& route, Handler handler) {
    server_.Get(pattern(route), faulted(route, std::move(handler)));
}
void Router::post(const std::string& route, Handler handler) {
    server_.Post(pattern(route), faulted(route, std::move(handler)));
}
void Router::put(const std::string& route, Handler handler) {
    server_.Put(pattern(route), faulted(route, std::move(handler)));
}
void Router::patch(const std::string& route, Handler handler) {
    server_.Patch(pattern(route), faulted(route, std::move(handler)));
}
void Router::del(const std::string& route, Handler handler) {
    server_.Delete(pattern(route), faulted(route, std::move(handler)));
}

void Router::controlGet(const std::string& name, Handler handler) {
    server_.Get("/_control/" + name, refusingOversizeBodies(std::move(handler)));
}
void Router::controlPost(const std::string& name, Handler handler) {
    server_.Post("/_control/" + name, refusingOversizeBodies(std::move(handler)));
}
void Router::controlPatch(const std::string& name, Handler handler) {
    server_.Patch("/_control/" + name, refusingOversizeBodies(std::move(handler)));
}
void Router::controlDelete(const std::string& name, Handler handler) {
    server_.Delete("/_control/" + name, refusingOversizeBodies(std::move(handler)));
}

}  // namespace listingservice
