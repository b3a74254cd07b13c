// The service-token client: the expiry rule on the manual clock, and the
// token request against the local listing service's token endpoint, which
// checks the client credential of the build settings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/CommonCrypto/CommonDigest.hpp"
#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoDAL/Classes/Helpers/CognitoTokenStore.hpp"
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Generated/ServiceCredentials.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using foundation::Date;
using quelmo::test::ListingServiceFault;
using quelmodal::CognitoTokenStore;
using quelmodal::QMDCognitoAuthenticationService;
using quelmodal::QMDServiceFactory;

// What the completion of one token request delivered. The call count lets a test tell an answer
// that has not come yet (0) from one given twice (2), which the two optionals alone could not
// show.
struct Answered {
    int calls = 0;
    std::optional<std::string> tokenType;
    std::optional<std::string> token;
};

// Turns the first 8 of the 32 digest bytes into 16 lowercase hex digits, high half first, so a
// byte 0xAF becomes "af". The tests compare the result for equality with the hashes in the listing
// service's log, so length and letter case have to match what the service writes there.
std::string sha256Prefix(std::string_view text) {
    unsigned char digest[32];
    commoncrypto::CC_SHA256(text.data(), static_cast<commoncrypto::CC_LONG>(text.size()), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string prefix;
    for (int i = 0; i < 8; ++i) {
        prefix.push_back(hex[digest[i] >> 4]);
        prefix.push_back(hex[digest[i] & 15]);
    }
    return prefix;
}

// The exact form body the client has to send. Its size and hash are both compared with the log, so
// a different field order or an escaped slash in the scope would fail the test just as a wrong
// value would.
std::string expectedBody() {
    return "grant_type=client_credentials&client_id=" + std::string(quelmodal::generated::tokenClientIdProd) +
           "&scope=sn/default";
}

class TokenClient : public ::testing::Test {
protected:
    // Initialised while the fixture is constructed, so the manual clock is in place before SetUp
    // of the derived fixture creates the service and before a test takes its first date.
    foundation::ManualClock& clock = quelmo::test::useManualClock();

    Date now() const { return foundation::Clock::current().now(); }
    // Counts back from the clock's present time, so the same argument gives a later date once a
    // test has advanced the clock.
    Date secondsAgo(double seconds) const { return Date(now().timeIntervalSinceReferenceDate - seconds); }

    /// A token issued `age` seconds ago with lifetime `ttl`, as an earlier run leaves it.
    static void storeToken(const std::string& token, std::optional<Date> issued, std::uint64_t ttl) {
        // The token goes to the token store, while its date, lifetime and type go to the user
        // defaults. The service needs both halves to judge a token from an earlier run.
        CognitoTokenStore().persistToken(token);
        auto defaults = foundation::UserDefaults::standardUserDefaults();
        // Without an issue date a null value is written under the key instead of leaving it alone,
        // so a date from before cannot make the token look fresh.
        defaults->set(issued ? foundation::Value(*issued) : foundation::Value(),
                      QMDCognitoAuthenticationService::lastAuthenticationDateKey);
        defaults->set(foundation::Value(ttl), QMDCognitoAuthenticationService::accessTokenTTLKey);
        defaults->set(foundation::Value("Bearer"), QMDCognitoAuthenticationService::tokenTypeKey);
    }

    // Starts a retrieval and returns without waiting. The completion holds its own reference to
    // the record, so it can still write to it when the answer comes after this method has
    // returned. With a valid token the count is already 1 on return; otherwise it stays 0 until
    // the clock is run.
    std::shared_ptr<Answered> retrieve(QMDCognitoAuthenticationService& service) {
        auto answered = std::make_shared<Answered>();
        service.retrieveAccessToken(
            [answered](const std::optional<std::string>& type, const std::optional<std::string>& token) {
                ++answered->calls;
                answered->tokenType = type;
                answered->token = token;
            });
        return answered;
    }
};

// A lifetime of 31 s or more ends 30 s early, a shorter one is used in full. The expiry check also
// counts an age equal to the limit as expired.
TEST_F(TokenClient, ExpiryKeepsA30SecondMarginOnlyForLifetimesOfAtLeast31Seconds) {
    auto service = QMDCognitoAuthenticationService::initWithWebService(qmcore::QMCNWebService::create(
        std::nullopt, std::nullopt, *foundation::URL::create("https://auth.example.test/oauth2/token"), "apple", {}));
    EXPECT_EQ(service->accessTokenTTL(), 3600u);
    struct Case {
        std::uint64_t ttl;
        double age;
        bool expired;
    };
    // The rows sit on both sides of each limit. 3600 - 30 = 3570, so age 3569 is valid and 3570 is
    // not. 31 - 30 = 1, so 0.5 is valid and 1 is not. With 20 or 30 no margin is taken: 19 and
    // 29.9 are still valid, 20 of 20 is expired.
    const Case cases[] = {{3600, 3569, false}, {3600, 3570, true}, {20, 19, false},  {20, 20, true},
                          {31, 0.5, false},    {31, 1, true},      {30, 29.9, false}};
    for (const auto& c : cases) {
        // With a token already in memory, lifetime and age are what decides each row.
        service->setAccessToken("in-memory");
        service->setAccessTokenTTL(c.ttl);
        service->setLastAuthenticationDate(secondsAgo(c.age));
        EXPECT_EQ(service->isAccessTokenExpired(), c.expired) << c.ttl << " s lifetime, " << c.age << " s old";
    }

    // A valid token is answered at once, with the stored type.
    service->setTokenType("Bearer");
    service->setAccessTokenTTL(3600);
    service->setLastAuthenticationDate(secondsAgo(10));
    // Nothing runs the clock between this call and the count check, so a count of 1 shows that the
    // completion ran inside the call.
    auto answered = retrieve(*service);
    EXPECT_EQ(answered->calls, 1);
    EXPECT_EQ(answered->tokenType, "Bearer");
    EXPECT_EQ(answered->token, "in-memory");

    foundation::URLRequest request(*foundation::URL::create("https://api.example.test/sns/inquiries"));
    service->provideRequestWithAccessInformation(request);
    EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "Bearer in-memory");
}

