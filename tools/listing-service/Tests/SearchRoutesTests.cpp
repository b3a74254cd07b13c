// "search/listings" and "recommendations/recommend-for-listing-exp" against a
// brute-force scan of the same data set, read in the test's own process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/Places.hpp"
#include "tools/listing-service/Routes.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;
using SearchJson = nlohmann::json;

// The bundle sits beside the test binary. Both loaders below read from it, so listings and places
// come from the same directory.
std::string searchDataDirectory() { return quelmo::test::binaryDirectory() + "/ListingService.bundle"; }

// Loaded on first use and then kept: the object is deliberately not deleted, so references and
// record pointers taken from it stay valid until the process ends. Initialising a function-local
// static is thread safe, so concurrent first calls still load it once. The copy belongs to the
// test process, and controls sent to the service do not change it.
const ListingData& searchSmallListings() {
    static const ListingData* data = [] {
        std::string error;
        auto loaded = ListingData::load(searchDataDirectory(), ListingDataSet::small, error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? new ListingData(std::move(*loaded)) : nullptr;
    }();
    return *data;
}

// Kept for the life of the process in the same way as the listings. The predicates use it for
// questions a ListingIndex cannot answer alone, such as the centre of a postal code or membership
// of a canton.
const Places& searchPlaces() {
    static const Places* places = [] {
        std::string error;
        auto loaded = Places::load(searchDataDirectory(), error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? new Places(std::move(*loaded)) : nullptr;
    }();
    return *places;
}

// An absent key gives nullopt rather than zero, so a listing that does not state a number can be
// told from one that states 0. The range predicates and the sort test rely on that difference.
std::optional<double> searchNumberOf(const ListingIndex& index, const std::string& key) {
    auto found = index.numbers.find(key);
    if (found == index.numbers.end()) return std::nullopt;
    return found->second;
}

// A flag counts as set when its name is in the list; there is no stored false.
bool searchHasFlag(const ListingIndex& index, const std::string& flag) {
    return std::find(index.flags.begin(), index.flags.end(), flag) != index.flags.end();
}

// The ids a predicate selects, in data order, sorted for comparison.
std::vector<std::string> searchBruteForce(const std::function<bool(const ListingIndex&)>& keep) {
    std::vector<std::string> ids;
    // Entries marked deleted in the data are skipped before the predicate runs, so no case has to
    // exclude them itself. Sorting by id makes the list comparable with sortedIds, which discards
    // the order the service chose.
    for (const auto& record : searchSmallListings().records())
        if (!record.index.deleted && keep(record.index)) ids.emplace_back(record.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Encodes points as a polyline (five decimals, latitude first).
std::string encodedPolyline(const std::vector<GeoPoint>& points) {
    std::string text;
    long long lastLatitude = 0, lastLongitude = 0;
    // Writes one signed number in groups of five bits, lowest group first. The value is shifted
    // left and inverted if negative, which puts the sign in the lowest bit: 1 becomes 2 and -1
    // becomes 1. For 0.001 degrees the value is 100, shifted to 200; its low five bits are 8,
    // giving 8 + 32 + 63 = 103 or 'g', and the remaining 6 gives 69 or 'E', so the text is "gE".
    auto put = [&text](long long value) {
        unsigned long long bits =
            value < 0 ? ~(static_cast<unsigned long long>(value) << 1) : static_cast<unsigned long long>(value) << 1;
        while (bits >= 0x20) {
            // The 0x20 bit says another group follows. The final group, written after the loop, is
            // below 0x20 and so ends the number; a value of zero skips the loop and is written as
            // the single character 63.
            text += static_cast<char>((0x20 | (bits & 0x1f)) + 63);
            bits >>= 5;
        }
        text += static_cast<char>(bits + 63);
    };
    for (const auto& [latitude, longitude] : points) {
        // Points are rounded before the differences are taken, and the rounded values are
        // remembered. A reader that adds the differences up therefore lands on each rounded point,
        // with no error building up along the line. The first point is a difference from 0,0.
        const auto lat = std::llround(latitude * 1e5), lon = std::llround(longitude * 1e5);
        put(lat - lastLatitude);
        put(lon - lastLongitude);
        lastLatitude = lat;
        lastLongitude = lon;
    }
    return text;
}

class SearchRoutes : public ServiceTest {
protected:
    // A body that is a JSON string is sent as its bare text, without quotes; anything else is
    // serialised. That lets a test send text that is not valid JSON, which a SearchJson object
    // could not hold.
    Answer search(const SearchJson& body, const std::string& contentType = "application/json") {
        return call(service->port(), {.method = "POST",
                                      .path = "/search/listings",
                                      .body = body.is_string() ? body.get<std::string>() : body.dump(),
                                      .contentType = contentType});
    }

    // Every hit of a query, page by page.
    std::vector<SearchJson> allHits(const SearchJson& query, const std::string& sortBy = "listingType",
                                    const std::string& direction = "desc") {
        std::vector<SearchJson> hits;
        // The step equals the page size, so consecutive windows neither overlap nor leave a gap.
        // 200 is also the largest size to use here, since 201 is among the refused queries below.
        // The loop has no upper bound and ends at the first page without results.
        for (int from = 0;; from += 200) {
            auto answer = search({{"query", query},
                                  {"from", from},
                                  {"size", 200},
                                  {"sortBy", sortBy},
                                  {"sortDirection", direction},
                                  {"trackTotalHits", true}});
            // A failed page is reported without stopping, because ASSERT cannot be used in a
            // function that returns a value.
            EXPECT_EQ(answer.status, 200) << answer.body;
            auto page = answer.json();
            // Indexing a non-const object with a missing key inserts null, and null counts as
            // empty. An error answer without "results" therefore ends the loop too, instead of
            // asking for further pages for ever.
            if (!page.is_object() || page["results"].empty()) break;
            for (auto& hit : page["results"]) hits.push_back(hit);
        }
        return hits;
    }

    // Only the order is dropped, not duplicates: a listing delivered on two pages appears twice
    // here and makes the comparison with the brute-force ids fail.
    std::vector<std::string> sortedIds(const SearchJson& query) {
        std::vector<std::string> ids;
        for (const auto& hit : allHits(query)) ids.push_back(hit["id"].get<std::string>());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SearchRoutes, EachFilterSelectsWhatABruteForceScanSelects) {
    const auto& records = searchSmallListings().records();
    ASSERT_FALSE(records.empty());
    const auto& sample = records.front().index;  // a rent flat with rooms, a zip and coordinates
    ASSERT_TRUE(sample.latitude && sample.longitude);
    // GeoPoint holds latitude first and longitude second, the order that the box, the distance and
    // the polyline encoder all assume.
    const GeoPoint centre{*sample.latitude, *sample.longitude};
    // The corners run round the rectangle in order, so the edges do not cross. It spans 0.2
    // degrees of latitude and 0.3 of longitude with the sample listing at its centre, so the box
    // holds at least that listing.
    const std::vector<GeoPoint> box{{centre.first - 0.1, centre.second - 0.15},
                                    {centre.first - 0.1, centre.second + 0.15},
                                    {centre.first + 0.1, centre.second + 0.15},
                                    {centre.first + 0.1, centre.second - 0.15}};
    // The same rectangle as plain arithmetic, which needs no polygon code on the expected side. A
    // listing without coordinates is never inside.
    auto inBox = [&](const ListingIndex& index) {
        return index.latitude && index.longitude && std::abs(*index.latitude - centre.first) < 0.1 &&
               std::abs(*index.longitude - centre.second) < 0.15;
    };
    std::vector<std::string> boxPoints;
    // The plain form of a corner is "latitude,longitude" with the six decimals std::to_string
    // writes. The encoded form of the same box keeps five, so its corners can differ by up to
    // 0.000005 degrees.
    for (const auto& [lat, lon] : box) boxPoints.push_back(std::to_string(lat) + "," + std::to_string(lon));
    const auto zipCentre = searchPlaces().radiusCentre(sample.zip);
    ASSERT_TRUE(zipCentre);

    // Each case pairs a query with a predicate that states its meaning independently. Some
    // predicates capture locals of this test by reference, so the cases must not outlive it.
    struct Case {
        std::string name;
        SearchJson query;
        std::function<bool(const ListingIndex&)> keep;
    };
    // In the JSON, "polygon" is a list of rings. A ring is either a list of "latitude,longitude"
    // texts or a list holding one encoded polyline, which is why the encoded case has the extra
    // pair of braces. An empty "location" object sets no limit on the place.
    const std::vector<Case> cases = {
        {"price range",
         {{"offerType", "BUY"},
          {"location", SearchJson::object()},
          {"purchasePrice", {{"from", 400000}, {"to", 1200000}}}},
         [](const ListingIndex& i) {
             // Both ends of the range count, so a price of exactly 400000 or 1200000 is selected.
             // A listing without a purchase price is left out, not treated as costing 0.
             return i.offerType == "BUY" && i.purchasePrice && *i.purchasePrice >= 400000 &&
                    *i.purchasePrice <= 1200000;
         }},
        {"rooms",
         {{"offerType", "RENT"}, {"location", SearchJson::object()}, {"numberOfRooms", {{"from", 3}, {"to", 4.5}}}},
         [](const ListingIndex& i) {
             // Half rooms are possible, hence the comparison as double: 4.5 is still inside the
             // range and 5 is not.
             auto rooms = searchNumberOf(i, "numberOfRooms");
             return i.offerType == "RENT" && rooms && *rooms >= 3 && *rooms <= 4.5;
         }},
        {"polygon of points",
         {{"offerType", "RENT"}, {"location", {{"polygon", {boxPoints}}}}},
         [&](const ListingIndex& i) { return i.offerType == "RENT" && inBox(i); }},
        {"encoded polygon",
         {{"offerType", "RENT"}, {"location", {{"polygon", {{encodedPolyline(box)}}}}}},
         [&](const ListingIndex& i) { return i.offerType == "RENT" && inBox(i); }},
        {"radius around a postal code",
         {{"offerType", "RENT"}, {"location", {{"geoTags", {sample.zip}}, {"radius", 4000}}}},
         [&](const ListingIndex& i) {
             // Carrying the postal code is enough by itself, even for a listing that has no
             // coordinates or lies more than 4000 metres from the centre. Any other listing needs
             // coordinates within that distance of the centre Places gives for the code.
             return i.offerType == "RENT" &&
                    (i.zip == sample.zip ||
                     (i.latitude && i.longitude && distanceInMetres(*zipCentre, {*i.latitude, *i.longitude}) <= 4000));
         }},
        {"postal code",
         {{"offerType", "RENT"}, {"location", {{"geoTags", {sample.zip}}}}},
         [&](const ListingIndex& i) { return i.offerType == "RENT" && i.zip == sample.zip; }},
        {"canton",
         {{"offerType", "RENT"}, {"location", {{"geoTags", {"geo-canton-hohenbrunn"}}}}},
         [&](const ListingIndex& i) {
             return i.offerType == "RENT" && searchPlaces().contains("geo-canton-hohenbrunn", i);
         }},
        {"availability",
         {{"offerType", "RENT"}, {"location", SearchJson::object()}, {"availableDate", {{"from", "2026-03-01"}}}},
         [](const ListingIndex& i) {
             // The date is when the searcher wants to move in, so a listing free earlier
             // qualifies, and so does one that names no date. Year-month-day text sorts in date
             // order, which lets a plain comparison decide.
             return i.offerType == "RENT" && (!i.availableFrom || *i.availableFrom <= "2026-03-01");
         }},
        {"flag",
         {{"offerType", "BUY"}, {"location", SearchJson::object()}, {"hasBalcony", true}},
         [](const ListingIndex& i) { return i.offerType == "BUY" && searchHasFlag(i, "hasBalcony"); }},
        {"a false flag is no condition",
         {{"offerType", "BUY"}, {"location", SearchJson::object()}, {"hasBalcony", false}},
         [](const ListingIndex& i) { return i.offerType == "BUY"; }},
        {"categories and exclusions",
         {{"offerType", "RENT"},
          {"location", SearchJson::object()},
          {"categories", {"APARTMENT", "ATTIC", "FURNISHED_FLAT"}},
          {"excludeCategories", {"FURNISHED_FLAT"}}},
         [](const ListingIndex& i) {
             // The listed categories are alternatives, and one of them is enough. The exclusion
             // wins over them: a listing that is both APARTMENT and FURNISHED_FLAT is dropped.
             // FURNISHED_FLAT is missing from the alternatives because the exclusion removes each
             // such listing anyway.
             auto has = [&](const char* c) {
                 return std::find(i.categories.begin(), i.categories.end(), c) != i.categories.end();
             };
             return i.offerType == "RENT" && (has("APARTMENT") || has("ATTIC")) && !has("FURNISHED_FLAT");
         }},
        {"categories, rent and a polygon together",
         {{"offerType", "RENT"},
          {"categories", {"APARTMENT", "ATTIC", "FLAT", "STUDIO", "DUPLEX"}},
          {"monthlyRent", {{"from", 1000}, {"to", 3000}}},
          {"location", {{"polygon", {boxPoints}}}}},
         [&](const ListingIndex& i) {
             // Conditions of different kinds all have to hold, while the five categories remain
             // alternatives among themselves. This case checks that combining filters gives the
             // intersection of what each selects.
             auto has = [&](const char* c) {
                 return std::find(i.categories.begin(), i.categories.end(), c) != i.categories.end();
             };
             return i.offerType == "RENT" && inBox(i) && i.monthlyRent && *i.monthlyRent >= 1000 &&
                    *i.monthlyRent <= 3000 &&
                    (has("APARTMENT") || has("ATTIC") || has("FLAT") || has("STUDIO") || has("DUPLEX"));
         }},
        {"a category no listing names",
         {{"offerType", "RENT"}, {"location", SearchJson::object()}, {"categories", {"NO_SUCH_CATEGORY"}}},
         [](const ListingIndex&) { return false; }},
        {"an unknown area",
         {{"offerType", "RENT"}, {"location", {{"geoTags", {"geo-city-nowhere"}}}}},
         [](const ListingIndex&) { return false; }},
    };
    for (const auto& c : cases) {
        // The expected ids come from the stored data alone, so a filter that the service ignores
        // shows up as extra ids and one that is too strict as missing ids.
        const auto expected = searchBruteForce(c.keep);
        EXPECT_EQ(sortedIds(c.query), expected) << c.name;
        // An empty expectation would also be met by a service that finds nothing, so the other
        // cases must select at least one listing. These two are empty on purpose: an unknown
        // category or area yields no hits, rather than an error or an unfiltered list.
        if (c.name != "an unknown area" && c.name != "a category no listing names") {
            EXPECT_FALSE(expected.empty()) << c.name << " selects something";
        }
    }
}

// The index is built once and read by every request thread without a lock: fifty clients
// asking at once get, byte for byte, the answers one client gets alone.
TEST_F(SearchRoutes, FiftyClientsAtOnceGetTheAnswersOneClientGetsAlone) {
    const auto& sample = searchSmallListings().records().front().index;
    ASSERT_TRUE(sample.latitude && sample.longitude);
    const double lat = *sample.latitude, lon = *sample.longitude;
    // The queries differ in filters and sort field so that different parts of the index are read
    // at the same time. Several leave out "location", "from" or the sort fields, so the defaults
    // are exercised as well. The polygon is centred on the sample listing.
    const std::vector<SearchJson> bodies = {
        {{"query",
          {{"offerType", "RENT"},
           {"categories", {"APARTMENT", "ATTIC", "FLAT", "STUDIO"}},
           {"monthlyRent", {{"from", 800}, {"to", 4000}}},
           {"location",
            {{"polygon",
              {{std::to_string(lat - 0.5) + "," + std::to_string(lon - 0.8),
                std::to_string(lat + 0.5) + "," + std::to_string(lon - 0.8),
                std::to_string(lat + 0.5) + "," + std::to_string(lon + 0.8),
                std::to_string(lat - 0.5) + "," + std::to_string(lon + 0.8)}}}}}}},
         {"size", 50}},
        {{"query", {{"offerType", "BUY"}, {"purchasePrice", {{"from", 300000}}}}},
         {"size", 50},
         {"sortBy", "purchasePrice"}},
        {{"query",
          {{"offerType", "RENT"}, {"excludeCategories", {"FURNISHED_FLAT"}}, {"numberOfRooms", {{"from", 3}}}}},
         {"size", 50},
         {"sortBy", "dateCreated"}},
        {{"query", {{"offerType", "RENT"}, {"location", {{"geoTags", {"geo-canton-hohenbrunn"}}}}}}, {"size", 50}},
    };
    // The reference answers are taken one after another before any thread starts. Each must be a
    // 200 with a total above zero, because fifty matching errors or empty pages would otherwise
    // pass as agreement.
    std::vector<std::string> alone;
    for (const auto& body : bodies) {
        auto answer = search(body);
        ASSERT_EQ(answer.status, 200) << answer.body;
        ASSERT_GT(answer.json()["total"].get<int>(), 0) << body.dump();
        alone.push_back(answer.body);
    }
    // Fifty clients, three rounds and four queries make 600 requests.
    constexpr int kClients = 50, kRounds = 3;
    std::mutex mutex;
    std::vector<std::string> differences;
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < bodies.size(); ++i) {
                    // Each client starts at a different query, so unlike queries overlap instead
                    // of all clients moving in step. Client 5 begins at (0 + 5) % 4 = 1 and goes
                    // on with 2, 3 and 0.
                    const auto which = (i + static_cast<std::size_t>(client)) % bodies.size();
                    auto answer = search(bodies[which]);
                    if (answer.status == 200 && answer.body == alone[which]) continue;
                    // The lock is taken only for a mismatch, so matching requests are not
                    // serialised by the test itself.
                    std::lock_guard lock(mutex);
                    differences.push_back("client " + std::to_string(client) + " query " + std::to_string(which) +
                                          ": " + std::to_string(answer.status) + " " + answer.error.value_or("") +
                                          answer.body.substr(0, 200));
                }
            }
        });
    }
    // After the joins no thread writes to differences any more, and it can be read without the
    // lock.
    for (auto& thread : clients) thread.join();
    EXPECT_TRUE(differences.empty()) << differences.size() << " differing answers, first: "
                                     << (differences.empty() ? std::string() : differences.front());
}

