#pragma once
// The SDK's HTTP client: a request model becomes a JSON POST to one of three
// paths under "/sdk/v1/" of the partner's production or staging service
// ("STAGING", read for every request), and the answer becomes a decoded
// response or a RequestError, handed to the completion on the main queue.
//
// Outcomes, one per request: a transport error (code -1 with its description;
// -2 "Timed out" for a time-out); an HTTP status of 400 or more (the status,
// the body as UTF-8 text); no or an empty body (-1 "EMPTY BODY"); a body that
// does not decode (-1 "INVALID BODY"); else the decoded answer. A request whose
// body cannot be encoded is not sent: the log gets -100 "Request creation
// failed" and the completion is not called.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PLXconnect/RequestError.hpp"
#include "PLXconnect/RequestModel.hpp"
#include "PLXconnect/ResponseModel.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace plxconnect {

enum class Endpoint : std::uint8_t { initialize = 0, gps = 1, keywords = 2 };

constexpr std::uint8_t rawValue(Endpoint endpoint) { return static_cast<std::uint8_t>(endpoint); }
std::optional<Endpoint> endpointFromRawValue(std::uint8_t raw);
/// "initialize/", "event/gps/", "keywords/".
std::string_view path(Endpoint endpoint);

/// Receives the decoded answer or the error, never both; runs at most once.
using RequestCompletion =
    foundation::UniqueFunction<void(std::optional<ResponseModel> response, std::optional<RequestError> error)>;

class NetworkingProtocol {
public:
    virtual ~NetworkingProtocol() = default;
    virtual std::optional<std::string> apiToken() const = 0;
    virtual void setApiToken(std::optional<std::string> token) = 0;
    /// Returns at once; the completion runs later on the transport's queue.
    virtual void send(Endpoint endpoint, const RequestModel& request, RequestCompletion completion) = 0;
    /// "Accept", "Content-Type" and "Authorization"; none without a token.
    virtual std::optional<foundation::HTTPHeaderFields> headers() const = 0;
};

class Networking final : public NetworkingProtocol, public std::enable_shared_from_this<Networking> {
public:
    static constexpr foundation::TimeInterval timeoutInterval = 60;

    static std::shared_ptr<Networking> create(std::shared_ptr<foundation::URLSession> urlSession,
                                              std::shared_ptr<foundation::DispatchQueue> queue,
                                              std::optional<std::string> apiToken = std::nullopt);

    /// "https://<host>/sdk/v1/" of the build's production and staging hosts.
    static std::string productionBaseAddress();
    static std::string stagingBaseAddress();
    /// The staging address when "STAGING" is set in the standard user defaults, else production.
    static std::string baseAddress();

    const std::shared_ptr<foundation::URLSession>& urlSession() const { return urlSession_; }
    void setUrlSession(std::shared_ptr<foundation::URLSession> session) { urlSession_ = std::move(session); }
    const std::shared_ptr<foundation::DispatchQueue>& queue() const { return queue_; }
    /// The request built last.
    const std::optional<foundation::URLRequest>& request() const { return request_; }

    std::optional<std::string> apiToken() const override { return apiToken_; }
    void setApiToken(std::optional<std::string> token) override { apiToken_ = std::move(token); }
    void send(Endpoint endpoint, const RequestModel& request, RequestCompletion completion) override;
    std::optional<foundation::HTTPHeaderFields> headers() const override;

private:
    Networking(std::shared_ptr<foundation::URLSession> urlSession, std::shared_ptr<foundation::DispatchQueue> queue,
               std::optional<std::string> apiToken);

    std::shared_ptr<foundation::URLSession> urlSession_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
    std::optional<std::string> apiToken_;
    std::optional<foundation::URLRequest> request_;
};

}  // namespace plxconnect
