#include "tools/listing-service/Answers.hpp"

#include <httplib.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "tools/listing-service/RequestLimits.hpp"

namespace listingservice {

namespace {
// Texts from the request may hold invalid UTF-8; an answer never fails over it.
constexpr auto replaceInvalid = nlohmann::json::error_handler_t::replace;
}  // namespace

void sendJson(httplib::Response& response, int status, std::string body) {
    response.status = status;
    // As set_content does, but the body moves in: a page of hits is not copied once more.
    response.body = std::move(body);
    auto types = response.headers.equal_range("Content-Type");
    response.headers.erase(types.first, types.second);
    response.set_header("Content-Type", std::string(jsonContentType));
}

void streamJson(httplib::Response& response, int status, std::size_t size,
                std::function<bool(const StreamWrite& write)> produce) {
    response.status = status;
    response.body.clear();
    auto types = response.headers.equal_range("Content-Type");
    response.headers.erase(types.first, types.second);
    response.set_content_provider(
        size, std::string(jsonContentType),
        [size, produce = std::move(produce)](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // The whole body goes out in one call; a second call means a piece did not.
            if (offset != 0) return false;
            std::size_t written = 0;
            const bool sent = produce([&](std::string_view piece) {
                written += piece.size();
                return written <= size && sink.write(piece.data(), piece.size());
            });
            return sent && written == size;
        });
}

void takeStreamedBody(httplib::Response& response) {
    if (!response.content_provider_ || response.is_chunked_content_provider_) return;
    std::string body;
    body.reserve(response.content_length_);
    httplib::DataSink sink;
    sink.write = [&](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
    };
    sink.is_writable = [] { return true; };
    const bool whole = response.content_provider_(0, response.content_length_, sink);
    response.content_provider_ = nullptr;
    response.content_length_ = 0;
    if (!whole || body.empty()) {
        sendError(response, 500, "the answer could not be written");
        return;
    }
    response.body = std::move(body);
}

void sendError(httplib::Response& response, int status, std::string_view message) {
    sendJson(response, status, nlohmann::ordered_json{{"error", message}}.dump(-1, ' ', false, replaceInvalid));
}

std::optional<std::string> queryValue(const httplib::Request& request, const std::string& name) {
    if (!request.has_param(name)) return std::nullopt;
    return request.get_param_value(name);
}

std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        auto comma = text.find(',');
        auto item = text.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

std::variant<std::int64_t, std::string> queryCount(const httplib::Request& request, const std::string& name,
                                                   std::int64_t fallback, std::int64_t maximum) {
    auto text = queryValue(request, name);
    if (!text) return fallback;
    auto value = wholeNumberTextWithin(*text, 0, maximum);
    if (!value) return "\"" + name + "\" must be a whole number from 0 to " + std::to_string(maximum);
    return *value;
}

std::variant<Page, std::string> requestedPage(const httplib::Request& request) {
    Page page;
    auto from = queryCount(request, "from", 0, std::numeric_limits<std::int32_t>::max());
    if (auto* message = std::get_if<std::string>(&from)) return *message;
    auto size = queryCount(request, "size", defaultPageSize, maximumPageSize);
    if (auto* message = std::get_if<std::string>(&size)) return *message;
    page.from = std::get<std::int64_t>(from);
    page.size = std::get<std::int64_t>(size);
    return page;
}

std::string pagingEnvelope(const Page& page, std::int64_t total, const std::vector<std::string>& results) {
    std::string body = "{\"from\":" + std::to_string(page.from) + ",\"size\":" + std::to_string(page.size) +
                       ",\"total\":" + std::to_string(total) + ",\"results\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0) body += ',';
        body += results[i];
    }
    body += "]}";
    return body;
}

std::string jsonString(std::string_view text) { return nlohmann::json(text).dump(-1, ' ', false, replaceInvalid); }

namespace {
std::string& rootText() {
    static std::string root = "http://localhost";
    return root;
}
}  // namespace

const std::string& serviceRoot() { return rootText(); }
void setServiceRoot(std::string root) { rootText() = std::move(root); }

}  // namespace listingservice
