#include "tools/listing-service/Routes.hpp"

#include "tools/listing-service/Router.hpp"

namespace listingservice {

void registerRoutes(Router& router, const ServiceData& data) {
    registerControlRoutes(router, router.faults());
    registerListingControlRoutes(router, data.listings);
    registerGeoRoutes(router, data.geo);
    registerGeocodeRoutes(router, data.geo, data.places);
    registerLegacyRoutes(router);
    registerTokenRoutes(router);
    registerRequestLogRoutes(router);
    registerListingRoutes(router, data.listings);
    registerImageRoutes(router, data.listings);
    registerAlertRoutes(router, data);
    registerInquiryRoutes(router, data.listings);
    registerWebRoutes(router, data.listings);
    registerBrowserRoutes(router);
    registerClickTrackingRoutes(router, data.listings);
    registerRemoteConfigRoutes(router, data.listings);
    registerUserPoolRoutes(router);
    registerAdRoutes(router);
    registerSearchRoutes(router, data.listings, data.places);
}

}  // namespace listingservice
