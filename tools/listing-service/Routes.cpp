#include "tools/listing-service/Routes.hpp"

#include "tools/listing-service/Router.hpp"

namespace listingservice {

void registerRoutes(Router& router, const ServiceData& data) {
    registerControlRoutes(router, router.faults());
    registerGeoRoutes(router, data.geo);
    registerLegacyRoutes(router);
    registerTokenRoutes(router);
    registerRequestLogRoutes(router);
    registerListingRoutes(router, data.listings);
    registerImageRoutes(router, data.listings);
    registerAlertRoutes(router, data);
    registerInquiryRoutes(router, data.listings);
    registerSearchRoutes(router, data.listings, data.places);
}

}  // namespace listingservice
