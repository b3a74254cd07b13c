#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoAreaService.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TestSupport/ListingService.hpp"

namespace qmservices {

// Reaches the request steps with explicit tickets, to run two calls' tasks in either order.
template <class Service>
struct GeoAreaServiceInspector {
    static std::uint64_t takeTicket(Service& service) { return service.takeTicket(); }
    static void requestWithName(Service& service, std::uint64_t ticket, std::string name,
                                foundation::UniqueFunction<void(typename Service::NameSuggestions)> resume) {
        service.requestWithName(ticket, std::move(name), std::move(resume));
    }
    static std::size_t runningRequests(const Service& service) {
        std::lock_guard lock(service.mutex_);
        return service.dataTasks_.size();
    }
};

}  // namespace qmservices

namespace {

using foundation::Result;
using foundation::URLProtocolStub;
using qmservices::GeoServiceResponse;

// Entities are the identifiers of the answer's locations; fails on one identifier when asked to.
struct IdentifierMapper {
    using JSONResponseType = GeoServiceResponse;
    using EntityType = std::string;
    std::optional<std::string> failFor;

    Result<std::vector<std::string>> convert(std::optional<GeoServiceResponse> response,
                                             std::optional<foundation::URL> /*url*/) const {
        std::vector<std::string> ids;
        if (!response) return ids;
        for (const auto& result : response->results) {
            if (failFor && result.geoLocation.id == *failFor)
                return groundwork::SimpleError::make("cannot map " + *failFor);
            ids.push_back(result.geoLocation.id);
        }
        return ids;
    }
};

using Service = qmservices::GeoAreaService<IdentifierMapper>;
using Inspector = qmservices::GeoAreaServiceInspector<Service>;
using Ids = std::vector<std::string>;

static_assert(qmservices::RemoteApiService<Service>);

std::string locationJSON(const std::string& id) {
    return R"({"id":")" + id +
           R"(","type":"zip","names":{"en":["x"],"de":["x"],"fr":["x"],"it":["x"]},)"
           R"("urlNames":{"en":"x","de":"x","fr":"x","it":"x"},"qm5":{"en":"x","de":"x","fr":"x","it":"x"}})";
}

// The "name" query item of a request.
std::string nameOf(const foundation::URLRequest& request) {
    auto components = foundation::URLComponents::create(request.url()->absoluteString());
    for (const auto& item : components->queryItems().value_or(std::vector<foundation::URLQueryItem>{})) {
        if (item.name == "name") return item.value.value_or("");
    }
    return {};
}

// Lines given to the service's logger, from any thread.
class LoggedLines {
public:
    Service::Logger logger() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A real URL session over the scripted transport: each name answers with the
// location "geo-<name>"; names listed in `held` wait until released, "fail" gets 500.
class ScriptedGeoAPI : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        stub = URLProtocolStub::create();
        stub->setFallbackHandler([this](const foundation::URLRequest& request) {
            auto name = nameOf(request);
            if (name == "fail") return URLProtocolStub::Answer::with(500, "{}");
            auto answer =
                URLProtocolStub::Answer::with(200, R"({"from":0,"size":20,"total":1,"results":[{"geoLocation":)" +
                                                       locationJSON("geo-" + name) + "}]}");
            std::lock_guard lock(mutex);
            answer.hold = held.contains(name);
            return answer;
        });
        auto configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        session = std::make_shared<qmnetwork::URLSessionQMSession>(foundation::URLSession::create(configuration));
        service = Service::create(IdentifierMapper{}, session);
        service->setLogger(logged.logger());
    }
    void TearDown() override { stub->releaseAll(); }

    void hold(const std::string& name) {
        std::lock_guard lock(mutex);
        held.insert(name);
    }
    bool waitUntil(const std::function<bool()>& predicate) {
        return foundation::RunLoop::main().runUntil(predicate, 30);
    }

    std::shared_ptr<URLProtocolStub> stub;
    std::shared_ptr<qmnetwork::URLSessionQMSession> session;
    std::shared_ptr<Service> service;
    LoggedLines logged;
    std::mutex mutex;
    std::set<std::string> held;
};

