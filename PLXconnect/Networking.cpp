/*
 * Carries a request from model to answer: send() joins address and path, adds headers and the JSON
 * body, and starts a task on the URL session. The task's handler logs the exchange, sorts the
 * result into either a decoded answer or a RequestError, and passes it to the completion on
 * queue_. The handler holds the client only weakly, so the client must outlive the exchange for
 * the completion to run.
 */
#include "PLXconnect/Networking.hpp"

#include <array>

#include "PLXconnect/Generated/PLXBuildSettings.hpp"
#include "PLXconnect/Logger.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace plxconnect {

namespace {

// Indexed by the raw value of Endpoint, so the order must match the enumerators. A new endpoint
// needs its path at the same position, and endpointFromRawValue() must test against the new last
// enumerator.
constexpr std::array<std::string_view, 3> paths = {"initialize/", "event/gps/", "keywords/"};
constexpr std::string_view servicePath = "/sdk/v1/";

std::string baseAddressOf(std::string_view host) {
    std::string address = "https://";
    address += host;
    address += servicePath;
    return address;
}

// The platform reads an answer as text only when it is valid UTF-8.
bool isValidUTF8(std::string_view bytes) {
    // The lead byte gives the number of continuation bytes and the top bits of the scalar; each
    // continuation byte adds six more. For E2 82 AC, extra is 2 and scalar goes from 0x02 to 0x82
    // to 0x20AC, which passes the range checks.
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        std::uint32_t scalar = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            scalar = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            scalar = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            scalar = c & 0x07;
        } else {
            // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong
            // forms, and 0xF5 upwards would exceed U+10FFFF. Excluding 0xC0 and 0xC1 here is why
            // the overlong test below has no two-byte case.
            return false;
        }
        // i + extra is the index of the sequence's last byte. With two bytes left of a three-byte
        // form at i = 0, 2 >= 2 rejects it before the loop reads past the end.
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8.
        if ((extra == 2 && scalar < 0x800) || (extra == 3 && (scalar < 0x10000 || scalar > 0x10FFFF)) ||
            (scalar >= 0xD800 && scalar <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

RequestError failure(std::int64_t code, std::optional<std::string> body, const std::optional<std::string>& endpoint) {
    return RequestError{code, std::move(body), endpoint};
}

}  // namespace

std::optional<Endpoint> endpointFromRawValue(std::uint8_t raw) {
    if (raw > rawValue(Endpoint::keywords)) return std::nullopt;
    return static_cast<Endpoint>(raw);
}

std::string_view path(Endpoint endpoint) { return paths[rawValue(endpoint)]; }

Networking::Networking(std::shared_ptr<foundation::URLSession> urlSession,
                       std::shared_ptr<foundation::DispatchQueue> queue, std::optional<std::string> apiToken)
    : urlSession_(std::move(urlSession)), queue_(std::move(queue)), apiToken_(std::move(apiToken)) {}

std::shared_ptr<Networking> Networking::create(std::shared_ptr<foundation::URLSession> urlSession,
                                               std::shared_ptr<foundation::DispatchQueue> queue,
                                               std::optional<std::string> apiToken) {
    // The client must be owned by a shared_ptr because send() calls weak_from_this(); the private
    // constructor rules out std::make_shared.
    return std::shared_ptr<Networking>(new Networking(std::move(urlSession), std::move(queue), std::move(apiToken)));
}

std::string Networking::productionBaseAddress() { return baseAddressOf(buildsettings::productionHost); }

std::string Networking::stagingBaseAddress() { return baseAddressOf(buildsettings::stagingHost); }

std::string Networking::baseAddress() {
    // Read on each call, so a changed setting applies from the next request on.
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(defaultsKeys::staging)
               ? stagingBaseAddress()
               : productionBaseAddress();
}

std::optional<foundation::HTTPHeaderFields> Networking::headers() const {
    // Without a token send() sets no header fields at all, "Content-Type" included. A token "abc"
    // gives "Authorization: Token abc".
    if (!apiToken_) return std::nullopt;
    return foundation::HTTPHeaderFields{
        {"Accept", "*/*"}, {"Content-Type", "application/json"}, {"Authorization", "Token " + *apiToken_}};
}

void Networking::send(Endpoint endpoint, const RequestModel& request, RequestCompletion completion) {
    auto url = foundation::URL::create(baseAddress() + std::string(path(endpoint)));
    if (!url) return;
    foundation::URLRequest urlRequest(
        std::move(url), foundation::URLRequest::CachePolicy::reloadIgnoringLocalAndRemoteCacheData, timeoutInterval);
    urlRequest.setHTTPMethod("POST");
    if (auto fields = headers()) urlRequest.setAllHTTPHeaderFields(std::move(*fields));
    auto body = foundation::JSONEncoder().encode(request);
    // Clearing request_ keeps request() from presenting an earlier request as the last one built.
    if (!body) {
        // A body with a measure JSON cannot hold (NaN, infinity) is not sent at all.
        request_.reset();
        Logger::shared()->logError(failure(-100, "Request creation failed", std::string(path(endpoint))));
        return;
    }
    urlRequest.setHTTPBody(std::move(body).value());
    request_ = urlRequest;

    std::weak_ptr<Networking> weak = weak_from_this();
    // The handler owns copies of the request and the queue, so it can log and dispatch without
    // touching the client's members, which may have changed since.
    auto task = urlSession_->dataTask(
        urlRequest, [sent = urlRequest, weak, queue = queue_, completion = std::move(completion)](
                        std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse> response,
                        foundation::ErrorPtr error) mutable {
            // Logged before the result is sorted, so every exchange leaves an entry, even when the
            // client is gone.
            Logger::shared()->logRequest(sent, response, error, std::nullopt);
            std::optional<std::string> endpointText;
            // Only the last component, "gps" for "event/gps/", unlike the encoding failure above,
            // which names the full path. Without a response the error has no endpoint.
            if (response) endpointText = response->url().lastPathComponent();

            std::optional<ResponseModel> answer;
            std::optional<RequestError> failed;
            auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            // The order decides which failure is reported. A transport error wins over everything
            // else, and the status is tested before the body, so a 404 with an empty body is
            // reported as 404 and not as "EMPTY BODY". A response that is not HTTP skips the
            // status test.
            if (error) {
                if (foundation::URLError::matches(error, foundation::URLError::Code::timedOut))
                    failed = failure(-2, "Timed out", endpointText);
                else
                    failed = failure(-1, error->localizedDescription(), endpointText);
            } else if (http && http->statusCode() >= 400) {
                std::optional<std::string> text;
                if (data && isValidUTF8(data->view())) text = data->toString();
                failed = failure(http->statusCode(), std::move(text), endpointText);
            } else if (!data || data->isEmpty()) {
                failed = failure(-1, "EMPTY BODY", endpointText);
            } else if (auto decoded = foundation::JSONDecoder().decode<ResponseModel>(*data)) {
                answer = std::move(decoded).value();
            } else {
                // An answer that claims success but is no valid document is no success.
                failed = failure(-1, "INVALID BODY", endpointText);
            }

            // Once the client has been released the result is dropped and the completion is not
            // called.
            if (!weak.lock()) return;
            queue->async([completion = std::move(completion), answer = std::move(answer),
                          failed = std::move(failed)]() mutable { completion(std::move(answer), std::move(failed)); });
        });
    // A data task is created suspended; nothing is sent until it is resumed.
    task->resume();
}

}  // namespace plxconnect