// A search started after a control withdrew a listing leaves it out; served again, it is back.
TEST_F(SearchRoutes, AWithdrawnListingLeavesTheSearchesThatFollow) {
    const auto& record = searchSmallListings().records().front();
    // Offer type and postal code narrow the query to a small set that must contain the record. Its
    // presence is asserted before the withdrawal, since its later absence would prove nothing
    // otherwise.
    const SearchJson query = {{"offerType", record.index.offerType}, {"location", {{"geoTags", {record.index.zip}}}}};
    auto ids = [&] { return sortedIds(query); };
    const std::string id(record.id);
    auto before = ids();
    ASSERT_NE(std::find(before.begin(), before.end(), id), before.end());
    ASSERT_TRUE(service->controlAnswer("PATCH", "listings", R"({"id":")" + id + R"(","deleted":true})"));
    // The search is sent after the control has been answered, so it has to see the change at once.
    auto withdrawn = ids();
    EXPECT_EQ(std::find(withdrawn.begin(), withdrawn.end(), id), withdrawn.end());
    // Exactly one listing fewer: the withdrawal must not take others with it.
    EXPECT_EQ(withdrawn.size() + 1, before.size());
    ASSERT_TRUE(service->controlAnswer("PATCH", "listings", R"({"id":")" + id + R"(","deleted":false})"));
    // The whole list is compared, which shows that the listing is back once and that no other was
    // lost on the way.
    EXPECT_EQ(ids(), before);
}

