/*
 * Runs the two place lookups of the service, /geo/reverse-geocode and /geo/geocode, and checks
 * their answers. Each test walks a table of cases: it sends the row's texts as query parameters
 * through the fixture's get, then compares the status and the JSON with the row. SCOPED_TRACE puts
 * the row's description into a failure message, so a new case needs only a new row. Reverse
 * lookups answer one placemark object, address lookups an array of them.
 */
#include <gtest/gtest.h>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using json = nlohmann::json;

using GeocodeRoutes = ServiceTest;

// The canton's name in the asked language is what the location picker searches next.
TEST_F(GeocodeRoutes, ReverseGeocodeAnswersTheNearestPostalCodeWithPlaceAndCantonInTheLanguage) {
    struct Case {
        const char* behaviour;
        const char* lat;
        const char* lon;
        const char* lang;  // null: not sent
        const char* postalCode;
        const char* locality;
        const char* canton;
    };
    // The third and fourth rows send the same point, once with "fr" and once without a language:
    // the code stays 1206 while the names change from Hautefontaine to Hohenbrunn, so the language
    // must touch only the names.
    const Case cases[] = {
        {"at a postal code's centre", "44.549309", "-27.355515", "de", "3239", "Alterldorf", "Thalvorn"},
        {"the canton's name in Italian", "44.549309", "-27.355515", "it", "3239", "Alterldorf", "Valvorno"},
        {"the nearer of a place's codes", "44.7716", "-27.3509", "fr", "1206", "Hautefontaine", "Hautefontaine"},
        {"English without a language", "44.7716", "-27.3509", nullptr, "1206", "Hohenbrunn", "Hohenbrunn"},
        {"another place of the canton, km off its centre", "44.80", "-27.30", "de", "1215", "Neueggau", "Hohenbrunn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        quelmo::test::QueryParams query{{"lat", c.lat}, {"lon", c.lon}};
        // A null must not reach the query, since building a std::string from a null pointer is
        // undefined.
        if (c.lang) query.emplace("lang", c.lang);
        auto answer = get("/geo/reverse-geocode", query);
        // ASSERT leaves the whole test, so the rows after a failed status do not run; the checks
        // below would have no placemark to read.
        ASSERT_EQ(answer.status, 200) << answer.body;
        auto placemark = answer.json();
        EXPECT_EQ(placemark["postalCode"], c.postalCode);
        EXPECT_EQ(placemark["locality"], c.locality);
        EXPECT_EQ(placemark["subAdministrativeArea"], c.canton);
        EXPECT_EQ(placemark["countryCode"], "XM");
        EXPECT_TRUE(placemark["latitude"].is_number() && placemark["longitude"].is_number());
    }
}

TEST_F(GeocodeRoutes, ReverseGeocodeRefusesBadNumbersAndFindsNothingOutsideTheCountry) {
    struct Case {
        const char* behaviour;
        quelmo::test::QueryParams query;
        // 400 stands for input that cannot be used, 404 for a sound point with no postal code near
        // it.
        int status;
    };
    // "1e300" reads as a finite double and fails only on its range, while every ordered comparison
    // with a NaN is false, so "nan" would slip through a check written as "too small or too
    // large".
    const Case cases[] = {
        {"open sea far from every postal code", {{"lat", "40.0"}, {"lon", "-20.0"}}, 404},
        {"no latitude", {{"lon", "-27.35"}}, 400},
        {"an empty longitude", {{"lat", "44.77"}, {"lon", ""}}, 400},
        {"a latitude that is no number", {{"lat", "north"}, {"lon", "-27.35"}}, 400},
        {"a number with trailing text", {{"lat", "44.77x"}, {"lon", "-27.35"}}, 400},
        {"beyond the poles", {{"lat", "1e300"}, {"lon", "-27.35"}}, 400},
        {"not a number", {{"lat", "nan"}, {"lon", "-27.35"}}, 400},
        {"a language outside the four", {{"lat", "44.77"}, {"lon", "-27.35"}, {"lang", "es"}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto answer = get("/geo/reverse-geocode", c.query);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_TRUE(answer.json()["error"].is_string()) << answer.body;
    }
}

TEST_F(GeocodeRoutes, GeocodeFindsPostalCodesAndFoldedPlaceNames) {
    struct Case {
        const char* behaviour;
        const char* address;
        const char* lang;
        // Compared as a whole vector, so order and repeats count: "1206 Hohenbrunn" must give 1206
        // once, not once for the code and again for the place.
        std::vector<std::string> postalCodes;
        const char* locality;  // of the first placemark
    };
    const Case cases[] = {
        {"a postal code", "1206", "de", {"1206"}, "Hohenbrunn"},
        {"a place name, case and accents folded", "ALTERLDÖRF", "de", {"3239"}, "Alterldorf"},
        {"an exonym in its language", "hautefontaine", "fr", {"1203"}, "Hautefontaine"},
        {"a postal code with its place gives the code once", "1206 Hohenbrunn", "de", {"1206"}, "Hohenbrunn"},
        {"two postal codes", "1203, 1209", "de", {"1203", "1209"}, "Hohenbrunn"},
        {"nothing known", "Atlantis", "de", {}, nullptr},
        {"a place's exonym in another language", "hautefontaine", "de", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto answer = get("/geo/geocode", {{"address", c.address}, {"lang", c.lang}});
        ASSERT_EQ(answer.status, 200) << answer.body;
        auto placemarks = answer.json();
        ASSERT_TRUE(placemarks.is_array()) << answer.body;
        std::vector<std::string> codes;
        for (const auto& placemark : placemarks) codes.push_back(placemark["postalCode"].get<std::string>());
        EXPECT_EQ(codes, c.postalCodes);
        // The codes are only EXPECTed above, so a wrongly empty array still gets here and must not
        // be indexed.
        if (c.locality && !placemarks.empty()) {
            EXPECT_EQ(placemarks[0]["locality"], c.locality);
            EXPECT_EQ(placemarks[0]["countryCode"], "XM");
        }
    }
    // An address without a letter or digit is refused, unlike "Atlantis" above, which is a sound
    // question with an empty answer.
    for (const char* address : {"", "  ", "--"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(get("/geo/geocode", {{"address", address}}).status, 400);
    }
    EXPECT_EQ(get("/geo/geocode", {{"lang", "de"}}).status, 400);
}

}  // namespace
}  // namespace listingservice::test
