#include <gtest/gtest.h>

#include <set>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using json = nlohmann::json;

std::vector<std::string> resultIds(const json& answer) {
    std::vector<std::string> ids;
    for (const auto& result : answer["results"]) ids.push_back(result["geoLocation"]["id"].get<std::string>());
    return ids;
}

bool isLocalized(const json& value, bool (json::*kind)() const) {
    if (!value.is_object() || value.size() < 4) return false;
    for (const char* language : {"en", "de", "fr", "it"}) {
        if (!value.contains(language) || !(value[language].*kind)()) return false;
    }
    return true;
}

// The document shape every client decodes: a failure here fails a whole answer there.
void expectGeoLocationDocument(const json& location) {
    static const std::set<std::string> types{"canton", "place",   "citydistrict", "region",
                                             "zip",    "country", "cityregion"};
    ASSERT_TRUE(location.is_object());
    ASSERT_TRUE(location["id"].is_string());
    SCOPED_TRACE(location["id"].get<std::string>());
    ASSERT_TRUE(location["type"].is_string());
    EXPECT_TRUE(types.count(location["type"].get<std::string>()));
    ASSERT_TRUE(isLocalized(location["names"], &json::is_array));
    for (const auto& [language, names] : location["names"].items()) {
        EXPECT_FALSE(names.empty()) << language;
        for (const auto& name : names) EXPECT_TRUE(name.is_string());
    }
    EXPECT_TRUE(isLocalized(location["urlNames"], &json::is_string));
    EXPECT_TRUE(isLocalized(location["qm5"], &json::is_string));
}

using GeoLocationsRoute = ServiceTest;