TEST_F(SearchRoutes, SortsEveryWayWithMissingValuesLastAndTiesByNewestThenId) {
    const SearchJson query{{"offerType", "RENT"}, {"location", SearchJson::object()}};
    const auto count = searchBruteForce([](const ListingIndex& i) { return i.offerType == "RENT"; }).size();
    // Gives the tiers an order that their names do not have alphabetically. A tier with another
    // name, or none, ranks 0, below BASIC.
    auto tierRank = [](const std::string& tier) {
        return tier == "PREMIUM" ? 3 : tier == "TOP" ? 2 : tier == "BASIC" ? 1 : 0;
    };
    for (const std::string sortBy : {"listingType", "numberOfRooms", "monthlyRent", "dateCreated", "topListing"}) {
        for (const std::string direction : {"asc", "desc"}) {
            const auto hits = allHits(query, sortBy, direction);
            // A full count is required first, as the pairwise checks below would not notice a
            // listing that had been left out.
            ASSERT_EQ(hits.size(), count) << sortBy;
            std::vector<const ListingRecord*> records;
            for (const auto& hit : hits) records.push_back(searchSmallListings().find(hit["id"].get<std::string>()));
            // Recomputes the sort key from the stored record; nullopt means the listing lacks the
            // value. Only rooms and rent can be missing. "topListing" has two values, 1 for
            // PREMIUM and TOP and 0 for the rest, so it produces long runs of ties.
            auto value = [&](const ListingRecord* r) -> std::optional<double> {
                const auto& i = r->index;
                if (sortBy == "listingType") return tierRank(i.tier);
                if (sortBy == "topListing") return tierRank(i.tier) >= 2 ? 1 : 0;
                if (sortBy == "numberOfRooms") return searchNumberOf(i, "numberOfRooms");
                if (sortBy == "monthlyRent") return i.monthlyRent;
                return static_cast<double>(i.createdAt);
            };
            for (std::size_t k = 1; k < records.size(); ++k) {
                const auto a = value(records[k - 1]), b = value(records[k]);
                // Missing values stay at the end in both directions; they are not treated as very
                // small, which would bring them to the front in ascending order. A present value
                // followed by a missing one is correct and needs no further check.
                ASSERT_FALSE(!a && b) << sortBy << " " << direction << ": a missing value before a present one";
                if (a && b && *a != *b) {
                    // For a differing pair the larger value must come first exactly when
                    // descending: 4.5 before 3 passes for "desc" and fails for "asc".
                    EXPECT_EQ(*a > *b, direction == "desc") << sortBy << " " << direction << " at " << k;
                } else if ((!a && !b) || (a && b)) {
                    // Two equal values or two missing ones are a tie. Its order does not turn with
                    // the direction: the newer listing comes first, and at equal creation times
                    // the smaller id, compared as text. This leaves one possible order, which
                    // page-by-page reading needs to avoid repeating or skipping hits.
                    const auto &x = records[k - 1]->index, &y = records[k]->index;
                    EXPECT_TRUE(x.createdAt > y.createdAt ||
                                (x.createdAt == y.createdAt && records[k - 1]->id < records[k]->id))
                        << sortBy << " " << direction << ": tie broken by newest, then id, at " << k;
                }
            }
        }
    }
}

