#pragma once
// A typed resource: the request of one REST call and the function that turns
// the answer's body into a value.
//
// Endpoint forms without a header argument carry the default headers (app
// version, app token of the moment the resource is built, user agent); URL
// forms without one carry none; forms with a header argument carry the given
// fields only. Decodable answers go through a new JSON decoder per answer, and
// a body that does not decode fails with DataParsingError ("Parsing failed for
// response: <url> with error: <decoding error>"). Resources without an answer
// (NoAnswer) ignore the body.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpMethod.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpRequest.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace qmnetwork {

/// The value of a resource whose answer has no body worth reading.
using NoAnswer = std::tuple<>;

template <class T>
class HttpResource {
public:
    using Parse = std::function<foundation::Result<T>(const foundation::Data& body)>;
    using Authorization = std::optional<AuthorizationHeader>;
    using Fields = std::optional<HeaderFields>;

    // MARK: Decoded answers

    /// GET of `url` with the given fields.
    static HttpResource get(const foundation::URL& url, const Authorization& authorization,
                            const Fields& httpHeaderFields) requires foundation::Decodable<T> {
        return HttpResource(HttpRequest(url, authorization, httpHeaderFields).urlRequest, jsonParse(url));
    }
    /// GET of the endpoint's URL with the given fields.
    static HttpResource get(const HttpEndpoint& endpoint, const Authorization& authorization,
                            const Fields& httpHeaderFields) requires foundation::Decodable<T> {
        return get(endpoint.url(), authorization, httpHeaderFields);
    }
    /// GET of `url` without extra headers.
    static HttpResource get(const foundation::URL& url,
                            const Authorization& authorization) requires foundation::Decodable<T> {
        return get(url, authorization, HeaderFields{});
    }
    /// GET of the endpoint's URL with the default headers.
    static HttpResource get(const HttpEndpoint& endpoint,
                            const Authorization& authorization) requires foundation::Decodable<T> {
        return HttpResource(HttpRequest(endpoint.url(), authorization, HttpRequest::DefaultHeaderFields{}), jsonTag);
    }

    template <foundation::Encodable Body>
    HttpResource(const foundation::URL& url, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 ContentType contentType, const Authorization& authorization,
                 const Fields& httpHeaderFields) requires foundation::Decodable<T>
        : HttpResource(HttpRequest(url, method, encoder, contentType, authorization, httpHeaderFields), jsonTag) {}
    template <foundation::Encodable Body>
    HttpResource(const foundation::URL& url, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 ContentType contentType, const Authorization& authorization) requires foundation::Decodable<T>
        : HttpResource(url, method, encoder, contentType, authorization, HeaderFields{}) {}

    template <class Body>
    HttpResource(const foundation::URL& url, const HttpMethod<Body>& method, ContentType contentType,
                 const std::optional<foundation::Data>& bodyData, const Authorization& authorization,
                 const Fields& httpHeaderFields) requires foundation::Decodable<T>
        : HttpResource(HttpRequest(url, method, contentType, bodyData, authorization, httpHeaderFields), jsonTag) {}
    template <class Body>
    HttpResource(const foundation::URL& url, const HttpMethod<Body>& method, ContentType contentType,
                 const std::optional<foundation::Data>& bodyData,
                 const Authorization& authorization) requires foundation::Decodable<T>
        : HttpResource(url, method, contentType, bodyData, authorization, HeaderFields{}) {}

    /// A JSON body (content type json) to the endpoint's URL with the given fields.
    template <foundation::Encodable Body>
    HttpResource(const HttpEndpoint& endpoint, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 const Authorization& authorization, const Fields& httpHeaderFields) requires foundation::Decodable<T>
        : HttpResource(endpoint.url(), method, encoder, ContentType::json, authorization, httpHeaderFields) {}
    /// The same with the default headers.
    template <foundation::Encodable Body>
    HttpResource(const HttpEndpoint& endpoint, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 const Authorization& authorization) requires foundation::Decodable<T>
        : HttpResource(endpoint, method, encoder, authorization, HttpHeadersGenerator().asDictionary()) {}

    // MARK: No answer

    template <foundation::Encodable Body>
    HttpResource(const HttpEndpoint& endpoint, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 ContentType contentType, const Authorization& authorization,
                 const Fields& httpHeaderFields) requires std::is_same_v<T, NoAnswer>
        : HttpResource(HttpRequest(endpoint.url(), method, encoder, contentType, authorization, httpHeaderFields),
                       noAnswerTag) {}
    /// The same with the default headers.
    template <foundation::Encodable Body>
    HttpResource(const HttpEndpoint& endpoint, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                 ContentType contentType, const Authorization& authorization) requires std::is_same_v<T, NoAnswer>
        : HttpResource(endpoint, method, encoder, contentType, authorization, HttpHeadersGenerator().asDictionary()) {}

