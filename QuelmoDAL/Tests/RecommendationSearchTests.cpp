// The recommendation search: neighbouring postal codes, and the probes of an
// area search against the local listing service.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Foundation/RunLoop.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

using quelmodal::QMDESearchParameter;
using RecommendationJson = nlohmann::json;
using PostalCodeSet = std::set<std::string>;

TEST(RecommendationSearch, NeighbouringPostalCodesStayBetween1000And9658) {
    // Up to three codes below, nearest first, then up to three above. 1001 stops at 1000 going
    // down and 9657 stops at 9658 going up. A text that is no number is treated like 0, which has
    // nothing below it and gives 1, 2 and 3.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"1001", {"1000", "1002", "1003", "1004"}},
        {"9657", {"9656", "9655", "9654", "9658"}},
        {"8000", {"7999", "7998", "7997", "8001", "8002", "8003"}},
        {"0", {"1", "2", "3"}},
        {"zip", {"1", "2", "3"}},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(QMDESearchParameter::extendedZIPsFromZIP(code), expected) << code;
    // The neighbours of all given codes are joined and the second set is taken out. 2000 reaches
    // from 1997 to 2003 and 2002 from 1999 to 2005. 2001 is excluded, while 2000 and 2002 are in
    // the result because each is a neighbour of the other.
    EXPECT_EQ(QMDESearchParameter::extendedZIPsFromZIPs({"2000", "2002"}, {"2001"}),
              (PostalCodeSet{"1997", "1998", "1999", "2000", "2002", "2003", "2004", "2005"}));
}

// Starts the local listing service before it asks for the object service, whose context holds the
// search parameters that the tests create and the probes that the search adds.
class RecommendationSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
        ASSERT_TRUE(context);
    }

    // The parameter is inserted into the shared context, so it also turns up when a test fetches
    // all search parameters.
    std::shared_ptr<QMDESearchParameter> areaSearch(const std::vector<std::string>& tags) {
        auto parameter = quelmodal::insertNewObject<QMDESearchParameter>(*context);
        parameter->setSearchType(quelmodal::QMDESearchTypeArea);
        parameter->setOffertype("rent");
        std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>> areas;
        for (const auto& tag : tags)
            areas.push_back(
                std::make_shared<const quelmodal::QMDEGeoArea>(tag, tag, tag, quelmodal::GeoAreaType::place));
        parameter->setGeoLocationAreas(areas);
        return parameter;
    }

    // The postal code of the first hit of a rent search of one area, as the service answers it.
    std::string firstPostalCode(const std::string& tag) {
        RecommendationJson body{
            {"query",
             {{"categories", RecommendationJson::array()}, {"offerType", "RENT"}, {"location", {{"geoTags", {tag}}}}}},
            {"from", 0},
            {"size", 1},
            {"sortBy", "listingType"},
            {"sortDirection", "desc"}};
        // Goes straight to the port and past the object service, so the expected postal code does
        // not come from the code being tested. A failed call is reported and gives an empty text.
        auto answer = quelmo::test::httpCall(
            service->port(),
            {.method = "POST", .path = "/search/listings", .body = body.dump(), .contentType = "application/json"});
        EXPECT_TRUE(answer && answer->status == 200);
        return answer ? RecommendationJson::parse(answer->body)["results"][0]["listing"]["address"]["postalCode"]
                            .get<std::string>()
                      : std::string();
    }

    // The names of the geo lookups the service received, in arrival order.
    std::vector<std::string> geoLookups() {
        auto log = service->controlAnswer("GET", "requests");
        EXPECT_TRUE(log.ok());
        std::vector<std::string> names;
        for (const auto& entry : RecommendationJson::parse(log.ok() ? log.value() : "[]")) {
            const auto target = entry["target"].get<std::string>();
            // The request log holds everything the service received, including the searches sent
            // by firstPostalCode, so only the geo lookups are kept.
            if (target.rfind("/geo/locations?", 0) != 0) continue;
            auto params = quelmo::test::queryParameters(target.substr(target.find('?') + 1));
            names.push_back(params.find("name")->second);
        }
        return names;
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<coredata::NSManagedObjectContext> context;
};