TEST_F(SearchRoutes, PagesCountAndEchoTheirWindow) {
    const SearchJson query{{"offerType", "RENT"}, {"location", SearchJson::object()}};
    // Cast to a signed type because it is compared with JSON numbers and total - 1 is computed
    // from it.
    const auto total =
        static_cast<long>(searchBruteForce([](const ListingIndex& i) { return i.offerType == "RENT"; }).size());
    auto page = search({{"query", query},
                        {"from", 50},
                        {"size", 30},
                        {"sortBy", "listingType"},
                        {"sortDirection", "desc"},
                        {"trackTotalHits", true}})
                    .json();
    EXPECT_EQ(page["from"], 50);
    EXPECT_EQ(page["size"], 30);
    EXPECT_EQ(page["total"], total);
    // The last offset that still yields a hit: with 80 matches that is 79, since offsets start at
    // 0.
    EXPECT_EQ(page["maxFrom"], total - 1);
    EXPECT_EQ(page["results"].size(), 30u);

    // The offset lies beyond the last hit, so the page is empty while the total still reports all
    // matches.
    auto past = search({{"query", query},
                        {"from", total + 5},
                        {"size", 10},
                        {"sortBy", "listingType"},
                        {"sortDirection", "desc"},
                        {"trackTotalHits", true}});
    ASSERT_EQ(past.status, 200) << "past the end is no error";
    EXPECT_TRUE(past.json()["results"].empty());
    EXPECT_EQ(past.json()["total"], total);

    // A size of 0 asks for the count alone; "results" must still be present as an empty array
    // rather than be left out.
    auto count = search({{"query", query},
                         {"from", 0},
                         {"size", 0},
                         {"sortBy", "listingType"},
                         {"sortDirection", "desc"},
                         {"trackTotalHits", true}})
                     .json();
    EXPECT_EQ(count["total"], total);
    EXPECT_TRUE(count["results"].is_array() && count["results"].empty());

    auto nothing =
        search({{"query", {{"offerType", "RENT"}, {"location", {{"geoTags", {"geo-city-nowhere"}}}}}}, {"size", 0}})
            .json();
    EXPECT_EQ(nothing["total"], 0);
    // Without matches, total - 1 would be -1; the value stops at 0, so it remains a valid offset.
    EXPECT_EQ(nothing["maxFrom"], 0);
}

