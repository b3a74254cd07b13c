/*
 * Pins down how a typed resource turns an endpoint or URL, a method, headers and a body into a URL
 * request, and how its parse turns answer bytes into a value or an error. In the get, delete and
 * encoder forms for an endpoint, leaving out the fields argument brings the default headers, given
 * fields replace them, and nullopt means none; the URL forms add none by themselves. A body is
 * either encoded from the method's value or given as ready bytes. A value that cannot be encoded
 * leaves its error in the resource. Requests are only inspected here and not sent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Data;
using foundation::URL;
using qmnetwork::AuthorizationHeader;
using qmnetwork::ContentType;
using qmnetwork::DataParsingError;
using qmnetwork::HeaderFields;
using qmnetwork::HttpEndpoint;
using qmnetwork::HttpMethod;
using qmnetwork::HttpRequest;
using qmnetwork::HttpResource;
using qmnetwork::NoAnswer;

// Serves both as a request body and as a decoded answer. Each codingFields entry ties a JSON key
// to a member, and an answer without one of the keys fails to decode even though interval has a
// default.
struct Alert {
    std::string name;
    int interval = 0;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("name", &Alert::name),
                               foundation::field("interval", &Alert::interval));
    }
};

// Holds a double so that a test can post NaN, which JSON has no number for.
struct Ratio {
    double value = 0;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("value", &Ratio::value)); }
};

using quelmo::test::url;

// Headers are compared by name, since the X-App-Id value changes with the time at which a request
// is built.
const std::set<std::string> defaultHeaderNames{"User-Agent", "X-App-Id", "X-App-Version"};

std::set<std::string> headerNames(const foundation::URLRequest& request) {
    std::set<std::string> names;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) names.insert(name);
    return names;
}

class TypedResource : public ::testing::Test {
protected:
    // Clears the apiBaseUrl override before each test, so a base URL set through it earlier does
    // not reach the endpoints built here.
    void SetUp() override { foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", std::nullopt); }
    foundation::JSONEncoder encoder;
};

// The fields argument is left out, and that alone brings the default headers. A GET has no body
// and therefore no Content-Type, and with no authorization given that header is absent too.
TEST_F(TypedResource, EndpointGetCarriesExactlyTheDefaultHeaders) {
    const auto endpoint = HttpEndpoint::listings("1,2");
    const auto resource = HttpResource<Alert>::get(endpoint, std::nullopt);
    const auto& request = resource.urlRequest();
    EXPECT_EQ(request.url(), endpoint.url());
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60);
    EXPECT_EQ(request.cachePolicy(), foundation::URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(headerNames(request), defaultHeaderNames);
    EXPECT_FALSE(request.httpBody());
}

// Each row is one way to build a request, with the exact set of header names it must carry.
// Authorization and Content-Type come on top of whichever fields were chosen: custom fields
// replace the three defaults, and nullopt in their place leaves only those two. Content-Type
// appears in just the rows that have a body.
TEST_F(TypedResource, HeaderCompositionPerForm) {
    const auto endpoint = HttpEndpoint::createAlert();
    const AuthorizationHeader auth("Bearer", "t0k");
    const HeaderFields custom{{"X-Custom", "1"}};
    const Alert body{"Flat", 3};
    const struct {
        const char* form;
        // The resource's type is that of the answer and the method's type is that of the body, so
        // the two can differ: an Alert is sent and nothing is expected back.
        HttpResource<NoAnswer> resource;
        const char* method;
        std::set<std::string> headers;
        bool hasBody;
    } cases[] = {
        {"post json with default headers",
         HttpResource<NoAnswer>(endpoint, HttpMethod<Alert>::post(body), encoder, ContentType::json, auth),
         "POST",
         {"Authorization", "Content-Type", "User-Agent", "X-App-Id", "X-App-Version"},
         true},
        {"patch with given fields",
         HttpResource<NoAnswer>(endpoint, HttpMethod<Alert>::patch(body), encoder, ContentType::json, std::nullopt,
                                custom),
         "PATCH",
         {"Content-Type", "X-Custom"},
         true},
        {"put without fields",
         HttpResource<NoAnswer>(endpoint, HttpMethod<Alert>::put(body), encoder, ContentType::formURL, auth,
                                std::nullopt),
         "PUT",
         {"Authorization", "Content-Type"},
         true},
        {"delete with default headers",
         HttpResource<NoAnswer>::delete_(endpoint, encoder, auth),
         "DELETE",
         {"Authorization", "User-Agent", "X-App-Id", "X-App-Version"},
         false},
        {"delete with given fields",
         HttpResource<NoAnswer>::delete_(endpoint, encoder, std::nullopt, custom),
         "DELETE",
         {"X-Custom"},
         false},
        {"get through the encoder form",
         HttpResource<NoAnswer>(endpoint, HttpMethod<Alert>::get(), encoder, ContentType::json, std::nullopt), "GET",
         defaultHeaderNames, false},
    };
    for (const auto& c : cases) {
        const auto& request = c.resource.urlRequest();
        EXPECT_EQ(request.httpMethod(), c.method) << c.form;
        EXPECT_EQ(headerNames(request), c.headers) << c.form;
        EXPECT_EQ(request.httpBody().has_value(), c.hasBody) << c.form;
        // Only rows given an authorization expect the header. Its value is the scheme, one space
        // and the credentials.
        if (c.headers.contains("Authorization")) {
            EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "Bearer t0k") << c.form;
        }
    }
}

TEST_F(TypedResource, PostSendsTheEncodersOutputWithItsContentType) {
    const Alert body{"Flat", 3};
    // The content type is left out here and comes out as JSON.
    const HttpResource<Alert> resource(HttpEndpoint::createAlert(), HttpMethod<Alert>::post(body), encoder,
                                       AuthorizationHeader("Basic", "dXNlcg=="));
    const auto& request = resource.urlRequest();
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "application/json");
    EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "Basic dXNlcg==");
    ASSERT_TRUE(request.httpBody());
    // Compares against the same encoder's output, so the check does not depend on key order or
    // spacing chosen by the encoder.
    EXPECT_EQ(*request.httpBody(), encoder.encode(body).value());
    EXPECT_FALSE(resource.bodyEncodingError());
}

// The content type is just a label: with formURL the body is still the JSON from the encoder and
// is not turned into form pairs. Built from a URL with no fields, the request has Content-Type as
// its single header.
TEST_F(TypedResource, FormContentTypeStillSendsTheEncodersOutput) {
    const HttpResource<Alert> resource(url("https://h.test/x"), HttpMethod<Alert>::put(Alert{"A", 1}), encoder,
                                       ContentType::formURL, std::nullopt);
    EXPECT_EQ(resource.urlRequest().valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(*resource.urlRequest().httpBody(), encoder.encode(Alert{"A", 1}).value());
    EXPECT_TRUE(resource.urlRequest().allHTTPHeaderFields().size() == 1);
}

// In this form the bytes are sent as given, and the method's own value, an empty Alert, is not
// encoded. Whether the bytes are used depends on the method.
TEST_F(TypedResource, BodyDataGoesOnlyWithMethodsThatCarryABody) {
    const Data bytes("name=Flat");
    const HttpResource<Alert> post(url("https://h.test/x"), HttpMethod<Alert>::post(Alert{}), ContentType::formURL,
                                   bytes, std::nullopt);
    EXPECT_EQ(post.urlRequest().httpBody(), bytes);
    EXPECT_EQ(post.urlRequest().valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");

    // Without bytes there is no body, but a PATCH still announces its content type: the header
    // follows the method and not the presence of data.
    const HttpResource<Alert> noBytes(url("https://h.test/x"), HttpMethod<Alert>::patch(Alert{}), ContentType::json,
                                      std::nullopt, std::nullopt);
    EXPECT_FALSE(noBytes.urlRequest().httpBody());
    EXPECT_EQ(noBytes.urlRequest().valueForHTTPHeaderField("Content-Type"), "application/json");

    // GET and DELETE drop both the given bytes and the content type, without an error.
    for (const auto& method : {HttpMethod<Alert>::get(), HttpMethod<Alert>::delete_()}) {
        const HttpResource<Alert> resource(url("https://h.test/x"), method, ContentType::json, bytes, std::nullopt);
        EXPECT_EQ(resource.urlRequest().httpMethod(), method.rawValue());
        EXPECT_FALSE(resource.urlRequest().httpBody());
        EXPECT_FALSE(resource.urlRequest().valueForHTTPHeaderField("Content-Type"));
    }
}

// The resource made from a URL starts with no headers at all, unlike one made from an endpoint
// with the same arguments.
TEST_F(TypedResource, UrlFormsCarryNoHeadersUnlessGiven) {
    const auto plain = HttpResource<Alert>::get(url("https://h.test/a"), std::nullopt);
    EXPECT_TRUE(plain.urlRequest().allHTTPHeaderFields().empty());
    const auto withFields =
        HttpResource<Alert>::get(url("https://h.test/a"), std::nullopt, HeaderFields{{"Accept-Language", "de"}});
    EXPECT_EQ(headerNames(withFields.urlRequest()), (std::set<std::string>{"Accept-Language"}));
    // The last nullopt is what removes the defaults. Leaving that argument out, as in
    // EndpointGetCarriesExactlyTheDefaultHeaders, would bring the three headers back.
    const auto endpointWithFields =
        HttpResource<Alert>::get(HttpEndpoint::searchListings(), std::nullopt, std::nullopt);
    EXPECT_TRUE(endpointWithFields.urlRequest().allHTTPHeaderFields().empty());
}

// The given fields come first and the authorization argument is appended to them, so \"Basic
// first\" stands before \"Bearer second\" in one header and neither value replaces the other.
TEST_F(TypedResource, GivenAuthorizationJoinsTheArgumentAfterAComma) {
    const HttpRequest request(url("https://h.test/a"), AuthorizationHeader("Bearer", "second"),
                              HeaderFields{{"Authorization", "Basic first"}});
    EXPECT_EQ(request.urlRequest.valueForHTTPHeaderField("Authorization"), "Basic first, Bearer second");
    EXPECT_EQ(request.urlRequest.allHTTPHeaderFields().size(), 1u);
}

// Building the resource does not throw when the body cannot be encoded. The request is still
// formed, with its Content-Type but without a body, so a caller has to look at bodyEncodingError
// before sending it.
TEST_F(TypedResource, BodyThatFailsToEncodeIsKeptAsTheResourcesError) {
    const HttpResource<Alert> resource(HttpEndpoint::createAlert(),
                                       HttpMethod<Ratio>::post(Ratio{std::numeric_limits<double>::quiet_NaN()}),
                                       encoder, std::nullopt);
    ASSERT_TRUE(resource.bodyEncodingError());
    // The error is held by its base type; the cast shows that the encoder's own error is kept and
    // not wrapped in another.
    EXPECT_NE(dynamic_cast<const foundation::EncodingError*>(resource.bodyEncodingError().get()), nullptr);
    EXPECT_FALSE(resource.urlRequest().httpBody());
    EXPECT_EQ(resource.urlRequest().valueForHTTPHeaderField("Content-Type"), "application/json");
}

// A key the type does not know, such as extra, is ignored. Failures come back as an error that
// names the request's URL, so the message tells which load went wrong.
TEST_F(TypedResource, JsonParseDecodesOrFailsWithTheRequestUrl) {
    const auto endpoint = HttpEndpoint::alert("9");
    const auto resource = HttpResource<Alert>::get(endpoint, std::nullopt);
    auto decoded = resource.parse()(Data(R"({"name":"Flat","interval":7,"extra":true})"));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().name, "Flat");
    EXPECT_EQ(decoded.value().interval, 7);

    const std::string prefix = "Parsing failed for response: " + endpoint.url().absoluteString() + " with error: ";
    // Four ways to fail: no bytes, text that is not JSON, an object without interval, and an array
    // where an object is expected.
    for (const char* body : {"", "not json", R"({"name":"Flat"})", R"([1,2])"}) {
        auto failed = resource.parse()(Data(body));
        ASSERT_FALSE(failed.ok()) << body;
        const auto* parsing = failed.errorAs<DataParsingError>();
        ASSERT_NE(parsing, nullptr) << body;
        EXPECT_EQ(parsing->kind(), DataParsingError::Case::invalidResponse);
        EXPECT_EQ(parsing->category(), "DataParsingError");
        EXPECT_EQ(parsing->code(), -1002);
        EXPECT_TRUE(parsing->message().starts_with(prefix)) << parsing->message();
        // Something must follow the prefix, so the cause from the decoder is part of the message.
        EXPECT_GT(parsing->message().size(), prefix.size()) << body;
    }
}

// The URL for error messages is taken when the resource is built. Replacing the request later
// changes what is sent but not the URL that parse reports. The body {} makes the parse fail
// because both Alert keys are absent.
TEST_F(TypedResource, ParseKeepsTheUrlOfTheBuiltRequest) {
    HttpResource<Alert> resource(url("https://h.test/first"), HttpMethod<Alert>::post(Alert{}), encoder,
                                 ContentType::json, std::nullopt);
    auto request = resource.urlRequest();
    request.setURL(url("https://h.test/second"));
    resource.setUrlRequest(request);
    auto failed = resource.parse()(Data("{}"));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorAs<DataParsingError>()->message().starts_with(
        "Parsing failed for response: https://h.test/first with error: "));
}

// With NoAnswer the bytes are not looked at, so an empty or malformed body still counts as
// success.
TEST_F(TypedResource, NoAnswerParseAcceptsAnyBody) {
    const auto resource = HttpResource<NoAnswer>::delete_(HttpEndpoint::alert("1"), encoder, std::nullopt);
    for (const char* body : {"", "not json", "{}"}) EXPECT_TRUE(resource.parse()(Data(body)).ok()) << body;
}

// With a parse function of its own, the resource does not add the default headers, although it is
// built from an endpoint. The function replaces JSON decoding: three bytes in give the size 3 out.
TEST_F(TypedResource, CustomParseGetsOnlyTheAuthorization) {
    const HttpResource<std::size_t> resource(
        HttpEndpoint::searchListings(), [](const Data& body) -> foundation::Result<std::size_t> { return body.size(); },
        AuthorizationHeader("Bearer", "x"));
    EXPECT_EQ(headerNames(resource.urlRequest()), (std::set<std::string>{"Authorization"}));
    EXPECT_EQ(resource.urlRequest().httpMethod(), "GET");
    EXPECT_EQ(resource.parse()(Data("abc")).value(), 3u);
}

TEST(HttpMethodValues, RawValuesAndBodies) {
    EXPECT_EQ(HttpMethod<int>::post(1).rawValue(), "POST");
    EXPECT_EQ(HttpMethod<int>::patch(1).rawValue(), "PATCH");
    EXPECT_EQ(HttpMethod<int>::put(1).rawValue(), "PUT");
    EXPECT_EQ(HttpMethod<int>::get().rawValue(), "GET");
    EXPECT_EQ(HttpMethod<int>::delete_().rawValue(), "DELETE");
    // body returns a pointer, which is null for a method without a body, so it must be tested
    // before it is followed.
    EXPECT_EQ(*HttpMethod<int>::put(5).body(), 5);
    EXPECT_EQ(HttpMethod<int>::get().body(), nullptr);
    EXPECT_EQ(qmnetwork::contentTypeFromRawValue("application/json"), ContentType::json);
    EXPECT_EQ(qmnetwork::contentTypeFromRawValue("application/x-www-form-urlencoded"), ContentType::formURL);
    // The lookup compares the case of letters too, and an unknown text gives an empty optional.
    EXPECT_FALSE(qmnetwork::contentTypeFromRawValue("application/JSON"));
    EXPECT_EQ(AuthorizationHeader("Bearer", "abc").description(), "Bearer abc");
}

}  // namespace
