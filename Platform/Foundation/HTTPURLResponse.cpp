#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/Text.hpp"

#include <cctype>
#include <charconv>

namespace foundation {

namespace {

std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The field's value in place, or null.
const std::string* headerField(const HTTPHeaderFields& fields, std::string_view name) {
    auto it = fields.find(name);
    return it != fields.end() ? &it->second : nullptr;
}

std::optional<std::string> headerFieldValue(const HTTPHeaderFields& fields, std::string_view name) {
    if (const auto* value = headerField(fields, name)) return *value;
    return std::nullopt;
}

std::optional<std::string> mimeTypeOf(const std::string* type) {
    if (!type) return std::nullopt;
    auto mime = asciiLowercased(trimmedView(std::string_view(*type).substr(0, type->find(';'))));
    if (mime.empty()) return std::nullopt;
    return mime;
}

// Where "charset=" starts in `text`, in any case: only at an equals sign is the name before it compared.
std::size_t findCharset(std::string_view text) {
    constexpr std::string_view name = "charset";
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (auto equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
        if (equals < name.size()) continue;
        const auto at = equals - name.size();
        std::size_t i = 0;
        while (i < name.size() && lower(text[at + i]) == name[i]) ++i;
        if (i == name.size()) return at;
    }
    return std::string::npos;
}

// The value of the first "charset=", trimmed and unquoted, in lower case; one text made.
std::optional<std::string> charsetOf(const std::string* type) {
    if (!type) return std::nullopt;
    auto at = findCharset(*type);
    if (at == std::string::npos) return std::nullopt;
    auto value = std::string_view(*type).substr(at + 8);
    value = trimmedView(value.substr(0, value.find(';')));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    return asciiLowercased(value);
}

std::int64_t lengthOf(const HTTPHeaderFields& fields) {
    const auto* length = headerField(fields, "Content-Length");
    if (!length) return -1;
    auto text = trimmedView(*length);
    std::int64_t value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return -1;
    return value;
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion,
                                 HTTPHeaderFields headerFields)
    : HTTPURLResponse(std::move(url), statusCode, std::move(httpVersion), std::move(headerFields),
                      headerField(headerFields, "Content-Type")) {}

// `contentType` points into `headerFields`, which is moved only after the base has read it.
HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion,
                                 HTTPHeaderFields&& headerFields, const std::string* contentType)
    : URLResponse(std::move(url), mimeTypeOf(contentType), lengthOf(headerFields), charsetOf(contentType)),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerFields_(std::move(headerFields)) {}

std::shared_ptr<const HTTPURLResponse> HTTPURLResponse::create(URL url, int statusCode,
                                                               std::optional<std::string> httpVersion,
                                                               HTTPHeaderFields headerFields) {
    return std::make_shared<const HTTPURLResponse>(std::move(url), statusCode, std::move(httpVersion),
                                                   std::move(headerFields));
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view name) const {
    return headerFieldValue(headerFields_, name);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
        case 100:
            return "continue";
        case 101:
            return "switching protocols";
        case 200:
            return "no error";
        case 201:
            return "created";
        case 202:
            return "accepted";
        case 203:
            return "non-authoritative information";
        case 204:
            return "no content";
        case 205:
            return "reset content";
        case 206:
            return "partial content";
        case 300:
            return "multiple choices";
        case 301:
            return "moved permanently";
        case 302:
            return "found";
        case 303:
            return "see other";
        case 304:
            return "not modified";
        case 305:
            return "needs proxy";
        case 307:
            return "temporarily redirected";
        case 308:
            return "permanently redirected";
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 402:
            return "payment required";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 406:
            return "unacceptable";
        case 407:
            return "proxy authentication required";
        case 408:
            return "request timed out";
        case 409:
            return "conflict";
        case 410:
            return "no longer exists";
        case 411:
            return "length required";
        case 412:
            return "precondition failed";
        case 413:
            return "request too large";
        case 414:
            return "requested URL too long";
        case 415:
            return "unsupported media type";
        case 416:
            return "requested range not satisfiable";
        case 417:
            return "expectation failed";
        case 422:
            return "unprocessable entity";
        case 429:
            return "too many requests";
        case 500:
            return "internal server error";
        case 501:
            return "unimplemented";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        case 504:
            return "gateway timed out";
        case 505:
            return "unsupported version";
        default:
            break;
    }
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode >= 200 && statusCode < 300) return "success";
    if (statusCode >= 300 && statusCode < 400) return "redirected";
    if (statusCode >= 400 && statusCode < 500) return "client error";
    if (statusCode >= 500 && statusCode < 600) return "server error";
    return "unknown";
}

std::string HTTPURLResponse::description() const {
    std::string text = "<NSHTTPURLResponse> { URL: " + url().absoluteString() +
                       " } { Status Code: " + std::to_string(statusCode_) + ", Headers {";
    bool first = true;
    for (const auto& [name, value] : headerFields_) {
        text += first ? " " : ", ";
        text += name;
        first = false;
    }
    text += first ? "} }" : " } }";
    return text;
}

}  // namespace foundation