TEST_F(SearchRoutes, PagesOfHitsAndOfWholeEntriesArriveAsStoredWithTheirRoot) {
    const SearchJson query{{"offerType", "BUY"}, {"location", SearchJson::object()}};
    const std::string root = service->baseURL();
    // The same query is sent with the standard template and without one. The first gives the
    // shortened hit, the second the whole stored entry, and each is compared with its own stored
    // form.
    for (const bool hits : {true, false}) {
        SCOPED_TRACE(hits ? "hits" : "entries");
        SearchJson body{{"query", query}, {"size", 200}, {"sortBy", "purchasePrice"}};
        if (hits) body["resultTemplate"] = SearchJson::parse(standardSearchTemplateText());
        auto answer = search(body);
        ASSERT_EQ(answer.status, 200);
        auto page = answer.json();
        ASSERT_TRUE(page.is_object()) << "a streamed page arrives whole and well formed";
        // The page must be large, because a small one would not show whether a long answer arrives
        // in one piece.
        ASSERT_GT(page["results"].size(), 100u);
        for (const auto& result : page["results"]) {
            const auto* record = searchSmallListings().find(result["id"].get<std::string>());
            ASSERT_NE(record, nullptr);
            // withRoot is applied to the stored text with this service's own base URL, as the port
            // differs from run to run. Both sides are compared as parsed JSON, so whitespace and
            // the order of keys do not matter.
            const auto stored = hits ? withRoot(searchSmallListings().hit(*record), root) : withRoot(record->entry, root);
            EXPECT_EQ(result, SearchJson::parse(stored)) << record->id;
        }
    }
}

