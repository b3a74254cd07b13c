#pragma once
// The network transport: libcurl's multi interface, driven by one worker
// thread for the whole process, with a pool of reusable easy handles (and
// through the multi handle, one cache of open connections). TLS peers and host
// names are verified, signals are never used, loopback is never proxied and no
// redirect is followed here (the session follows them).

#include <memory>

#include "Platform/Foundation/URLSessionTransport.hpp"

namespace foundation {

class URLSessionCurlTransport final : public URLSessionTransport {
public:
    /// The process's transport; its worker starts with the first exchange.
    static const std::shared_ptr<URLSessionCurlTransport>& shared();

    ExchangeId start(const URLRequest& request, std::shared_ptr<Client> client) override;
    void cancel(ExchangeId exchange) override;

    /// Exchanges started and not yet cancelled, nor finished with their end handed to
    /// their client.
    std::size_t activeExchangeCount() const;
    /// Runs the main run loop, on its thread, until no exchange is active or `realTimeout`
    /// seconds have passed; true when none is. Each fall of the count wakes the main run
    /// loop only while a thread waits here.
    bool runMainUntilNoExchanges(TimeInterval realTimeout);
    /// Easy handles waiting in the pool for reuse.
    std::size_t pooledHandleCount() const;

    struct Engine;

private:
    URLSessionCurlTransport();
    std::shared_ptr<Engine> engine_;
};

}  // namespace foundation
