/*
 * Builds the platform request of one REST call in a fixed order: URL, cache policy and time-out
 * first, then the method if one is given, then the header fields, and "Authorization" last. The
 * public constructors here leave the method unset. The private one taking a method text is the
 * base the header's template constructors delegate to before they add "Content-Type" and the body.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/HttpRequest.hpp"

namespace qmnetwork {

namespace {

constexpr foundation::TimeInterval requestTimeout = 60;

void addFields(foundation::URLRequest& request, const std::optional<AuthorizationHeader>& authorization,
               const std::optional<HeaderFields>& httpHeaderFields) {
    // No fields at all and an empty set of fields give the same request.
    if (httpHeaderFields) {
        for (const auto& [name, value] : *httpHeaderFields) request.addValue(value, name);
    }
    // Added after the given fields, so an "Authorization" among them stays first and this value
    // joins it after a comma.
    if (authorization) request.addValue(authorization->description(), "Authorization");
}

// The add-value rule as above, each value moved in when its name is new.
void addFields(foundation::URLRequest& request, const std::optional<AuthorizationHeader>& authorization,
               HeaderFields&& httpHeaderFields) {
    for (auto& [name, value] : httpHeaderFields) {
        // The lookup must come first: setValue replaces what is stored, so using it for a name
        // already present would lose the earlier value.
        if (request.allHTTPHeaderFields().contains(name)) {
            request.addValue(value, name);
        } else {
            request.setValue(std::move(value), name);
        }
    }
    if (authorization) request.addValue(authorization->description(), "Authorization");
}

}  // namespace

HttpRequest::HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                         const std::optional<HeaderFields>& httpHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    addFields(urlRequest, authorization, httpHeaderFields);
}

HttpRequest::HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                         HeaderFields&& httpHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    // Without std::move the named parameter is an lvalue, and the call would pick the optional
    // overload and copy each text.
    addFields(urlRequest, authorization, std::move(httpHeaderFields));
}

HttpRequest::HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                         DefaultHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    HttpHeadersGenerator::addDefaultFields(urlRequest);
    if (authorization) urlRequest.addValue(authorization->description(), "Authorization");
}

HttpRequest::HttpRequest(const foundation::URL& url, std::string_view method,
                         const std::optional<AuthorizationHeader>& authorization,
                         const std::optional<HeaderFields>& httpHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    urlRequest.setHTTPMethod(std::string(method));
    addFields(urlRequest, authorization, httpHeaderFields);
}

}  // namespace qmnetwork
