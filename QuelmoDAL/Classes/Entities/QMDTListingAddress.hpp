#pragma once
// Where a listed property lies: its postal address and, when the service knows
// them, its coordinates in degrees. Texts are kept as sent (an empty country
// stays empty); coordinates take any JSON number, without a range check.

#include <optional>
#include <string>
#include <tuple>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

struct QMDTGeoCoordinates {
    double latitude = 0;
    double longitude = 0;

    static foundation::Result<QMDTGeoCoordinates> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("latitude", &QMDTGeoCoordinates::latitude),
                          field("longitude", &QMDTGeoCoordinates::longitude)};
    }
};

struct QMDTListingAddress {
    std::string country;
    std::string locality;
    std::optional<std::string> postalCode;
    std::optional<std::string> street;
    /// A failure inside the coordinates fails the address.
    std::optional<QMDTGeoCoordinates> geoCoordinates;

    static foundation::Result<QMDTListingAddress> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        using A = QMDTListingAddress;
        return std::tuple{field("country", &A::country), field("locality", &A::locality),
                          field("postalCode", &A::postalCode), field("street", &A::street),
                          field("geoCoordinates", &A::geoCoordinates)};
    }
};

}  // namespace quelmodal
