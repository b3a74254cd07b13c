/*
 * Turns a base URL, a path, a verb and an encodable value into a URL request, and wraps the shared
 * JSON coders as body coders. Both request builders split the base URL into components, extend the
 * path, rebuild the URL and only then create the request. They differ in where the value goes: one
 * escapes it into query items before the URL is rebuilt, the other encodes it into the body
 * afterwards. The first step that fails ends the build, and its error becomes the result.
 */
#include "Modules/QMServices/Sources/QMServices/HTTPService/HTTPMethod.hpp"

#include <vector>

#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/Groundwork/Sources/String+Extensions.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"

namespace qmservices {

std::string contentType(const foundation::JSONEncoder& /*encoder*/) { return "application/json"; }

void JSONDecoderBodyDecoding::decode(const foundation::DecodableSink& sink, const foundation::Data& data,
                                     std::stop_token /*token*/, foundation::Completion<void> completion) const {
    // The completion runs before this call returns. The stop token is not consulted, so a stop
    // request does not interrupt the decoding.
    completion(decoder_.decode(sink, data));
}

RequestContentType RequestContentType::json() {
    // The wrapper keeps only a reference to the encoder, so a local encoder passed here would
    // dangle once this function returns.
    return {std::make_shared<JSONEncoderBodyEncoding>(groundwork::sharedJSONEncoder())};
}

ResponseContentType ResponseContentType::json() {
    return {std::make_shared<JSONDecoderBodyDecoding>(groundwork::sharedJSONDecoder())};
}

namespace detail {

std::string describeComponents(const foundation::URLComponents& components) {
    std::string text;
    auto part = [&text](std::string_view name, const std::string& value) {
        if (!text.empty()) text += ' ';
        text.append(name).append(": ").append(value);
    };
    if (components.scheme()) part("scheme", *components.scheme());
    if (components.percentEncodedUser()) part("user", *components.percentEncodedUser());
    if (components.percentEncodedHost()) part("host", *components.percentEncodedHost());
    if (components.port()) part("port", std::to_string(*components.port()));
    // The path is not optional, so it is written even when empty. Port 8080 and path "/a" give
    // "port: 8080 path: /a".
    part("path", components.percentEncodedPath());
    if (components.percentEncodedQuery()) part("query", *components.percentEncodedQuery());
    if (components.percentEncodedFragment()) part("fragment", *components.percentEncodedFragment());
    return text;
}

foundation::Result<foundation::URLComponents> componentsAppendingPath(const foundation::URL& baseURL,
                                                                      std::string_view path) {
    // The text as given: a relative base URL is not resolved against its own base.
    auto components = foundation::URLComponents::create(baseURL.relativeString());
    if (!components) return groundwork::SimpleError::make("Invalid URL " + baseURL.description());
    std::string joined = components->path();
    groundwork::appendPath(joined, path);
    // Only the path is replaced, so a query in the base URL is still there when
    // urlRequestWithQuery reads it.
    components->setPath(joined);
    return std::move(*components);
}

foundation::Result<foundation::URL> urlOfComponents(const foundation::URLComponents& components) {
    auto url = components.url();
    if (!url) return groundwork::SimpleError::make("Invalid URL components: " + describeComponents(components));
    return std::move(*url);
}

namespace {

foundation::URLRequest requestFor(foundation::URL url, std::string_view verb) {
    foundation::URLRequest request(std::move(url), foundation::URLRequest::CachePolicy::useProtocolCachePolicy, 60);
    request.setHTTPMethod(std::string(verb));
    return request;
}

}  // namespace

foundation::Result<foundation::URLRequest> urlRequestWithQuery(const foundation::URL& baseURL, std::string_view path,
                                                               std::string_view verb,
                                                               const URLQueryItemsEncoding& encoder,
                                                               const foundation::EncodableRef& value) {
    auto components = componentsAppendingPath(baseURL, path);
    if (!components) return components.error();
    auto encoded = encoder.encode(value);
    if (!encoded) return encoded.error();
    // The base's own query stays as written; the new items are escaped as query items require.
    std::vector<foundation::URLQueryItem> items =
        components->percentEncodedQueryItems().value_or(std::vector<foundation::URLQueryItem>{});
    constexpr auto allowed = foundation::URLCharacterSet::urlQueryItemAllowed();
    // A base query "a=1" and a new item b with the value "x y" give "a=1&b=x%20y". A name found in
    // both lists appears twice, since nothing is merged.
    for (const auto& item : encoded.value()) {
        std::optional<std::string> value;
        // A missing value must stay missing to give a bare name; an empty string is a value and is
        // kept as one.
        if (item.value) value = foundation::addingPercentEncoding(*item.value, allowed);
        items.emplace_back(foundation::addingPercentEncoding(item.name, allowed), std::move(value));
    }
    // Everything in the list is escaped by now. A setter for unescaped text would escape the
    // percent signs again and turn "%20" into "%2520".
    components->setPercentEncodedQueryItems(items);
    auto url = urlOfComponents(components.value());
    if (!url) return url.error();
    return requestFor(std::move(url).value(), verb);
}

foundation::Result<foundation::URLRequest> urlRequestWithBody(const foundation::URL& baseURL, std::string_view path,
                                                              std::string_view verb, const HTTPBodyEncoding& encoder,
                                                              const foundation::EncodableRef& value) {
    auto components = componentsAppendingPath(baseURL, path);
    if (!components) return components.error();
    // The URL is completed before the value is encoded, so a URL error is the one reported when
    // both would fail.
    auto url = urlOfComponents(components.value());
    if (!url) return url.error();
    auto request = requestFor(std::move(url).value(), verb);
    request.addValue(encoder.contentType(), "Content-Type");
    auto body = encoder.encode(value);
    if (!body) return body.error();
    request.setHTTPBody(std::move(body).value());
    return request;
}

}  // namespace detail

}  // namespace qmservices
