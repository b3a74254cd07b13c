// The search mask's count over real HTTP to the local listing service, against
// a scan of the service's own data in this process.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/SearchMaskTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Value;
using quelmoapp::QMAGeoAreas;
using quelmoapp::SearchMaskViewController;

using quelmoapptest::CountRecorder;

// The index column of every listing of the small data set.
std::vector<Value> smallDataIndex() {
    // Rows that lack the column or do not parse are left out without a failure, so a caller should
    // check the size of the result before relying on it.
    std::vector<Value> index;
    std::istringstream lines(
        quelmo::test::gunzippedFile(quelmo::test::binaryDirectory() + "/ListingService.bundle/listings-small.tsv.gz"));
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find('\t');
        // In "17\t{}\tx" the tabs are at 2 and 5, so the column is the two characters from
        // position 3, "{}". Without any tab, first + 1 wraps round to 0 and this search finds none
        // either, so the row is skipped below.
        const auto second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        auto parsed = foundation::JSONSerialization::jsonObject(line.substr(first + 1, second - first - 1));
        if (parsed.ok()) index.push_back(parsed.value());
    }
    return index;
}

// A null range lets every listing through. A range that is set rejects a listing without the
// field, and both bounds are inclusive: from 3.5 accepts 3.5 and rejects 3. A missing bound leaves
// that side open.
bool inRange(const Value& listing, const Value& range, const char* field) {
    if (range.isNull()) return true;
    const auto value = listing[field].asDouble();
    if (!value) return false;
    if (auto from = range["from"].asDouble(); from && *value < *from) return false;
    if (auto to = range["to"].asDouble(); to && *value > *to) return false;
    return true;
}

// True as soon as the two lists share one value. Both arguments must be arrays, because they are
// dereferenced unchecked. An empty list matches nothing, so as a wanted list it rejects every
// listing and as an excluded list it rejects none.
bool listsAny(const Value& list, const Value& values) {
    for (const auto& wanted : *list.asArray()) {
        for (const auto& value : *values.asArray())
            if (value == wanted) return true;
    }
    return false;
}

// Counts the listings the query of the count request selects, by the service's documented rules
// for the members these searches send; any other member fails the scan.
std::int64_t bruteForceCount(const Value& query, const std::vector<Value>& index) {
    // A filter the scan did not apply would make its total too high and the mismatch hard to
    // explain, so an unknown member is reported by name. EXPECT is used because a fatal assertion
    // cannot return from a function with a result.
    for (const auto& member : *query.asDictionary()) {
        const std::string& key = member.key;
        EXPECT_TRUE(key == "offerType" || key == "categories" || key == "excludeCategories" || key == "location" || key == "numberOfRooms" ||
                    key == "monthlyRent" || key == "purchasePrice")
            << "the scan does not know the member " << key;
    }
    std::int64_t count = 0;
    for (const auto& listing : index) {
        // A listing without the flag counts as not deleted.
        if (listing["deleted"].asBool().value_or(false)) continue;
        if (listing["offerType"] != query["offerType"]) continue;
        if (query["categories"].isArray() && !listsAny(query["categories"], listing["categories"])) continue;
        if (query["excludeCategories"].isArray() && listsAny(query["excludeCategories"], listing["categories"]))
            continue;
        // Missing or empty tags mean no limit on the place. Otherwise one tag is enough, and it
        // may equal the listing's place, zip or district, so a city tag and a zip tag can stand in
        // the same list.
        if (const auto* tags = query["location"]["geoTags"].asArray(); tags && !tags->empty()) {
            bool inArea = false;
            for (const auto& tag : *tags)
                inArea = inArea || tag == listing["place"] || tag == listing["zip"] || tag == listing["district"];
            if (!inArea) continue;
        }
        // The ranges must all hold. One that the query leaves out reads as null and passes.
        if (!inRange(listing, query["numberOfRooms"], "numberOfRooms") ||
            !inRange(listing, query["monthlyRent"], "monthlyRent") ||
            !inRange(listing, query["purchasePrice"], "purchasePrice"))
            continue;
        ++count;
    }
    return count;
}

class SearchMaskOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        auto started = quelmo::test::ListingService::start();
        // When this or a later assertion fails, SetUp ends but TearDown still runs, which is why
        // the service is tested for null there.
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        ASSERT_TRUE(phone.start());
        mask = std::make_shared<SearchMaskViewController>();
        mask->setDelegate(recorder);
        phone.window()->setRootViewController(mask);
        ASSERT_TRUE(phone.settle());
    }
    void TearDown() override {
        // Settling comes first so that pending work can end while the service is still there to
        // answer it.
        EXPECT_TRUE(phone.settle());
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }
    // Waits for the next count and answers it.
    std::int64_t nextCount() {
        // Counts already recorded are not answered again, so call this after the action that
        // starts the count and before the main loop runs again. If several arrive during one wait
        // the last is returned, and -1 means that none came in time.
        const auto seen = recorder->counts.size();
        EXPECT_TRUE(quelmo::test::runMainUntil([&] { return recorder->counts.size() > seen; }));
        return recorder->counts.size() > seen ? recorder->counts.back() : -1;
    }
    // Encodes the mask's current parameter with the app's own payload code, so the scan applies
    // the filters the form really sends. The parameter is dereferenced, so the mask must already
    // have one.
    Value countQuery() {
        auto payload = quelmodal::SearchApiServiceObjc().service()->countPayload(*mask->currentSearchParams());
        auto tree = foundation::JSONEncoder().encodeToTree(foundation::EncodableRef(payload));
        EXPECT_TRUE(tree.ok());
        return tree.ok() ? tree.value()["query"] : Value();
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<CountRecorder> recorder = std::make_shared<CountRecorder>();
    std::shared_ptr<SearchMaskViewController> mask;
};

// The scan compares the tag with the listings' own fields; the name plays no part in the count.
QMAGeoAreas city(const char* name, const char* tag) {
    return {std::make_shared<quelmodal::QMDEGeoArea>(name, name, tag, quelmodal::GeoAreaType::place)};
}

TEST_F(SearchMaskOverLoopback, CountsEqualAScanOfTheData) {
    const auto index = smallDataIndex();
    // Guards the comparisons: with a file that could not be read the scan would find 0, and a
    // count of 0 would agree with it.
    ASSERT_GT(index.size(), 100u);

    mask->updateWithGeoAreas(city("Lisora", "geo-city-lisora"));
    const auto everything = nextCount();
    EXPECT_EQ(everything, bruteForceCount(countQuery(), index)) << "rent in Lisora";
    EXPECT_GT(everything, 0);

    mask->configuration()->findRowByName("search.rooms")->setRowValue(3.5);
    // Setting the row value does not start a count by itself; the mask reacts to this
    // notification.
    mask->configuration()->postConfigurationChangedNotification();
    const auto rooms = nextCount();
    EXPECT_EQ(rooms, bruteForceCount(countQuery(), index)) << "from 3.5 rooms";
    // A strictly smaller number proves that the rooms filter took effect; equal counts on both
    // sides could also come from ignoring it.
    EXPECT_LT(rooms, everything);

    mask->activateBuyTab();
    mask->updateWithGeoAreas(city("Bellecombe", "geo-city-bellecombe"));
    // Two counts are due here. Turning to buying starts one for Lisora, the location still set,
    // and the change to Bellecombe waits until that one is answered. The first result is dropped
    // and the second is compared.
    nextCount();
    EXPECT_EQ(nextCount(), bruteForceCount(countQuery(), index)) << "buying in Bellecombe";
}

TEST_F(SearchMaskOverLoopback, AFailedOrMalformedCountShowsZeroAndAHeldOneIsFollowedByTheEdit) {
    using Fault = quelmo::test::ListingServiceFault;
    // Each fault applies to one request, so it is used up before the next step. Both an error
    // status and an unreadable body must still reach the delegate, as a count of 0.
    for (const auto& fault : std::vector<Fault>{Fault{.route = "search/listings", .status = 500, .times = 1},
                       Fault{.route = "search/listings", .body = std::string(quelmo::test::ListingService::malformedBody), .times = 1}}) {
        ASSERT_TRUE(service->setFault(fault));
        mask->updateWithGeoAreas(city("Lisora", "geo-city-lisora"));
        EXPECT_EQ(nextCount(), 0);
    }

    ASSERT_TRUE(service->setFault({.route = "search/listings", .delayUntilReleased = true, .times = 1}));
    mask->updateWithGeoAreas(city("Lisora", "geo-city-lisora"));
    // Waiting until the service holds the request makes sure that the edit below falls in the
    // middle of a running count and not before it.
    ASSERT_TRUE(service->waitUntilHeld());
    mask->configuration()->findRowByName("search.rooms")->setRowValue(3.5);
    mask->configuration()->postConfigurationChangedNotification();
    ASSERT_TRUE(service->release());
    // One release yields two reports: first the held count without the rooms filter, then the one
    // started for the edit. Their order matters, as the comparison below expects the second to be
    // smaller.
    const auto held = nextCount();
    const auto followUp = nextCount();
    EXPECT_LT(followUp, held) << "the edit made during the held count is counted after it";
    EXPECT_EQ(followUp, bruteForceCount(countQuery(), smallDataIndex()));
}

}  // namespace
