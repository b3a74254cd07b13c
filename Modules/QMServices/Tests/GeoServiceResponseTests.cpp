#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Log/CapturedLog.hpp"

namespace {

using qmservices::GeoLocation;
using qmservices::GeoServiceResponse;
using Type = GeoLocation::GeoLocationType;

// One location as the geo API writes it; `names` per language as JSON arrays.
std::string locationJSON(const std::string& id, const std::string& type, const std::string& deNames = R"(["Zug"])",
                         const std::string& qm5De = "Zug [Kanton]", const std::string& extra = "") {
    return R"({"id":")" + id + R"(","type":")" + type + R"(","names":{"en":["Zug EN"],"de":)" + deNames +
           R"(,"fr":["Zoug"],"it":["Zugo"]},"urlNames":{"en":"zug","de":"zug","fr":"zoug","it":"zugo"},)" +
           R"("qm5":{"en":"Zug EN [Canton]","de":")" + qm5De + R"(","fr":"Zoug [Canton]","it":"Zugo [Cantone]"})" +
           extra + "}";
}

std::string answerJSON(const std::vector<std::string>& locations, const std::string& extra = "") {
    std::string results;
    for (const auto& location : locations) {
        if (!results.empty()) results += ",";
        results += R"({"geoLocation":)" + location + "}";
    }
    return R"({"from":0,"size":20,"total":)" + std::to_string(locations.size()) + extra + R"(,"results":[)" + results +
           "]}";
}

foundation::Result<GeoServiceResponse> decodeAnswer(const std::string& json) {
    return groundwork::sharedJSONDecoder().decode<GeoServiceResponse>(json);
}

GeoLocation location(const std::string& deNames, const std::string& qm5De = "Zug [Kanton]",
                     const std::string& type = "canton") {
    auto decoded = groundwork::sharedJSONDecoder().decode<GeoLocation>(locationJSON("geo-1", type, deNames, qm5De));
    if (!decoded) ADD_FAILURE() << decoded.error()->localizedDescription();
    return decoded ? decoded.value() : GeoLocation{};
}

void useLanguage(const std::string& identifier) {
    foundation::Locale::setCurrent(foundation::Locale(identifier));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{identifier});
}

}  // namespace

