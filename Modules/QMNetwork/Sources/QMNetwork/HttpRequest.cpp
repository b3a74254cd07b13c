#include "Modules/QMNetwork/Sources/QMNetwork/HttpRequest.hpp"

namespace qmnetwork {

namespace {

constexpr foundation::TimeInterval requestTimeout = 60;

void addFields(foundation::URLRequest& request, const std::optional<AuthorizationHeader>& authorization,
               const std::optional<HeaderFields>& httpHeaderFields) {
    if (httpHeaderFields) {
        for (const auto& [name, value] : *httpHeaderFields) request.addValue(value, name);
    }
    if (authorization) request.addValue(authorization->description(), "Authorization");
}

}  // namespace

HttpRequest::HttpRequest(const foundation::URL& url, const std::optional<AuthorizationHeader>& authorization,
                         const std::optional<HeaderFields>& httpHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    addFields(urlRequest, authorization, httpHeaderFields);
}

HttpRequest::HttpRequest(const foundation::URL& url, std::string_view method,
                         const std::optional<AuthorizationHeader>& authorization,
                         const std::optional<HeaderFields>& httpHeaderFields)
    : urlRequest(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout) {
    urlRequest.setHTTPMethod(std::string(method));
    addFields(urlRequest, authorization, httpHeaderFields);
}

}  // namespace qmnetwork
