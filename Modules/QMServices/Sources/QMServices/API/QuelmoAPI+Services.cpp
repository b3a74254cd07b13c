/*
 * Builds the location search as a chain: the typed name becomes a request value, the HTTP service
 * exchanges it for a decoded answer, and the answer is reduced to its locations. The language is
 * looked up inside the first step, not while the chain is built.
 */
#include <utility>

#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace qmservices {

groundwork::ServicePtr<std::string, std::vector<GeoLocation>> QuelmoAPI::locationsService() const {
    auto requests = groundwork::mapRequest<std::string>(
        httpService(Endpoints::locations()), [](std::string name) -> foundation::Result<Requests::Locations> {
            // Read at each run, so a change of the device language shows at the next request.
            auto language = qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current()));
            return Requests::Locations{std::string(language), std::move(name)};
        });
    return groundwork::mapResponse(std::move(requests),
                                   [](GeoServiceResponse response) -> foundation::Result<std::vector<GeoLocation>> {
                                       std::vector<GeoLocation> locations;
                                       // Reserving avoids regrowth, and the locations can be moved
                                       // out because the lambda owns the response. An answer
                                       // without results gives an empty vector, not an error.
                                       locations.reserve(response.results.size());
                                       for (auto& result : response.results)
                                           locations.push_back(std::move(result.geoLocation));
                                       return locations;
                                   });
}

}  // namespace qmservices