// The stored token is loaded lazily: the expiry check fetches it, not the creation of the service.
// The order of the three expectations therefore matters, since accessToken() is empty before
// isAccessTokenExpired() and filled after it.
TEST_F(TokenClient, TokenOfAnEarlierRunComesFromTheKeychainWhileItsLifetimeLasts) {
    storeToken("earlier-run-token", secondsAgo(100), 3600);
    auto service = QMDCognitoAuthenticationService::initWithWebService(qmcore::QMCNWebService::create(
        std::nullopt, std::nullopt, *foundation::URL::create("https://auth.example.test/oauth2/token"), "apple", {}));
    EXPECT_EQ(service->accessToken(), std::nullopt);
    EXPECT_FALSE(service->isAccessTokenExpired());
    EXPECT_EQ(service->accessToken(), "earlier-run-token");
}

// Runs the client made by the factory against a listing service started afresh for each test. The
// service object exists before a test stores a token, so the tests rely on it reading the stored
// date and lifetime when asked, not when created.
class TokenEndpoint : public TokenClient {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        service = QMDServiceFactory::cognitoAuthenticationService();
        ASSERT_TRUE(service);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a failed assertion in SetUp, and then there may be
        // no listing service to stop.
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }

    // Runs the clock until each record has been answered at least once, or gives up at the limit
    // of 60 and returns false. It accepts more than one answer, so callers check the exact count
    // themselves.
    bool waitFor(const std::vector<std::shared_ptr<Answered>>& answers) {
        return clock.runUntil(
            [&] { return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->calls > 0; }); },
            60);
    }
    std::shared_ptr<Answered> retrieveAndWait() {
        auto answered = retrieve(*service);
        EXPECT_TRUE(waitFor({answered}));
        EXPECT_EQ(answered->calls, 1);
        return answered;
    }
    // Reads the listing service's request log and keeps the entries for the token endpoint, so
    // other traffic does not disturb the counts. If the log cannot be fetched, the expectation
    // fails and an empty list is used.
    nlohmann::json tokenRequests() {
        auto log = listing->controlAnswer("GET", "requests");
        EXPECT_TRUE(log);
        nlohmann::json requests = nlohmann::json::array();
        for (const auto& entry : nlohmann::json::parse(log ? log.value() : "[]", nullptr, false)) {
            if (entry["target"] == "/oauth2/token") requests.push_back(entry);
        }
        return requests;
    }

    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<QMDCognitoAuthenticationService> service;
};

