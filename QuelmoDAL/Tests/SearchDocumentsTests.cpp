// The search query, its vocabularies, the result template, the answers and the
// mapping of stored criteria into a query, compared as parsed JSON trees.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Classes/Entities/SearchResultTemplate.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"

namespace {

using quelmodal::NumberRange;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchListingsQueryPayload;
using DocumentTree = nlohmann::json;

template <class T>
DocumentTree encodedTree(const T& value) {
    auto data = foundation::JSONEncoder().encode(value);
    EXPECT_TRUE(data.ok());
    return data.ok() ? DocumentTree::parse(data.value().toString()) : DocumentTree();
}

TEST(SearchDocuments, AQueryWithNothingSetWritesOnlyCategoriesOfferTypeAndLocation) {
    SearchListingsQueryPayload query;
    query.offerType = "RENT";
    EXPECT_EQ(encodedTree(query), DocumentTree::parse(R"({"categories":[],"offerType":"RENT","location":{}})"));

    query.excludeCategories = std::vector<std::string>{};
    query.availableDate = quelmodal::Availability{};
    query.hasBalcony = false;
    EXPECT_EQ(encodedTree(query), DocumentTree::parse(R"({"categories":[],"excludeCategories":[],"offerType":"RENT",
        "location":{},"hasBalcony":false,"availableDate":{}})"))
        << "present members are written, empty or false ones included";
}

TEST(SearchDocuments, ARangeNeedsABoundOtherThanZeroAndDropsAnUpperBoundBelowTheLower) {
    struct Case {
        std::optional<double> from, to;
        std::optional<std::pair<std::optional<double>, std::optional<double>>> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 0.0, std::nullopt},
        {0.0, std::nullopt, std::nullopt},
        {0.0, 0.0, std::nullopt},
        {0.0, 5.0, std::pair{std::optional(0.0), std::optional(5.0)}},
        {5.0, 0.0, std::pair{std::optional(5.0), std::optional<double>()}},
        {5.0, 3.0, std::pair{std::optional(5.0), std::optional<double>()}},
        {200.0, 100.0, std::pair{std::optional(200.0), std::optional<double>()}},
        {std::nullopt, 5.0, std::pair{std::optional<double>(), std::optional(5.0)}},
        {5.0, std::nullopt, std::pair{std::optional(5.0), std::optional<double>()}},
        {5.0, 5.0, std::pair{std::optional(5.0), std::optional(5.0)}},
    };
    for (const auto& c : cases) {
        auto range = NumberRange::create(c.from, c.to);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.from.value_or(-1) << " " << c.to.value_or(-1);
        if (!range) continue;
        EXPECT_EQ(range->from, c.expected->first);
        EXPECT_EQ(range->to, c.expected->second);
    }
    EXPECT_EQ(encodedTree(*quelmodal::asRange(quelmodal::FloorType::eg)),
              DocumentTree::parse(R"({"from":0,"to":0.5})"));
    EXPECT_EQ(encodedTree(*quelmodal::asRange(quelmodal::FloorType::noteg)), DocumentTree::parse(R"({"from":1})"));
}

TEST(SearchDocuments, VocabulariesMatchExactlyAndGiveTheirListsInOrder) {
    using namespace quelmodal;
    EXPECT_FALSE(chooseTypeFromRawValue("purchasablefaofh"));
    EXPECT_FALSE(objectTypeFromRawValue("apartment"));
    EXPECT_FALSE(sortTypeFromRawValue("price"));
    EXPECT_FALSE(sortDirectionFromRawValue("ASC"));
    EXPECT_EQ(sortDirectionFromRawValue("asc"), SortDirection::asc);
    EXPECT_EQ(objectTypeFromRawValue("HOUSE,5"), ObjectType::villa);

    EXPECT_EQ(categorylists::commercial().size(), 62u);
    EXPECT_EQ(categorylists::parking().size(), 11u);
    EXPECT_EQ(categorylists::flat().size(), 10u);
    EXPECT_EQ(categorylists::house().size(), 12u);
    EXPECT_EQ(categorylists::land().size(), 5u);
    EXPECT_EQ(categorylists::purchaseLiving().size(), 27u);
    EXPECT_EQ(categorylists::rentLiving().size(), 26u);
    EXPECT_EQ(categorylists::purchaseLiving()[2], "DUPLEX");
    EXPECT_EQ(categorylists::rentLiving()[22], "ALLOTMENT_GARDEN");

    EXPECT_TRUE(categories(ChooseType::rentall).empty());
    EXPECT_FALSE(excludeCategories(ChooseType::rentall));
    EXPECT_EQ(categories(ChooseType::rentflatonly), categorylists::flat());
    EXPECT_EQ(excludeCategories(ChooseType::rentflatonly), std::vector<std::string>{"FURNISHED_FLAT"});
    const auto& business = categories(ChooseType::purchbobj);
    ASSERT_EQ(business.size(), 64u);
    EXPECT_EQ(std::vector<std::string>(business.end() - 2, business.end()),
              (std::vector<std::string>{"OFFICE", "STORAGE_ROOM"}));
    EXPECT_EQ(excludeCategories(ChooseType::purchbobj), categorylists::parking());
    EXPECT_EQ(&categories(ChooseType::rentflat), &categories(ChooseType::rentflat)) << "a shared list";
    EXPECT_EQ(categories(ObjectType::bar), (std::vector<std::string>{"CAFE_BAR", "BAR"}));
    EXPECT_TRUE(excludeCategories(ObjectType::office).empty());
}

