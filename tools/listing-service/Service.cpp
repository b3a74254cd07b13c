#include "tools/listing-service/Service.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <optional>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/ConnectionServer.hpp"
#include "tools/listing-service/Faults.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/Places.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

constexpr const char* host = "127.0.0.1";

// How long a stalled read of a request may wait.
constexpr time_t readTimeoutSeconds = 2;
// How long the kernel keeps a connection that sends nothing before handing it
// over anyway (to be closed after the first-byte wait).
constexpr int deferAcceptSeconds = 5;
// The library listens with a backlog of 5; a burst of connections beyond it
// would have its handshakes dropped and retried a second later.
constexpr int listenBacklog = SOMAXCONN;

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
    ConnectionServer server{ConnectionLimits{}};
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
    if (bound >= 0) setServiceRoot("http://localhost:" + std::to_string(bound));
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
