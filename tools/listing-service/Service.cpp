#include "tools/listing-service/Service.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <optional>
#include <thread>

#include "tools/listing-service/Faults.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

constexpr const char* host = "127.0.0.1";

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
    FaultInjector faults;
    httplib::Server server;
    Router router{server, faults};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> listenFinished{false};

    Impl(GeoIndex geoIndex, ListingData listingData) : geo(std::move(geoIndex)), listings(std::move(listingData)) {}
};

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() = default;

std::unique_ptr<Service> Service::create(const Options& options, std::string& error) {
    auto geo = GeoIndex::load(options.dataDirectory, error);
    if (!geo) return nullptr;
    auto listings = ListingData::load(options.dataDirectory, options.dataSet, error);
    if (!listings) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(*geo), std::move(*listings));
    // One request per connection: a client never reuses a connection that a
    // fault is about to break, and stopping waits for no idle connection.
    impl->server.set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // service share a taken port instead of failing to bind.
    impl->server.set_socket_options([](int socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    impl->server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404 && response.body.empty() && !response.has_header("Content-Type")) {
            response.set_content(R"({"error":"no such route"})", "application/json; charset=utf-8");
        }
    });
    registerRoutes(impl->router, ServiceData{impl->geo, impl->listings});
    return std::unique_ptr<Service>(new Service(std::move(impl)));
}

int Service::bind(int port) {
    if (port == 0) return impl_->server.bind_to_any_port(host);
    return impl_->server.bind_to_port(host, port) ? port : -1;
}

bool Service::listen() {
    bool served = impl_->stopRequested ? true : impl_->server.listen_after_bind();
    impl_->listenFinished = true;
    return served;
}

void Service::stop() {
    impl_->stopRequested = true;
    impl_->faults.shutdown();
    // The server ignores a stop before its loop runs, so wait for the loop
    // (a short moment at most) unless listen() already returned.
    while (!impl_->listenFinished) {
        if (impl_->server.is_running()) {
            impl_->server.stop();
            return;
        }
        std::this_thread::yield();
    }
}

}  // namespace listingservice