TEST_F(TokenEndpoint, ThreeCallersWithAnExpiredTokenShareOneRequestAndItsToken) {
    // Shows that the factory's client points at the server started for this test; otherwise the
    // log checks below would say nothing about it.
    EXPECT_EQ(service->webService()->baseURL().absoluteString(), listing->baseURL() + "/oauth2/token");
    // Holding the answer back keeps the first request open while the other two callers arrive, so
    // the overlap does not depend on timing. The fault applies to one request.
    ASSERT_TRUE(listing->setFault({.route = "oauth2/token", .delayUntilReleased = true, .times = 1}));
    std::vector<std::shared_ptr<Answered>> answers;
    for (int i = 0; i < 3; ++i) answers.push_back(retrieve(*service));
    // Three callers but a count of 2: the caller that started the request is not counted, only
    // those who joined it.
    EXPECT_EQ(service->pendingCompletionCount(), 2u);
    // The release comes only after the request has reached the server and is held there.
    ASSERT_TRUE(listing->waitUntilHeld(1));
    ASSERT_TRUE(listing->release());
    ASSERT_TRUE(waitFor(answers));

    ASSERT_TRUE(answers[0]->token);
    for (const auto& answered : answers) {
        EXPECT_EQ(answered->calls, 1);
        EXPECT_EQ(answered->tokenType, "Bearer");
        EXPECT_EQ(answered->token, answers[0]->token);
    }
    EXPECT_EQ(service->pendingCompletionCount(), 0u);
    EXPECT_EQ(CognitoTokenStore().token(), answers[0]->token);
    EXPECT_EQ(service->accessTokenTTL(), 3600u);
    // An exact comparison works because the test itself has not advanced the manual clock since
    // the answer.
    EXPECT_EQ(service->lastAuthenticationDate(), now());

    auto requests = tokenRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["contentType"], "application/x-www-form-urlencoded");
    // The log holds the body's size and hash rather than its text, so the body is checked through
    // both.
    EXPECT_EQ(requests[0]["bodySize"], expectedBody().size());
    EXPECT_EQ(requests[0]["bodySha256"], sha256Prefix(expectedBody()));
    EXPECT_EQ(requests[0]["authorization"]["scheme"], "Basic");
    // HTTP Basic authentication: the Base64 form of "id:secret" after the scheme name. The logged
    // hash covers the whole header value, including "Basic ".
    const std::string basic =
        "Basic " + foundation::base64EncodedString(std::string(quelmodal::generated::tokenClientIdProd) + ":" +
                                                   std::string(quelmodal::generated::tokenClientSecretProd));
    // Compared inside EXPECT_TRUE, which on failure prints the expression and not the two hashes.
    EXPECT_TRUE(requests[0]["authorization"]["sha256"] == sha256Prefix(basic));

    // Still valid: answered at once, without a request.
    auto again = retrieve(*service);
    EXPECT_EQ(again->calls, 1);
    EXPECT_EQ(again->token, answers[0]->token);
    EXPECT_EQ(tokenRequests().size(), 1u);
}

TEST_F(TokenEndpoint, AFailedRequestAnswersEveryCallerWithNeitherAndKeepsTheStoredToken) {
    // At age 4000 of a 3600 s lifetime the token is past its limit of 3570 s, so the first call
    // has to send a request.
    storeToken("expired-token", secondsAgo(4000), 3600);
    ASSERT_TRUE(listing->setFault({.route = "oauth2/token", .status = 503, .delayUntilReleased = true, .times = 1}));
    std::vector<std::shared_ptr<Answered>> answers;
    for (int i = 0; i < 3; ++i) answers.push_back(retrieve(*service));
    ASSERT_TRUE(listing->waitUntilHeld(1));
    ASSERT_TRUE(listing->release());
    ASSERT_TRUE(waitFor(answers));
    for (const auto& answered : answers) {
        EXPECT_EQ(answered->calls, 1);
        EXPECT_EQ(answered->tokenType, std::nullopt);
        EXPECT_EQ(answered->token, std::nullopt);
    }
    // Token and date both stay as they were. Had the failure moved the date forward, the expired
    // token would count as fresh on the next call.
    EXPECT_EQ(CognitoTokenStore().token(), "expired-token");
    EXPECT_EQ(service->lastAuthenticationDate(), secondsAgo(4000));
    EXPECT_EQ(tokenRequests().size(), 1u);

    // The token was expired already, so the next call tries again and succeeds.
    clock.advance(2);
    // The fault was set for one request, so this one gets the endpoint's ordinary answer.
    auto renewed = retrieveAndWait();
    ASSERT_TRUE(renewed->token);
    EXPECT_NE(renewed->token, "expired-token");
    EXPECT_EQ(CognitoTokenStore().token(), renewed->token);
}