TEST(SearchDocuments, AnswersDecodeWholeOrNotAtAll) {
    const foundation::JSONDecoder decoder;
    const auto withoutMaxFrom = foundation::Data::fromString(R"({"from":0,"size":0,"total":3,"results":[]})");
    EXPECT_FALSE(decoder.decode<quelmodal::SearchApiResponse>(withoutMaxFrom).ok());
    EXPECT_FALSE(decoder.decode<quelmodal::SearchApiShortResponse>(withoutMaxFrom).ok());
    const auto empty = foundation::Data::fromString(R"({"from":0,"size":20,"total":0,"results":[],"maxFrom":0})");
    auto decoded = decoder.decode<quelmodal::SearchApiResponse>(empty);
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded.value().results.empty());
    EXPECT_TRUE(decoder
                    .decode<quelmodal::SearchApiShortResponse>(foundation::Data::fromString(
                        R"({"from":0,"size":0,"total":3,"results":"ignored","maxFrom":2})"))
                    .ok())
        << "the count reads only its four numbers";
}

TEST(SearchDocuments, TheStandardTemplateWritesItsFalseFlagsAndLeavesTheRestOut) {
    EXPECT_EQ(encodedTree(quelmodal::SearchResultTemplate::standardTemplate()), DocumentTree::parse(R"({
      "id": true, "resourceLastModified": false, "remoteViewing": true, "listerBranding": true,
      "listingType": {"type": true},
      "listing": {
        "address": {"country": true, "geoCoordinates": {"latitude": true, "longitude": true}, "geoTags": false,
                    "locality": true, "postalCode": true, "postOfficeBoxNumber": true, "region": true,
                    "street": true, "streetAddition": true},
        "availableFrom": false, "categories": true,
        "characteristics": {"livingSpace": true, "numberOfRooms": true, "totalFloorSpace": true},
        "id": true, "localization": true, "offerType": true, "prices": true, "lister": true, "remoteViewing": true
      }})"));
    EXPECT_EQ(encodedTree(quelmodal::SearchResultTemplate{}),
              DocumentTree::parse(R"({"id":false,"resourceLastModified":false,"remoteViewing":false,
                                      "listerBranding":false})"));
    EXPECT_EQ(encodedTree(quelmodal::ListingTemplate{}), DocumentTree::parse(R"({"remoteViewing":false})"));
    EXPECT_EQ(encodedTree(quelmodal::CharacteristicsTemplate{}), DocumentTree::object());
}

TEST(SearchDocuments, PageAndCountBodies) {
    auto store = entitytest::openStore();
    auto parameter = entitytest::insert<QMDESearchParameter>(*store);
    parameter->setSearchType(quelmodal::QMDESearchTypeArea);
    auto client = quelmodal::SearchApiService::create(
        std::make_shared<quelmodal::SearchApiDataMapper>(store->managedObjectContext()), nullptr);
    const auto query = DocumentTree::parse(R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]}})");

    auto count = encodedTree(client->countPayload(*parameter));
    EXPECT_EQ(count, (DocumentTree{{"query", query},
                                   {"from", 0},
                                   {"size", 0},
                                   {"sortBy", "listingType"},
                                   {"sortDirection", "desc"},
                                   {"trackTotalHits", true}}));

    auto page = encodedTree(client->pagePayload(*parameter, quelmodal::Page{2 * 50, 50}, quelmodal::SortDirection::asc,
                                                quelmodal::SortType::monthlyRent));
    EXPECT_EQ(page["from"], 100);
    EXPECT_EQ(page["size"], 50);
    EXPECT_EQ(page["sortBy"], "monthlyRent");
    EXPECT_EQ(page["sortDirection"], "asc");
    EXPECT_EQ(page["trackTotalHits"], true);
    EXPECT_EQ(page["resultTemplate"], encodedTree(quelmodal::SearchResultTemplate::standardTemplate()));
    EXPECT_EQ(page["query"], query);

    const quelmodal::QMDTResultPage resultPage(120, 2);
    EXPECT_EQ(resultPage.resultCount(), 120u);
    EXPECT_EQ(resultPage.pageIndex(), 2u);
    EXPECT_TRUE(resultPage.items().empty());
}