// What a completion got and where it ran.
template <class T>
struct Outcome {
    std::optional<T> value;
    bool onMainThread = false;
    bool onMainQueue = false;
    void set(T v) {
        onMainThread = foundation::Thread::isMainThread();
        onMainQueue = foundation::DispatchQueue::main()->isCurrent();
        value = std::move(v);
        done.store(true);
    }
    std::atomic<bool> done{false};
};

using Suggestions = std::pair<Ids, std::string>;

}  // namespace

TEST(GeoAreaServiceCreation, AServiceExistsOnlyBehindASharedPointer) {
    // A service its requests cannot reach weakly would answer every call with an empty list.
    EXPECT_FALSE((std::is_constructible_v<Service, IdentifierMapper, std::shared_ptr<qmnetwork::QMSession>>));
    EXPECT_FALSE(std::is_copy_constructible_v<Service>);
}

TEST_F(ScriptedGeoAPI, ByNameUnderTwoCharactersSendsNothingAndCancelsNothing) {
    hold("Be");
    Outcome<Suggestions> earlier, shorter, blankAndLetter;
    service->loadAreaSuggestionsWithName("Be", [&](Ids ids, std::string text) { earlier.set({ids, text}); });
    ASSERT_TRUE(waitUntil([&] { return stub->heldCount() == 1; }));
    service->loadAreaSuggestionsWithName("B", [&](Ids ids, std::string text) { shorter.set({ids, text}); });
    ASSERT_TRUE(waitUntil([&] { return shorter.done.load(); }));
    EXPECT_EQ(shorter.value, (Suggestions{{}, "B"}));
    EXPECT_TRUE(shorter.onMainQueue);
    EXPECT_EQ(stub->requestCount(), 1U);
    EXPECT_EQ(stub->cancelledCount(), 0U);

    stub->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return earlier.done.load(); }));
    EXPECT_EQ(earlier.value, (Suggestions{{"geo-Be"}, "Be"}));
    EXPECT_TRUE(earlier.onMainQueue);

    // A blank and a letter are two characters: sent with the blank.
    service->loadAreaSuggestionsWithName(" a", [&](Ids ids, std::string text) { blankAndLetter.set({ids, text}); });
    ASSERT_TRUE(waitUntil([&] { return blankAndLetter.done.load(); }));
    EXPECT_EQ(blankAndLetter.value, (Suggestions{{"geo- a"}, " a"}));
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(ScriptedGeoAPI, TwoCharactersAsTheUserSeesThemAreEnoughWhateverTheirCodePoints) {
    // Two letters with combining marks, and two flags of two code points each.
    for (const std::string& text :
         {std::string("e\u0301o\u0308"), std::string("\U0001F1E8\U0001F1ED\U0001F1EB\U0001F1F7")}) {
        Outcome<Suggestions> outcome;
        service->loadAreaSuggestionsWithName(text, [&](Suggestions s) { outcome.set(std::move(s)); });
        ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }));
        EXPECT_EQ(outcome.value->second, text);
        EXPECT_EQ(outcome.value->first, Ids{"geo-" + text});
    }
    // One flag is one character: the asynchronous form answers at once, on the calling thread.
    Outcome<Suggestions> single;
    service->loadAreaSuggestionsWithName("\U0001F1E8\U0001F1ED", [&](Suggestions s) { single.set(std::move(s)); });
    ASSERT_TRUE(single.done.load());
    EXPECT_TRUE(single.onMainThread);
    EXPECT_EQ(single.value, (Suggestions{{}, "\U0001F1E8\U0001F1ED"}));
    EXPECT_EQ(stub->requestCount(), 2U);
}