TEST(GeoServiceResponseDecoding, AFullAnswerDecodesWithEveryFieldAndIgnoresUnknownKeys) {
    auto answer = decodeAnswer(answerJSON(
        {locationJSON("geo-canton-zug", "canton", R"(["Zug"])", "Zug [Kanton]", R"(,"parentPaths":["geo-country-x"])"),
         locationJSON("geo-zip-6300", "zip")},
        R"(,"took":12)"));
    ASSERT_TRUE(answer) << answer.error()->localizedDescription();
    EXPECT_EQ(answer->from, 0);
    EXPECT_EQ(answer->size, 20);
    EXPECT_EQ(answer->total, 2);
    ASSERT_EQ(answer->results.size(), 2U);
    const auto& first = answer->results[0].geoLocation;
    EXPECT_EQ(first.id, "geo-canton-zug");
    EXPECT_EQ(first.type, Type::canton);
    EXPECT_EQ(first.names.en, std::vector<std::string>{"Zug EN"});
    EXPECT_EQ(first.names.it, std::vector<std::string>{"Zugo"});
    EXPECT_EQ(first.urlNames.fr, "zoug");
    EXPECT_EQ(first.qm5.it, "Zugo [Cantone]");
    EXPECT_EQ(answer->results[1].geoLocation.type, Type::zip);

    auto empty = decodeAnswer(answerJSON({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->results.empty());
}

TEST(GeoServiceResponseDecoding, OneBadLocationFailsTheWholeAnswer) {
    std::string good = locationJSON("geo-ok", "place");
    std::string noItalianName = locationJSON("geo-bad", "place");
    noItalianName.replace(noItalianName.find(R"(,"it":["Zugo"])"), std::string(R"(,"it":["Zugo"])").size(), "");
    std::string noQm5 = locationJSON("geo-bad", "place");
    noQm5.erase(noQm5.find(R"(,"qm5")"), noQm5.size() - noQm5.find(R"(,"qm5")") - 1);

    struct Case {
        const char* what;
        std::string location;
        foundation::DecodingError::Kind kind;
    };
    const std::vector<Case> cases{
        {"unknown type", locationJSON("geo-bad", "district"), foundation::DecodingError::Kind::dataCorrupted},
        {"type in another case", locationJSON("geo-bad", "Canton"), foundation::DecodingError::Kind::dataCorrupted},
        {"a language missing", noItalianName, foundation::DecodingError::Kind::keyNotFound},
        {"a whole key missing", noQm5, foundation::DecodingError::Kind::keyNotFound},
        {"names not a list", locationJSON("geo-bad", "place", R"("Zug")"),
         foundation::DecodingError::Kind::typeMismatch},
        {"null names", locationJSON("geo-bad", "place", "null"), foundation::DecodingError::Kind::valueNotFound},
    };
    for (const auto& c : cases) {
        auto answer = decodeAnswer(answerJSON({good, c.location, good}));
        ASSERT_FALSE(answer) << c.what;
        const auto* error = answer.errorAs<foundation::DecodingError>();
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->kind(), c.kind) << c.what << ": " << error->description();
    }

    auto missingTotal = groundwork::sharedJSONDecoder().decode<GeoServiceResponse>(
        std::string_view(R"({"from":0,"size":0,"results":[]})"));
    EXPECT_FALSE(missingTotal);
}

TEST(GeoLocationType, RawTextsAreExactAndCaseSensitive) {
    for (auto type :
         {Type::canton, Type::place, Type::citydistrict, Type::region, Type::zip, Type::country, Type::cityregion}) {
        EXPECT_EQ(qmservices::geoLocationTypeFromRawValue(qmservices::rawValue(type)), type);
    }
    EXPECT_EQ(qmservices::rawValue(Type::citydistrict), "citydistrict");
    EXPECT_EQ(qmservices::geoLocationTypeFromRawValue("Zip"), std::nullopt);
    EXPECT_EQ(qmservices::geoLocationTypeFromRawValue("district"), std::nullopt);
}

TEST(GeoLocationName, GermanNamesWithoutRepeatsTheFirstThenTheOthersInBrackets) {
    useLanguage("de_CH");
    struct Case {
        std::string names;
        std::string shown;
    };
    for (const auto& c : std::vector<Case>{{R"(["Zug"])", "Zug"},
                                           {R"(["A","B","A","C"])", "A (B, C)"},
                                           {R"(["Aarau","Aarau"])", "Aarau"},
                                           // Precomposed and combining spellings of "é" are the same text.
                                           {"[\"Sion\",\"S\\u00e9\",\"Se\\u0301\",\"se\"]", "Sion (S\u00e9, se)"},
                                           {"[]", ""}}) {
        EXPECT_EQ(location(c.names).name(), c.shown) << c.names;
    }
}

TEST(GeoLocationName, OtherDeviceLanguagesShowTheEnglishValues) {
    useLanguage("es_ES");
    auto zug = location(R"(["Zug"])");
    EXPECT_EQ(zug.name(), "Zug EN");
    EXPECT_EQ(zug.currentQM5Name(), "Zug EN [Canton]");
    EXPECT_EQ(zug.legacyName(), "Zug EN");
}

TEST(GeoLocationName, TheLanguageIsReadAtEveryCall) {
    auto zug = location(R"(["Zug"])");
    useLanguage("fr_CH");
    EXPECT_EQ(zug.name(), "Zoug");
    useLanguage("it_CH");
    EXPECT_EQ(zug.name(), "Zugo");
    EXPECT_EQ(zug.currentQM5Name(), "Zugo [Cantone]");
}

TEST(GeoLocationLegacyName, TheBracketedTypeIsRemovedWhereverAndHoweverOftenItStands) {
    useLanguage("de_CH");
    struct Case {
        std::string qm5;
        std::string legacy;
    };
    for (const auto& c : std::vector<Case>{{"Zug [Kanton]", "Zug"},
                                           {"Zug [Kanton] Nord [Kanton]", "Zug Nord"},
                                           {"Zug [kanton]", "Zug [kanton]"},
                                           {"Zug[Kanton]", "Zug[Kanton]"},
                                           {"Zug [Region]", "Zug [Region]"},
                                           {"Zug", "Zug"}}) {
        EXPECT_EQ(location(R"(["Zug"])", c.qm5).legacyName(), c.legacy) << c.qm5;
    }
}

TEST(GeoLocationLegacyName, TheSuffixIsTheCapitalisedDescriptionOfTheType) {
    useLanguage("fr_CH");
    // The French description reads "région"; the suffix is " [Région]".
    auto decoded = groundwork::sharedJSONDecoder().decode<GeoLocation>(locationJSON("geo-r", "region"));
    ASSERT_TRUE(decoded);
    auto region = decoded.value();
    region.qm5.fr = "Broye [Région]";
    EXPECT_EQ(region.legacyName(), "Broye");
    region.qm5.fr = "Broye [région]";
    EXPECT_EQ(region.legacyName(), "Broye [région]");
    // Canonical equivalence: a decomposed "é" in the text still matches.
    region.qm5.fr = "Broye [Re\u0301gion]";
    EXPECT_EQ(region.legacyName(), "Broye");
}

TEST(GeoLocationTypeDescription, EveryTypeHasItsTextInTheFourLanguages) {
    struct Case {
        const char* language;
        std::vector<std::string> texts;
    };
    const std::vector<Type> types{Type::canton, Type::place,   Type::citydistrict, Type::region,
                                  Type::zip,    Type::country, Type::cityregion};
    for (const auto& c :
         std::vector<Case>{{"en", {"Canton", "Place", "District", "Region", "Postcode", "Country", "City region"}},
                           {"de-CH", {"Kanton", "Ort", "Quartier", "Region", "PLZ", "Land", "Agglomeration"}},
                           {"fr", {"canton", "localité", "quartier", "région", "NPA", "pays", "agglomération"}},
                           {"it-CH", {"cantone", "località", "quartiere", "regione", "NPA", "paese", "agglomerato"}}}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(qmservices::description(types[i]), c.texts[i])
                << c.language << " " << qmservices::rawValue(types[i]);
        }
    }
}

