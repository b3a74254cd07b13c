/*
 * Wraps an area suggestion service for callers that expect plain values on the main thread. The
 * mapper turns the results of an answer into shared area objects; each load call then wraps the
 * caller's completion so that its values are moved into a closure and delivered through one common
 * main-thread helper. The bridge keeps no state of its own besides the service.
 */
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace quelmodal {

namespace {

// The older screens take their answers on the main thread; the service answers
// some calls elsewhere (placemarks in the background, an empty code list at once).
void answerGeoAreasOnMainQueue(foundation::UniqueFunction<void()> answer) {
    // On the main thread the answer runs immediately, so a completion may run before the load call
    // that was given it has returned. Callers need their own state ready before they start a load.
    if (foundation::Thread::isMainThread()) return answer();
    foundation::DispatchQueue::main()->async(std::move(answer));
}

}  // namespace

foundation::Result<GeoAreas> GeoAreaDataMapper::convert(std::optional<qmservices::GeoServiceResponse> response,
                                                        std::optional<foundation::URL>) const {
    GeoAreas areas;
    // A missing response counts as success with no areas, not as an error.
    if (!response) return areas;
    for (const auto& result : response->results) {
        const auto& location = result.geoLocation;
        // The filter reads currentQM5Name(), not the name() and legacyName() values stored below.
        // A result with id "X1" and current name "X1" is skipped; with the current name "Berlin"
        // it is kept.
        if (location.id == location.currentQM5Name()) continue;
        areas.push_back(std::make_shared<const QMDEGeoArea>(location.name(), location.legacyName(), location.id,
                                                            geoAreaType(location)));
    }
    return areas;
}

GeoAreaServiceObjc::GeoAreaServiceObjc()
    : service_(Service::create(GeoAreaDataMapper(),
                               std::make_shared<qmnetwork::URLSessionQMSession>(foundation::URLSession::create(
                                   foundation::URLSessionConfiguration::defaultConfiguration())))) {
    // The logger captures nothing, so it does not depend on the bridge's lifetime. The file name
    // passed along is this one, whichever code produced the line.
    service_->setLogger([](const std::string& line) { qmcore::logWarning(line, __FILE__); });
}

void GeoAreaServiceObjc::loadAreaSuggestionsWithName(
    std::string name, foundation::UniqueFunction<void(std::optional<GeoAreas>, std::string)> completion) {
    // Only the completion is captured, not the bridge. The lambdas are mutable because they move
    // their captures out, so each can deliver its answer just once. In this call the optional list
    // passed on always holds a value.
    service_->loadAreaSuggestionsWithName(
        std::move(name), [completion = std::move(completion)](GeoAreas areas, std::string text) mutable {
            answerGeoAreasOnMainQueue(
                [completion = std::move(completion), areas = std::move(areas), text = std::move(text)]() mutable {
                    completion(std::move(areas), std::move(text));
                });
        });
}

void GeoAreaServiceObjc::loadAreaSuggestionsWithPlacemark(
    const corelocation::CLPlacemark& placemark,
    foundation::UniqueFunction<void(std::optional<GeoAreas>, std::string)> completion) {
    // A missing list stays distinguishable from an empty one, because the optional is passed
    // through unchanged. A missing postal code does not: it arrives as an empty string.
    service_->loadAreaSuggestionsWithPlacemark(
        placemark, [completion = std::move(completion)](std::optional<GeoAreas> areas,
                                                        std::optional<std::string> postalCode) mutable {
            answerGeoAreasOnMainQueue(
                [completion = std::move(completion), areas = std::move(areas),
                 code = postalCode.value_or("")]() mutable { completion(std::move(areas), std::move(code)); });
        });
}

void GeoAreaServiceObjc::loadAreaSuggestionsWithPostalCodes(std::vector<std::string> postalCodes,
                                                            foundation::UniqueFunction<void(GeoAreas)> completion) {
    service_->loadAreaSuggestionsWithPostalCodes(
        std::move(postalCodes), [completion = std::move(completion)](GeoAreas areas) mutable {
            answerGeoAreasOnMainQueue([completion = std::move(completion), areas = std::move(areas)]() mutable {
                completion(std::move(areas));
            });
        });
}

}  // namespace quelmodal
