/*
 * Checks the value types around a URL load: header handling in requests, what a response derives
 * from its header fields, and the contents of URL errors. The objects are built directly from
 * literal values, with no session or transport involved. Content-Type parsing gets the closest
 * look, through a table that fixes the result for malformed input too.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLRequest.hpp"

using namespace foundation;

TEST(URLRequestFields, AddValueJoinsWithCommaAndNamesIgnoreCase) {
    URLRequest request(URL::create("https://api.test/"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60);
    EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);

    request.addValue("Bearer a", "Authorization");
    // The second add finds the field despite the different case and appends after a comma. There
    // is still one field, listed under the spelling used first.
    request.addValue("Bearer b", "authorization");
    EXPECT_EQ(request.valueForHTTPHeaderField("AUTHORIZATION"), "Bearer a, Bearer b");
    ASSERT_EQ(request.allHTTPHeaderFields().size(), 1u);
    EXPECT_EQ(request.allHTTPHeaderFields().begin()->first, "Authorization");

    request.setValue("replaced", "AUTHORIZATION");
    EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "replaced");
    // Setting nullopt removes the field, again whatever the case of the name.
    request.setValue(std::nullopt, "authorization");
    EXPECT_FALSE(request.valueForHTTPHeaderField("Authorization"));

    // An empty method counts as none given and falls back to GET.
    request.setHTTPMethod("");
    EXPECT_EQ(request.httpMethod(), "GET");
}

TEST(HTTPURLResponseValues, HeaderFieldsGiveTypeEncodingAndLength) {
    auto url = *URL::create("https://api.test/page");
    auto json = HTTPURLResponse::create(
        url, 200, "HTTP/1.1", {{"content-type", "Application/JSON; Charset=\"UTF-8\""}, {"Content-Length", "42"}});
    EXPECT_EQ(json->mimeType(), "application/json");
    EXPECT_EQ(json->textEncodingName(), "utf-8");
    EXPECT_EQ(json->expectedContentLength(), 42);
    // Type and encoding are lowercased and unquoted when read, but the field itself keeps the text
    // as it was received.
    EXPECT_EQ(json->valueForHTTPHeaderField("Content-Type"), "Application/JSON; Charset=\"UTF-8\"");

    // "12abc" only begins with digits. It isn't taken as 12; the length counts as unknown, which
    // is -1.
    auto bare = HTTPURLResponse::create(url, 500, "HTTP/1.1", {{"Content-Length", "12abc"}});
    EXPECT_FALSE(bare->mimeType());
    EXPECT_FALSE(bare->textEncodingName());
    EXPECT_EQ(bare->expectedContentLength(), -1);
}

TEST(HTTPURLResponseValues, TypeAndEncodingAreReadFromEachFormOfContentType) {
    struct Case {
        const char* contentType;
        std::optional<std::string> mimeType;
        std::optional<std::string> encoding;
    };
    // The type is the trimmed, lowercased text before the first semicolon. For the encoding, take
    // the second row: the text after "CHARSET=" up to the next semicolon is trimmed, freed of its
    // pair of quotes and lowercased to iso-8859-1. A lone quote isn't a pair and stays; an empty
    // result counts as no encoding.
    const Case cases[] = {
        {"application/json; charset=utf-8", "application/json", "utf-8"},
        {"  Text/HTML ;CHARSET= \"ISO-8859-1\" ; q=1", "text/html", "iso-8859-1"},
        {"text/plain;format=flowed;charset=US-ASCII", "text/plain", "us-ascii"},
        {"text/plain; xcharset=koi8-r", "text/plain", "koi8-r"},  // the first "charset=" wherever it stands
        {"text/plain; charset=\"\"", "text/plain", std::nullopt},
        {"text/plain; charset=\"", "text/plain", "\""},
        {"text/plain; charset=", "text/plain", std::nullopt},
        {"text/plain; charset", "text/plain", std::nullopt},
        {"charset=utf-8", "charset=utf-8", "utf-8"},
        {"; charset=utf-8", std::nullopt, "utf-8"},
        {"", std::nullopt, std::nullopt},
    };
    const auto url = *URL::create("https://api.test/page");
    for (const auto& c : cases) {
        auto response = HTTPURLResponse::create(url, 200, "HTTP/1.1", {{"Content-Type", c.contentType}});
        EXPECT_EQ(response->mimeType(), c.mimeType) << c.contentType;
        EXPECT_EQ(response->textEncodingName(), c.encoding) << c.contentType;
    }
}

TEST(HTTPURLResponseValues, DescriptionNamesFieldsButNeverTheirValues) {
    auto response =
        HTTPURLResponse::create(*URL::create("https://api.test/token"), 401, "HTTP/1.1",
                                {{"Set-Cookie", "sid=secret-cookie"}, {"WWW-Authenticate", "Bearer realm=x"}});
    auto text = response->description();
    EXPECT_NE(text.find("https://api.test/token"), std::string::npos) << text;
    EXPECT_NE(text.find("401"), std::string::npos) << text;
    EXPECT_NE(text.find("Set-Cookie"), std::string::npos) << text;
    // Descriptions tend to end up in logs, so a cookie or token value must not appear in them,
    // while the field name may.
    EXPECT_EQ(text.find("secret-cookie"), std::string::npos) << text;
    EXPECT_EQ(text.find("realm"), std::string::npos) << text;
}

TEST(HTTPURLResponseValues, LocalizedStatusTexts) {
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(404), "not found");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(500), "internal server error");
    // Codes without a text of their own get the one for their hundred: 299 reads as success and
    // 499 as client error. 42 belongs to no such class.
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(299), "success");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(499), "client error");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(42), "unknown");
}

TEST(URLErrorValues, CarryDomainCodeAndFailingURL) {
    auto error = URLError::make(URLError::Code::timedOut, URL::create("https://api.test/slow"));
    EXPECT_EQ(error->domain(), "NSURLErrorDomain");
    EXPECT_EQ(error->code(), -1001);
    EXPECT_EQ(error->failingURLString(), "https://api.test/slow");
    EXPECT_EQ(error->localizedDescription(), "The request timed out.");
    // A plain NSError with the same domain and code matches as well, so the comparison doesn't
    // depend on how the error was made. A null error matches nothing.
    ErrorPtr plain = NSError::make("NSURLErrorDomain", -999);
    EXPECT_TRUE(URLError::matches(plain, URLError::Code::cancelled));
    EXPECT_FALSE(URLError::matches(plain, URLError::Code::timedOut));
    EXPECT_FALSE(URLError::matches(nullptr, URLError::Code::cancelled));
}
