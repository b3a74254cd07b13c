// Alert query strings read as searches, against a brute-force scan of the data
// set, and an alert's matches as the service reports them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestSupport/Harness.hpp"
#include "tools/listing-service/AlertQueryFilter.hpp"
#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

// The places and the geo index are kept with the listings because alertQueryFilter needs both to
// read a query, and searchListings needs the places again.
struct AlertMatchingData {
    ListingData listings;
    Places places;
    GeoIndex geo;
};

// The small data set is loaded on the first call and shared by later ones. The object is never
// deleted, so references into its records stay valid until the process ends.
const AlertMatchingData& alertMatchingData() {
    static const AlertMatchingData* data = [] {
        const auto directory = quelmo::test::binaryDirectory() + "/ListingService.bundle";
        std::string error;
        auto listings = ListingData::load(directory, ListingDataSet::small, error);
        auto places = Places::load(directory, error);
        auto geo = GeoIndex::load(directory, error);
        EXPECT_TRUE(listings && places && geo) << error;
        return new AlertMatchingData{std::move(*listings), std::move(*places), std::move(*geo)};
    }();
    return *data;
}

// Takes the path under test: alertQueryFilter turns the string into a filter and searchListings
// applies it. Sorting by id discards the creation order, so the result compares directly with that
// of alertBruteForce.
std::vector<std::string> alertMatches(const std::string& query) {
    const auto& data = alertMatchingData();
    std::vector<std::string> ids;
    for (const auto* record : searchListings(data.listings, data.places, alertQueryFilter(query, data.places, data.geo),
                                             SearchOrder{SearchSortType::dateCreated, true}))
        ids.emplace_back(record->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The expected answer, found without alertQueryFilter or searchListings. Deleted records are left
// out here, so the predicates need not check for them.
std::vector<std::string> alertBruteForce(const std::function<bool(const ListingIndex&)>& keep) {
    std::vector<std::string> ids;
    for (const auto& record : alertMatchingData().listings.records())
        if (!record.index.deleted && keep(record.index)) ids.emplace_back(record.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool alertHas(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A missing number stays distinct from 0, so a predicate can reject a listing that does not state
// it.
std::optional<double> alertNumberOf(const ListingIndex& index, const char* key) {
    auto found = index.numbers.find(key);
    if (found == index.numbers.end()) return std::nullopt;
    return found->second;
}

TEST(AlertQueryMatching, AQueryStringSelectsWhatItsSearchWouldSelect) {
    const auto& sample = alertMatchingData().listings.records().front().index;  // a rent attic flat
    // The index stores a zip with its prefix while the zip parameter takes the bare code:
    // "geo-zip-1234" gives "1234".
    const auto zipCode = sample.zip.substr(std::string("geo-zip-").size());
    const std::vector<std::string> flats{"APARTMENT",   "MAISONETTE",   "ATTIC_FLAT",    "ROOF_FLAT", "STUDIO",
                                         "SINGLE_ROOM", "TERRACE_FLAT", "BACHELOR_FLAT", "LOFT",      "ATTIC"};
    // One flat category is enough, but FURNISHED_FLAT overrules it: APARTMENT alone passes,
    // APARTMENT with FURNISHED_FLAT does not.
    auto isFlat = [&](const ListingIndex& i) {
        for (const auto& c : i.categories)
            if (alertHas(flats, c)) return !alertHas(i.categories, "FURNISHED_FLAT");
        return false;
    };
    struct Case {
        std::string query;
        std::function<bool(const ListingIndex&)> keep;
    };
    const std::vector<Case> cases = {
        {"lan=de&cht=rentflatonly&loc=" + sample.zip + "&ver=3",
         [&](const ListingIndex& i) { return i.offerType == "RENT" && isFlat(i) && i.zip == sample.zip; }},
        {"cht=rentflatonly&zip=" + zipCode + "&prf=1000&prt=4000&nrf=2",
         [&](const ListingIndex& i) {
             // Both rent bounds are inclusive, and a listing without a monthly rent or a room
             // count is left out.
             auto rooms = alertNumberOf(i, "numberOfRooms");
             return i.offerType == "RENT" && isFlat(i) && i.zip == sample.zip && i.monthlyRent &&
                    *i.monthlyRent >= 1000 && *i.monthlyRent <= 4000 && rooms && *rooms >= 2;
         }},
        {"cht=purchall&loc=&prf=500000&bal=true",
         [](const ListingIndex& i) {
             // The empty loc sets no condition on the place, so only offer type, price and balcony
             // count.
             return i.offerType == "BUY" && i.purchasePrice && *i.purchasePrice >= 500000 &&
                    alertHas(i.flags, "hasBalcony");
         }},
        {"cht=purchorrentall&loc=Hohenbrunn&avf=01.03.2026",
         [&](const ListingIndex& i) {
             // The place is given by name instead of by id, and either offer type is accepted. The
             // query writes the day first; the index is compared year first, where string order is
             // date order. A listing without a date counts as available.
             return alertMatchingData().places.contains("geo-city-hohenbrunn", i) &&
                    (!i.availableFrom || *i.availableFrom <= "2026-03-01");
         }},
        {"cht=rentall&obt=APPT%2C1&loc=geo-canton-hohenbrunn%2Cgeo-city-lindmatt",
         [&](const ListingIndex& i) {
             // %2C is an encoded comma. The two places are alternatives, so a listing in either
             // one is expected.
             const auto& places = alertMatchingData().places;
             return i.offerType == "RENT" && alertHas(i.categories, "APARTMENT") &&
                    (places.contains("geo-canton-hohenbrunn", i) || places.contains("geo-city-lindmatt", i));
         }},
        {"cht=rentall&loc=geo-city-nowhere", [](const ListingIndex&) { return false; }},
    };
    for (const auto& c : cases) {
        const auto expected = alertBruteForce(c.keep);
        EXPECT_EQ(alertMatches(c.query), expected) << c.query;
        // Only the last case, with its unknown place, may select nothing, so new cases go before
        // it. The address comparison works because c is a reference to the element; with a copy it
        // would never match.
        if (&c != &cases.back()) {
            EXPECT_FALSE(expected.empty()) << c.query << " selects something";
        }
    }
}

class AlertMatchesRoute : public ServiceTest {};

// Creates an alert over HTTP, then reads its matches through the control route and compares them
// with the same query run directly on the data.
TEST_F(AlertMatchesRoute, AnAlertKnowsItsListingsFromCreationOn) {
    const auto token = alertScopeToken(service->port());
    ASSERT_FALSE(token.empty());
    const auto bearer = "Bearer " + token;
    const std::string query = "cht=rentflatonly&loc=geo-city-hohenbrunn&ver=3";
    auto created = quelmo::test::httpCall(
        service->port(),
        {.method = "POST",
         .path = "/sns/inquiries",
         .headers = {{"Authorization", bearer}},
         .body =
             nlohmann::json{
                 {"name", "Flats"}, {"language", "de"}, {"recipient", "aa01"}, {"query", query}, {"channel", "ios"}}
                 .dump(),
         .contentType = "application/json"});
    // Stops the test here on failure, since the next line parses the body for the identifier.
    ASSERT_TRUE(created && created->status == 201);
    const auto id = nlohmann::json::parse(created->body)["identifier"].get<std::string>();
    auto matches = service->controlAnswer("GET", "alerts/" + id + "/matches");
    ASSERT_TRUE(matches.ok());
    const auto answer = nlohmann::json::parse(matches.value());
    auto listed = answer["matches"].get<std::vector<std::string>>();
    // Compared before the sort below, so the baseline must agree with the matches in order as well
    // as in content.
    EXPECT_EQ(answer["baseline"].get<std::vector<std::string>>(), listed);
    std::sort(listed.begin(), listed.end());
    // alertMatches reads the small data set, so the service has to yield the same ids for this
    // query as that set does.
    EXPECT_EQ(listed, alertMatches(query));
    // Without this, two empty lists would pass as equal.
    EXPECT_FALSE(listed.empty());
    // An unknown identifier has to fail instead of answering with an empty list.
    EXPECT_FALSE(service->controlAnswer("GET", "alerts/0000000000000000/matches").ok());
}

}  // namespace
}  // namespace listingservice::test
