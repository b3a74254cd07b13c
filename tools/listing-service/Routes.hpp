#pragma once
// One registration function per resource family; registerRoutes adds them all.

#include <string_view>

namespace listingservice {

class Router;
class FaultInjector;
class GeoIndex;
class ListingData;
class Places;

/// Everything the routes answer from, loaded before the service listens.
struct ServiceData {
    const GeoIndex& geo;
    const ListingData& listings;
    const Places& places;
};

void registerGeoRoutes(Router& router, const GeoIndex& geo);
void registerGeocodeRoutes(Router& router, const GeoIndex& geo, const Places& places);
void registerControlRoutes(Router& router, FaultInjector& faults);
void registerListingControlRoutes(Router& router, const ListingData& listings);
void registerLegacyRoutes(Router& router);
void registerTokenRoutes(Router& router);
void registerRequestLogRoutes(Router& router);
void registerListingRoutes(Router& router, const ListingData& listings);
void registerImageRoutes(Router& router, const ListingData& listings);
void registerAlertRoutes(Router& router, const ServiceData& data);
void registerInquiryRoutes(Router& router, const ListingData& listings);
void registerWebRoutes(Router& router, const ListingData& listings);
void registerBrowserRoutes(Router& router);
void registerClickTrackingRoutes(Router& router, const ListingData& listings);
void registerRemoteConfigRoutes(Router& router, const ListingData& listings);
void registerUserPoolRoutes(Router& router);
void registerAdRoutes(Router& router);
/// The client's standard result template (serialised JSON), whose projections the data set keeps as hits.
std::string_view standardSearchTemplateText();
void registerSearchRoutes(Router& router, const ListingData& listings, const Places& places);

void registerRoutes(Router& router, const ServiceData& data);

}  // namespace listingservice
