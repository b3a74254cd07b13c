#pragma once
// Area suggestions of the geo service for the older screens: the mapper turns
// a geo-service answer into geo areas, and the bridge ("GeoAreaService") owns
// one suggestion service with it and answers its three calls with plain lists
// and texts, always on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoAreaService.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Platform/CoreLocation/CLPlacemark.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {

using GeoAreas = std::vector<std::shared_ptr<const QMDEGeoArea>>;

class GeoAreaDataMapper {
public:
    using JSONResponseType = qmservices::GeoServiceResponse;
    using EntityType = std::shared_ptr<const QMDEGeoArea>;

    /// The areas of the answer's results in order, without the results whose id equals
    /// their name in the application language; empty without an answer. Never fails.
    foundation::Result<GeoAreas> convert(std::optional<qmservices::GeoServiceResponse> response,
                                         std::optional<foundation::URL> url) const;
};

class GeoAreaServiceObjc : public foundation::NSObject {
public:
    using Service = qmservices::GeoAreaService<GeoAreaDataMapper>;

    /// Over a URL session of the default configuration; failures become warnings in the log.
    GeoAreaServiceObjc();

    std::string className() const override { return "GeoAreaService"; }
    const std::shared_ptr<Service>& service() const { return service_; }

    /// The areas for a typed text and the text asked for.
    void loadAreaSuggestionsWithName(std::string name,
                                     foundation::UniqueFunction<void(std::optional<GeoAreas>, std::string)> completion);
    /// The areas for a placemark's postal code, and that code (empty when it has none).
    void loadAreaSuggestionsWithPlacemark(
        const corelocation::CLPlacemark& placemark,
        foundation::UniqueFunction<void(std::optional<GeoAreas>, std::string)> completion);
    /// The areas of the codes that answered.
    void loadAreaSuggestionsWithPostalCodes(std::vector<std::string> postalCodes,
                                            foundation::UniqueFunction<void(GeoAreas)> completion);

private:
    std::shared_ptr<Service> service_;
};

}  // namespace quelmodal
