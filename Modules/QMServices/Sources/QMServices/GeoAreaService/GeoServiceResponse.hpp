#pragma once
// The geographic areas a search can be restricted to, as the geo API answers
// them, and the texts shown for them in the app language.
//
// Decoding is strict: every listed key is required, every location carries all
// four languages, and a type text must be one of the seven exactly as written;
// one bad element fails the whole answer. Keys not listed are ignored.
//
// The derived texts read the current locale at every call, so a change of the
// device language shows at the next read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"

namespace qmservices {

/// One value per app language.
template <class T>
struct Localized {
    T en{};
    T de{};
    T fr{};
    T it{};

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("en", &Localized::en), foundation::field("de", &Localized::de),
                               foundation::field("fr", &Localized::fr), foundation::field("it", &Localized::it));
    }
};

struct GeoLocation {
    /// In declaration order.
    enum class GeoLocationType { canton, place, citydistrict, region, zip, country, cityregion };

    /// The identity: the only field equality and hashing look at.
    std::string id;
    GeoLocationType type = GeoLocationType::canton;
    Localized<std::vector<std::string>> names;
    Localized<std::string> urlNames;
    Localized<std::string> qm5;

    /// The app language's names without repeats: the first, then the others in
    /// brackets ("A (B, C)"); the empty text when the language has none.
    std::string name() const;
    /// The app language's `qm5` text, unchanged.
    std::string currentQM5Name() const;
    /// `currentQM5Name` without any " [<Type description>]" (first letter upper-cased,
    /// case-sensitive, wherever and however often it stands).
    std::string legacyName() const;

    friend bool operator==(const GeoLocation& a, const GeoLocation& b) { return a.id == b.id; }

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("id", &GeoLocation::id), foundation::field("type", &GeoLocation::type),
                               foundation::field("names", &GeoLocation::names),
                               foundation::field("urlNames", &GeoLocation::urlNames),
                               foundation::field("qm5", &GeoLocation::qm5));
    }
};

/// "canton", "place", "citydistrict", "region", "zip", "country", "cityregion".
std::string_view rawValue(GeoLocation::GeoLocationType type);
/// Only the seven texts exactly as written.
std::optional<GeoLocation::GeoLocationType> geoLocationTypeFromRawValue(std::string_view text);
/// The text of "search.geoArea.type.<raw value>" in the package's strings, in the
/// user's preferred localisation; the key itself when the table lacks it.
std::string description(GeoLocation::GeoLocationType type);

struct GeoServiceResult {
    GeoLocation geoLocation;

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("geoLocation", &GeoServiceResult::geoLocation));
    }
};

/// The answer of "geo/locations"; the counters are carried as the server sends them.
struct GeoServiceResponse {
    std::int64_t from = 0;
    std::int64_t size = 0;
    std::int64_t total = 0;
    std::vector<GeoServiceResult> results;

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("from", &GeoServiceResponse::from),
                               foundation::field("size", &GeoServiceResponse::size),
                               foundation::field("total", &GeoServiceResponse::total),
                               foundation::field("results", &GeoServiceResponse::results));
    }
};

}  // namespace qmservices

template <>
struct foundation::CodingTraits<qmservices::GeoLocation::GeoLocationType>
    : foundation::RawValueCodingTraits<qmservices::GeoLocation::GeoLocationType,
                                       static_cast<std::string_view (*)(qmservices::GeoLocation::GeoLocationType)>(
                                           &qmservices::rawValue),
                                       &qmservices::geoLocationTypeFromRawValue> {};

template <>
struct std::hash<qmservices::GeoLocation> {
    std::size_t operator()(const qmservices::GeoLocation& location) const {
        return std::hash<std::string>()(location.id);
    }
};
