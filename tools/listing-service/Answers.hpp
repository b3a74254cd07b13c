#pragma once
// Shared pieces of every route: JSON answers, query parameters and the paging
// envelope. Bodies travel as serialised JSON text, so the JSON library stays
// inside the sources.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace listingservice {

inline constexpr std::string_view jsonContentType = "application/json; charset=utf-8";

/// Answers `status` with the serialised JSON `body`.
void sendJson(httplib::Response& response, int status, std::string body);
/// Sends one piece of a streamed answer; false once the connection is gone.
using StreamWrite = std::function<bool(std::string_view piece)>;
/// Answers `status` with a JSON body of exactly `size` bytes, which `produce` writes piece by piece
/// as the connection takes them, so a long answer is never held whole. `produce` runs after the
/// route returns: it must own what it reads, or read what outlives the service's requests.
void streamJson(httplib::Response& response, int status, std::size_t size,
                std::function<bool(const StreamWrite& write)> produce);
/// Reads a streamed answer whole into the response's body, to be changed as any other body;
/// leaves any other answer as it is.
void takeStreamedBody(httplib::Response& response);
/// Answers `status` with {"error": message}.
void sendError(httplib::Response& response, int status, std::string_view message);

/// The value of a query parameter, or nothing when the request lacks it.
std::optional<std::string> queryValue(const httplib::Request& request, const std::string& name);
/// Splits a comma-separated parameter value; blanks around items are trimmed, empty items dropped.
std::vector<std::string> splitList(std::string_view text);

/// A non-negative integer parameter: its value, `fallback` when absent, or an error message.
std::variant<std::int64_t, std::string> queryCount(const httplib::Request& request, const std::string& name,
                                                   std::int64_t fallback, std::int64_t maximum);

/// The slice of a result list a request asks for ("from" and "size").
struct Page {
    std::int64_t from = 0;
    std::int64_t size = 20;
};
inline constexpr std::int64_t defaultPageSize = 20;
inline constexpr std::int64_t maximumPageSize = 200;

/// The page a request asks for, or an error message for a bad "from" or "size".
std::variant<Page, std::string> requestedPage(const httplib::Request& request);

/// {"from", "size", "total", "results"}: the envelope of every list answer.
/// `results` are the serialised elements of the page, in order.
std::string pagingEnvelope(const Page& page, std::int64_t total, const std::vector<std::string>& results);

/// "http://localhost:<port>", the base clients are configured with: every absolute address
/// the service hands out starts with it, whatever Host a request names. Set once bound.
const std::string& serviceRoot();
void setServiceRoot(std::string root);

/// A JSON string literal for `text`.
std::string jsonString(std::string_view text);

}  // namespace listingservice