TEST_F(ScriptedGeoAPI, AnOlderCallWhoseTaskRunsLastNeitherSendsNorCancelsTheNewerOne) {
    hold("Newer");
    auto older = Inspector::takeTicket(*service);
    auto newer = Inspector::takeTicket(*service);
    Outcome<Suggestions> olderOutcome, newerOutcome;
    Inspector::requestWithName(*service, newer, "Newer", [&](Suggestions s) { newerOutcome.set(std::move(s)); });
    Inspector::requestWithName(*service, older, "Older", [&](Suggestions s) { olderOutcome.set(std::move(s)); });

    ASSERT_TRUE(olderOutcome.done.load());
    EXPECT_EQ(olderOutcome.value, (Suggestions{{}, "Older"}));
    ASSERT_TRUE(waitUntil([&] { return stub->heldCount() == 1; }));
    EXPECT_EQ(stub->requestCount(), 1U);
    EXPECT_EQ(stub->cancelledCount(), 0U);

    stub->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return newerOutcome.done.load(); }));
    EXPECT_EQ(newerOutcome.value, (Suggestions{{"geo-Newer"}, "Newer"}));
    EXPECT_TRUE(logged.lines().empty());
    EXPECT_EQ(Inspector::runningRequests(*service), 0U);
}

TEST_F(ScriptedGeoAPI, ANewerRequestCancelsTheEarlierOnesOfEveryForm) {
    hold("1003");
    hold("1004");
    Outcome<Ids> codes;
    service->loadAreaSuggestionsWithPostalCodes({"1003", "1004"}, [&](Ids ids) { codes.set(std::move(ids)); });
    ASSERT_TRUE(waitUntil([&] { return stub->heldCount() == 2; }));
    EXPECT_EQ(Inspector::runningRequests(*service), 1U);

    Outcome<Suggestions> byName;
    service->loadAreaSuggestionsWithName("Lind", [&](Suggestions s) { byName.set(std::move(s)); });
    ASSERT_TRUE(waitUntil([&] { return codes.done.load() && byName.done.load(); }));
    EXPECT_EQ(stub->cancelledCount(), 2U);
    EXPECT_EQ(codes.value, Ids{});
    EXPECT_FALSE(codes.onMainThread);  // a failure completes where the load result arrived
    EXPECT_EQ(byName.value, (Suggestions{{"geo-Lind"}, "Lind"}));
    auto lines = logged.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("Failed to load geo location data: HttpError(")) << lines[0];
    EXPECT_EQ(Inspector::runningRequests(*service), 0U);
}

TEST_F(ScriptedGeoAPI, PostalCodesGiveTheEntitiesOfTheCodesThatAnsweredOnTheMainQueue) {
    Outcome<Ids> none;
    service->loadAreaSuggestionsWithPostalCodes({}, [&](Ids ids) { none.set(std::move(ids)); });
    ASSERT_TRUE(none.done.load());
    EXPECT_TRUE(none.onMainThread);
    EXPECT_EQ(stub->requestCount(), 0U);

    Outcome<Ids> some;
    service->loadAreaSuggestionsWithPostalCodes({"1003", "fail", "1"}, [&](Ids ids) { some.set(std::move(ids)); });
    ASSERT_TRUE(waitUntil([&] { return some.done.load(); }));
    ASSERT_TRUE(some.value);
    std::set<std::string> got(some.value->begin(), some.value->end());
    EXPECT_EQ(got, (std::set<std::string>{"geo-1003", "geo-1"}));
    EXPECT_TRUE(some.onMainQueue);
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(ScriptedGeoAPI, AMapperFailureOnOneAnswerDropsThemAll) {
    service = Service::create(IdentifierMapper{"geo-1004"}, session);
    service->setLogger(logged.logger());
    Outcome<Ids> outcome;
    service->loadAreaSuggestionsWithPostalCodes({"1003", "1004"}, [&](Ids ids) { outcome.set(std::move(ids)); });
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }));
    EXPECT_EQ(outcome.value, Ids{});
    EXPECT_FALSE(outcome.onMainThread);
    EXPECT_EQ(logged.lines(),
              std::vector<std::string>{"Failed to load geo location data: Error Domain=Groundwork.SimpleError "
                                       "Code=1 \"cannot map geo-1004\""});
}

