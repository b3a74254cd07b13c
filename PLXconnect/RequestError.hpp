#pragma once
// The SDK's request error: what completions receive and the in-SDK log shows.
// Codes: -100 the request could not be made, -10 the SDK is not initialised,
// -2 time-out, -1 any other failure without an HTTP error status, 400 and
// above the HTTP status of the answer.

#include <cstdint>
#include <optional>
#include <string>

namespace plxconnect {

struct RequestError {
    std::int64_t code = 0;
    /// The message.
    std::optional<std::string> body;
    /// The endpoint concerned.
    std::optional<std::string> endpoint;

    /// Code -10, "SDK Not initialized", endpoint "/gps"; made once.
    static const RequestError& PLXNotInitializedError();

    friend bool operator==(const RequestError&, const RequestError&) = default;
};

}  // namespace plxconnect
