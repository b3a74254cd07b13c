#pragma once
// The endpoints of the asynchronous API: a method (how a request value becomes
// a URL request and how the answer decodes) and the base URL it is relative to.

#include <memory>

#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.Configurations.hpp"
#include "Modules/QMServices/Sources/QMServices/API/Requests.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Modules/QMServices/Sources/QMServices/HTTPService/HTTPMethod.hpp"
#include "Platform/Foundation/URL.hpp"

namespace qmservices {

/// QuelmoAPI::Endpoint.
template <class Request, class Response>
struct QuelmoAPIEndpoint {
    std::shared_ptr<const HTTPMethod<Request, Response>> method;
    /// Which of the configuration's base URLs the endpoint is relative to.
    foundation::URL QuelmoAPIConfiguration::BaseURLs::*baseURL;
};

/// QuelmoAPI::Endpoints: the endpoints this layer knows, each made once on first use.
struct QuelmoAPIEndpoints {
    QuelmoAPIEndpoints() = delete;

    /// GET "geo/locations" below the API root, the request as query items, the answer as JSON.
    static const QuelmoAPIEndpoint<Requests::Locations, GeoServiceResponse>& locations();
};

}  // namespace qmservices