TEST_F(ScriptedGeoAPI, WithoutALoggerFailuresAreSilentAndCompleteTheSame) {
    service->setLogger(std::nullopt);
    Outcome<Suggestions> outcome;
    service->loadAreaSuggestionsWithName("fail", [&](Ids ids, std::string text) { outcome.set({ids, text}); });
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }));
    EXPECT_EQ(outcome.value, (Suggestions{{}, "fail"}));
    EXPECT_TRUE(outcome.onMainQueue);
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(ScriptedGeoAPI, AReleasedServiceStillCompletesEmptyAndLogsNothing) {
    hold("1003");
    Outcome<Ids> outcome;
    service->loadAreaSuggestionsWithPostalCodes({"1003"}, [&](Ids ids) { outcome.set(std::move(ids)); });
    ASSERT_TRUE(waitUntil([&] { return stub->heldCount() == 1; }));
    std::weak_ptr<Service> weak = service;
    service.reset();
    EXPECT_TRUE(weak.expired());
    stub->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }));
    EXPECT_EQ(outcome.value, Ids{});
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(ScriptedGeoAPI, PlacemarksSendTheirPostalCodeAndCompleteOffTheMainQueue) {
    using PlacemarkOutcome = std::pair<std::optional<Ids>, std::optional<std::string>>;
    Outcome<PlacemarkOutcome> noCode, shortCode, withCode;
    service->loadAreaSuggestionsWithPlacemark(corelocation::CLPlacemark{},
                                              [&](std::optional<Ids> ids, std::optional<std::string> code) {
                                                  noCode.set({ids, code});
                                              });
    corelocation::CLPlacemark one;
    one.postalCode = "8";
    service->loadAreaSuggestionsWithPlacemark(one, [&](std::optional<Ids> ids, std::optional<std::string> code) {
        shortCode.set({ids, code});
    });
    corelocation::CLPlacemark full;
    full.postalCode = "8001";
    full.locality = "Zürich";
    service->loadAreaSuggestionsWithPlacemark(full, [&](std::optional<Ids> ids, std::optional<std::string> code) {
        withCode.set({ids, code});
    });
    ASSERT_TRUE(waitUntil([&] { return noCode.done && shortCode.done && withCode.done; }));

    EXPECT_EQ(noCode.value, (PlacemarkOutcome{Ids{}, std::nullopt}));
    EXPECT_EQ(shortCode.value, (PlacemarkOutcome{Ids{}, "8"}));
    EXPECT_EQ(withCode.value, (PlacemarkOutcome{Ids{"geo-8001"}, "8001"}));
    for (const auto* outcome : {&noCode, &shortCode, &withCode}) EXPECT_FALSE(outcome->onMainThread);
    EXPECT_EQ(stub->requestCount(), 1U);
}

// MARK: Over loopback

namespace {

struct LocationsMapper {
    using JSONResponseType = GeoServiceResponse;
    using EntityType = qmservices::GeoLocation;
    Result<std::vector<qmservices::GeoLocation>> convert(std::optional<GeoServiceResponse> response,
                                                         std::optional<foundation::URL>) const {
        std::vector<qmservices::GeoLocation> locations;
        if (response) {
            for (auto& result : response->results) locations.push_back(std::move(result.geoLocation));
        }
        return locations;
    }
};

class LocalGeoAPI : public ::testing::Test {
protected:
    using Locations = std::vector<qmservices::GeoLocation>;

    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        service = qmservices::GeoAreaService<LocationsMapper>::create(LocationsMapper{},
                                                                      qmnetwork::URLSessionQMSession::shared());
        service->setLogger(logged.logger());
    }
    void TearDown() override {
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }
    bool waitUntil(const std::function<bool()>& predicate) {
        return foundation::RunLoop::main().runUntil(predicate, 30);
    }

    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<qmservices::GeoAreaService<LocationsMapper>> service;
    LoggedLines logged;
};

}  // namespace

