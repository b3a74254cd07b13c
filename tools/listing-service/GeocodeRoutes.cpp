// "geo/reverse-geocode": the postal code nearest to a position, within 20 km of
// its centre; "geo/geocode": the postal codes and places an address names.
// Both answer placemarks: postal code, locality, the canton's name as the
// sub-administrative area (in the asked language) and the country's code.

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/Places.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"
#include "tools/listing-service/SearchText.hpp"

namespace listingservice {

namespace {

constexpr double reverseGeocodeReachMetres = 20'000;
constexpr std::string_view placemarkCountryCode = "XM";

class PlacemarkFinder {
public:
    PlacemarkFinder(const GeoIndex& geo, const Places& places) : geo_(geo), places_(places) {
        for (const auto& zip : places.postalCodes()) firstPostalCodeOfPlace_.emplace(zip.placeId, &zip);
    }

    const PostalCode* nearest(const GeoPoint& point) const {
        const PostalCode* best = nullptr;
        double bestDistance = reverseGeocodeReachMetres;
        for (const auto& zip : places_.postalCodes()) {
            const auto distance = distanceInMetres(point, zip.centre);
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = &zip;
            }
        }
        return best;
    }

    /// Postal codes written in the address first, then places whose name is the rest of it.
    std::vector<std::string> geocode(std::string_view address, std::size_t language) const {
        const auto folded = searchForm(address);
        std::vector<std::string> answers;
        std::set<std::string> placesAnswered;
        std::string rest;
        for (std::size_t start = 0; start < folded.size();) {
            auto end = folded.find(' ', start);
            if (end == std::string::npos) end = folded.size();
            const auto word = folded.substr(start, end - start);
            start = end + 1;
            const auto zipId = places_.zipId(word);
            const PostalCode* zip = zipId ? findPostalCode(*zipId) : nullptr;
            if (zip) {
                answers.push_back(placemark(zip->code, zip->placeId, zip->cantonId, zip->centre, language));
                placesAnswered.insert(zip->placeId);
            } else if (!word.empty()) {
                rest += (rest.empty() ? "" : " ") + word;
            }
        }
        if (rest.empty()) return answers;
        for (const auto& [placeId, zip] : firstPostalCodeOfPlace_) {
            if (placesAnswered.count(placeId)) continue;
            const auto* entry = geo_.find(placeId);
            if (!entry) continue;
            const auto& names = entry->foldedNames[language];
            if (std::find(names.begin(), names.end(), rest) == names.end()) continue;
            auto centre = places_.radiusCentre(placeId).value_or(zip->centre);
            answers.push_back(placemark(zip->code, placeId, zip->cantonId, centre, language));
        }
        return answers;
    }

    std::string placemark(const PostalCode& zip, std::size_t language) const {
        return placemark(zip.code, zip.placeId, zip.cantonId, zip.centre, language);
    }

private:
    const PostalCode* findPostalCode(const std::string& id) const {
        for (const auto& zip : places_.postalCodes())
            if (zip.id == id) return &zip;
        return nullptr;
    }

    std::string nameOf(const std::string& id, std::size_t language) const {
        const auto* entry = geo_.find(id);
        if (!entry || entry->names[language].empty()) return {};
        return entry->names[language].front();
    }

    std::string placemark(const std::string& code, const std::string& placeId, const std::string& cantonId,
                          const GeoPoint& centre, std::size_t language) const {
        char position[96];
        std::snprintf(position, sizeof position, "\"latitude\":%.6f,\"longitude\":%.6f", centre.first, centre.second);
        return "{\"postalCode\":" + jsonString(code) + ",\"locality\":" + jsonString(nameOf(placeId, language)) +
               ",\"subAdministrativeArea\":" + jsonString(nameOf(cantonId, language)) +
               ",\"countryCode\":" + jsonString(placemarkCountryCode) + "," + position + "}";
    }

    const GeoIndex& geo_;
    const Places& places_;
    std::map<std::string, const PostalCode*> firstPostalCodeOfPlace_;
};

std::optional<double> geocodeCoordinateValue(const httplib::Request& request, const std::string& name, double limit) {
    auto text = queryValue(request, name);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size() || !std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
    return value;
}

std::optional<std::size_t> geocodeRequestLanguage(const httplib::Request& request, httplib::Response& response) {
    auto language = GeoIndex::languageIndex(queryValue(request, "lang").value_or("en"));
    if (!language) sendError(response, 400, "\"lang\" must be one of en, de, fr, it");
    return language;
}

void answerReverseGeocode(const PlacemarkFinder& geocoder, const httplib::Request& request, httplib::Response& response) {
    auto language = geocodeRequestLanguage(request, response);
    if (!language) return;
    auto latitude = geocodeCoordinateValue(request, "lat", 90);
    auto longitude = geocodeCoordinateValue(request, "lon", 180);
    if (!latitude || !longitude) return sendError(response, 400, "\"lat\" and \"lon\" must be numbers in degrees");
    const auto* zip = geocoder.nearest({*latitude, *longitude});
    if (!zip) return sendError(response, 404, "no postal code within 20 km");
    sendJson(response, 200, geocoder.placemark(*zip, *language));
}

void answerGeocode(const PlacemarkFinder& geocoder, const httplib::Request& request, httplib::Response& response) {
    auto language = geocodeRequestLanguage(request, response);
    if (!language) return;
    auto address = queryValue(request, "address");
    if (!address || searchForm(*address).find_first_not_of(' ') == std::string::npos)
        return sendError(response, 400, "\"address\" is missing or empty");
    std::string body = "[";
    for (const auto& placemark : geocoder.geocode(*address, *language)) {
        if (body.size() > 1) body += ',';
        body += placemark;
    }
    sendJson(response, 200, body + "]");
}

}  // namespace

void registerGeocodeRoutes(Router& router, const GeoIndex& geo, const Places& places) {
    auto geocoder = std::make_shared<const PlacemarkFinder>(geo, places);
    router.get("geo/reverse-geocode", [geocoder](const httplib::Request& request, httplib::Response& response) {
        answerReverseGeocode(*geocoder, request, response);
    });
    router.get("geo/geocode", [geocoder](const httplib::Request& request, httplib::Response& response) {
        answerGeocode(*geocoder, request, response);
    });
}

}  // namespace listingservice
