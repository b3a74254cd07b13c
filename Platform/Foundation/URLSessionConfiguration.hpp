#pragma once
// How a session loads: header fields added to every request, cache policy,
// time-outs, cookies and the transport. A session copies its configuration
// when it is created, so later changes to the value do not reach it.

#include <memory>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace foundation {

class URLSessionTransport;

struct URLSessionConfiguration {
    /// Shared cookie storage.
    static URLSessionConfiguration defaultConfiguration();
    /// A cookie storage of its own, kept in memory only.
    static URLSessionConfiguration ephemeralConfiguration();

    /// Sent with every request that does not set the field itself.
    HTTPHeaderFields httpAdditionalHeaders;
    /// The policy of requests that ask for the protocol's one. There is no
    /// response cache: every policy loads from the network.
    URLRequest::CachePolicy requestCachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy;
    /// Longest wait for the next event of a transfer; a request's own time-out
    /// applies when it is shorter.
    TimeInterval timeoutIntervalForRequest = 60;
    /// Longest time a whole transfer may take.
    TimeInterval timeoutIntervalForResource = 7 * 24 * 3600;
    /// Cookies sent from, and stored into, this storage; none for no cookies.
    std::shared_ptr<HTTPCookieStorage> httpCookieStorage;
    bool httpShouldSetCookies = true;
    bool isEphemeral = false;
    /// The carrier of the exchanges; none for libcurl.
    std::shared_ptr<URLSessionTransport> transport;
};

}  // namespace foundation
