/*
 * Tests the location search of QuelmoAPI, first over a stub session that answers on the calling
 * thread and then over the real session against servers on the loopback interface. The stub tests
 * fix the request URL, the accepted statuses and the way failures surface. The loopback tests swap
 * only the base URLs, so the real session and its default headers take part. The current locale is
 * shared between the tests and decides the language of a request, so a test that depends on it
 * sets it before running a search.
 */
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Data;
using foundation::Result;
using foundation::URL;
using foundation::URLRequest;
using qmservices::GeoLocation;
using qmservices::QuelmoAPI;

using Locations = std::vector<GeoLocation>;

using quelmo::test::url;

// Builds one result page whose total is the number of ids, while size stays at 20. The ids are
// pasted into the JSON without escaping, so they must not contain quotes or backslashes. An empty
// list gives "results":[], which is still a valid page.
std::string answer(const std::vector<std::string>& ids) {
    std::string results;
    for (const auto& id : ids) {
        // The separator goes in front of each entry except the first, since JSON allows no
        // trailing comma.
        if (!results.empty()) results += ",";
        results +=
            R"({"geoLocation":{"id":")" + id +
            R"(","type":"place","names":{"en":["Lyon"],"de":["Lyon"],"fr":["Lyon"],"it":["Lione"]},)"
            R"("urlNames":{"en":"l","de":"l","fr":"l","it":"l"},"qm5":{"en":"Lyon","de":"Lyon","fr":"Lyon","it":"Lione"}}})";
    }
    return R"({"from":0,"size":20,"total":)" + std::to_string(ids.size()) + R"(,"results":[)" + results + "]}";
}

// Answers every request at once with a fixed status and body, and records it.
class StubLoading final : public qmservices::URLDataLoading {
public:
    // Set these fields before the first request: data() reads them without taking the lock, which
    // guards only the recorded requests.
    int status = 200;
    std::string body = answer({"geo-1", "geo-2"});
    // When false, the answer is a plain URLResponse, which carries no status code for the caller
    // to check.
    bool httpResponse = true;
    // A non-null error takes precedence over status and body, and no response is produced.
    foundation::ErrorPtr failure;

    void data(const URLRequest& request, std::stop_token,
              foundation::Completion<groundwork::DataAndResponse> completion) const override {
        {
            // The request is recorded before the outcome is chosen, so failing requests are
            // counted too. The inner block releases the lock before the completion runs; a
            // completion that called requests() while it was held would deadlock, as std::mutex is
            // not recursive.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (failure) return completion(failure);
        std::shared_ptr<const foundation::URLResponse> response;
        if (httpResponse)
            response = foundation::HTTPURLResponse::create(*request.url(), status);
        else
            response =
                std::make_shared<const foundation::URLResponse>(*request.url(), "application/json", -1, std::nullopt);
        completion(groundwork::DataAndResponse(Data(std::string_view(body)), std::move(response)));
    }

    // Returns a copy made under the lock, so the caller can walk through it while further requests
    // arrive.
    std::vector<URLRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Both members are mutable because data() is const in the interface but still has to record.
    mutable std::mutex mutex_;
    mutable std::vector<URLRequest> requests_;
};

// Uses the production configuration, so the recorded URLs carry the production host although the
// stub sends nothing.
QuelmoAPI apiOver(std::shared_ptr<const qmservices::URLDataLoading> session) {
    return QuelmoAPI(QuelmoAPI::Configuration::production(), std::move(session));
}

// The stub completes on the calling thread.
Result<Locations> runNow(const QuelmoAPI& api, const std::string& name) {
    std::optional<Result<Locations>> out;
    api.locationsService()->execute(name, {}, [&out](Result<Locations> r) { out.emplace(std::move(r)); });
    // Without this check a completion that came late or not at all would lead to reading an empty
    // optional.
    if (!out) return foundation::NSError::withDescription("Test", 1, "did not complete at once");
    return std::move(*out);
}

// A real session completes on its delegate queue.
Result<Locations> runAndWait(const QuelmoAPI& api, const std::string& name) {
    // std::promise can only be moved, so sharing it keeps the callback copyable. It also keeps the
    // promise alive until both the waiting thread and the completing thread are done with it.
    auto done = std::make_shared<std::promise<Result<Locations>>>();
    auto future = done->get_future();
    api.locationsService()->execute(name, {}, [done](Result<Locations> r) { done->set_value(std::move(r)); });
    // After thirty seconds the whole process ends, because there is no Result to return and
    // future.get() would go on blocking.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the locations service did not complete";
        std::abort();
    }
    return future.get();
}

