/*
 * Drives the location picker's view model with a recording location service and a hand-moved
 * clock, and checks the state it publishes. `make` builds the model; a test then sets a term or
 * calls a method, and `clock->advance` runs the work this scheduled, so an expectation placed
 * before the advance shows that nothing happened early. `advance(0)` runs what is already due,
 * while half a second or more also lets a throttled term through. Locale, authorization status and
 * geocoding source are process-wide and outlive a single test. The last test leaves the fixture
 * aside and queries a local listing service.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/ViewModel.hpp"
#include "Modules/Features/SearchLocationPicker/Tests/PickerTestSupport.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using corelocation::CLAuthorizationStatus;
using pickertest::idsOf;
using pickertest::location;
using pickertest::Locations;
using searchlocationpicker::CurrentLocationState;
using searchlocationpicker::ViewModel;

class PickerViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        // Other tests here leave the shared source authorized or denied, so each test has to start
        // from a known status.
        corelocation::CLLocationSource::shared().setAuthorizationStatus(CLAuthorizationStatus::notDetermined);
    }
    void TearDown() override {
        // The model goes first, then the clock runs what it left scheduled, while the fixture
        // members its callbacks use still exist.
        model.reset();
        clock->advance(0);
    }
    // Replaces any earlier model, but `service` and `completions` carry over, so their records add
    // up when a test calls this repeatedly.
    std::shared_ptr<ViewModel> make(Locations preselected = {}, std::vector<std::string> history = {},
                                    bool returning = false) {
        model = ViewModel::create(std::move(preselected), std::move(history), returning, service.service(),
                                  [this](Locations chosen) { completions.push_back(idsOf(chosen)); });
        return model;
    }
    // Moves the clock to `at` seconds after `base`.
    void at(double base, double seconds) { clock->advance(base + seconds - clock->uptime()); }

    foundation::ManualClock* clock = nullptr;
    pickertest::RecordingLocationService service;
    std::shared_ptr<ViewModel> model;
    std::vector<std::vector<std::string>> completions;
};

TEST_F(PickerViewModelTest, AfterConstructionThePreselectionIsKeptAndThePopularPlacesAreBuiltIn) {
    Locations preselected;
    // The nine ids run geo-0 to geo-6 and then geo-0 and geo-1 again: one more than the limit of
    // 8, with two duplicates.
    for (int i = 0; i < 9; ++i) preselected.push_back(location("geo-" + std::to_string(i % 7), "P"));
    make(preselected, {}, true);
    EXPECT_EQ(idsOf(model->selectedLocations.get()), idsOf(preselected)) << "beyond 8 and with duplicates";
    EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::loading());
    EXPECT_TRUE(model->returningUser.get());
    EXPECT_TRUE(model->matchingLocations.get().empty());
    const auto& popular = model->popularLocations.get();
    ASSERT_EQ(popular.size(), 14u);
    EXPECT_EQ(popular.front().id, "geo-city-lindmatt");
    int cantons = 0;
    for (const auto& l : popular) cantons += l.type == pickertest::GeoLocation::GeoLocationType::canton;
    EXPECT_EQ(cantons, 3);
    // A full second outlasts the throttle interval, so a search for the initial term would have
    // shown up by now.
    clock->advance(1);
    EXPECT_TRUE(service.calls().empty()) << "the empty initial term asks nothing";
}

// Terms typed faster than one per half second: the first passes at once, then
// the newest of each interval when it ends. Duplicates are dropped only
// between neighbours, before the throttle.
TEST_F(PickerViewModelTest, TypedTermsAreThrottledToTheNewestOfEachHalfSecond) {
    // Times are seconds after `base`. The typed ones are multiples of an eighth, which a double
    // holds exactly; this matters because the searched times are compared for exact equality.
    struct Row {
        const char* name;
        std::vector<std::pair<double, std::string>> typed;
        std::vector<std::pair<double, std::string>> searched;
    };
    // In the first row "Be" passes at 0 and opens an interval; "Bell" replaces "Bel" and goes out
    // at 0.5; "Belle", typed at 0.625, waits for 1.0. In the second row the neighbours Be, Bel, Be
    // all differ, so the final "Be" is searched again. The accented term of the last row is three
    // bytes and two code points but one grapheme, so counting bytes or code points would wrongly
    // search it.
    const std::vector<Row> rows = {
        {"first at once, newest of the interval at its end",
         {{0, "Be"}, {0.125, "Bel"}, {0.25, "Bell"}, {0.625, "Belle"}},
         {{0, "Be"}, {0.5, "Bell"}, {1.0, "Belle"}}},
        {"back to the first text within one interval searches it again",
         {{0, "Be"}, {0.125, "Bel"}, {0.25, "Be"}},
         {{0, "Be"}, {0.5, "Be"}}},
        {"the same text set again starts nothing", {{0, "Be"}, {1, "Be"}}, {{0, "Be"}}},
        {"one grapheme (e and a combining accent) asks nothing", {{0, "e\xCC\x81"}, {1, "x"}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A service for each row keeps the calls of earlier rows out of the comparison.
        pickertest::RecordingLocationService own;
        model = ViewModel::create({}, {}, false, own.service(), [](Locations) {});
        clock->advance(1);  // quiet after the initial empty term
        const double base = clock->uptime();
        for (const auto& [when, term] : row.typed) {
            at(base, when);
            model->searchTerm.set(term);
        }
        // The latest search expected is at 1.0, so stopping at 3 leaves time for a surplus one to
        // appear.
        at(base, 3);
        std::vector<std::pair<double, std::string>> searched;
        for (const auto& call : own.calls()) searched.emplace_back(call.at - base, call.term);
        EXPECT_EQ(searched, row.searched);
        // `model` belongs to the fixture and would outlive `own`, which ends with this iteration,
        // so it is dropped here.
        model.reset();
        clock->advance(0);
    }
}

TEST_F(PickerViewModelTest, ASupersededSearchIsCancelledAndNeverAssigned) {
    make();
    service.answer("Be", std::nullopt);  // held
    service.answer("Bel", Locations{location("geo-bel", "Bel")});
    // Lets the interval opened by the initial empty term pass, so that "Be" goes out at once.
    clock->advance(1);
    model->searchTerm.set("Be");
    clock->advance(0);
    ASSERT_EQ(service.terms(), std::vector<std::string>{"Be"});
    // Ends the interval opened by "Be"; without this step "Bel" would still be waiting at the next
    // `advance(0)`.
    clock->advance(0.5);
    model->searchTerm.set("Bel");
    clock->advance(0);
    auto calls = service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].token.stop_requested()) << "the older search is cancelled";
    EXPECT_EQ(idsOf(model->matchingLocations.get()), std::vector<std::string>{"geo-bel"});
    // The held call still delivers its answer although its stop was requested, so the model itself
    // has to discard it.
    ASSERT_TRUE(service.release("Be", Locations{location("geo-late", "Late")}));
    clock->advance(1);
    EXPECT_EQ(idsOf(model->matchingLocations.get()), std::vector<std::string>{"geo-bel"})
        << "the late answer is dropped";
}

TEST_F(PickerViewModelTest, AFailingSearchEmptiesTheSuggestions) {
    make();
    service.answer("Bel", Locations{location("geo-bel", "Bel")});
    // The answer is an error, not an empty list, so this covers the failure path.
    service.answer("Zz", foundation::Result<Locations>(foundation::cancellationError()));
    clock->advance(1);
    model->searchTerm.set("Bel");
    clock->advance(1);
    // Without a suggestion to clear, the final check would pass even if the failure were ignored.
    ASSERT_EQ(model->matchingLocations.get().size(), 1u);
    model->searchTerm.set("Zz");
    clock->advance(1);
    EXPECT_TRUE(model->matchingLocations.get().empty());
}

TEST_F(PickerViewModelTest, SelectionKeepsTheLimitAndIdentityAndRunsAfterTheCaller) {
    // Builds consecutive ids: `ids(5, 1)` is geo-5 alone, `ids(10, 5)` is geo-10 to geo-14.
    auto ids = [](int from, int count) {
        Locations list;
        for (int i = from; i < from + count; ++i) list.push_back(location("geo-" + std::to_string(i), "L"));
        return list;
    };
    struct Row {
        const char* name;
        Locations preselected;
        std::function<void(ViewModel&)> act;
        std::size_t expectedCount;
    };
    // With a limit of 8, six selected leave room for two of the five new ones. The deselect rows
    // pass an empty name, so a match can only come from the id.
    const std::vector<Row> rows = {
        {"a new location is appended", ids(0, 2), [&](ViewModel& m) { m.select(ids(5, 1)[0]); }, 3},
        {"an id already selected, even under another name, changes nothing", ids(0, 2),
         [](ViewModel& m) { m.select(location("geo-1", "Other name")); }, 2},
        {"with 8 selected nothing is added", ids(0, 8), [&](ViewModel& m) { m.select(ids(9, 1)[0]); }, 8},
        {"6 selected and 5 new: the first 2 are added", ids(0, 6), [&](ViewModel& m) { m.selectMultiple(ids(10, 5)); },
         8},
        {"duplicates within a list are added once",
         {},
         [&](ViewModel& m) {
             // The list is geo-3, geo-3, geo-4 and nothing is selected yet, so the repeat has to
             // be noticed while the list is being added, not only against the earlier selection.
             m.selectMultiple({ids(3, 1)[0], ids(3, 1)[0], ids(4, 1)[0]});
         },
         2},
        {"deselect removes every location of that id",
         {location("geo-1", "A"), location("geo-2", "B"), location("geo-1", "C")},
         [](ViewModel& m) { m.deselect(location("geo-1", "")); },
         1},
        {"deselecting what is not selected changes nothing", ids(0, 2),
         [](ViewModel& m) { m.deselect(location("geo-9", "")); }, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        make(row.preselected);
        row.act(*model);
        // The change is scheduled, so the old count still holds here and the new one only after
        // the clock has run.
        EXPECT_EQ(model->selectedLocations.get().size(), row.preselected.size()) << "not before the caller returns";
        clock->advance(0);
        EXPECT_EQ(model->selectedLocations.get().size(), row.expectedCount);
    }
    // The rows compare counts only; this repeats the 6 + 5 case to pin which locations are added
    // and in what order.
    make(ids(0, 6));
    model->selectMultiple(ids(10, 5));
    clock->advance(0);
    EXPECT_EQ(idsOf(model->selectedLocations.get()),
              (std::vector<std::string>{"geo-0", "geo-1", "geo-2", "geo-3", "geo-4", "geo-5", "geo-10", "geo-11"}));
}

TEST_F(PickerViewModelTest, CompleteHandsOneLocationOrTheWholeSelection) {
    make({location("geo-1", "A"), location("geo-2", "B")});
    // geo-9 is not part of the selection: a given location is handed over alone, while
    // `std::nullopt` stands for the whole selection.
    model->complete(location("geo-9", "C"));
    model->complete(std::nullopt);
    EXPECT_TRUE(completions.empty()) << "scheduled";
    clock->advance(0);
    EXPECT_EQ(completions, (std::vector<std::vector<std::string>>{{"geo-9"}, {"geo-1", "geo-2"}}));
    EXPECT_EQ(model->selectedLocations.get().size(), 2u) << "nothing is cleared";
}

// Each entry is looked up name by name in a task of its own; the entries land
// in the order their lookups finish.
TEST_F(PickerViewModelTest, RecentSearchesResolveEachEntryInTheOrderTheirLookupsFinish) {
    // Held answers let the test choose which entry finishes first.
    service.answer("Lindmatt", std::nullopt);
    // Two locations are found, but only the first ends up in the entry, as the last id check
    // shows.
    service.answer(" Pontval", Locations{location("geo-city-pontval", "Pontval"), location("geo-x", "X")});
    service.answer("Seerain", std::nullopt);
    service.answer("Nowhere", Locations{});
    service.answer("Broken", foundation::Result<Locations>(foundation::cancellationError()));
    make({}, {"Lindmatt, Pontval", "Seerain", "Nowhere,Broken"});
    clock->advance(0);
    // "Lindmatt" and "Seerain" are held, so their entries stop at the first name. "Nowhere" is
    // answered at once with an empty list, which lets "Broken" follow within the same advance.
    EXPECT_EQ(service.terms(), (std::vector<std::string>{"Lindmatt", "Seerain", "Nowhere", "Broken"}))
        << "entries side by side, names one after another";
    ASSERT_EQ(model->recentSearches.get().size(), 1u) << "the entry whose names all found nothing";
    EXPECT_TRUE(model->recentSearches.get()[0].locations.empty());
    // "Seerain" is released before "Lindmatt", so finishing order differs from history order and
    // the two cannot be confused.
    ASSERT_TRUE(service.release("Seerain", Locations{location("geo-city-seerain", "Seerain")}));
    clock->advance(0);
    // This answer lets the same entry go on to " Pontval", which is answered at once, so one
    // advance completes the entry.
    ASSERT_TRUE(service.release("Lindmatt", Locations{location("geo-city-lindmatt", "Lindmatt")}));
    clock->advance(0);
    EXPECT_EQ(service.terms().back(), " Pontval") << "split at the comma, untrimmed";
    const auto& recent = model->recentSearches.get();
    ASSERT_EQ(recent.size(), 3u);
    // Index 0 is the entry that found nothing, 1 is "Seerain", and 2 is the first history entry,
    // which finished last.
    EXPECT_EQ(idsOf(recent[1].locations), std::vector<std::string>{"geo-city-seerain"});
    EXPECT_EQ(idsOf(recent[2].locations), (std::vector<std::string>{"geo-city-lindmatt", "geo-city-pontval"}));
    EXPECT_NE(recent[1].id, recent[2].id);
}

TEST_F(PickerViewModelTest, FetchingTheCurrentLocationFollowsThePermission) {
    struct Row {
        CLAuthorizationStatus status;
        bool forced;
        CurrentLocationState expected;
        std::size_t requests;
    };
    // Only a forced fetch with an undetermined status asks for permission, and the state is idle
    // meanwhile. A denial is reported only when forced. With either authorized status the state is
    // loading and no request is made.
    const std::vector<Row> rows = {
        {CLAuthorizationStatus::notDetermined, false, CurrentLocationState::idle(), 0},
        {CLAuthorizationStatus::notDetermined, true, CurrentLocationState::idle(), 1},
        {CLAuthorizationStatus::denied, false, CurrentLocationState::idle(), 0},
        {CLAuthorizationStatus::denied, true, CurrentLocationState::invalidPermissions(), 0},
        {CLAuthorizationStatus::authorizedWhenInUse, false, CurrentLocationState::loading(), 0},
        {CLAuthorizationStatus::authorizedAlways, true, CurrentLocationState::loading(), 0},
    };
    auto& source = corelocation::CLLocationSource::shared();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.status)) + (row.forced ? " forced" : ""));
        source.setAuthorizationStatus(row.status);
        clock->advance(0);
        // A new model starts out loading, so idle and invalidPermissions must come from the fetch
        // itself, and before the clock moves.
        make();
        // The shared source keeps its requests across rows, so only the difference belongs to this
        // row.
        const auto before = source.authorizationRequests().size();
        model->fetchCurrentLocation(row.forced);
        EXPECT_EQ(model->currentLocationState.get(), row.expected);
        EXPECT_EQ(source.authorizationRequests().size() - before, row.requests);
    }
}

// Answers every reverse geocoding with one placemark of the given area.
class AreaGeocodingSource final : public corelocation::CLGeocodingSource {
public:
    // While this is empty the placemark carries no area. The test holds the same object as the
    // geocoder and fills it in midway.
    std::optional<std::string> area;
    int requests = 0;
    void reverseGeocodeLocation(const corelocation::CLLocation&, Reply reply) override {
        ++requests;
        corelocation::CLPlacemark placemark;
        placemark.subAdministrativeArea = area;
        // Replies before returning, so no answer is still pending once the call is over.
        reply(std::vector<corelocation::CLPlacemark>{placemark});
    }
    void geocodeAddressString(const std::string&, Reply reply) override {
        reply(std::vector<corelocation::CLPlacemark>{});
    }
};

TEST_F(PickerViewModelTest, APositionBecomesTheAreaOfItsPlacemarkThroughTheSearch) {
    auto geocoding = std::make_shared<AreaGeocodingSource>();
    corelocation::CLGeocoder::setGeocodingSource(geocoding);
    auto& source = corelocation::CLLocationSource::shared();
    source.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    // The area name found for a position becomes the search term, so this answer supplies the
    // location that ends up loaded.
    service.answer("Lindmatt", Locations{location("geo-canton-lindmatt", "Lindmatt")});
    make();
    model->fetchCurrentLocation(false);

    // Without an area the state stays loading and every new position asks again.
    source.deliverLocations({corelocation::CLLocation(44.5, -27.3)});
    clock->advance(0);
    EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::loading());
    EXPECT_FALSE(model->currentLocation());
    EXPECT_TRUE(service.calls().empty()) << "an empty term asks nothing";

    geocoding->area = "Lindmatt";
    // Two positions arrive in one delivery, yet the count rises only from 1 to 2: one lookup for
    // the delivery, not one for each position.
    source.deliverLocations({corelocation::CLLocation(44.5, -27.3), corelocation::CLLocation(44.6, -27.3)});
    clock->advance(0);
    EXPECT_EQ(geocoding->requests, 2);
    // The expected location has an empty name while the answer was named "Lindmatt", so equality
    // here does not depend on the name.
    EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::loaded(location("geo-canton-lindmatt", "")));
    ASSERT_TRUE(model->currentLocation());
    EXPECT_EQ(model->currentLocation()->id, "geo-canton-lindmatt");

    source.deliverLocations({corelocation::CLLocation(44.7, -27.3)});
    clock->advance(0);
    EXPECT_EQ(geocoding->requests, 2) << "updates stop once an area is found";

    // Asking again shows loading until the area is found anew; the old area stays meanwhile.
    model->fetchCurrentLocation(false);
    EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::loading());
    EXPECT_TRUE(model->currentLocation());
    source.deliverLocations({corelocation::CLLocation(44.7, -27.3)});
    clock->advance(0);
    // The new fetch took up position updates again, after the delivery before it had been ignored.
    EXPECT_EQ(geocoding->requests, 3);
    corelocation::CLGeocoder::setGeocodingSource(nullptr);
}

// The typed term reaches the listing service as typed, its reserved characters and blank included.
TEST(PickerSearchOverLoopback, ATermWithReservedCharactersReachesTheServiceIntact) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto listing = started.value();
    ASSERT_TRUE(listing->controlAnswer("DELETE", "requests"));
    auto root = quelmo::test::url(listing->baseURL());
    // Both roots are the local service's address, so the request goes there whichever of them is
    // used.
    qmservices::QuelmoAPI api(qmservices::detail::makeConfiguration(root, root), qmservices::QuelmoAPI::session());
    auto model = ViewModel::create({}, {}, false, api.locationsService(), [](Locations) {});
    // Unescaped, "&" would end the query parameter and "#" would start the fragment. The expected
    // form is %26 for "&", %23 for "#", %20 for the blank and %25 for "%".
    const std::string term = "B&e#l %";
    // The answer arrives on the network's thread.
    struct Outcome {
        std::mutex mutex;
        std::optional<foundation::Result<Locations>> result;
    };
    // The callback owns a share, so an answer that arrives after a failed wait still has somewhere
    // to go.
    auto done = std::make_shared<Outcome>();
    // Calling `search` directly bypasses the throttle, so no clock has to be moved.
    model->search(term, {}, foundation::Completion<Locations>([done](foundation::Result<Locations> r) {
                      std::lock_guard lock(done->mutex);
                      done->result = std::move(r);
                  }));
    // The lock is taken afresh for each poll and released in between; holding it throughout would
    // keep the callback from storing its result.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] {
        std::lock_guard lock(done->mutex);
        return done->result.has_value();
    }));
    std::lock_guard lock(done->mutex);
    ASSERT_TRUE(*done->result) << done->result->error()->localizedDescription();
    auto log = listing->controlAnswer("GET", "requests");
    ASSERT_TRUE(log);
    EXPECT_NE(log.value().find("name=B%26e%23l%20%25"), std::string::npos) << log.value();
    model.reset();
    EXPECT_TRUE(listing->stop());
}

}  // namespace
