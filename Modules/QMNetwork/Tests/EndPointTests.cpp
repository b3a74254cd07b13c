/*
 * Checks how endpoints become URLs: which host serves a call, and how path and query text is
 * percent-encoded. The stored environment, the mock root and the current locale are process-wide
 * state that the factories read while building an endpoint, so a test sets them first and builds
 * afterwards. The fixture prepares and resets that state around its tests. A table of factories
 * runs under several settings, and the expected URLs take their hosts from remoteHost, so no
 * product host name is repeated for them.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Foundation/Value.hpp"

namespace {

using foundation::Value;
using qmnetwork::HttpEndpoint;
using qmnetwork::QMBaseURL;
using Environment = QMBaseURL::Environment;

struct CatalogueCase {
    const char* factory;
    // A function rather than a finished endpoint, because the endpoint captures environment and
    // mock root when built; each loop calls it after changing the settings.
    std::function<HttpEndpoint()> make;
    // Already percent-encoded and starting with a slash, so that it can be appended directly to a
    // scheme and host.
    const char* pathAndQuery;
    // True when the accounts host is expected; passed to remoteHost as its first argument.
    bool accounts;
};

// The geoLocation rows expect lang=en and therefore rely on the locale set in SetUp. Commas and
// "@" stay unescaped in query values, as "ids=11,12" shows.
std::vector<CatalogueCase> catalogue() {
    return {
        {"searchListings", [] { return HttpEndpoint::searchListings(); }, "/search/listings", false},
        {"listings", [] { return HttpEndpoint::listings("11,12"); }, "/listings/listings?ids=11,12", false},
        {"alerts", [] { return HttpEndpoint::alerts("ann@example.test"); }, "/sns/inquiries?recipient=ann@example.test",
         false},
        {"createAlert", [] { return HttpEndpoint::createAlert(); }, "/sns/inquiries", false},
        {"alert", [] { return HttpEndpoint::alert("77"); }, "/sns/inquiries/77", false},
        {"updateToken", [] { return HttpEndpoint::updateToken("abc"); }, "/sns/devices/abc/updateToken", false},
        {"contactInquiry", [] { return HttpEndpoint::contactInquiry(); }, "/inquiries/contact-request", false},
        {"preSignin", [] { return HttpEndpoint::preSignin(); }, "/api/pre-sign-in", true},
        {"existingEmailCheck", [] { return HttpEndpoint::existingEmailCheck(); }, "/api/existing-email-verification",
         true},
        {"forgotPassword", [] { return HttpEndpoint::forgotPassword(); }, "/api/forgot-password", true},
        {"signUp", [] { return HttpEndpoint::signUp(); }, "/api/sign-up/private", true},
        {"deleteAccount", [] { return HttpEndpoint::deleteAccount("42"); }, "/api/delete-user?personId=42", true},
        {"recommendations", [] { return HttpEndpoint::recommendations("5,6", "m2"); },
         "/recommendations/recommend-for-listing-exp?ids=5,6&model=m2", false},
        {"location", [] { return HttpEndpoint::location("geo-city-a"); }, "/geo/locations-by-id?ids=geo-city-a", false},
        {"geoLocation", [] { return HttpEndpoint::geoLocation("Lind", std::nullopt); },
         "/geo/locations?lang=en&name=Lind", false},
        {"geoLocation with types", [] { return HttpEndpoint::geoLocation("Lind", std::string("city,canton")); },
         "/geo/locations?lang=en&name=Lind&types=city,canton", false},
    };
}

// Takes a Value instead of an Environment so that tests can also store unknown texts and non-text
// values. A default Value stands for no selection.
void storeEnvironment(Value value) {
    foundation::UserDefaults::standardUserDefaults()->set(std::move(value), qmnetwork::environmentSelectedKey);
}

// nullopt means no mock root, while an empty string is a root that is present but refused.
void setMockRoot(std::optional<std::string> root) {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(std::string(qmnetwork::apiBaseUrlVariable),
                                                                  std::move(root));
}

class EndpointUrl : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        // Needed before each test because TearDown leaves the mock root alone; one left by an
        // earlier test would replace the remote host in the next.
        setMockRoot(std::nullopt);
    }
    void TearDown() override {
        foundation::Locale::setCurrent(std::nullopt);
        // Later tests that store nothing expect production, so a leftover "TEST" would send them
        // to the wrong host.
        storeEnvironment(Value());
    }
};

TEST_F(EndpointUrl, CatalogueUsesTheHostOfItsKindInTheSelectedEnvironment) {
    // Only the stored text "TEST" leads to the test hosts here; an absent value, an unknown text
    // and a number all end at production.
    const struct {
        const char* label;
        Value stored;
        Environment expected;
    } settings[] = {
        {"unset", Value(), Environment::production},
        {"TEST", Value("TEST"), Environment::test},
        {"PROD", Value("PROD"), Environment::production},
        {"another text", Value("STAGE"), Environment::production},
        {"not a text", Value(std::int64_t{1}), Environment::production},
    };
    for (const auto& setting : settings) {
        storeEnvironment(setting.stored);
        EXPECT_EQ(HttpEndpoint::selectedEnvironment(), setting.expected) << setting.label;
        for (const auto& c : catalogue()) {
            const auto endpoint = c.make();
            EXPECT_EQ(endpoint.environment, setting.expected) << c.factory << " " << setting.label;
            const std::string expected =
                "https://" + std::string(qmnetwork::remoteHost(c.accounts, setting.expected)) + c.pathAndQuery;
            EXPECT_EQ(endpoint.url().absoluteString(), expected) << c.factory << " " << setting.label;
        }
    }
}

TEST_F(EndpointUrl, RemoteHostsDifferByKindAndEnvironment) {
    // A set drops duplicates, so a size of four proves that no two combinations of kind and
    // environment share a host.
    const std::set<std::string> hosts{std::string(qmnetwork::remoteHost(false, Environment::test)),
                                      std::string(qmnetwork::remoteHost(false, Environment::production)),
                                      std::string(qmnetwork::remoteHost(true, Environment::test)),
                                      std::string(qmnetwork::remoteHost(true, Environment::production))};
    EXPECT_EQ(hosts.size(), 4u);
    for (const auto& host : hosts) EXPECT_TRUE(host.ends_with(qmnetwork::productDomainSuffix)) << host;
    auto root = QMBaseURL::remote(true, Environment::test).url();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->scheme(), "https");
    EXPECT_FALSE(root->port());
    EXPECT_EQ(root->path(), "");
}

TEST_F(EndpointUrl, MockRootKeepsSchemeHostAndPortForEveryCall) {
    // Selecting the test environment shows that a mock root takes precedence over the stored
    // choice, for accounts calls as well as the others.
    storeEnvironment(Value("TEST"));
    const struct {
        const char* mock;
        const char* root;
    } mocks[] = {
        {"http://localhost:8080/own/path?x=1#top", "http://localhost:8080"},
        {"https://localhost", "https://localhost"},
        {"http://127.0.0.1:9/", "http://127.0.0.1:9"},
        {"http://[::1]:4000", "http://[::1]:4000"},
        {"https://quelmo.test:8443/base", "https://quelmo.test:8443"},
    };
    for (const auto& mock : mocks) {
        setMockRoot(mock.mock);
        for (const auto& c : catalogue()) {
            const auto endpoint = c.make();
            // The endpoint keeps the mock text unshortened; the reduction to scheme, host and port
            // shows only in the result of url().
            EXPECT_EQ(endpoint.mockApiURL, mock.mock);
            EXPECT_EQ(endpoint.url().absoluteString(), std::string(mock.root) + c.pathAndQuery)
                << c.factory << " " << mock.mock;
        }
    }
}

TEST_F(EndpointUrl, RefusedMockRootFallsBackToTheRemoteHost) {
    for (const char* refused : {"http://example.org:8080", "https://example.org", "http://quelmo.test",
                                "ftp://localhost/", "localhost:8080", "not a url", "", "/relative/path"}) {
        // Checked at both levels: the base URL itself yields nothing, and the endpoint turns that
        // into the remote production host instead of failing.
        EXPECT_FALSE(QMBaseURL::localhost(refused).url()) << refused;
        setMockRoot(refused);
        EXPECT_EQ(HttpEndpoint::contactInquiry().url().absoluteString(),
                  "https://" + std::string(qmnetwork::remoteHost(false, Environment::production)) +
                      "/inquiries/contact-request")
            << refused;
    }
}

TEST_F(EndpointUrl, EnvironmentAndMockAreFixedWhenTheEndpointIsBuilt) {
    // Built while nothing is stored and no mock is set, so it must still give the production
    // accounts host after both settings change below.
    const auto before = HttpEndpoint::preSignin();
    storeEnvironment(Value("TEST"));
    setMockRoot("http://localhost:1234");
    EXPECT_EQ(before.url().absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(true, Environment::production)) + "/api/pre-sign-in");
    EXPECT_EQ(HttpEndpoint::preSignin().url().absoluteString(), "http://localhost:1234/api/pre-sign-in");
}

TEST_F(EndpointUrl, PathArgumentsStayOneSegmentAndNeverChooseTheHost) {
    const std::string apiHost = "https://" + std::string(qmnetwork::remoteHost(false, Environment::production));
    // Each reserved character in the argument is escaped, including the bare percent sign, which
    // becomes %25; an unescaped "/" or "?" would start a new segment or the query.
    EXPECT_EQ(HttpEndpoint::alert("a/b?c#d%e f").url().absoluteString(),
              apiHost + "/sns/inquiries/a%2Fb%3Fc%23d%25e%20f");
    // The argument contains the login path "sign-up", yet the call stays on the API host: a
    // factory's host does not depend on its argument.
    EXPECT_EQ(HttpEndpoint::alert("x-sign-up").url().absoluteString(), apiHost + "/sns/inquiries/x-sign-up");
    // With its slash escaped, ".." is no longer a segment of its own and cannot climb out of
    // "/sns/devices".
    EXPECT_EQ(HttpEndpoint::updateToken("../delete-user").url().absoluteString(),
              apiHost + "/sns/devices/..%2Fdelete-user/updateToken");
    // The account call's own path keeps it on the accounts host whatever its argument holds.
    EXPECT_TRUE(HttpEndpoint::deleteAccount("1").servedByAccountsHost());
}

TEST_F(EndpointUrl, QueryValuesEscapeItemSeparatorsPlusAndHash) {
    const auto url = HttpEndpoint::listings("1&2=3+4#5 6/?").url();
    // "&", "=", "+", "#" and the blank are escaped, while "/" and "?" are legal inside a query and
    // stay. A bare "+" would be read as a blank by servers that decode queries as form data.
    EXPECT_EQ(url.query(), "ids=1%262%3D3%2B4%235%206/?");
    const auto named = HttpEndpoint::geoLocation("Zürich & Co", std::nullopt).url();
    EXPECT_EQ(named.query(), "lang=en&name=Z%C3%BCrich%20%26%20Co");
}

TEST_F(EndpointUrl, GeoLocationSendsTheAppLanguageFirst) {
    foundation::Locale::setCurrent(foundation::Locale("fr_CH"));
    EXPECT_EQ(HttpEndpoint::geoLocation("Genf", std::nullopt).url().query(), "lang=fr&name=Genf");
    // Dutch leads to "en" below, whereas French was sent as "fr": a language the app does not
    // offer falls back to English.
    foundation::Locale::setCurrent(foundation::Locale("nl_NL"));
    const auto endpoint = HttpEndpoint::geoLocation("Bern", std::string("city"));
    // The order is lang, name, types. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(endpoint.queryItems.size(), 3u);
    EXPECT_EQ(endpoint.queryItems[0].name, "lang");
    EXPECT_EQ(endpoint.queryItems[0].value, "en");
    EXPECT_EQ(endpoint.queryItems[2].name, "types");
}

TEST_F(EndpointUrl, PlainEndpointsChooseTheHostByLoginPathContainment) {
    EXPECT_EQ(HttpEndpoint::loginPaths(), (std::vector<std::string>{"pre-sign-in", "existing-email-verification",
                                                                    "forgot-password", "delete-user", "sign-up"}));
    // An endpoint built directly from a path has no declared kind, so the host follows from the
    // path: "v2/sign-up/business" contains "sign-up" and goes to accounts.
    const HttpEndpoint signUp("v2/sign-up/business", {}, Environment::test);
    EXPECT_TRUE(signUp.servedByAccountsHost());
    EXPECT_EQ(signUp.url().host(), qmnetwork::remoteHost(true, Environment::test));

    HttpEndpoint plain("search/listings", {}, Environment::test);
    EXPECT_EQ(plain.url().absoluteString(),
              "https://" + std::string(qmnetwork::remoteHost(false, Environment::test)) + "/search/listings");
    // Items keep their given order. A missing value writes the bare name, "a", while an empty one
    // keeps the equals sign, "c=".
    plain.queryItems = {{"b", "2"}, {"a", std::nullopt}, {"c", ""}};
    EXPECT_EQ(plain.url().query(), "b=2&a&c=");
}

TEST_F(EndpointUrl, PathCharactersAreEncodedAndEscapesKept) {
    // "%41" is a valid escape and is kept undecoded; "%zz" is not, so its percent sign becomes
    // %25. "?" and "#" are escaped as path characters, which is why query and fragment are absent.
    const HttpEndpoint endpoint("a b/ü/%41/%zz/x?y#z", {}, Environment::production);
    EXPECT_EQ(endpoint.url().percentEncodedPath(), "/a%20b/%C3%BC/%41/%25zz/x%3Fy%23z");
    EXPECT_FALSE(endpoint.url().query());
    EXPECT_FALSE(endpoint.url().fragment());
}

TEST(Environment, RawValuesRoundTripOnlyTheTwoTexts) {
    EXPECT_EQ(qmnetwork::rawValue(Environment::test), "TEST");
    EXPECT_EQ(qmnetwork::rawValue(Environment::production), "PROD");
    EXPECT_EQ(qmnetwork::environmentFromRawValue("TEST"), Environment::test);
    EXPECT_EQ(qmnetwork::environmentFromRawValue("PROD"), Environment::production);
    // Matching is case-sensitive and exact. The fallback to production belongs to
    // selectedEnvironment, not to this conversion, which reports no value.
    for (const char* other : {"test", "prod", "PRODUCTION", ""}) {
        EXPECT_FALSE(qmnetwork::environmentFromRawValue(other)) << other;
    }
}

}  // namespace