// Tests the error type first and its kind second, so a decoding or connection error gives false
// and is not mistaken for a refused response.
bool isInvalidResponse(const Result<Locations>& result) {
    const auto* error = result.errorAs<QuelmoAPI::Error>();
    return error && error->kind() == QuelmoAPI::Error::Case::invalidResponse;
}

}  // namespace

// The flag passed to remoteHost selects the account host when true and the API host when false.
// The sandbox configuration corresponds to the environment called test.
TEST(QuelmoAPIConfiguration, ProductionAndSandboxUseTheHostsOfTheRESTEndpoints) {
    using qmnetwork::QMBaseURL;
    const auto& production = QuelmoAPI::Configuration::production();
    const auto& sandbox = QuelmoAPI::Configuration::sandbox();
    EXPECT_EQ(production.baseURLs.api.absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(false, QMBaseURL::Environment::production)));
    EXPECT_EQ(production.baseURLs.account.absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(true, QMBaseURL::Environment::production)));
    EXPECT_EQ(sandbox.baseURLs.api.absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(false, QMBaseURL::Environment::test)));
    EXPECT_EQ(sandbox.baseURLs.account.absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(true, QMBaseURL::Environment::test)));
    // Equal addresses show that repeated calls return one object, not a fresh copy each time.
    EXPECT_EQ(&production, &QuelmoAPI::Configuration::production());
}

// One API object serves both runs while the locale changes between them, so the language has to be
// read when a search runs and not when the API is created.
TEST(QuelmoAPILocations, OneGetPerRunWithTheLanguageOfTheMomentAndTheNameAsTyped) {
    auto stub = std::make_shared<StubLoading>();
    auto api = apiOver(stub);
    auto service = api.locationsService();

    foundation::Locale::setCurrent(foundation::Locale("it_CH"));
    auto italian = runNow(api, "Lyon");
    ASSERT_TRUE(italian) << italian.error()->localizedDescription();
    foundation::Locale::setCurrent(foundation::Locale("es_ES"));
    auto spanish = runNow(api, "Saint-Étienne & co");
    ASSERT_TRUE(spanish);

    auto requests = stub->requests();
    ASSERT_EQ(requests.size(), 2U);
    std::string host =
        "https://" + std::string(qmnetwork::remoteHost(false, qmnetwork::QMBaseURL::Environment::production));
    EXPECT_EQ(requests[0].url()->absoluteString(), host + "/geo/locations?lang=it&name=Lyon");
    // Spanish is not among the languages of the answers (en, de, fr, it), and the request asks for
    // en instead. In the name, "É" is the UTF-8 bytes C3 89, and "&" becomes %26 so that the text
    // stays a single item.
    EXPECT_EQ(requests[1].url()->absoluteString(), host + "/geo/locations?lang=en&name=Saint-%C3%89tienne%20%26%20co");
    for (const auto& request : requests) {
        EXPECT_EQ(request.httpMethod(), "GET");
        EXPECT_EQ(request.timeoutInterval(), 60);
        // The request itself has no headers. The default ones are added by the real session, which
        // the stub replaces here.
        EXPECT_TRUE(request.allHTTPHeaderFields().empty());
        EXPECT_FALSE(request.httpBody());
    }
    ASSERT_EQ(italian->size(), 2U);
    EXPECT_EQ(italian.value()[0].id, "geo-1");
    EXPECT_EQ(italian.value()[1].id, "geo-2");
}