TEST_F(TokenEndpoint, UnusableAnswersStoreNothingAndAnswerNeither) {
    storeToken("expired-token", secondsAgo(4000), 3600);
    // In order: a refused request, a page instead of JSON, JSON whose root is a list, an object
    // without access_token, a malformed body and a dropped connection. Each fault serves one
    // request, so every round meets its own.
    const ListingServiceFault faults[] = {
        {.route = "oauth2/token", .status = 401, .times = 1},
        {.route = "oauth2/token", .body = "<html><body>Sign in</body></html>", .contentType = "text/html", .times = 1},
        {.route = "oauth2/token", .body = R"(["access_token","abc"])", .times = 1},
        {.route = "oauth2/token", .body = R"({"token_type":"Bearer","expires_in":3600})", .times = 1},
        {.route = "oauth2/token", .body = std::string(quelmo::test::ListingService::malformedBody), .times = 1},
        {.route = "oauth2/token", .drop = true, .times = 1},
    };
    int index = 0;
    for (const auto& fault : faults) {
        ASSERT_TRUE(listing->setFault(fault));
        auto answered = retrieveAndWait();
        EXPECT_EQ(answered->tokenType, std::nullopt) << "fault " << index;
        EXPECT_EQ(answered->token, std::nullopt) << "fault " << index;
        EXPECT_EQ(CognitoTokenStore().token(), "expired-token") << "fault " << index;
        // The stored date stays fixed while each round adds 2 s, so its age is 4000 s in round 0
        // and 4010 s in round 5.
        EXPECT_EQ(service->lastAuthenticationDate(), secondsAgo(4000 + 2.0 * index)) << "fault " << index;
        EXPECT_EQ(service->tokenType(), "Bearer") << "fault " << index;
        // Past the session manager's one-second repeat window.
        clock.advance(2);
        ++index;
    }
    // Six faults and six requests: the client does not retry by itself after a failure.
    EXPECT_EQ(tokenRequests().size(), std::size(faults));
}

TEST_F(TokenEndpoint, AnAnswerWithoutLifetimeOrTypeIsUsedOnceAndRenewedOnTheNextCall) {
    ASSERT_TRUE(listing->setFault({.route = "oauth2/token", .body = R"({"access_token":"short-lived"})", .times = 1}));
    auto first = retrieveAndWait();
    EXPECT_EQ(first->token, "short-lived");
    EXPECT_EQ(first->tokenType, std::nullopt);
    // A missing lifetime becomes 0 and does not fall back to the 3600 a new service starts with.
    // Age 0 already reaches a limit of 0, so the token is handed to its caller but expired for the
    // next one.
    EXPECT_EQ(service->accessTokenTTL(), 0u);
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults()->objectForKey(
                  QMDCognitoAuthenticationService::accessTokenTTLKey),
              foundation::Value());
    EXPECT_TRUE(service->isAccessTokenExpired());

    clock.advance(2);
    auto second = retrieveAndWait();
    ASSERT_TRUE(second->token);
    EXPECT_NE(second->token, "short-lived");
    EXPECT_EQ(second->tokenType, "Bearer");
    EXPECT_EQ(tokenRequests().size(), 2u);
}

TEST_F(TokenEndpoint, LifetimeRunsOutOnTheManualClockAndATokenOnlyInTheKeychainIsRenewed) {
    // Without an issue date the age is unknown, and the client requests a new token although the
    // stored one has a lifetime of 3600 s.
    storeToken("keychain-only", std::nullopt, 3600);
    ASSERT_TRUE(listing->controlAnswer("POST", "token-lifetime", R"({"seconds":20})"));
    auto first = retrieveAndWait();
    ASSERT_TRUE(first->token);
    EXPECT_NE(first->token, "keychain-only");
    EXPECT_EQ(service->accessTokenTTL(), 20u);

    // 20 s is too short for the margin, so the token still serves at age 19 and is renewed at age
    // 20.
    clock.advance(19);
    EXPECT_EQ(retrieve(*service)->token, first->token);
    EXPECT_EQ(tokenRequests().size(), 1u);
    clock.advance(1);
    auto renewed = retrieveAndWait();
    ASSERT_TRUE(renewed->token);
    EXPECT_NE(renewed->token, first->token);
    EXPECT_EQ(tokenRequests().size(), 2u);
}

}  // namespace