    /// DELETE of the endpoint's URL with the given fields.
    static HttpResource delete_(const HttpEndpoint& endpoint, const foundation::JSONEncoder& encoder,
                                const Authorization& authorization,
                                const Fields& httpHeaderFields) requires std::is_same_v<T, NoAnswer> {
        return HttpResource(endpoint, HttpMethod<std::string>::delete_(), encoder, ContentType::json, authorization,
                            httpHeaderFields);
    }
    /// DELETE of the endpoint's URL with the default headers.
    static HttpResource delete_(const HttpEndpoint& endpoint, const foundation::JSONEncoder& encoder,
                                const Authorization& authorization) requires std::is_same_v<T, NoAnswer> {
        return delete_(endpoint, encoder, authorization, HttpHeadersGenerator().asDictionary());
    }

    // MARK: Any value

    /// GET of the endpoint's URL with only "Authorization" (when given) and the caller's parse.
    HttpResource(const HttpEndpoint& endpoint, Parse parse, const Authorization& authorization)
        : HttpResource(HttpRequest(endpoint.url(), authorization, std::nullopt).urlRequest, std::move(parse)) {}

    /// A resource of a ready request (loaders and adapters re-wrap resources with it).
    HttpResource(foundation::URLRequest urlRequest, Parse parse, foundation::ErrorPtr bodyEncodingError = nullptr)
        : urlRequest_(std::move(urlRequest)),
          parse_(std::move(parse)),
          bodyEncodingError_(std::move(bodyEncodingError)) {}

    /// The request the loader sends, in the state it has at load time.
    const foundation::URLRequest& urlRequest() const& { return urlRequest_; }
    /// A resource about to go hands its request on rather than a copy.
    foundation::URLRequest urlRequest() && { return std::move(urlRequest_); }
    void setUrlRequest(foundation::URLRequest urlRequest) { urlRequest_ = std::move(urlRequest); }
    const Parse& parse() const& { return parse_; }
    Parse parse() && { return std::move(parse_); }
    /// Why the body could not be encoded; a load fails with it and sends nothing.
    const foundation::ErrorPtr& bodyEncodingError() const { return bodyEncodingError_; }

private:
    struct JsonTag {};
    struct NoAnswerTag {};
    static constexpr JsonTag jsonTag{};
    static constexpr NoAnswerTag noAnswerTag{};

    // The built request is moved in, not copied.
    HttpResource(HttpRequest&& request, JsonTag)
        : urlRequest_(std::move(request.urlRequest)),
          parse_(jsonParse(urlRequest_.url())),
          bodyEncodingError_(std::move(request.bodyEncodingError)) {}
    HttpResource(HttpRequest&& request, NoAnswerTag)
        : urlRequest_(std::move(request.urlRequest)),
          parse_(noAnswerParse()),
          bodyEncodingError_(std::move(request.bodyEncodingError)) {}

    // The URL is held as it is (copies share its text) and written out only for a failure.
    static Parse jsonParse(std::optional<foundation::URL> url) {
        return [url = std::move(url)](const foundation::Data& body) -> foundation::Result<T> {
            const foundation::JSONDecoder decoder;
            auto decoded = decoder.decode<T>(body);
            if (decoded) return decoded;
            return DataParsingError::invalidResponse("Parsing failed for response: " +
                                                     (url ? url->absoluteString() : std::string()) +
                                                     " with error: " + errorDescription(*decoded.error()));
        };
    }
    static Parse noAnswerParse() {
        return [](const foundation::Data&) -> foundation::Result<T> { return T{}; };
    }

    foundation::URLRequest urlRequest_;
    Parse parse_;
    foundation::ErrorPtr bodyEncodingError_;
};

/// The same resource with its value type erased, for loaders (QMSession::loadAny).
template <class T>
HttpResource<std::any> eraseResource(HttpResource<T>&& resource) {
    auto error = resource.bodyEncodingError();
    auto parse = std::move(resource).parse();
    return HttpResource<std::any>(
        std::move(resource).urlRequest(),
        [parse = std::move(parse)](const foundation::Data& body) -> foundation::Result<std::any> {
            auto value = parse(body);
            if (!value) return value.error();
            return std::any(std::move(value).value());
        },
        std::move(error));
}
template <class T>
HttpResource<std::any> eraseResource(const HttpResource<T>& resource) {
    return eraseResource(HttpResource<T>(resource));
}

}  // namespace qmnetwork