TEST(QuelmoAPILocations, OnlyStatus200To205Passes) {
    struct Case {
        int status;
        bool passes;
    };
    // The rows sit on both sides of each limit: 199 and 200 at the bottom, 205 and 206 at the top.
    // The body is the same valid page each time, so the status alone decides, and even 206, a
    // success code in HTTP, is refused.
    for (auto [status, passes] : {Case{200, true}, Case{201, true}, Case{205, true}, Case{206, false}, Case{199, false},
                                  Case{304, false}, Case{404, false}, Case{500, false}}) {
        auto stub = std::make_shared<StubLoading>();
        stub->status = status;
        auto result = runNow(apiOver(stub), "Lyon");
        if (passes) {
            EXPECT_TRUE(result) << status;
        } else {
            EXPECT_TRUE(isInvalidResponse(result)) << status;
        }
    }
}

TEST(QuelmoAPILocations, FailuresReachTheCallerAsTheyHappened) {
    auto notHttp = std::make_shared<StubLoading>();
    // The body would decode, but without an HTTP status the response cannot pass the check.
    notHttp->httpResponse = false;
    EXPECT_TRUE(isInvalidResponse(runNow(apiOver(notHttp), "Lyon")));

    auto offline = std::make_shared<StubLoading>();
    offline->failure = foundation::URLError::make(foundation::URLError::Code::notConnectedToInternet);
    auto failed = runNow(apiOver(offline), "Lyon");
    ASSERT_FALSE(failed);
    // The error given to the stub has to arrive itself, not wrapped in or replaced by
    // invalidResponse.
    EXPECT_EQ(failed.error(), offline->failure);

    auto garbled = std::make_shared<StubLoading>();
    // "results" is missing, and a total of 0 does not excuse that. The page from answer({})
    // further down has the key with an empty list and succeeds.
    garbled->body = R"({"from":0,"size":0,"total":0})";
    auto undecodable = runNow(apiOver(garbled), "Lyon");
    ASSERT_FALSE(undecodable);
    EXPECT_NE(undecodable.errorAs<foundation::DecodingError>(), nullptr);

    auto empty = std::make_shared<StubLoading>();
    empty->body = answer({});
    auto none = runNow(apiOver(empty), "Lyon");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(QuelmoAPILocations, EachReadIsANewServiceThatOutlivesTheAPI) {
    auto stub = std::make_shared<StubLoading>();
    groundwork::ServicePtr<std::string, Locations> first;
    groundwork::ServicePtr<std::string, Locations> second;
    {
        // The API object is destroyed at the end of this block, so the services must not refer
        // back to it when they run afterwards.
        auto api = apiOver(stub);
        first = api.locationsService();
        second = api.locationsService();
    }
    // Two reads give two distinct objects, so the service is not cached inside the API.
    EXPECT_NE(first, second);
    for (const auto& service : {first, second}) {
        std::optional<Result<Locations>> out;
        service->execute("Lyon", {}, [&out](Result<Locations> r) { out.emplace(std::move(r)); });
        ASSERT_TRUE(out && *out);
        EXPECT_EQ((*out)->size(), 2U);
    }
    EXPECT_EQ(stub->requests().size(), 2U);
}

TEST(QuelmoAPILocations, SearchesTheLocalListingServiceOverLoopback) {
    auto service = quelmo::test::ListingService::start();
    ASSERT_TRUE(service) << service.error()->localizedDescription();
    auto root = url(service.value()->baseURL());
    // The same local root stands in for both base URLs, so the search stays on the loopback
    // interface.
    QuelmoAPI api(qmservices::detail::makeConfiguration(root, root), QuelmoAPI::session());
    // An earlier test may have left another locale behind, and the names compared below can depend
    // on it.
    foundation::Locale::setCurrent(foundation::Locale("en_US"));

    auto found = runAndWait(api, "Bel");
    ASSERT_TRUE(found) << found.error()->localizedDescription();
    // An empty list would let the loop pass without having checked a single name.
    ASSERT_FALSE(found->empty());
    for (const auto& location : found.value()) {
        EXPECT_NE(location.name().find("Bel"), std::string::npos) << location.name();
    }

    // A valid body with a status outside 200...205 is still refused; 201 passes.
    ASSERT_TRUE(
        service.value()->setFault({.route = "geo/locations", .status = 206, .body = answer({"geo-x"}), .times = 1}));
    // The fault is set for one request (times = 1), and this search uses it up, so the next search
    // depends only on the fault set after it.
    EXPECT_TRUE(isInvalidResponse(runAndWait(api, "Bel")));
    ASSERT_TRUE(
        service.value()->setFault({.route = "geo/locations", .status = 201, .body = answer({"geo-x"}), .times = 1}));
    auto created = runAndWait(api, "Bel");
    ASSERT_TRUE(created) << created.error()->localizedDescription();
    ASSERT_EQ(created->size(), 1U);
    EXPECT_EQ(created.value()[0].id, "geo-x");
    // No body is given this time; the status is enough for the refusal.
    ASSERT_TRUE(service.value()->setFault({.route = "geo/locations", .status = 500, .times = 1}));
    EXPECT_TRUE(isInvalidResponse(runAndWait(api, "Bel")));
    EXPECT_TRUE(service.value()->stop());
}

TEST(QuelmoAPISession, EveryRequestCarriesTheThreeDefaultHeadersOfItsMoment) {
    // Time moves only when the test advances this clock, so headers generated just before a
    // request match those the session produces while sending it.
    auto& clock = quelmo::test::useManualClock();
    std::mutex mutex;
    // The listener's handler fills this list under the mutex, and the test reads it only after
    // stopping the listener.
    std::vector<quelmo::test::HttpHeaders> received;
    quelmo::test::LoopbackListener listener;
    listener.get("/geo/locations",
                 [&](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                     {
                         std::lock_guard lock(mutex);
                         received.push_back(request.headers);
                     }
                     response.setContent(answer({"geo-1"}), "application/json");
                 });
    listener.start();

    auto root = url(listener.url(""));
    QuelmoAPI api(qmservices::detail::makeConfiguration(root, root), QuelmoAPI::session());
    // Repeated calls must return the same session object, not build a new one for each API.
    EXPECT_EQ(QuelmoAPI::session().get(), QuelmoAPI::session().get());

    std::vector<qmnetwork::HeaderFields> expected;
    expected.push_back(qmnetwork::HttpHeadersGenerator().asDictionary());
    auto first = runAndWait(api, "Lyon");
    // Hours later the token is that of the new moment, not the one of the first request.
    clock.advance(3 * 3600);
    expected.push_back(qmnetwork::HttpHeadersGenerator().asDictionary());
    auto later = runAndWait(api, "Lyon");
    listener.stop();

    ASSERT_TRUE(first) << first.error()->localizedDescription();
    ASSERT_TRUE(later) << later.error()->localizedDescription();
    ASSERT_EQ(received.size(), 2U);
    for (std::size_t i = 0; i < received.size(); ++i) {
        // Only the generated fields are looked up, so headers that the HTTP client adds on its own
        // do not matter.
        for (const auto& [field, value] : expected[i]) {
            auto sent = received[i].find(field);
            ASSERT_NE(sent, received[i].end()) << field;
            EXPECT_EQ(sent->second, value) << field;
        }
    }
    // Without a difference between the two moments, the comparison above could not tell a fresh
    // header from one kept since the first request.
    EXPECT_NE(expected[0].at("X-App-Id"), expected[1].at("X-App-Id"));
}