TEST_F(LocalGeoAPI, ANewerQuerySupersedesTheOlderOneWhoseCompletionGetsTheEmptyList) {
    ASSERT_TRUE(listing->setFault({.route = "geo/locations", .delayUntilReleased = true, .times = 1}));
    Outcome<std::pair<Locations, std::string>> first, second;
    service->loadAreaSuggestionsWithName("Bel", [&](Locations found, std::string text) { first.set({found, text}); });
    ASSERT_TRUE(listing->waitUntilHeld(1));
    service->loadAreaSuggestionsWithName("Lindm", [&](Locations found, std::string text) {
        second.set({found, text});
    });
    ASSERT_TRUE(waitUntil([&] { return first.done && second.done; }));
    ASSERT_TRUE(listing->reset());

    EXPECT_TRUE(first.value->first.empty());
    EXPECT_EQ(first.value->second, "Bel");
    EXPECT_TRUE(first.onMainQueue);
    ASSERT_FALSE(second.value->first.empty());
    EXPECT_EQ(second.value->second, "Lindm");
    for (const auto& location : second.value->first) EXPECT_NE(location.name().find("Lindm"), std::string::npos);
    EXPECT_TRUE(second.onMainQueue);
    EXPECT_EQ(logged.lines().size(), 1U);
}

TEST_F(LocalGeoAPI, StoredIdentifiersResolveToTheirLocation) {
    Outcome<std::optional<qmservices::GeoLocation>> known, unknown, empty, failed;
    service->locationById<qmservices::GeoLocation>(
        "geo-canton-lindmatt", [&](std::optional<qmservices::GeoLocation> found) { known.set(std::move(found)); });
    service->locationById<qmservices::GeoLocation>(
        "geo-nowhere", [&](std::optional<qmservices::GeoLocation> found) { unknown.set(std::move(found)); });
    service->locationById<qmservices::GeoLocation>(
        "", [&](std::optional<qmservices::GeoLocation> found) { empty.set(std::move(found)); });
    ASSERT_TRUE(empty.done.load());
    EXPECT_TRUE(empty.onMainThread);
    ASSERT_TRUE(waitUntil([&] { return known.done && unknown.done; }));
    ASSERT_TRUE(known.value && *known.value);
    EXPECT_EQ((*known.value)->id, "geo-canton-lindmatt");
    EXPECT_EQ((*known.value)->legacyName(), "Lindmatt");
    EXPECT_FALSE(known.onMainThread);
    ASSERT_TRUE(unknown.value);
    EXPECT_FALSE(*unknown.value);

    ASSERT_TRUE(listing->setFault({.route = "geo/locations-by-id", .status = 503, .times = 1}));
    service->locationById<qmservices::GeoLocation>(
        "geo-canton-lindmatt", [&](std::optional<qmservices::GeoLocation> found) { failed.set(std::move(found)); });
    ASSERT_TRUE(waitUntil([&] { return failed.done.load(); }));
    EXPECT_FALSE(*failed.value);
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(LocalGeoAPI, PostalCodesOfThePlaceLoadTogether) {
    Outcome<Locations> outcome;
    service->loadAreaSuggestionsWithPostalCodes({"1003", "1006"},
                                                [&](Locations found) { outcome.set(std::move(found)); });
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }));
    std::set<std::string> ids;
    for (const auto& location : *outcome.value) ids.insert(location.id);
    EXPECT_TRUE(ids.contains("geo-zip-1003")) << ids.size();
    EXPECT_TRUE(ids.contains("geo-zip-1006")) << ids.size();
    EXPECT_TRUE(outcome.onMainQueue);
}
