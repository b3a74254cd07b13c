#pragma once
// One kind of call of the asynchronous API for a request and a response type:
// how a request value becomes a URL request against a base URL (verb, path,
// query items or body, content type) and how the answer's body becomes the
// response value. The body coders are chosen by content types, through
// HTTPBodyEncoding and HTTPBodyDecoding, which the JSON coders adopt here.
//
// No status is checked and no default header is added here: that is the
// business of the service that loads the request.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Modules/QMServices/Sources/QMServices/URLQueryItemsEncoder.hpp"
#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace qmservices {

// MARK: Body coders

/// Turns a request value into a body of one content type.
class HTTPBodyEncoding {
public:
    virtual ~HTTPBodyEncoding() = default;
    /// The value of the request's "Content-Type" header.
    virtual std::string contentType() const = 0;
    virtual foundation::Result<foundation::Data> encode(const foundation::EncodableRef& value) const = 0;
};

/// Turns a body into a value; asynchronous, may fail.
class HTTPBodyDecoding {
public:
    virtual ~HTTPBodyDecoding() = default;
    /// Fills `sink` from `data` and then calls `completion` once; `sink` must stay
    /// valid until then.
    virtual void decode(const foundation::DecodableSink& sink, const foundation::Data& data, std::stop_token token,
                        foundation::Completion<void> completion) const = 0;

    /// A T from `data`, or the decoder's error unchanged.
    template <foundation::Decodable T>
    void decode(const foundation::Data& data, std::stop_token token, foundation::Completion<T> completion) const;
};

/// "application/json": the text a JSON encoder's requests carry as content type.
std::string contentType(const foundation::JSONEncoder& encoder);

/// The platform JSON encoder as a body encoder, with the settings of that encoder object.
class JSONEncoderBodyEncoding final : public HTTPBodyEncoding {
public:
    /// `encoder` must outlive this object (the shared encoders are never destroyed).
    explicit JSONEncoderBodyEncoding(const foundation::JSONEncoder& encoder) : encoder_(encoder) {}
    std::string contentType() const override { return qmservices::contentType(encoder_); }
    foundation::Result<foundation::Data> encode(const foundation::EncodableRef& value) const override {
        return encoder_.encode(value);
    }
    const foundation::JSONEncoder& encoder() const { return encoder_; }

private:
    const foundation::JSONEncoder& encoder_;
};

/// The platform JSON decoder as a body decoder: its own synchronous decoding,
/// completed on the calling thread.
class JSONDecoderBodyDecoding final : public HTTPBodyDecoding {
public:
    /// `decoder` must outlive this object (the shared decoders are never destroyed).
    explicit JSONDecoderBodyDecoding(const foundation::JSONDecoder& decoder) : decoder_(decoder) {}
    using HTTPBodyDecoding::decode;
    void decode(const foundation::DecodableSink& sink, const foundation::Data& data, std::stop_token token,
                foundation::Completion<void> completion) const override;
    const foundation::JSONDecoder& decoder() const { return decoder_; }

private:
    const foundation::JSONDecoder& decoder_;
};

struct RequestContentType {
    std::shared_ptr<const HTTPBodyEncoding> encoder;

    /// Around the shared JSON encoder; every read gives a new value around the same encoder.
    static RequestContentType json();
};

struct ResponseContentType {
    std::shared_ptr<const HTTPBodyDecoding> decoder;

    /// Around the shared JSON decoder; every read gives a new value around the same decoder.
    static ResponseContentType json();
};

// MARK: Methods

namespace detail {

/// "Invalid URL <base>" when the base URL cannot be split into components.
foundation::Result<foundation::URLComponents> componentsAppendingPath(const foundation::URL& baseURL,
                                                                      std::string_view path);
/// The URL of the components, or "Invalid URL components: <components>".
foundation::Result<foundation::URL> urlOfComponents(const foundation::URLComponents& components);
/// The components as text, part by part ("scheme: https host: example.org path: /a").
std::string describeComponents(const foundation::URLComponents& components);

/// The request without body: the base URL's query items first, then `items`.
foundation::Result<foundation::URLRequest> urlRequestWithQuery(const foundation::URL& baseURL, std::string_view path,
                                                               std::string_view verb,
                                                               const URLQueryItemsEncoding& encoder,
                                                               const foundation::EncodableRef& value);
/// The request with body: exactly one "Content-Type" header and the encoded body.
foundation::Result<foundation::URLRequest> urlRequestWithBody(const foundation::URL& baseURL, std::string_view path,
                                                              std::string_view verb, const HTTPBodyEncoding& encoder,
                                                              const foundation::EncodableRef& value);

}  // namespace detail

/// Immutable once made, so one method serves any number of calls at once.
template <class Request, class Response>
class HTTPMethod {
public:
    using URLRequestBuilder = std::function<foundation::Result<foundation::URLRequest>(const foundation::URL& baseURL,
                                                                                       const Request& request)>;
    using ResponseDecoder =
        std::function<void(foundation::Data body, std::stop_token token, foundation::Completion<Response> completion)>;