TEST(GeoLocationIdentity, EqualityAndHashingLookAtTheIdentifierAlone) {
    auto a = location(R"(["A"])");
    auto b = location(R"(["B"])");
    b.type = Type::zip;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<GeoLocation>()(a), std::hash<GeoLocation>()(b));
    auto c = a;
    c.id = "geo-2";
    EXPECT_NE(a, c);
    std::unordered_set<GeoLocation> set{a, b, c};
    EXPECT_EQ(set.size(), 2U);
}

TEST(PackageResourceBundle, AMissingBundleIsReportedOnceAndGivesNone) {
    namespace fs = std::filesystem;
    fs::path code = fs::path(quelmo::test::testHome()) / "CodeWithoutResources";
    fs::create_directories(code);
    auto bundle = foundation::Bundle::create(code.string());
    ASSERT_TRUE(bundle);

    auto log = quelmo::test::CapturedLog::install();
    EXPECT_EQ(qmservices::detail::packageResourcesIfPresent(*bundle), nullptr);
    EXPECT_EQ(qmservices::detail::packageResourcesIfPresent(*bundle), nullptr);
    std::vector<std::string> errors;
    for (const auto& entry : log->systemEntries()) {
        if (entry.type == oslog::OSLogType::error && entry.subsystem == "QMServices") errors.push_back(entry.message);
    }
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("QMServices_QMServices.bundle"), std::string::npos) << errors[0];
}

TEST(PackageResourceBundle, TheLibrarysOwnBundleIsFoundBesideIt) {
    auto resources = qmservices::moduleBundle();
    ASSERT_TRUE(resources);
    EXPECT_EQ(std::filesystem::path(resources->bundlePath()).filename(), "QMServices_QMServices.bundle");
}
