/*
 * Checks how the kind of a geographic area decides its texts, and how areas are mapped, compared
 * and stored. The kinds are run through their raw values, their string forms and the types of the
 * geo service. Tag lists are compared directly, while whole areas pass through a store file and
 * through the value transformer that archives them. The preferred language is shared by the whole
 * process, so the test of the texts sets it before it reads any label.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"

namespace {

using namespace entitytest;
using foundation::Value;
using quelmodal::GeoAreaType;
using quelmodal::QMDEGeoArea;
using Areas = std::vector<std::shared_ptr<const QMDEGeoArea>>;

// Builds an area from its tag alone where the rest does not matter. Name and legacy name differ by
// default, so a text made from the wrong one is noticed.
std::shared_ptr<const QMDEGeoArea> area(std::optional<std::string> tag, GeoAreaType type = GeoAreaType::place,
                                        std::string name = "Lakeside", std::string legacyName = "lakeside") {
    return std::make_shared<QMDEGeoArea>(std::move(name), std::move(legacyName), std::move(tag), type);
}

// The location form uses the legacy name and adds "_" and the kind, except for a place, which
// stays bare. The displayed form uses the name and puts a localized word before it for cantons and
// regions, but not for postcodes or countries.
TEST(QMDEGeoArea, TextFormsFollowTheKind) {
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    EXPECT_EQ(area("t", GeoAreaType::place)->locRepresentation(), "lakeside");
    EXPECT_EQ(area("t", GeoAreaType::zip, "8001 Zurich", "8001")->locRepresentation(), "8001_zip");
    EXPECT_EQ(area("t", GeoAreaType::cityregion)->locRepresentation(), "lakeside_cityregion");

    EXPECT_EQ(area("t", GeoAreaType::canton, "Zurich")->uiRepresentation(), "Canton Zurich");
    EXPECT_EQ(area("t", GeoAreaType::region, "Lake")->uiRepresentation(), "Region Lake");
    EXPECT_EQ(area("t", GeoAreaType::zip, "8001 Zurich")->uiRepresentation(), "8001 Zurich");
    EXPECT_EQ(area("t", GeoAreaType::country, "Switzerland")->uiRepresentation(), "Switzerland");

    // The texts are indexed by raw value, so each row must keep the order 0 place, 1 zip, 2
    // region, 3 canton, 4 city district, 5 city region, 6 country. For example, raw value 3 in the
    // "de" row gives "Kanton".
    const std::vector<std::pair<std::string, std::vector<std::string>>> labels = {
        {"en", {"Place", "Postcode", "Region", "Canton", "District", "City region", "Country"}},
        {"de", {"Ort", "PLZ", "Region", "Kanton", "Stadtkreis", "Stadtregion", "Land"}},
        {"fr", {"Localité", "NPA", "Région", "Canton", "Quartier", "Agglomération", "Pays"}},
        {"it", {"Località", "NPA", "Regione", "Cantone", "Quartiere", "Agglomerato", "Paese"}}};
    for (const auto& [language, texts] : labels) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (std::int64_t raw = 0; raw < 7; ++raw) {
            EXPECT_EQ(quelmodal::label(*quelmodal::geoAreaTypeFromRawValue(raw)), texts[raw]) << language << raw;
        }
    }
    // A language with a region uses the texts of its base language, here German.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    EXPECT_EQ(area("t", GeoAreaType::canton, "Zürich")->uiRepresentation(), "Kanton Zürich");
}

TEST(QMDEGeoArea, KindsMapFromRawValuesAndGeoServiceTypes) {
    // The position in this list is the raw value. Raw values and strings are checked as fixed
    // pairs, so reordering the enum fails here.
    const char* texts[] = {"place", "zip", "region", "canton", "citydistrict", "cityregion", "country"};
    for (std::int64_t raw = 0; raw < 7; ++raw) {
        auto type = quelmodal::geoAreaTypeFromRawValue(raw);
        ASSERT_TRUE(type);
        EXPECT_EQ(quelmodal::stringValue(*type), texts[raw]);
        EXPECT_EQ(quelmodal::rawValue(*type), raw);
    }
    // 7 and -1 lie just outside the valid range 0 to 6 and give no kind instead of a default one.
    EXPECT_EQ(quelmodal::geoAreaTypeFromRawValue(7), std::nullopt);
    EXPECT_EQ(quelmodal::geoAreaTypeFromRawValue(-1), std::nullopt);

    using Service = qmservices::GeoLocation::GeoLocationType;
    // Each pair joins the kinds of the same name in the two enums. The service's raw value is used
    // only to label a failure.
    const std::vector<std::pair<Service, GeoAreaType>> pairs = {{Service::canton, GeoAreaType::canton},
                                                                {Service::place, GeoAreaType::place},
                                                                {Service::citydistrict, GeoAreaType::citydistrict},
                                                                {Service::region, GeoAreaType::region},
                                                                {Service::zip, GeoAreaType::zip},
                                                                {Service::country, GeoAreaType::country},
                                                                {Service::cityregion, GeoAreaType::cityregion}};
    for (const auto& [service, expected] : pairs) {
        qmservices::GeoLocation location;
        location.type = service;
        EXPECT_EQ(quelmodal::geoAreaType(location), expected) << qmservices::rawValue(service);
    }
}

TEST(QMDEGeoArea, TagListsCompareWithoutOrderAndUntaggedAreas) {
    struct Case {
        Areas lhs, rhs;
        bool equal;
        const char* what;
    };
    // Tags are compared as a collection with counts: two "x" against one are unequal, whatever the
    // order. In the last row one side has a single code point for ü and the other a u with a
    // combining mark, so a comparison by bytes would call them different.
    const std::vector<Case> cases = {
        {{area("x"), area("y")}, {area("y"), area("x")}, true, "order does not count"},
        {{area("x")}, {area("x"), area(std::nullopt)}, true, "untagged areas are skipped"},
        {{area("x")}, {}, false, "a tag against none"},
        {{}, {}, true, "two empty lists"},
        {{area("x"), area("x")}, {area("x")}, false, "a repeated tag counts twice"},
        {{area("X")}, {area("x")}, false, "tags are case-sensitive"},
        {{area("Z\u00fcrich")}, {area("Zu\u0308rich")}, true, "canonically equivalent tags are equal"},
    };
    for (const auto& c : cases) EXPECT_EQ(QMDEGeoArea::compareGeoTags(c.lhs, c.rhs), c.equal) << c.what;
}

TEST(QMDEGeoArea, AreaListsRoundTripThroughTheStoreFileWithAndWithoutTag) {
    auto store = openStore();
    auto parameter = insert<quelmodal::QMDESearchParameter>(*store);
    // One area has a tag and the other has none, so the absent tag has to survive archiving as
    // well. The list order is checked too.
    parameter->setGeoLocationAreas(Areas{area("geo-8001", GeoAreaType::zip, "8001 Zürich", "8001"),
                                         area(std::nullopt, GeoAreaType::canton, "Bern", "bern")});
    // Values are read from the reopened store, not from the object filled above, so they come from
    // the saved form.
    store = saveAndReopen(store);
    auto record = onlyOf<quelmodal::QMDESearchParameter>(*store);
    ASSERT_TRUE(record);
    auto areas = record->geoLocationAreas();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 2u);
    EXPECT_EQ((*areas)[0]->name(), "8001 Zürich");
    EXPECT_EQ((*areas)[0]->legacyName(), "8001");
    EXPECT_EQ((*areas)[0]->tag(), "geo-8001");
    EXPECT_EQ((*areas)[0]->geoAreaType(), GeoAreaType::zip);
    EXPECT_EQ((*areas)[1]->tag(), std::nullopt);
    EXPECT_EQ((*areas)[1]->geoAreaType(), GeoAreaType::canton);
}

// The transformer accepts a list of areas and nothing else, in both directions. Anything else
// becomes null rather than an error or a partly filled list.
TEST(QMDEGeoArea, TransformerGivesNothingButListsOfAreas) {
    quelmodal::QMDEGeoAreaValueTransformer transformer;
    EXPECT_TRUE(transformer.transformedValue(Value(Value::Array{Value("x")})).isNull());
    EXPECT_TRUE(transformer.transformedValue(Value::object(area("x"))).isNull()) << "one area is no list";
    EXPECT_TRUE(transformer.reverseTransformedValue(Value("no data")).isNull());

    // Archived directly, because the transformer itself refuses to write a single area. This
    // produces readable data with the wrong root, which the reading side has to reject on its own.
    auto single = foundation::NSKeyedArchiver::archivedData(Value::object(area("x")), true);
    ASSERT_TRUE(single.ok());
    EXPECT_TRUE(transformer.reverseTransformedValue(Value(single.value())).isNull()) << "a root that is no list";
    // Here the root is a list, but its elements are not areas, so checking the root alone would
    // not be enough.
    auto texts = foundation::NSKeyedArchiver::archivedData(Value(Value::Array{Value("x")}), true);
    ASSERT_TRUE(texts.ok());
    EXPECT_TRUE(transformer.reverseTransformedValue(Value(texts.value())).isNull()) << "texts are refused";
    // An empty list stays an empty list on the way out and back; it does not turn into null.
    auto empty = transformer.reverseTransformedValue(transformer.transformedValue(Value(Value::Array{})));
    EXPECT_EQ(empty, Value(Value::Array{}));
}

}  // namespace
