// How events describe searches and listings: the bounded filter string, geo
// terms, offer types, promotion level and the position texts.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/Text.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

using quelmoapp::AnalyticsEvent;
using quelmoapp::QMDESearchParameterTrackingModel;
using quelmodal::QMDEGeoArea;
namespace values = quelmoapp::TrackingValues;

namespace {

class TrackingValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
        parameter->setOffertype("rent");
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{
            std::make_shared<QMDEGeoArea>("Belasco", "Belasco", "geo-city-belasco", quelmodal::GeoAreaType::place),
            std::make_shared<QMDEGeoArea>("Somewhere", "Somewhere", std::nullopt, quelmodal::GeoAreaType::place)});
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
};

TEST_F(TrackingValuesTest, TheFilterStringIsKeptUpTo99CharactersAndDroppedFrom100) {
    QMDESearchParameterTrackingModel model(parameter);
    // Grow the area's tag until the query string is 99, then 100 characters long; umlauts are one
    // character each, however many bytes they take.
    for (const std::string letter : {"a", "\u00fc"}) {
        SCOPED_TRACE("tag of " + letter);
        std::optional<std::string> at99, at100;
        std::string tag;
        for (std::size_t length = 1; length < 120 && !at100; ++length) {
            tag += letter;
            parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{
                std::make_shared<QMDEGeoArea>("Belasco", "Belasco", tag, quelmodal::GeoAreaType::place)});
            auto query = quelmodal::SearchRequestParameters(parameter, std::string("p"), true).asString();
            ASSERT_NE(query.find(tag), std::string::npos) << "the tag reaches the query string unescaped";
            const auto characters = foundation::characterCount(query);
            if (characters == 99) {
                at99 = query;
                EXPECT_EQ(model.trackingFormat(std::string("p"), true), query);
            } else if (characters == 100) {
                at100 = query;
                EXPECT_EQ(model.trackingFormat(std::string("p"), true), std::nullopt);
            }
        }
        ASSERT_TRUE(at99 && at100) << "the tag does not reach the query string";
    }
    EXPECT_EQ(QMDESearchParameterTrackingModel(nullptr).trackingFormat(std::nullopt, false), std::nullopt);
}

TEST_F(TrackingValuesTest, GeoTermsSkipUntaggedAreasButCountThem) {
    EXPECT_EQ(values::geoTermList(parameter.get()), std::optional<std::string>("geo-city-belasco"));
    EXPECT_EQ(values::numberOfGeoTerms(parameter.get()), 2);
    parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{});
    EXPECT_EQ(values::geoTermList(parameter.get()), std::optional<std::string>(""));
    parameter->setGeoLocationAreas(std::nullopt);
    EXPECT_EQ(values::geoTermList(parameter.get()), std::nullopt);
    EXPECT_EQ(values::numberOfGeoTerms(nullptr), std::nullopt);
}

TEST_F(TrackingValuesTest, OfferTypesUnderBothComparisons) {
    struct Row {
        std::optional<std::string> stored;
        AnalyticsEvent::OfferType exact, ignoringCase;
    };
    using enum AnalyticsEvent::OfferType;
    for (const auto& row :
         std::vector<Row>{{"rent", rent, rent}, {"RENT", buy, rent}, {"buy", buy, buy}, {std::nullopt, buy, buy}}) {
        parameter->setOffertype(row.stored);
        EXPECT_EQ(values::offerTypeExact(parameter.get()), row.exact) << row.stored.value_or("none");
        EXPECT_EQ(values::offerTypeIgnoringCase(parameter.get()), row.ignoringCase) << row.stored.value_or("none");
    }
    EXPECT_EQ(values::offerTypeExact(nullptr), buy);
}

TEST_F(TrackingValuesTest, ListingsGiveOfferTypePromotionViewingAndIdentifiers) {
    auto& context = *store->managedObjectContext();
    auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(context);
    listing->setOfferTypeValue("Rent");
    listing->setAdvID("11");
    EXPECT_EQ(values::offerType(*listing), AnalyticsEvent::OfferType::rent);
    EXPECT_EQ(values::listingViewing(*listing), std::nullopt);
    listing->setOffersRemoteViewing(true);
    EXPECT_EQ(values::listingViewing(*listing), AnalyticsEvent::ListingViewing::remote);
    listing->setOfferTypeValue(std::nullopt);
    EXPECT_EQ(values::offerType(*listing), AnalyticsEvent::OfferType::buy);

    using quelmodal::QMDETopListingType;
    EXPECT_EQ(quelmoapp::text(values::listingType(QMDETopListingType::standard)), "std");
    EXPECT_EQ(quelmoapp::text(values::listingType(QMDETopListingType::basic)), "basic");
    EXPECT_EQ(quelmoapp::text(values::listingType(QMDETopListingType::top)), "top");
    EXPECT_EQ(quelmoapp::text(values::listingType(QMDETopListingType::premium)), "premium");

    auto unnamed = quelmodal::insertNewObject<quelmodal::QMDEItem>(context);
    auto other = quelmodal::insertNewObject<quelmodal::QMDEItem>(context);
    other->setAdvID("12");
    EXPECT_EQ(values::listingIdList({listing, unnamed, other}), "11,12");
    EXPECT_EQ(values::positionText(0), "1");
    EXPECT_EQ(values::indexRangeText(0, 7), "1-8");
    EXPECT_EQ(values::indexRangeText(8, 15), "9-16");
}

}  // namespace