TEST_F(RecommendationSearchTest, TwoAreasProbeForOneHitEachAndLookUpTheNeighbouringCodes) {
    const std::vector<std::string> tags{"geo-city-hohenbrunn", "geo-city-lindmatt"};
    // A set, so two areas whose first hits share a postal code count once, and the neighbours
    // below are then those of a single code.
    const PostalCodeSet found{firstPostalCode(tags[0]), firstPostalCode(tags[1])};
    PostalCodeSet neighbours;
    for (const auto& code : found)
        for (const auto& next : QMDESearchParameter::extendedZIPsFromZIP(code)) neighbours.insert(next);

    auto parameter = areaSearch(tags);
    // Two levels: the outer optional tells whether the callback has run, the inner value whether
    // it brought any areas.
    std::optional<QMDESearchParameter::RecommendedAreas> answered;
    QMDESearchParameter::recommendedLocationsForParameter(
        parameter, [&](QMDESearchParameter::RecommendedAreas areas) { answered = std::move(areas); });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return answered.has_value(); }, 60));

    const auto lookups = geoLookups();
    ASSERT_GE(lookups.size(), neighbours.size());
    // The first lookups are compared as a set because their order is not fixed. As many lookups as
    // there are neighbours, forming the same set, also means that each code was asked for once.
    EXPECT_EQ(PostalCodeSet(lookups.begin(), lookups.begin() + static_cast<long>(neighbours.size())), neighbours);
    // The second round asks for the neighbours of the first round's codes and leaves out the codes
    // of the original hits.
    const PostalCodeSet widened = QMDESearchParameter::extendedZIPsFromZIPs(neighbours, found);
    PostalCodeSet lastRound = neighbours;
    if (lookups.size() > neighbours.size()) {
        // Everything after the first round belongs to the widened one. The areas delivered are
        // then checked against this round alone.
        lastRound = PostalCodeSet(lookups.begin() + static_cast<long>(neighbours.size()), lookups.end());
        EXPECT_EQ(lastRound, widened) << "widened once, without the codes found";
    }
    ASSERT_TRUE(*answered);
    for (const auto& area : **answered) {
        ASSERT_TRUE(area->tag());
        EXPECT_EQ(area->geoAreaType(), quelmodal::GeoAreaType::zip);
        // A zip area's tag is "geo-zip-" followed by the postal code, so cutting the prefix leaves
        // the code that was looked up.
        EXPECT_TRUE(lastRound.count(area->tag()->substr(std::string("geo-zip-").size()))) << *area->tag();
    }
    // Without a second round, the first one must have found at least four areas. Three or fewer
    // lead to the widening.
    if (lookups.size() == neighbours.size()) {
        EXPECT_GT((*answered)->size(), 3u) << "more than three need no widening";
    }

    // The original area search is still in the context, so the check looks at the recommendation
    // flag of each parameter and does not expect an empty result.
    auto probes = quelmodal::fetchObjects<QMDESearchParameter>(*context, std::nullopt);
    ASSERT_TRUE(probes);
    for (const auto& probe : *probes)
        EXPECT_FALSE(probe->recommendationSearch().value_or(false)) << "successful probes are deleted";
}

TEST_F(RecommendationSearchTest, ProbesThatAllFailRecommendNothingAndARadiusSearchNeverAnswers) {
    quelmo::test::ListingServiceFault fault;
    // Only the search route fails. The geo route still works, so the empty list of lookups below
    // shows that none was tried, not that they failed.
    fault.route = "search/listings";
    fault.status = 500;
    ASSERT_TRUE(service->setFault(fault).ok());
    std::optional<QMDESearchParameter::RecommendedAreas> answered;
    QMDESearchParameter::recommendedLocationsForParameter(
        areaSearch({"geo-city-hohenbrunn", "geo-city-lindmatt"}),
        [&](QMDESearchParameter::RecommendedAreas areas) { answered = std::move(areas); });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return answered.has_value(); }, 60));
    // The callback did run, since the wait above succeeded, but it carried no areas.
    EXPECT_FALSE(*answered);
    EXPECT_TRUE(geoLookups().empty());

    auto radius = areaSearch({"geo-city-hohenbrunn"});
    radius->setSearchType(quelmodal::QMDESearchTypeRadius);
    // Shared by both callbacks below, so a single check covers the radius search and the missing
    // parameter.
    bool called = false;
    QMDESearchParameter::recommendedLocationsForParameter(
        radius, [&](QMDESearchParameter::RecommendedAreas) { called = true; });
    QMDESearchParameter::recommendationParameterFromParameter(
        nullptr, [&](std::shared_ptr<QMDESearchParameter>) { called = true; });
    EXPECT_FALSE(called) << "a radius search and a missing parameter are never answered";
}

}  // namespace