TEST_F(SearchRoutes, TheTemplateShapesTheHits) {
    const SearchJson query{{"offerType", "RENT"}, {"location", SearchJson::object()}};
    auto whole = search({{"query", query}, {"size", 1}}).json()["results"][0];
    EXPECT_TRUE(whole["listing"].contains("meta")) << "without a template a hit is the whole entry";
    // True keeps a field, false leaves it out, and a nested object applies the same rule one level
    // down. Query and default order equal those of the request above, so the single hit is the
    // same listing and its id can be compared.
    auto shaped = search({{"query", query},
                          {"size", 1},
                          {"resultTemplate", {{"id", true}, {"remoteViewing", false}, {"listing", {{"id", true}}}}}})
                      .json()["results"][0];
    // Equality with the complete object also proves that nothing extra came along: "remoteViewing"
    // must be absent, not null or false.
    EXPECT_EQ(shaped, (SearchJson{{"id", whole["id"]}, {"listing", {{"id", whole["id"]}}}}));
    EXPECT_EQ(whole["listing"]["localization"].dump().find("{root}"), std::string::npos)
        << "addresses point back at the service";
}

TEST_F(SearchRoutes, RefusesMalformedQueriesWithAReason) {
    const SearchJson location = SearchJson::object();
    // Each case has one fault and names the path the answer must report, down to the index within
    // a list. The two-point ring is built with SearchJson::array because braces around a pair of
    // strings would be read as an object with one key. The ring holding "a" is an unfinished
    // polyline: 97 - 63 = 34 has the 0x20 bit set, so another character would have to follow. Sort
    // directions are case sensitive, hence "ASC" is refused.
    const std::vector<std::pair<SearchJson, std::string>> cases = {
        {{{"query", {{"offerType", "LEASE"}, {"location", location}}}}, "query.offerType"},
        {{{"query",
           {{"offerType", "RENT"},
            {"location", {{"polygon", SearchJson::array({SearchJson::array({"44.1,-27.1", "44.2,-27.2"})})}}}}}},
         "query.location.polygon[0]"},
        {{{"query", {{"offerType", "RENT"}, {"location", {{"polygon", {{"a"}}}}}}}}, "query.location.polygon[0]"},
        {{{"query", {{"offerType", "RENT"}, {"location", location}, {"monthlyRent", {{"from", "cheap"}}}}}},
         "query.monthlyRent.from"},
        {{{"query", {{"offerType", "RENT"}, {"location", location}}}, {"size", 201}}, "size"},
        {{{"query", {{"offerType", "RENT"}, {"location", location}}}, {"from", -1}}, "from"},
        {{{"query", {{"offerType", "RENT"}, {"location", location}}}, {"sortBy", "price"}}, "sortBy"},
        {{{"query", {{"offerType", "RENT"}, {"location", location}}}, {"sortDirection", "ASC"}}, "sortDirection"},
        {{{"from", 0}}, "query"},
    };
    for (const auto& [body, path] : cases) {
        auto answer = search(body);
        EXPECT_EQ(answer.status, 400) << body.dump();
        EXPECT_EQ(answer.json()["path"], path) << body.dump();
        EXPECT_TRUE(answer.json()["error"].is_string());
    }
    // Sent as bare text through the string branch of search, so the service receives JSON that
    // breaks off in the middle.
    EXPECT_EQ(search(SearchJson("{\"query\":")).status, 400);
    // As JSON this body would be refused with 400 for its missing query; 415 shows that the
    // content type is judged first.
    EXPECT_EQ(search(SearchJson("{}"), "text/plain").status, 415);
}

