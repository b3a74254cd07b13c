#pragma once
// The listing service: its data, its routes and the HTTP server on 127.0.0.1.

#include <memory>
#include <string>
#include <variant>

#include "tools/listing-service/ListingData.hpp"

namespace listingservice {

struct Options {
    /// 0 lets the system choose a free port.
    int port = 0;
    /// The folder with the data files; by default the bundle beside the program.
    std::string dataDirectory;
    /// Ends the service when the process that started it ends.
    bool parentDeath = false;
    ListingDataSet dataSet = ListingDataSet::full;
};

inline constexpr const char* usage =
    "usage: listing-service [--port N] [--data-dir DIR] [--data-set full|small] [--parent-death]\n"
    "  --port N        listen on 127.0.0.1:N (default 0: a free port)\n"
    "  --data-dir DIR  folder of the data files (default: ListingService.bundle beside the program)\n"
    "  --data-set S    full (default) or small: every tenth listing\n"
    "  --parent-death  stop when the starting process ends\n";

/// The options of a command line, or a message saying what is wrong with it.
std::variant<Options, std::string> parseOptions(int argc, const char* const* argv);

class Service {
public:
    /// Loads the data and registers the routes; null with `error` set on failure.
    static std::unique_ptr<Service> create(const Options& options, std::string& error);
    ~Service();

    /// Binds 127.0.0.1 on `port` (0: any free port); the port bound, or -1.
    int bind(int port);
    /// Serves until stop(); false when serving failed.
    bool listen();
    /// Stops serving; held answers give up. Callable from any thread, also
    /// before listen() has started.
    void stop();

private:
    struct Impl;
    explicit Service(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace listingservice
