/*
 * Defines the location search endpoint with a pointer to the member api instead of a fixed URL, so
 * one shared endpoint works with whichever configuration it is applied to.
 */
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.Endpoints.hpp"

namespace qmservices {

const QuelmoAPIEndpoint<Requests::Locations, GeoServiceResponse>& QuelmoAPIEndpoints::locations() {
    static const auto* endpoint = new QuelmoAPIEndpoint<Requests::Locations, GeoServiceResponse>{
        HTTPMethod<Requests::Locations, GeoServiceResponse>::get("geo/locations", URLQueryItemsEncoding::default_(),
                                                                 ResponseContentType::json()),
        &QuelmoAPIConfiguration::BaseURLs::api};
    return *endpoint;
}

}  // namespace qmservices