    /// For this library's factories; other code takes a method from them.
    HTTPMethod(URLRequestBuilder urlRequest, ResponseDecoder decodeResponse)
        : urlRequest_(std::move(urlRequest)), decodeResponse_(std::move(decodeResponse)) {}

    /// Verb "GET"; the request value goes into the query.
    static std::shared_ptr<const HTTPMethod> get(std::string path,
                                                 std::shared_ptr<const URLQueryItemsEncoding> queryItemsEncoder,
                                                 ResponseContentType responseContentType) requires
        foundation::Encodable<Request> && foundation::Decodable<Response> {
        return withQuery("GET", std::move(path), std::move(queryItemsEncoder), std::move(responseContentType));
    }
    /// Verb "DELETE", built as the GET method is.
    static std::shared_ptr<const HTTPMethod> delete_(std::string path,
                                                     std::shared_ptr<const URLQueryItemsEncoding> queryItemsEncoder,
                                                     ResponseContentType responseContentType) requires
        foundation::Encodable<Request> && foundation::Decodable<Response> {
        return withQuery("DELETE", std::move(path), std::move(queryItemsEncoder), std::move(responseContentType));
    }
    /// Verb "POST"; the request value becomes the body.
    static std::shared_ptr<const HTTPMethod> post(std::string path, RequestContentType contentType,
                                                  ResponseContentType responseContentType) requires
        foundation::Encodable<Request> && foundation::Decodable<Response> {
        return withBody("POST", std::move(path), std::move(contentType), std::move(responseContentType));
    }
    /// Verb "PUT", built as the POST method is.
    static std::shared_ptr<const HTTPMethod> put(std::string path, RequestContentType contentType,
                                                 ResponseContentType responseContentType) requires
        foundation::Encodable<Request> && foundation::Decodable<Response> {
        return withBody("PUT", std::move(path), std::move(contentType), std::move(responseContentType));
    }

    const URLRequestBuilder& urlRequest() const { return urlRequest_; }
    const ResponseDecoder& decodeResponse() const { return decodeResponse_; }

    /// Calls the `urlRequest` function.
    foundation::Result<foundation::URLRequest> urlRequest(const foundation::URL& baseURL,
                                                          const Request& request) const {
        return urlRequest_(baseURL, request);
    }
    /// Calls the `decodeResponse` function; status, headers and length of the body are not looked at.
    void decodeResponseData(foundation::Data body, std::stop_token token,
                            foundation::Completion<Response> completion) const {
        decodeResponse_(std::move(body), std::move(token), std::move(completion));
    }

private:
    static ResponseDecoder decoding(ResponseContentType contentType) {
        return [decoder = std::move(contentType.decoder)](foundation::Data body, std::stop_token token,
                                                          foundation::Completion<Response> completion) {
            decoder->template decode<Response>(body, std::move(token), std::move(completion));
        };
    }
    static std::shared_ptr<const HTTPMethod> withQuery(std::string verb, std::string path,
                                                       std::shared_ptr<const URLQueryItemsEncoding> encoder,
                                                       ResponseContentType responseContentType) {
        return std::make_shared<const HTTPMethod>(
            [verb = std::move(verb), path = std::move(path), encoder = std::move(encoder)](
                const foundation::URL& baseURL, const Request& request) {
                return detail::urlRequestWithQuery(baseURL, path, verb, *encoder, foundation::EncodableRef(request));
            },
            decoding(std::move(responseContentType)));
    }
    static std::shared_ptr<const HTTPMethod> withBody(std::string verb, std::string path,
                                                      RequestContentType contentType,
                                                      ResponseContentType responseContentType) {
        return std::make_shared<const HTTPMethod>(
            [verb = std::move(verb), path = std::move(path), encoder = std::move(contentType.encoder)](
                const foundation::URL& baseURL, const Request& request) {
                return detail::urlRequestWithBody(baseURL, path, verb, *encoder, foundation::EncodableRef(request));
            },
            decoding(std::move(responseContentType)));
    }

    const URLRequestBuilder urlRequest_;
    const ResponseDecoder decodeResponse_;
};

// ---- templates ----

template <foundation::Decodable T>
void HTTPBodyDecoding::decode(const foundation::Data& data, std::stop_token token,
                              foundation::Completion<T> completion) const {
    auto out = std::make_shared<std::optional<T>>();
    std::string label = completion.label();
    decode(foundation::DecodableSink(*out), data, std::move(token),
           foundation::Completion<void>(
               [out, completion = std::move(completion)](foundation::Result<void> decoded) mutable {
                   if (!decoded) return completion(decoded.error());
                   if (!*out)
                       return completion(foundation::coding_detail::sinkNotFilled({}, foundation::codingTypeName<T>()));
                   completion(std::move(**out));
               },
               std::move(label)));
}

}  // namespace qmservices