TEST_F(GeoLocationsRoute, MatchesLocalisedNamesByPrefixAndWordIgnoringCaseAndAccents) {
    struct Case {
        const char* behaviour;
        const char* lang;  // null: not sent
        const char* name;
        const char* types;               // null: not sent
        std::vector<std::string> first;  // the results begin with these, in order
        std::vector<std::string> contains;
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        {"prefix of a place name, place before canton",
         "de",
         "Lindm",
         nullptr,
         {"geo-city-lindmatt", "geo-canton-lindmatt"},
         {"geo-citydistrict-lindmatt-altstadt"},
         {}},
        {"case does not matter", "de", "LINDMATT", nullptr, {"geo-city-lindmatt", "geo-canton-lindmatt"}, {}, {}},
        {"accents need not be typed", "de", "bruggwald", nullptr, {"geo-city-bruggwald"}, {}, {}},
        {"typed accents need not be in the name", "fr", "Pôntval", nullptr, {"geo-city-pontval"}, {}, {}},
        {"accented text sent as typed",
         "fr",
         "Châtel",
         nullptr,
         {"geo-city-chatel-joux", "geo-canton-chatel-joux"},
         {},
         {}},
        {"a later word of a name", "fr", "Belans", nullptr, {"geo-city-saint-belans"}, {}, {}},
        {"a word after a hyphen", "de", "Altstadt", nullptr, {}, {"geo-citydistrict-lindmatt-altstadt"}, {}},
        {"punctuation typed as a blank", "fr", "saint belans", nullptr, {"geo-city-saint-belans"}, {}, {}},
        {"no match inside a word", "de", "indmatt", nullptr, {}, {}, {"geo-city-lindmatt"}},
        {"names of the asked language only", "de", "Hautefontaine", nullptr, {}, {}, {"geo-canton-hohenbrunn"}},
        {"an exonym in its language",
         "fr",
         "Hautefontaine",
         nullptr,
         {"geo-city-hohenbrunn"},
         {"geo-canton-hohenbrunn"},
         {}},
        {"the native name listed after the exonym", "it", "Lindmatt", nullptr, {"geo-city-lindmatt"}, {}, {}},
        {"exact name before a longer one", "it", "Belino", nullptr, {"geo-city-belino", "geo-zip-2618"}, {}, {}},
        {"postal codes by their digits",
         "de",
         "100",
         nullptr,
         {"geo-zip-1003", "geo-zip-1006"},
         {},
         {"geo-city-lindmatt"}},
        {"types keep only their kinds", "de", "Lindmatt", "canton", {"geo-canton-lindmatt"}, {}, {"geo-city-lindmatt"}},
        {"several types",
         "de",
         "Lindmatt",
         "canton, cityregion",
         {"geo-canton-lindmatt", "geo-cityregion-lindmatt"},
         {},
         {"geo-city-lindmatt"}},
        {"English without a language", nullptr, "Greater Lind", nullptr, {"geo-cityregion-lindmatt"}, {}, {}},
        {"a name of blanks matches nothing", "de", "   ", nullptr, {}, {}, {"geo-city-lindmatt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        quelmo::test::QueryParams query{{"name", c.name}, {"size", "200"}};
        if (c.lang) query.emplace("lang", c.lang);
        if (c.types) query.emplace("types", c.types);
        auto answer = get("/geo/locations", query);
        ASSERT_EQ(answer.status, 200) << answer.body;
        auto document = answer.json();
        auto ids = resultIds(document);
        ASSERT_GE(ids.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + c.first.size()), c.first);
        for (const auto& id : c.contains) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        for (const auto& id : c.lacks) EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        if (c.types) {
            for (const auto& result : document["results"]) {
                EXPECT_NE(std::string(c.types).find(result["geoLocation"]["type"].get<std::string>()),
                          std::string::npos);
            }
        }
        if (std::string_view(c.name) == "100") {
            for (const auto& result : document["results"]) EXPECT_EQ(result["geoLocation"]["type"], "zip");
        }
    }
}

TEST_F(GeoLocationsRoute, PagesThroughTheMatchesWithFromSizeAndTotal) {
    auto all = get("/geo/locations", {{"lang", "de"}, {"name", "Lindmatt"}, {"size", "200"}}).json();
    auto allIds = resultIds(all);
    ASSERT_GE(allIds.size(), 6u);
    EXPECT_EQ(all["total"], allIds.size());

    auto firstPage = get("/geo/locations", {{"lang", "de"}, {"name", "Lindmatt"}}).json();
    EXPECT_EQ(firstPage["from"], 0);
    EXPECT_EQ(firstPage["size"], 20);
    EXPECT_EQ(firstPage["total"], allIds.size());

    auto page = get("/geo/locations", {{"lang", "de"}, {"name", "Lindmatt"}, {"from", "2"}, {"size", "3"}}).json();
    EXPECT_EQ(page["from"], 2);
    EXPECT_EQ(page["size"], 3);
    EXPECT_EQ(page["total"], allIds.size());
    EXPECT_EQ(resultIds(page), std::vector<std::string>(allIds.begin() + 2, allIds.begin() + 5));

    auto beyond = get("/geo/locations", {{"lang", "de"}, {"name", "Lindmatt"}, {"from", "500"}}).json();
    EXPECT_TRUE(beyond["results"].empty());
    EXPECT_EQ(beyond["total"], allIds.size());

    auto broad = get("/geo/locations", {{"lang", "en"}, {"name", "S"}, {"size", "5"}}).json();
    EXPECT_EQ(broad["results"].size(), 5u);
    EXPECT_GT(broad["total"].get<int>(), 5);
}

TEST_F(GeoLocationsRoute, AnswersEveryKindInTheDocumentShapeClientsDecode) {
    std::set<std::string> kinds;
    for (const char* name : {"Lindmatt", "Mont", "Unteres", "100"}) {
        auto answer = get("/geo/locations", {{"lang", "de"}, {"name", name}, {"size", "200"}}).json();
        ASSERT_TRUE(answer.is_object());
        for (const char* key : {"from", "size", "total"}) EXPECT_TRUE(answer[key].is_number_integer()) << key;
        ASSERT_TRUE(answer["results"].is_array());
        for (const auto& result : answer["results"]) {
            ASSERT_NO_FATAL_FAILURE(expectGeoLocationDocument(result["geoLocation"]));
            kinds.insert(result["geoLocation"]["type"].get<std::string>());
        }
    }
    EXPECT_EQ(kinds,
              (std::set<std::string>{"canton", "place", "citydistrict", "region", "zip", "country", "cityregion"}));
}

TEST_F(GeoLocationsRoute, RefusesBadParametersWithAnErrorText) {
    struct Case {
        const char* behaviour;
        quelmo::test::QueryParams query;
    };
    const Case cases[] = {
        {"no name", {{"lang", "de"}}},
        {"a language outside the four", {{"lang", "es"}, {"name", "Lind"}}},
        {"an unknown type", {{"lang", "de"}, {"name", "Lind"}, {"types", "place,district"}}},
        {"a type in another case", {{"lang", "de"}, {"name", "Lind"}, {"types", "Canton"}}},
        {"a negative size", {{"lang", "de"}, {"name", "Lind"}, {"size", "-1"}}},
        {"a size that is no number", {{"lang", "de"}, {"name", "Lind"}, {"size", "ten"}}},
        {"a fractional from", {{"lang", "de"}, {"name", "Lind"}, {"from", "1.5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto answer = get("/geo/locations", c.query);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.json()["error"].is_string()) << answer.body;
    }
    auto unknown = get("/geo/nowhere");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.json()["error"].is_string()) << unknown.body;
}

using GeoLocationsByIdRoute = ServiceTest;

TEST_F(GeoLocationsByIdRoute, AnswersAnObjectKeyedByTheKnownIdentifiers) {
    auto answer = get("/geo/locations-by-id", {{"ids", "geo-city-lindmatt"}});
    ASSERT_EQ(answer.status, 200);
    auto one = answer.json();
    ASSERT_TRUE(one.is_object());
    ASSERT_EQ(one.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectGeoLocationDocument(one["geo-city-lindmatt"]));
    EXPECT_EQ(one["geo-city-lindmatt"]["id"], "geo-city-lindmatt");
    EXPECT_EQ(one["geo-city-lindmatt"]["names"]["it"], json({"Lindmatta", "Lindmatt"}));

    auto several =
        get("/geo/locations-by-id", {{"ids", " geo-canton-lisora ,geo-zip-1003,,geo-canton-lisora,geo-none"}}).json();
    EXPECT_EQ(several.size(), 2u);
    EXPECT_EQ(several["geo-canton-lisora"]["type"], "canton");
    EXPECT_EQ(several["geo-zip-1003"]["type"], "zip");

    auto unknown = get("/geo/locations-by-id", {{"ids", "geo-city-nowhere"}});
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.json(), json::object());

    auto missing = get("/geo/locations-by-id");
    EXPECT_EQ(missing.status, 400);
    EXPECT_TRUE(missing.json()["error"].is_string());
}

}  // namespace
}  // namespace listingservice::test
