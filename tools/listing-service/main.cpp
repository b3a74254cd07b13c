// The local listing service: serves the listing API on 127.0.0.1 until SIGTERM
// or SIGINT, which a dedicated thread takes with sigwait.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>

#include "tools/listing-service/Service.hpp"

namespace {

// Fifty request threads would each keep glibc's cache of freed small blocks, about
// 30 KiB a thread at their busiest, which only a setting read at process start turns
// off; so the program starts itself once more with the setting.
constexpr const char* noThreadCache = "glibc.malloc.tcache_count=0";

void restartWithoutThreadCaches(char** argv) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::string wanted = tunables ? tunables : "";
    if (wanted.find(noThreadCache) != std::string::npos) return;
    wanted += wanted.empty() ? noThreadCache : std::string(":") + noThreadCache;
    // Through the program's own path, so the process keeps its name.
    char path[4096];
    const auto length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = '\0';
    if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
    execv(path, argv);
    // Not restarted: serve as we are, the caches on.
}

}  // namespace

int main(int argc, char** argv) {
    restartWithoutThreadCaches(argv);
    // Fifty clients at once would give each request thread a heap arena of its own, each
    // keeping the pages of the answers it built; a few arenas, and large answers mapped and
    // unmapped whole, hold the service near its data's size however many clients come.
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Blocked before any thread starts, so only the signal thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up must not end the service.
    signal(SIGPIPE, SIG_IGN);

    auto parsed = listingservice::parseOptions(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "listing-service: %s\n%s", message->c_str(), listingservice::usage);
        return 2;
    }
    const auto& options = std::get<listingservice::Options>(parsed);
    if (options.parentDeath) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1) return 0;  // the parent is already gone
    }

    std::string error;
    auto service = listingservice::Service::create(options, error);
    if (!service) {
        std::fprintf(stderr, "listing-service: %s\n", error.c_str());
        return 1;
    }
    int port = service->bind(options.port);
    if (port < 0) {
        std::fprintf(stderr, "listing-service: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> signalled{false};
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        service->stop();
    });
    bool served = service->listen();
    // Serving ended on its own: wake the signal thread so it can be joined.
    if (!signalled) pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    if (!served) std::fprintf(stderr, "listing-service: serving failed\n");
    return served ? 0 : 1;
}
