// A search judges most listings on the packed columns built at load and reads a
// listing's whole index only where the columns cannot tell: either way it selects
// and orders exactly what judging every listing on its index gives.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/Harness.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingSearch.hpp"
#include "tools/listing-service/Places.hpp"

namespace listingservice::test {
namespace {

// Compares searchListingsPage with a plain reference that judges each listing by listingMatches
// and sorts all the matches. The first test runs many filters over the bundle's small set, and
// expectSameAsWholeIndex repeats each one for several orders and page windows. The second writes
// five listings of its own, chosen to be hard for the columns, and compares with ids written out
// by hand, so that a mistake common to both ways would show as well. The places are loaded once
// and shared.
std::string columnsDataDirectory() { return quelmo::test::binaryDirectory() + "/ListingService.bundle"; }

// The first call loads the places and later calls reuse them. The object is held by a plain
// pointer and not deleted, so the reference stays good until the process ends. A load that fails
// is reported with its reason.
const Places& columnsPlaces() {
    static const Places* places = [] {
        std::string error;
        auto loaded = Places::load(columnsDataDirectory(), error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? new Places(std::move(*loaded)) : nullptr;
    }();
    return *places;
}

// What the order of a search reads, taken from the index alone.
std::optional<double> columnsSortValue(const ListingIndex& index, SearchSortType type) {
    // Tiers are turned into numbers so that they can be sorted: PREMIUM 3, TOP 2, BASIC 1 and
    // anything else 0.
    const int rank = index.tier == "PREMIUM" ? 3 : index.tier == "TOP" ? 2 : index.tier == "BASIC" ? 1 : 0;
    switch (type) {
        case SearchSortType::dateCreated:
            return static_cast<double>(index.createdAt);
        case SearchSortType::numberOfRooms: {
            // A listing without a room count gives no value rather than 0, which would sort it
            // among the real numbers.
            auto rooms = index.numbers.find("numberOfRooms");
            return rooms == index.numbers.end() ? std::nullopt : std::optional<double>(rooms->second);
        }
        case SearchSortType::topListing:
            // PREMIUM and TOP fall together as 1 and the rest as 0, so within each group the
            // creation date and the id decide.
            return rank >= 2 ? 1.0 : 0.0;
        case SearchSortType::listingType:
            return rank;
        case SearchSortType::monthlyRent:
            return index.monthlyRent;
        case SearchSortType::purchasePrice:
            return index.purchasePrice;
    }
    return std::nullopt;
}

// The ids of a page as judging every listing on its whole index, then sorting all matches, gives.
std::vector<std::string> columnsReferencePage(const ListingData& data, const SearchFilter& filter,
                                              const SearchOrder& order, std::size_t from, std::size_t count,
                                              std::size_t& total) {
    std::vector<const ListingRecord*> matches;
    // Deletion is checked here, apart from listingMatches, so a deleted listing stays out even
    // where it fits the filter.
    for (const auto& record : data.records())
        if (!record.index.deleted && listingMatches(filter, record, columnsPlaces())) matches.push_back(&record);
    std::stable_sort(matches.begin(), matches.end(), [&](const ListingRecord* a, const ListingRecord* b) {
        const auto x = columnsSortValue(a->index, order.type), y = columnsSortValue(b->index, order.type);
        // Comes before the direction is looked at, so listings without a value stay last in
        // ascending and descending order alike.
        if (x.has_value() != y.has_value()) return x.has_value();
        if (x && *x != *y) return order.descending ? *x > *y : *x < *y;
        // Ties go newest first whatever the direction of the main value. The id comes last and is
        // compared as text, so "c10" stands before "c2". As the loader refuses an id named twice,
        // no two listings tie completely and there is just one right order.
        if (a->index.createdAt != b->index.createdAt) return a->index.createdAt > b->index.createdAt;
        return a->id < b->id;
    });
    // The total counts all matches, not those on the page.
    total = matches.size();
    std::vector<std::string> ids;
    // Both bounds are needed: with 10 matches, from 7 and count 5 give the three at positions 7 to
    // 9, and a start past the end gives an empty page.
    for (std::size_t i = from; i < matches.size() && i < from + count; ++i) ids.emplace_back(matches[i]->id);
    return ids;
}

std::vector<std::string> columnsPageIds(const SearchPage& page) {
    std::vector<std::string> ids;
    for (const auto* record : page.listings) ids.emplace_back(record->id);
    return ids;
}

void expectSameAsWholeIndex(const ListingData& data, const SearchFilter& filter, const std::string& name,
                            bool selectsSome = true) {
    // Ascending as well as descending where a listing may lack the value, which comes last either way.
    const SearchOrder orders[] = {{SearchSortType::listingType, true},    {SearchSortType::dateCreated, false},
                                  {SearchSortType::numberOfRooms, true},  {SearchSortType::numberOfRooms, false},
                                  {SearchSortType::monthlyRent, false},   {SearchSortType::purchasePrice, true},
                                  {SearchSortType::purchasePrice, false}, {SearchSortType::topListing, false}};
    for (const auto& order : orders) {
        // The windows are a first page, a short one starting inside the results, and one larger
        // than the set, which compares the complete order.
        for (const auto& [from, count] : {std::pair<std::size_t, std::size_t>{0, 20}, {7, 5}, {0, 100000}}) {
            SCOPED_TRACE(name + ", order " + std::to_string(static_cast<int>(order.type)) +
                         (order.descending ? " desc" : " asc") + ", from " + std::to_string(from));
            std::size_t total = 0;
            const auto expected = columnsReferencePage(data, filter, order, from, count, total);
            const auto page = searchListingsPage(data, columnsPlaces(), filter, order, from, count);
            // The total must come out the same for each window, even where the page holds fewer
            // listings.
            EXPECT_EQ(page.total, total);
            EXPECT_EQ(columnsPageIds(page), expected);
            // Two empty results would agree without proving anything, so a filter has to select
            // something unless its case says otherwise. A false selectsSome does not demand an
            // empty result.
            if (selectsSome) {
                EXPECT_GT(total, 0u);
            }
        }
    }
}

TEST(SearchColumns, EveryKindOfConditionSelectsAndOrdersAsTheWholeIndexDoes) {
    std::string error;
    auto loaded = ListingData::load(columnsDataDirectory(), ListingDataSet::small, error);
    ASSERT_TRUE(loaded) << error;
    const auto& data = *loaded;
    // The area and postal code cases are built around a listing taken from the data, so they do
    // not depend on fixed places.
    const auto& sample = data.records().front().index;
    ASSERT_TRUE(sample.latitude && sample.longitude);
    const GeoPoint centre{*sample.latitude, *sample.longitude};
    // The corners lie around the sample's own position, which is inside the triangle.
    const std::vector<GeoPoint> triangle{
        {centre.first - 0.3, centre.second - 0.4}, {centre.first + 0.3, centre.second}, {centre.first, centre.second + 0.5}};

    struct Case {
        const char* name;
        SearchFilter filter;
        bool selectsSome = true;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh filter, so no condition carries over from the one before.
    auto add = [&cases](const char* name, auto fill, bool selectsSome = true) {
        SearchFilter filter;
        fill(filter);
        cases.push_back({name, std::move(filter), selectsSome});
    };
    add("no condition", [](SearchFilter&) {});
    add("offer type", [](SearchFilter& f) { f.offerType = "BUY"; });
    add("an offer type no listing has", [](SearchFilter& f) { f.offerType = "SWAP"; }, false);
    // FURNISHED_FLAT is both wanted and excluded, and one wanted category does not occur in the
    // data; both ways of searching have to settle these alike.
    add("categories and exclusions", [](SearchFilter& f) {
        f.offerType = "RENT";
        f.categories = {"APARTMENT", "ATTIC", "FURNISHED_FLAT", "NO_SUCH_CATEGORY"};
        f.excludeCategories = {"FURNISHED_FLAT"};
    });
    add("only exclusions", [](SearchFilter& f) { f.excludeCategories = {"FLAT", "APARTMENT"}; });
    add("a category no listing names", [](SearchFilter& f) { f.categories = {"NO_SUCH_CATEGORY"}; }, false);
    // One range has no upper bound and the other no lower one. A listing with both a rent and a
    // price may not occur, so this case asks for agreement only.
    add("rent and price bounds, one side each", [](SearchFilter& f) {
        f.ranges.push_back({"monthlyRent", SearchRange{1200.0, std::nullopt}});
        f.ranges.push_back({"purchasePrice", SearchRange{std::nullopt, 2'000'000.0}});
    }, false);
    add("rent between", [](SearchFilter& f) { f.ranges.push_back({"monthlyRent", SearchRange{1000.0, 3000.0}}); });
    add("price between", [](SearchFilter& f) {
        f.ranges.push_back({"purchasePrice", SearchRange{400'000.0, 1'200'000.0}});
    });
    add("polygon", [&](SearchFilter& f) { f.polygons = {triangle}; });
    add("circle", [&](SearchFilter& f) {
        f.circleCentre = centre;
        f.circleRadius = 15000;
    });
    add("viewport", [&](SearchFilter& f) {
        f.viewport = {{centre.first - 0.2, centre.second - 0.3}, {centre.first + 0.2, centre.second + 0.3}};
    });
    // Conditions the columns do not hold, alone and beside those they hold.
    add("rooms", [](SearchFilter& f) { f.ranges.push_back({"numberOfRooms", SearchRange{3.0, 4.5}}); });
    add("postal code", [&](SearchFilter& f) { f.geoTags = {sample.zip}; });
    add("flag and price", [](SearchFilter& f) {
        f.offerType = "BUY";
        f.flags = {"hasBalcony"};
        f.ranges.push_back({"purchasePrice", SearchRange{300'000.0, std::nullopt}});
    });
    add("availability", [](SearchFilter& f) { f.availableFrom = "2026-03-01"; });
    // Mixes conditions the columns hold with the room count, which has to be read from the index,
    // so a listing that passes the columns can still be turned down.
    add("categories, rent, polygon and rooms together", [&](SearchFilter& f) {
        f.offerType = "RENT";
        f.categories = {"APARTMENT", "ATTIC", "FLAT", "STUDIO", "DUPLEX"};
        f.ranges.push_back({"monthlyRent", SearchRange{800.0, 4000.0}});
        f.ranges.push_back({"numberOfRooms", SearchRange{2.0, std::nullopt}});
        f.polygons = {triangle};
    });
    for (const auto& c : cases) expectSameAsWholeIndex(data, c.filter, c.name, c.selectsSome);
}

class SearchColumnsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        directory = quelmo::test::testHome() + "/search-columns";
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    // Writes a file with one listing per index, named c1, c2 and so on by position. Hit and entry
    // are the same tiny text because the searches here depend on the index alone. The file name
    // must be that of the small set, which load is asked for.
    std::optional<ListingData> loadListings(const std::vector<std::string>& indexes) {
        std::string text;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const auto id = "c" + std::to_string(i + 1);
            const auto entry = R"({"id":")" + id + R"("})";
            text += id + "\t" + indexes[i] + "\t" + entry + "\t" + entry + "\n";
        }
        const auto path = directory + "/listings-small.tsv.gz";
        gzFile file = gzopen(path.c_str(), "wb");
        // ASSERT cannot be used in a function that returns a value, so an empty result is returned
        // and the test's own ASSERT_TRUE stops it.
        if (!file) return std::nullopt;
        gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
        // The file is complete only after closing, so this has to happen before the load.
        gzclose(file);
        std::string error;
        auto data = ListingData::load(directory, ListingDataSet::small, error);
        EXPECT_TRUE(data) << error;
        return data;
    }
    std::string directory;
};

// The categories are passed as ready JSON, quotes included, and more must begin with its own
// comma. Tier and creation time are the same for all, which leaves the id to decide the order.
std::string columnsIndex(const std::string& offer, const std::string& categories, const std::string& more = "") {
    return R"({"offerType":")" + offer + R"(","place":"p","zip":"9999","tier":"BASIC","categories":[)" + categories +
           R"(],"createdAt":5)" + more + "}";
}

// Listings whose offer type has no code, or more categories than have bits, are judged on
// their index; the columns' zeros for a missing position or rent match no area or bound.
TEST_F(SearchColumnsFixture, ListingsTheColumnsCannotTellAreJudgedOnTheirIndex) {
    // Builds "WIDE_0" to "WIDE_69", with a comma before each but the first.
    std::string many;
    for (int i = 0; i < 70; ++i) many += std::string(i ? "," : "") + "\"WIDE_" + std::to_string(i) + "\"";
    // c1 has an offer type without a code and real zeros as position and rent. c2 carries the 70
    // categories. c3 has neither position nor rent. c4 would fit several filters but is deleted.
    // c5 has few categories, one of them WIDE_69, and a price of zero.
    auto data = loadListings({
        columnsIndex("LEASE", R"("FLAT")", R"(,"lat":0,"lon":0,"monthlyRent":0)"),
        columnsIndex("RENT", many, R"(,"lat":0.001,"lon":0.001,"monthlyRent":900)"),
        columnsIndex("RENT", R"("FLAT")"),
        columnsIndex("RENT", R"("FLAT")", R"(,"lat":0.002,"lon":0.002,"monthlyRent":0,"deleted":true)"),
        columnsIndex("BUY", R"("FLAT","WIDE_69")", R"(,"lat":0.003,"lon":0.003,"purchasePrice":0)"),
    });
    ASSERT_TRUE(data);
    struct Case {
        const char* name;
        SearchFilter filter;
        std::vector<std::string> ids;  // newest first, then by id: all were created at once
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* name, auto fill, std::vector<std::string> ids) {
        SearchFilter filter;
        fill(filter);
        cases.push_back({name, std::move(filter), std::move(ids)});
    };
    add("an offer type without a code", [](SearchFilter& f) { f.offerType = "LEASE"; }, {"c1"});
    add("another offer type without a code", [](SearchFilter& f) { f.offerType = "SWAP"; }, {});
    // c4 is also for rent and is missing because it is deleted.
    add("a coded offer type leaves the other out", [](SearchFilter& f) { f.offerType = "RENT"; }, {"c2", "c3"});
    add("a category beyond the bits", [](SearchFilter& f) { f.categories = {"WIDE_69"}; }, {"c2", "c5"});
    add("a category within the bits, of a wide listing", [](SearchFilter& f) { f.categories = {"WIDE_0"}; },
        {"c2"});
    // c2 and c5 both name WIDE_69 and drop out, and c4 is deleted, which leaves c1 and c3.
    add("excluding a category beyond the bits", [](SearchFilter& f) { f.excludeCategories = {"WIDE_69"}; },
        {"c1", "c3"});
    // The area reaches 0.0005 to each side, so c1 at 0,0 is inside while c2 at 0.001 is already
    // out.
    add("a position at zero is inside its area",
        [](SearchFilter& f) { f.viewport = {{-0.0005, -0.0005}, {0.0005, 0.0005}}; }, {"c1"});
    // The area surrounds 0,0, so c3 would turn up if the zeros kept for its missing position were
    // taken as real.
    add("no position is in no area", [](SearchFilter& f) { f.viewport = {{-1, -1}, {1, 1}}; }, {"c1", "c2", "c5"});
    // c1 has a rent of 0 and fits. c2 asks 900 and is too dear, c3 and c5 have no rent, and c4 is
    // deleted.
    add("a rent of zero is within bounds from zero, no rent is not",
        [](SearchFilter& f) { f.ranges.push_back({"monthlyRent", SearchRange{0.0, 100.0}}); }, {"c1"});
    // Even with no lower bound, a listing that has no price must not pass for one that costs
    // nothing.
    add("a price of zero",
        [](SearchFilter& f) { f.ranges.push_back({"purchasePrice", SearchRange{std::nullopt, 0.0}}); }, {"c5"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page has room for ten and there are five listings, so it holds the matches in full
        // and its ids can be compared as a whole.
        const auto page = searchListingsPage(*data, columnsPlaces(), c.filter, SearchOrder{}, 0, 10);
        EXPECT_EQ(columnsPageIds(page), c.ids);
        EXPECT_EQ(page.total, c.ids.size());
        // Goes through all records, not just the expected ones, so that listingMatches is checked
        // for what it leaves out as well as for what it selects.
        for (const auto& record : data->records()) {
            const bool listed = std::find(c.ids.begin(), c.ids.end(), record.id) != c.ids.end();
            EXPECT_EQ(!record.index.deleted && listingMatches(c.filter, record, columnsPlaces()), listed)
                << record.id;
        }
    }
}

}  // namespace
}  // namespace listingservice::test
