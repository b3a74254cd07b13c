#pragma once
// What carries a session's HTTP exchanges: libcurl in the app, a scripted stub
// in tests. A transport runs one exchange per start (it follows no redirects,
// keeps no cookies and enforces no time-outs; the session does all three) and
// reports its events to the exchange's client.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace foundation {

/// Header fields in wire order; repeated fields stay separate (Set-Cookie).
using HTTPHeaderLines = std::vector<std::pair<std::string, std::string>>;

class URLSessionTransport {
public:
    /// Events of one exchange, from one thread at a time and in this order: at
    /// most one response, then data, then exactly one completion. Body-sent
    /// events come before the response. Calls must return quickly.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void transportDidSendBodyData(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                              std::int64_t totalBytesExpectedToSend) = 0;
        virtual void transportDidReceiveResponse(int statusCode, std::string httpVersion, HTTPHeaderLines headers) = 0;
        virtual void transportDidReceiveData(Data data) = 0;
        /// The same bytes, lent for the call only: a client that keeps them in a buffer of its
        /// own copies them once, not first into a Data of their own.
        virtual void transportDidReceiveBytes(std::string_view bytes) { transportDidReceiveData(Data(bytes)); }
        /// Null for a complete exchange; otherwise a URLError.
        virtual void transportDidComplete(ErrorPtr error) = 0;
    };

    using ExchangeId = std::uint64_t;

    virtual ~URLSessionTransport() = default;
    /// Starts sending `request` exactly as given (header fields final, body as set).
    virtual ExchangeId start(const URLRequest& request, std::shared_ptr<Client> client) = 0;
    /// Stops the exchange and releases its client. Events already under way may
    /// still arrive; no completion is reported for a stopped exchange.
    virtual void cancel(ExchangeId exchange) = 0;
};

}  // namespace foundation