// Stored criteria to a query: each case sets a few attributes of a fresh area
// search and compares the whole query with what it must be.
TEST(SearchMapping, StoredCriteriaBecomeTheQueryTheirRulesGive) {
    using quelmodal::GeoAreaType;
    using quelmodal::QMDEGeoArea;
    auto area = [](const char* tag, GeoAreaType type) {
        const std::string name = tag ? tag : "untagged";
        return std::make_shared<const QMDEGeoArea>(name, name, tag ? std::optional<std::string>(tag) : std::nullopt,
                                                   type);
    };
    struct Case {
        std::string name;
        std::function<void(QMDESearchParameter&)> set;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"nothing set", [](QMDESearchParameter&) {},
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"object type before property kind",
         [](QMDESearchParameter& p) {
             p.setObjecttype("APPT,1");
             p.setChoosetype("rentflat");
         },
         R"({"categories":["APARTMENT"],"excludeCategories":["FURNISHED_FLAT"],"offerType":"RENT",
             "location":{"geoTags":[]}})"},
        {"unknown object type falls back to the property kind",
         [](QMDESearchParameter& p) {
             p.setObjecttype("APPT,99");
             p.setChoosetype("rentfurnflat");
         },
         R"({"categories":["FURNISHED_FLAT"],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"object type with no categories keeps them empty",
         [](QMDESearchParameter& p) {
             p.setObjecttype("APPT,5");
             p.setChoosetype("rentflat");
         },
         R"({"categories":[],"excludeCategories":["FURNISHED_FLAT"],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"offer type sale", [](QMDESearchParameter& p) { p.setOffertype("Sale"); },
         R"({"categories":[],"offerType":"BUY","location":{"geoTags":[]}})"},
        {"offer type buy", [](QMDESearchParameter& p) { p.setOffertype("buy"); },
         R"({"categories":[],"offerType":"BUY","location":{"geoTags":[]}})"},
        {"offer type purchase is rent", [](QMDESearchParameter& p) { p.setOffertype("purchase"); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"property surface of land is the lot size",
         [](QMDESearchParameter& p) {
             p.setChoosetype("purchland");
             p.setSurfacePropertyFrom(500);
             p.setSurfacePropertyTo(1000);
         },
         R"({"categories":["PLOT","BUILDING_LAND","AGRICULTURAL_LAND","COMMERCIAL_LAND","INDUSTRIAL_LAND"],
             "offerType":"RENT","location":{"geoTags":[]},"lotSize":{"from":500,"to":1000}})"},
        {"property surface of a flat is the property range",
         [](QMDESearchParameter& p) {
             p.setChoosetype("purchorrentflat");
             p.setSurfacePropertyFrom(500);
             p.setSurfacePropertyTo(1000);
         },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]},
             "surfacePropertyRange":{"from":500,"to":1000}})"},
        {"usable surface of an office is split",
         [](QMDESearchParameter& p) {
             p.setChoosetype("rentoffice");
             p.setSurfaceUsableFrom(50);
             p.setSurfaceUsableTo(200);
         },
         R"({"categories":["OFFICE"],"offerType":"RENT","location":{"geoTags":[]},"totalFloorSpace":{"from":50},
             "singleFloorSpace":{"to":200}})"},
        {"usable surface of an office from 0",
         [](QMDESearchParameter& p) {
             p.setChoosetype("rentoffice");
             p.setSurfaceUsableFrom(0);
             p.setSurfaceUsableTo(200);
         },
         R"({"categories":["OFFICE"],"offerType":"RENT","location":{"geoTags":[]},"singleFloorSpace":{"to":200}})"},
        {"floor eg", [](QMDESearchParameter& p) { p.setFloor("eg"); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]},"floor":{"from":0,"to":0.5}})"},
        {"floor EG is no floor", [](QMDESearchParameter& p) { p.setFloor("EG"); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"flags are sent only when set",
         [](QMDESearchParameter& p) {
             p.setBalcony(1);
             p.setLift(0);
             p.setWheelchair(1);
         },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]},"hasBalcony":true,
             "isWheelchairAccessible":true})"},
        {"areas without a tag are skipped",
         [&](QMDESearchParameter& p) {
             p.setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{
                 area("geo-zip-1206", GeoAreaType::zip), area(nullptr, GeoAreaType::place),
                 area("geo-city-hohenbrunn", GeoAreaType::place)});
         },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":["geo-zip-1206","geo-city-hohenbrunn"]}})"},
        {"radius of 5 km", [](QMDESearchParameter& p) { p.setWithinDistance(5); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[],"radius":5000}})"},
        {"radius of 2.7 km is 2700 m", [](QMDESearchParameter& p) { p.setWithinDistance(2.7); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[],"radius":2700}})"},
        {"radius of 0.5 km is 500 m", [](QMDESearchParameter& p) { p.setWithinDistance(0.5); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[],"radius":500}})"},
        {"no radius for a negative distance", [](QMDESearchParameter& p) { p.setWithinDistance(-1); },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]}})"},
        {"a polygon search sends only its outline",
         [&](QMDESearchParameter& p) {
             p.setSearchType(quelmodal::QMDESearchTypeRadius);
             p.setPolygonPath("_p~iF~ps|U_ulLnnqC");
             p.setGeoLocationAreas(
                 std::vector<std::shared_ptr<const QMDEGeoArea>>{area("geo-zip-1206", GeoAreaType::zip)});
         },
         R"({"categories":[],"offerType":"RENT","location":{"polygon":[["_p~iF~ps|U_ulLnnqC"]]}})"},
        {"a polygon search without outline sends tags and no radius",
         [&](QMDESearchParameter& p) {
             p.setSearchType(quelmodal::QMDESearchTypePolygon);
             p.setWithinDistance(5);
             p.setGeoLocationAreas(
                 std::vector<std::shared_ptr<const QMDEGeoArea>>{area("geo-zip-1206", GeoAreaType::zip)});
         },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":["geo-zip-1206"]}})"},
        {"ranges carry the stored numbers",
         [](QMDESearchParameter& p) {
             p.setRentFrom(1000);
             p.setRentTo(500);
             p.setNumberRoomsFrom(2.5);
             p.setYearBuiltTo(2000);
         },
         R"({"categories":[],"offerType":"RENT","location":{"geoTags":[]},"yearBuilt":{"to":2000},
             "monthlyRent":{"from":1000},"numberOfRooms":{"from":2.5}})"},
    };
    auto store = entitytest::openStore();
    const quelmodal::SearchApiDataMapper mapper(store->managedObjectContext());
    for (const auto& c : cases) {
        auto parameter = entitytest::insert<QMDESearchParameter>(*store);
        parameter->setSearchType(quelmodal::QMDESearchTypeArea);
        c.set(*parameter);
        EXPECT_EQ(encodedTree(mapper.convert(*parameter, std::nullopt, std::nullopt)), DocumentTree::parse(c.expected))
            << c.name;
    }

    auto shop = entitytest::insert<QMDESearchParameter>(*store);
    shop->setSearchType(quelmodal::QMDESearchTypeArea);
    shop->setObjecttype("INDUS,2");
    auto excluded = encodedTree(mapper.convert(*shop, 20, 3))["excludeCategories"].get<std::vector<std::string>>();
    EXPECT_EQ(
        std::set<std::string>(excluded.begin(), excluded.end()),
        std::set<std::string>(quelmodal::categorylists::parking().begin(), quelmodal::categorylists::parking().end()));
    EXPECT_EQ(excluded.size(), 11u) << "each parking category once";
    auto paged = encodedTree(mapper.convert(*shop, 20, 3));
    EXPECT_EQ(paged["page"], 3);
    EXPECT_EQ(paged["pageSize"], 20);

    auto available = entitytest::insert<QMDESearchParameter>(*store);
    available->setSearchType(quelmodal::QMDESearchTypeArea);
    available->setAvailableFrom(foundation::Date(86400.0 * 20000 + 43200));
    auto availableDate = encodedTree(mapper.convert(*available, std::nullopt, std::nullopt))["availableDate"];
    ASSERT_TRUE(availableDate.is_object());
    EXPECT_EQ(availableDate.size(), 1u) << "only the day it is available from";
    EXPECT_EQ(availableDate["from"].get<std::string>().size(), 10u);
}

}  // namespace
