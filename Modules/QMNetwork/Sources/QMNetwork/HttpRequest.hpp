#pragma once
// The request builder: a platform URL request with the method, the header
// fields, the authorization and the body of one REST call.
//
// Every form starts from a request for the URL with the protocol's cache
// policy and a 60-second time-out. Given header fields and then the
// authorization are added with the add-value operation, so a second value under
// a name already present joins it after a comma. Only methods with a body get
// "Content-Type" and a body; for get and delete both are left out whatever was
// given. No other field is added.

#include <optional>

#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpMethod.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace qmnetwork {

struct HttpRequest {
    foundation::URLRequest urlRequest;
    /// Why the body could not be encoded; null when it was. A load of a request that
    /// carries one fails with it and sends nothing.
    foundation::ErrorPtr bodyEncodingError;

    /// No method set (GET), the given fields and "Authorization"; no body.
    HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                const std::optional<HeaderFields>& httpHeaderFields);
    /// The same with fields made for this request, whose texts move into it.
    HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                HeaderFields&& httpHeaderFields);

    /// Marks the form whose fields are the default headers (HttpHeadersGenerator).
    struct DefaultHeaderFields {};
    /// No method set (GET), the default headers of this moment and "Authorization"; no body.
    HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                DefaultHeaderFields);

    /// The method's text; for post, patch and put "Content-Type" = `contentType` and the
    /// encoder's output for the method's body as the body (whatever `contentType` says).
    template <foundation::Encodable Body>
    HttpRequest(const foundation::URL& url, const HttpMethod<Body>& method, const foundation::JSONEncoder& encoder,
                ContentType contentType, const std::optional<AuthorizationHeader>& authorization,
                const std::optional<HeaderFields>& httpHeaderFields)
        : HttpRequest(url, method.rawValue(), authorization, httpHeaderFields) {
        if (!method.carriesBody()) return;
        urlRequest.addValue(rawValue(contentType), "Content-Type");
        auto body = encoder.encode(*method.body());
        if (body) {
            urlRequest.setHTTPBody(std::move(body).value());
        } else {
            bodyEncodingError = body.error();
        }
    }

    /// As the encoder form, with `bodyData` as the body (none gives none); the body
    /// inside `method` is not used.
    template <class Body>
    HttpRequest(const foundation::URL& url, const HttpMethod<Body>& method, ContentType contentType,
                const std::optional<foundation::Data>& bodyData,
                const std::optional<AuthorizationHeader>& authorization,
                const std::optional<HeaderFields>& httpHeaderFields)
        : HttpRequest(url, method.rawValue(), authorization, httpHeaderFields) {
        if (!method.carriesBody()) return;
        urlRequest.addValue(rawValue(contentType), "Content-Type");
        urlRequest.setHTTPBody(bodyData);
    }

private:
    HttpRequest(const foundation::URL& url, std::string_view method,
                const std::optional<AuthorizationHeader>& authorization,
                const std::optional<HeaderFields>& httpHeaderFields);
};

}  // namespace qmnetwork
