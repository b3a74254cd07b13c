// The geo-area mapper and bridge: dropped results, kinds and tags, and answers
// on the main thread, against the local listing service's geo routes.

#include <gtest/gtest.h>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmodal::GeoAreas;
using quelmodal::GeoAreaType;

// Puts the result together as plain text, with `name` as the name in four languages and `qm5` as
// the label in the same four. Nothing is escaped, so the arguments must not hold quotes or
// backslashes.
std::string geoLocationDocument(const std::string& id, const std::string& type, const std::string& name,
                                const std::string& qm5) {
    std::string names = "[\"" + name + "\"]";
    std::string text = "{\"geoLocation\":{\"id\":\"" + id + "\",\"type\":\"" + type + "\",\"names\":{";
    text += "\"en\":" + names + ",\"de\":" + names + ",\"fr\":" + names + ",\"it\":" + names + "},\"urlNames\":{";
    text += R"("en":"u","de":"u","fr":"u","it":"u"},"qm5":{)";
    text += "\"en\":\"" + qm5 + "\",\"de\":\"" + qm5 + "\",\"fr\":\"" + qm5 + "\",\"it\":\"" + qm5 + "\"}}}";
    return text;
}

TEST(GeoAreaDataMapper, DropsResultsNamedByTheirIdAndKeepsKindAndTagOfTheOthers) {
    // The second result uses "geo-city-x" both as its id and as its qm5 text, and that is what
    // gets it dropped. The other two have a readable qm5 text and are kept in their order.
    const std::string body =
        "{\"from\":0,\"size\":3,\"total\":3,\"results\":[" +
        geoLocationDocument("geo-zip-1206", "zip", "1206 Hohenbrunn", "1206 Hohenbrunn [Postcode]") + "," +
        geoLocationDocument("geo-city-x", "place", "X", "geo-city-x") + "," +
        geoLocationDocument("geo-canton-y", "canton", "Y", "Y [Canton]") + "]}";
    auto response =
        foundation::JSONDecoder().decode<qmservices::GeoServiceResponse>(foundation::Data::fromString(body));
    ASSERT_TRUE(response.ok()) << response.error()->localizedDescription();
    const quelmodal::GeoAreaDataMapper mapper;
    auto areas = mapper.convert(response.value(), std::nullopt);
    ASSERT_TRUE(areas.ok());
    ASSERT_EQ(areas.value().size(), 2u) << "the result whose id is its name is dropped";
    EXPECT_EQ(areas.value()[0]->geoAreaType(), GeoAreaType::zip);
    EXPECT_EQ(areas.value()[0]->tag(), "geo-zip-1206");
    // The bracketed suffix of "1206 Hohenbrunn [Postcode]" shows up in neither name.
    EXPECT_EQ(areas.value()[0]->name(), "1206 Hohenbrunn");
    EXPECT_EQ(areas.value()[0]->legacyName(), "1206 Hohenbrunn");
    EXPECT_EQ(areas.value()[1]->geoAreaType(), GeoAreaType::canton);

    // Taking away the first and last result leaves just the one the mapper drops. The answer is
    // then an empty list, not an error, and a missing response gives the same.
    auto allDropped = response.value();
    allDropped.results.erase(allDropped.results.begin());
    allDropped.results.pop_back();
    auto none = mapper.convert(allDropped, std::nullopt);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
    EXPECT_TRUE(mapper.convert(std::nullopt, std::nullopt).value().empty());
}

class GeoAreaServiceObjcTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp() makes gtest skip the test body, so the tests can rely on the
    // service having started.
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
    }
    std::shared_ptr<quelmo::test::ListingService> service;
};

TEST_F(GeoAreaServiceObjcTest, APlacemarkWithoutPostalCodeAnswersTheEmptyTextOnTheMainThread) {
    auto bridge = std::make_shared<quelmodal::GeoAreaServiceObjc>();
    EXPECT_EQ(bridge->className(), "GeoAreaService");
    // Stays empty until the callback runs, which keeps "no answer yet" apart from the empty text
    // that is the expected answer.
    std::optional<std::string> code;
    bool onMain = false;
    bridge->loadAreaSuggestionsWithPlacemark(corelocation::CLPlacemark{},
                                             [&](std::optional<GeoAreas>, std::string postalCode) {
                                                 onMain = foundation::Thread::isMainThread();
                                                 // Set last, because a filled `code` is what ends the
                                                 // wait below; `onMain` has its value by then.
                                                 code = std::move(postalCode);
                                             });
    // Answers arrive on the main thread, which is the one waiting here, so its run loop has to be
    // driven or the callback would never get its turn. The limit turns a lost answer into a
    // failure instead of a hang.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return code.has_value(); }, 60));
    EXPECT_EQ(*code, "");
    EXPECT_TRUE(onMain);
}

TEST_F(GeoAreaServiceObjcTest, PostalCodesAndNamesAnswerTheirAreasOnTheMainThread) {
    auto bridge = std::make_shared<quelmodal::GeoAreaServiceObjc>();
    std::optional<GeoAreas> byCode;
    bool onMain = false;
    bridge->loadAreaSuggestionsWithPostalCodes({"1206"}, [&](GeoAreas areas) {
        onMain = foundation::Thread::isMainThread();
        byCode = std::move(areas);
    });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return byCode.has_value(); }, 60));
    EXPECT_TRUE(onMain);
    ASSERT_EQ(byCode->size(), 1u);
    EXPECT_EQ((*byCode)[0]->tag(), "geo-zip-1206");
    EXPECT_EQ((*byCode)[0]->geoAreaType(), GeoAreaType::zip);

    std::optional<std::string> asked;
    std::optional<GeoAreas> byName;
    bridge->loadAreaSuggestionsWithName("Hohenbrunn", [&](std::optional<GeoAreas> areas, std::string text) {
        // A missing list becomes an empty one, so the check for a non-empty result below covers
        // both cases and the dereference is valid. `asked` is set after it because that is what
        // the wait looks at.
        byName = areas.value_or(GeoAreas{});
        asked = std::move(text);
    });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return asked.has_value(); }, 60));
    EXPECT_EQ(*asked, "Hohenbrunn");
    ASSERT_FALSE(byName->empty());
    EXPECT_EQ((*byName)[0]->tag(), "geo-city-hohenbrunn");
}

}  // namespace
