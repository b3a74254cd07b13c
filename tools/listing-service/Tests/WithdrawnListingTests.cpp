// A listing withdrawn through the control route is gone from every search:
// pages, counts and narrowed queries, until it is served again.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using SearchJson = nlohmann::json;

class WithdrawnListing : public ServiceTest {
protected:
    SearchJson searchPage(const SearchJson& query, int from, int size) {
        auto answer = call(service->port(), {.method = "POST",
                                             .path = "/search/listings",
                                             .body = SearchJson{{"query", query},
                                                                {"from", from},
                                                                {"size", size},
                                                                {"sortBy", "dateCreated"},
                                                                {"sortDirection", "desc"},
                                                                {"trackTotalHits", true}}
                                                         .dump(),
                                             .contentType = "application/json"});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json();
    }

    std::vector<std::string> allIds(const SearchJson& query) {
        std::vector<std::string> ids;
        for (int from = 0;; from += 200) {
            const auto page = searchPage(query, from, 200);
            if (!page.is_object() || page["results"].empty()) break;
            for (const auto& hit : page["results"]) ids.push_back(hit["id"].get<std::string>());
        }
        return ids;
    }

    std::int64_t count(const SearchJson& query) { return searchPage(query, 0, 0)["total"].get<std::int64_t>(); }

    bool setWithdrawn(const std::string& id, bool withdrawn) {
        auto changed =
            service->controlAnswer("PATCH", "listings", SearchJson{{"id", id}, {"deleted", withdrawn}}.dump());
        EXPECT_TRUE(changed) << changed.error()->localizedDescription();
        return changed.ok();
    }
};

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(WithdrawnListing, MatchesNoSearchUntilItIsServedAgain) {
    const SearchJson everyRental{{"offerType", "RENT"}, {"location", SearchJson::object()}};
    const auto newest = searchPage(everyRental, 0, 1);
    ASSERT_EQ(newest["results"].size(), 1u) << newest.dump();
    const auto& hit = newest["results"][0];
    const std::string id = hit["id"].get<std::string>();
    const auto categories = hit["listing"]["categories"];
    ASSERT_TRUE(categories.is_array() && !categories.empty()) << hit.dump();
    const SearchJson itsCategories{
        {"offerType", "RENT"}, {"categories", categories}, {"location", SearchJson::object()}};

    const auto rentals = count(everyRental);
    const auto ofItsCategories = count(itsCategories);
    ASSERT_TRUE(contains(allIds(itsCategories), id));

    ASSERT_TRUE(setWithdrawn(id, true));
    EXPECT_FALSE(contains(allIds(everyRental), id)) << "every page leaves it out";
    EXPECT_FALSE(contains(allIds(itsCategories), id)) << "a query of its own categories leaves it out";
    EXPECT_EQ(count(everyRental), rentals - 1) << "the count leaves it out";
    EXPECT_EQ(count(itsCategories), ofItsCategories - 1);
    EXPECT_NE(searchPage(everyRental, 0, 1)["results"][0]["id"], id) << "the newest is the next one";

    ASSERT_TRUE(setWithdrawn(id, false));
    EXPECT_TRUE(contains(allIds(itsCategories), id)) << "served again, it matches again";
    EXPECT_EQ(count(everyRental), rentals);
}

}  // namespace
}  // namespace listingservice::test
