/*
 * Turns a position or a free-text address into a request to the listing service, and its JSON
 * answer into placemarks. Both public calls build a path with its query and hand it to fetch,
 * which sends it and maps connection trouble and status codes to errors; the body of a 200 answer
 * goes on to the decoder. The answersList flag travels with the request because the reverse route
 * answers with a single object and the forward route with an array.
 */
#include "Platform/CoreLocation/CLServiceGeocodingSource.hpp"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace corelocation {

namespace {

// Cuts the first preferred language at its first separator and looks it up among the served ones:
// "de-CH" gives "de", while "es-ES" gives "en". Later preferences are not consulted. A tag without
// a separator stays whole, since substr accepts npos as a length.
std::string geocodingLanguage() {
    constexpr std::array<std::string_view, 4> served{"en", "de", "fr", "it"};
    auto languages = foundation::Locale::preferredLanguages();
    if (languages.empty()) return "en";
    auto language = languages.front().substr(0, languages.front().find_first_of("-_"));
    for (auto known : served)
        if (language == known) return language;
    return "en";
}

// A value that is not text comes back empty instead of failing the placemark, so a numeric postal
// code is dropped while the position survives.
std::optional<std::string> placemarkText(const foundation::Value& placemark, std::string_view key) {
    const auto* text = placemark[key].asString();
    if (!text) return std::nullopt;
    return *text;
}

// A placemark needs its position; the texts are optional, as the platform's are.
std::optional<CLPlacemark> decodedPlacemark(const foundation::Value& value) {
    if (!value.isDictionary()) return std::nullopt;
    auto latitude = value["latitude"].asDouble();
    auto longitude = value["longitude"].asDouble();
    if (!latitude || !longitude) return std::nullopt;
    CLPlacemark placemark;
    placemark.location = CLLocation(*latitude, *longitude);
    placemark.postalCode = placemarkText(value, "postalCode");
    placemark.locality = placemarkText(value, "locality");
    placemark.subAdministrativeArea = placemarkText(value, "subAdministrativeArea");
    return placemark;
}

// Decoding is all or nothing: one list element without a usable position turns the whole answer
// into a network error, even if the other elements decode.
CLGeocodeResult decodedAnswer(const std::optional<foundation::Data>& body, bool answersList) {
    if (!body) return CLError::make(CLError::Code::network);
    auto document = foundation::JSONSerialization::jsonObject(*body);
    if (!document.ok()) return CLError::make(CLError::Code::network);
    std::vector<CLPlacemark> placemarks;
    if (answersList) {
        const auto* list = document.value().asArray();
        if (!list) return CLError::make(CLError::Code::network);
        for (const auto& element : *list) {
            auto placemark = decodedPlacemark(element);
            if (!placemark) return CLError::make(CLError::Code::network);
            placemarks.push_back(std::move(*placemark));
        }
    } else {
        auto placemark = decodedPlacemark(document.value());
        if (!placemark) return CLError::make(CLError::Code::network);
        placemarks.push_back(std::move(*placemark));
    }
    // Only the list form can arrive here empty; the single object has either added its placemark
    // or returned above.
    if (placemarks.empty()) return CLError::make(CLError::Code::geocodeFoundNoResult);
    return placemarks;
}

}  // namespace

// Trailing slashes go because the paths given to fetch begin with one; a root ending in "/" would
// otherwise yield "//geo/geocode".
CLServiceGeocodingSource::CLServiceGeocodingSource(std::string serviceRoot) : serviceRoot_(std::move(serviceRoot)) {
    while (!serviceRoot_.empty() && serviceRoot_.back() == '/') serviceRoot_.pop_back();
}

void CLServiceGeocodingSource::reverseGeocodeLocation(const CLLocation& location, Reply reply) {
    // Coordinates within the valid range need at most 32 characters here
    // ("lat=-90.0000000&lon=-180.0000000") plus the terminator.
    char query[96];
    std::snprintf(query, sizeof query, "lat=%.7f&lon=%.7f", location.coordinate().latitude,
                  location.coordinate().longitude);
    fetch("/geo/reverse-geocode?" + std::string(query) + "&lang=" + geocodingLanguage(), false, std::move(reply));
}

void CLServiceGeocodingSource::geocodeAddressString(const std::string& address, Reply reply) {
    const auto encoded = foundation::addingPercentEncoding(address, foundation::URLCharacterSet::urlQueryItemAllowed());
    fetch("/geo/geocode?address=" + encoded + "&lang=" + geocodingLanguage(), true, std::move(reply));
}

void CLServiceGeocodingSource::fetch(const std::string& pathAndQuery, bool answersList, Reply reply) {
    auto url = foundation::URL::create(serviceRoot_ + pathAndQuery);
    // This reply runs inside the call itself, before fetch returns.
    if (!url) return reply(CLError::make(CLError::Code::network));
    auto task = foundation::URLSession::shared()->dataTask(
        foundation::URLRequest(*url),
        [answersList, reply = std::move(reply)](std::optional<foundation::Data> body,
                                                std::shared_ptr<const foundation::URLResponse> response,
                                                foundation::ErrorPtr error) mutable {
            // Casting a null pointer gives null, so the check below covers both a missing response
            // and one that is not HTTP.
            auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            if (error || !http) return reply(CLError::make(CLError::Code::network));
            const int status = http->statusCode();
            if (status == 404 || status == 400) return reply(CLError::make(CLError::Code::geocodeFoundNoResult));
            if (status != 200) return reply(CLError::make(CLError::Code::network));
            reply(decodedAnswer(body, answersList));
        });
    // A data task starts suspended; without this call the request is not sent and no answer comes.
    task->resume();
}

}  // namespace corelocation
