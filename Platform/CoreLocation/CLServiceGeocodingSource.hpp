#pragma once
// A geocoding source over the listing service's "geo/reverse-geocode" and
// "geo/geocode" routes below `serviceRoot` ("http://127.0.0.1:<port>"), in the
// device's first preferred language of the service's four (English otherwise).
//
// Answers: the service's placemarks; CLError geocodeFoundNoResult for 404, 400
// or an empty list; CLError network for a failed connection, any other status
// or an answer that is not the placemark JSON.

#include <string>

#include "Platform/CoreLocation/CLGeocoder.hpp"

namespace corelocation {

class CLServiceGeocodingSource : public CLGeocodingSource {
public:
    explicit CLServiceGeocodingSource(std::string serviceRoot);

    void reverseGeocodeLocation(const CLLocation& location, Reply reply) override;
    void geocodeAddressString(const std::string& address, Reply reply) override;

    const std::string& serviceRoot() const { return serviceRoot_; }

private:
    void fetch(const std::string& pathAndQuery, bool answersList, Reply reply);

    std::string serviceRoot_;
};

}  // namespace corelocation