TEST_F(SearchRoutes, HeldAnswersMatchedByBodyComeBackInTheOrderReleased) {
    // One fault is set per page before any request is sent. Each applies to one request, picked by
    // the text of its body, and its label is the handle by which it is released later.
    for (const std::string from : {"0", "100", "200"}) {
        ListingServiceFault fault;
        fault.route = "search/listings";
        fault.delayUntilReleased = true;
        fault.matchBody = "\"from\":" + from + ",";
        fault.label = "page " + from;
        fault.times = 1;
        ASSERT_TRUE(service->setFault(fault));
    }
    std::vector<std::string> arrived;
    std::mutex mutex;
    std::vector<std::thread> clients;
    for (const std::string from : {"0", "100", "200"}) {
        clients.emplace_back([&, from] {
            // Parsing and serialising again gives compact text with the keys in alphabetical
            // order: from, query, size. "from" is therefore followed directly by a comma, and
            // matchBody finds it exactly as written above.
            auto answer = search(SearchJson::parse(
                "{\"query\":{\"offerType\":\"RENT\",\"location\":{}},\"from\":" + from + ",\"size\":1}"));
            std::lock_guard lock(mutex);
            arrived.push_back(std::to_string(answer.status) + " " + from);
        });
    }
    // All three requests must be held before the first release; otherwise one could still be on
    // its way and the order would depend on thread scheduling.
    ASSERT_TRUE(service->waitUntilHeld(3));
    for (const std::string from : {"200", "0", "100"}) {
        // The count is read before the release. Read afterwards, it might already include the
        // released answer, and the wait below would not end in time.
        const auto before = [&] {
            std::lock_guard lock(mutex);
            return arrived.size();
        }();
        ASSERT_TRUE(service->release("page " + from));
        // The next page is released only once this answer has been recorded. Two answers in flight
        // together could reach the lock in either order.
        ASSERT_TRUE(quelmo::test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return arrived.size() > before;
        }));
    }
    for (auto& client : clients) client.join();
    // The order of release, which differs from the order in which the clients were started.
    EXPECT_EQ(arrived, (std::vector<std::string>{"200 200", "200 0", "200 100"}));
}

