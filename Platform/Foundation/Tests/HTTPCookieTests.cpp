/*
 * Checks how cookies are read from Set-Cookie values, built from properties, stored, and chosen
 * for a URL. Parsing needs the URL of the response, since it supplies the default domain and path
 * and decides whether a Domain attribute is acceptable. Storage tells cookies apart by name,
 * domain and path and drops expired ones by the clock, so the tests that depend on time install a
 * manual clock first.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {
// Gives an empty optional when create refuses the properties, which the tests for bad names and
// values rely on.
std::optional<HTTPCookie> makeCookie(std::string name, std::string value, std::string domain, std::string path = "/") {
    HTTPCookie::Properties properties;
    properties.name = std::move(name);
    properties.value = std::move(value);
    properties.domain = std::move(domain);
    properties.path = std::move(path);
    return HTTPCookie::create(std::move(properties));
}

// Returns the first cookie read from one header value, or nothing if it was rejected. The url must
// be valid, because the result of URL::create is dereferenced unchecked.
std::optional<HTTPCookie> parsed(const std::string& setCookie, const std::string& url) {
    auto cookies = HTTPCookie::cookiesWithSetCookieValues({setCookie}, *URL::create(url));
    if (cookies.empty()) return std::nullopt;
    return cookies.front();
}
}  // namespace

TEST(HTTPCookieParsing, DomainAndPathFollowTheCookieRules) {
    struct Case {
        const char* setCookie;
        const char* url;
        const char* domain;  // null: rejected
        const char* path;
    };
    // Without a usable Path, the path is the URL's up to its last slash: /a/b/page gives /a/b, and
    // /page gives /. A Domain attribute is lowercased and gets a leading dot. It must match the
    // host at a dot, so pi.test fails for api.test, and part of an IP address is refused.
    const Case cases[] = {
        {"a=1", "https://www.api.test/a/b/page", "www.api.test", "/a/b"},
        {"a=1; Path=/x", "https://www.api.test/a/page", "www.api.test", "/x"},
        {"a=1; path=relative", "https://www.api.test/page", "www.api.test", "/"},
        {"a=1; Domain=.API.test", "https://www.api.test/", ".api.test", "/"},
        {"a=1; Domain=www.api.test", "https://www.api.test/", ".www.api.test", "/"},
        {"a=1; Domain=other.test", "https://www.api.test/", nullptr, nullptr},
        {"a=1; Domain=pi.test", "https://www.api.test/", nullptr, nullptr},
        {"a=1; Domain=0.0.1", "http://127.0.0.1/", nullptr, nullptr},
        {"novalue", "https://www.api.test/", nullptr, nullptr},
        {"=1", "https://www.api.test/", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto cookie = parsed(c.setCookie, c.url);
        if (!c.domain) {
            EXPECT_FALSE(cookie) << c.setCookie;
            continue;
        }
        ASSERT_TRUE(cookie) << c.setCookie;
        EXPECT_EQ(cookie->domain(), c.domain) << c.setCookie;
        EXPECT_EQ(cookie->path(), c.path) << c.setCookie;
        EXPECT_EQ(cookie->value(), "1");
    }
    // Spaces around the name and value are dropped, and with neither Expires nor Max-Age the
    // cookie lasts for the session only.
    auto flags = parsed(" sid = v ; Secure; HttpOnly; SameSite=Lax", "https://api.test/");
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->name(), "sid");
    EXPECT_EQ(flags->value(), "v");
    EXPECT_TRUE(flags->isSecure());
    EXPECT_TRUE(flags->isHTTPOnly());
    EXPECT_TRUE(flags->isSessionOnly());
}

TEST(HTTPCookieParsing, ExpiryComesFromMaxAgeBeforeExpires) {
    auto& clock = quelmo::test::useManualClock();
    auto expires = parsed("a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "https://api.test/");
    ASSERT_TRUE(expires && expires->expiresDate());
    EXPECT_EQ(expires->expiresDate()->timeIntervalSince1970(), 1445412480.0);
    // The older date form with dashes and a two-digit year is read too: 70 means 1970, so this is
    // 10 seconds after the epoch.
    auto dashed = parsed("a=1; expires=Thu, 01-Jan-70 00:00:10 GMT", "https://api.test/");
    EXPECT_EQ(dashed->expiresDate()->timeIntervalSince1970(), 10.0);
    // Expires lies in 2015, but Max-Age wins and counts from the manual clock's now.
    auto maxAge = parsed("a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", "https://api.test/");
    EXPECT_EQ(*maxAge->expiresDate(), clock.now().addingTimeInterval(60));
    // An unreadable date is ignored and does not reject the cookie.
    EXPECT_TRUE(parsed("a=1; Expires=someday", "https://api.test/")->isSessionOnly());

    auto storage = HTTPCookieStorage::create();
    storage->setCookie(*maxAge);
    EXPECT_EQ(storage->cookies().size(), 1u);
    // Moves the clock exactly to the expiry time, which already counts as expired.
    clock.advance(60);
    EXPECT_TRUE(storage->cookies().empty());
}

TEST(HTTPCookieStorageContents, NamesakesReplaceAndExpiredCookiesRemove) {
    quelmo::test::useManualClock();
    auto storage = HTTPCookieStorage::create();
    auto make = [](std::string value, std::string path) {
        return *makeCookie("id", std::move(value), "api.test", std::move(path));
    };
    storage->setCookie(make("1", "/"));
    storage->setCookie(make("2", "/"));
    storage->setCookie(make("deep", "/account"));
    // "2" replaced "1" under the same name, domain and path; the /account cookie differs in path
    // and stays beside it.
    auto all = storage->cookies();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].value(), "2");

    auto forAccount = storage->cookiesForURL(*URL::create("https://api.test/account/settings"));
    ASSERT_EQ(forAccount.size(), 2u);
    EXPECT_EQ(forAccount[0].value(), "deep");  // longer paths first
    // /account must match whole path segments, so only the root cookie fits /accounts.
    EXPECT_EQ(storage->cookiesForURL(*URL::create("https://api.test/accounts")).size(), 1u);
    // The domain has no leading dot, so the cookie belongs to that exact host and not to its
    // subdomains.
    EXPECT_TRUE(storage->cookiesForURL(*URL::create("https://www.api.test/")).empty());

    auto removal = parsed("id=gone; Max-Age=0; Path=/", "https://api.test/");
    ASSERT_TRUE(removal);
    // Max-Age=0 makes the cookie expired on arrival; storing it removes the one with the same name
    // and path and leaves the /account cookie.
    storage->setCookie(*removal);
    ASSERT_EQ(storage->cookies().size(), 1u);
    storage->deleteCookie(make("", "/account"));
    EXPECT_TRUE(storage->cookies().empty());
    // Joins the cookies it is given in their order, without filtering by path.
    EXPECT_EQ(HTTPCookie::requestHeaderFields({make("1", "/"), make("2", "/x")}).at("Cookie"), "id=1; id=2");

    // A semicolon in the name or a line break in the value would change the header it is written
    // into, so no cookie is made.
    EXPECT_FALSE(makeCookie("bad;name", "v", "api.test"));
    EXPECT_FALSE(makeCookie("n", "v\r\nX: y", "api.test"));
    EXPECT_FALSE(makeCookie("n", "v", ""));
    EXPECT_FALSE(makeCookie("n", "v", "api.test", "relative"));
}