TEST_F(SearchRoutes, ASkippedFaultLetsTheFirstRequestsPass) {
    ListingServiceFault fault;
    fault.route = "search/listings";
    fault.status = 503;
    // Of the matching requests the first two pass, the third gets the 503 and uses up the single
    // time, and the fourth passes again.
    fault.skip = 2;
    fault.times = 1;
    ASSERT_TRUE(service->setFault(fault));
    const SearchJson body{{"query", {{"offerType", "RENT"}, {"location", SearchJson::object()}}}, {"size", 0}};
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(search(body).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 503, 200}));
}

TEST_F(SearchRoutes, RecommendsSimilarListingsOfTheSameOfferAndCategory) {
    const auto& reference = searchSmallListings().records().front();
    auto answer =
        get("/recommendations/recommend-for-listing-exp", {{"ids", std::string(reference.id)}, {"model", "lightfm"}});
    // The reference is the first stored listing, and the checks below compare each recommendation
    // with its record in the test's own data.
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto recommended = answer.json()["recommended"];
    ASSERT_TRUE(recommended.is_array());
    EXPECT_FALSE(recommended.empty());
    EXPECT_LE(recommended.size(), 12u);
    for (const auto& id : recommended) {
        // The answer carries ids as numbers whereas records are keyed by text, so each one is
        // turned back into text for the lookup.
        ASSERT_TRUE(id.is_number_integer());
        const auto* record = searchSmallListings().find(std::to_string(id.get<long long>()));
        ASSERT_NE(record, nullptr);
        // A listing must not recommend itself, although it would be the most similar one of all.
        EXPECT_NE(record->id, reference.id);
        EXPECT_EQ(record->index.offerType, reference.index.offerType);
        EXPECT_EQ(record->index.objectCategory, reference.index.objectCategory);
    }
    // An id without a listing is no error and yields an empty list. An unsupported model or a
    // missing "ids" parameter, checked next, is refused with 400.
    EXPECT_EQ(get("/recommendations/recommend-for-listing-exp", {{"ids", "9999999999"}, {"model", "lightfm"}})
                  .json()["recommended"],
              SearchJson::array());
    EXPECT_EQ(get("/recommendations/recommend-for-listing-exp", {{"ids", "3000000001"}, {"model", "other"}}).status,
              400);
    EXPECT_EQ(get("/recommendations/recommend-for-listing-exp", {{"model", "lightfm"}}).status, 400);
}

}  // namespace
}  // namespace listingservice::test
