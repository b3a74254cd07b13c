/*
 * Tests the path from a typed request to a typed answer in two layers. The first group builds
 * URLRequests from small encodable structs through HTTPMethod and compares the exact URL, headers
 * and body, then feeds raw bytes back through the method's decoder. The second group assembles an
 * HTTPService from four lambdas for building the request, loading, transforming the response and
 * mapping errors. Those lambdas share a Calls record, which shows how far a run got. Completions
 * are expected on the calling thread, so the tests capture local optionals by reference and read
 * them right after the call.
 */
#include "Modules/QMServices/Sources/QMServices/HTTPService/HTTPService.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/Servicing.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/QMServices/Sources/QMServices/HTTPService/HTTPMethod.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Data;
using foundation::Result;
using foundation::URL;
using foundation::URLRequest;
using qmservices::HTTPMethod;
using qmservices::RequestContentType;
using qmservices::ResponseContentType;
using qmservices::URLQueryItemsEncoding;

using quelmo::test::url;

// The space in q forces percent-encoding, giving "a%20b", and page covers an integer. The order of
// the tuple in codingFields is the order of the items in the expected URLs, so swapping the fields
// would break them.
struct Query {
    std::string q = "a b";
    int page = 2;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("q", &Query::q), foundation::field("page", &Query::page));
    }
};

// Asks for a keyed container but writes no key, so encoding succeeds with zero items. The
// container is discarded because only the request for it matters.
struct NoFields {
    void encode(foundation::Encoder& encoder) const { (void)encoder.container(); }
};

struct Answer {
    std::string id;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("id", &Answer::id)); }
    // EXPECT_EQ on decoded answers needs this comparison.
    friend bool operator==(const Answer&, const Answer&) = default;
};

// A body value whose encoding fails with its own error.
struct Unencodable {
    void encode(foundation::Encoder& encoder) const {
        encoder.fail(groundwork::SimpleError::make("cannot encode this body"));
    }
};

// R is deduced from both the method and the request, so a request of the wrong type fails to
// compile. An encoding or URL error comes back in the Result, and the caller has to test it before
// reading the request.
template <class R>
Result<URLRequest> build(const std::shared_ptr<const HTTPMethod<R, Answer>>& method, const std::string& base,
                         const R& request) {
    return method->urlRequest(url(base), request);
}

// An absent body reads as "(none)", which keeps it distinct from a body that is present but has no
// bytes.
std::string bodyText(const URLRequest& request) {
    return request.httpBody() ? std::string(request.httpBody()->begin(), request.httpBody()->end()) : "(none)";
}

// Runs a service whose steps all complete on the calling thread.
template <class S>
Result<typename S::element_type::Response> run(const S& service, typename S::element_type::Request request) {
    // Capturing this local by reference is valid only because the completion runs before execute
    // returns. A service that completes later needs a helper that waits.
    std::optional<Result<typename S::element_type::Response>> out;
    service->execute(std::move(request), {}, [&out](auto result) { out.emplace(std::move(result)); });
    // Turns a missing callback into an ordinary failed Result, so the test reports a message and
    // the empty optional is never dereferenced.
    if (!out) return groundwork::SimpleError::make("did not complete synchronously");
    return std::move(*out);
}

}  // namespace

TEST(HTTPMethod, AGetKeepsTheBaseQueryFirstAndAppendsTheEncodedItems) {
    auto method = HTTPMethod<Query, Answer>::get("search/listings", URLQueryItemsEncoding::default_(),
                                                 ResponseContentType::json());
    auto request = build(method, "https://api.example.org/v2?client=app", Query{});
    ASSERT_TRUE(request) << request.error()->localizedDescription();
    EXPECT_EQ(request->url()->absoluteString(), "https://api.example.org/v2/search/listings?client=app&q=a%20b&page=2");
    EXPECT_EQ(request->httpMethod(), "GET");
    EXPECT_EQ(request->timeoutInterval(), 60);
    EXPECT_EQ(request->cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    // The typed value travels in the query alone, so there is no body and no Content-Type to
    // describe one.
    EXPECT_TRUE(request->allHTTPHeaderFields().empty());
    EXPECT_FALSE(request->httpBody());
}

// Inside a value, "&" and "=" would split the item, "#" would start the fragment, and "+" is read
// as a space by form decoding, so each must be escaped. The base query is the caller's own text
// and keeps its "+" as it is.
TEST(HTTPMethod, ItemSeparatorsPlusAndHashAreEscapedInsideValuesAndTheBaseQueryStaysAsWritten) {
    auto method = HTTPMethod<Query, Answer>::get("geo", URLQueryItemsEncoding::default_(), ResponseContentType::json());
    Query typed;
    // The escaped letter is two bytes in UTF-8, C3 BC, so it appears as %C3%BC. The rest of the
    // text gives %2B for "+", %20 for spaces, %26 for "&", %3D for "=" and %23 for "#".
    typed.q = "Z\u00fcrich+Co & a=b#c";
    auto request = build(method, "https://api.example.org/v2?client=a+b", typed);
    ASSERT_TRUE(request) << request.error()->localizedDescription();
    EXPECT_EQ(request->url()->absoluteString(),
              "https://api.example.org/v2/geo?client=a+b&q=Z%C3%BCrich%2BCo%20%26%20a%3Db%23c&page=2");
    // Parsing the URL again shows that escaping loses nothing. Item 0 is client from the base URL,
    // so the typed q is item 1.
    auto components = foundation::URLComponents::create(request->url()->absoluteString());
    ASSERT_TRUE(components);
    EXPECT_EQ(components->queryItems()->at(1).value, typed.q);
}

TEST(HTTPMethod, ADeleteBuildsTheSameURLAsAGetAndOnlyTheVerbDiffers) {
    auto get =
        build(HTTPMethod<Query, Answer>::get("items/", URLQueryItemsEncoding::default_(), ResponseContentType::json()),
              "http://localhost:8080/", Query{});
    auto del = build(
        HTTPMethod<Query, Answer>::delete_("items/", URLQueryItemsEncoding::default_(), ResponseContentType::json()),
        "http://localhost:8080/", Query{});
    ASSERT_TRUE(get);
    ASSERT_TRUE(del);
    EXPECT_EQ(get->url(), del->url());
    EXPECT_EQ(del->httpMethod(), "DELETE");
    // The base ends in a slash and the path does not start with one, yet a single slash joins
    // them. The slash that ends "items/" is kept in front of the query.
    EXPECT_EQ(get->url()->absoluteString(), "http://localhost:8080/items/?q=a%20b&page=2");
}

// Zero items still set a query, only an empty one, so the URL ends in a bare "?". Leaving the
// query unset would drop that character.
TEST(HTTPMethod, AGetOfAValueWithoutItemsSetsAnEmptyQuery) {
    auto request =
        build(HTTPMethod<NoFields, Answer>::get("ping", URLQueryItemsEncoding::default_(), ResponseContentType::json()),
              "https://api.example.org", NoFields{});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url()->absoluteString(), "https://api.example.org/ping?");
}

TEST(HTTPMethod, PostAndPutSendTheBodyWithExactlyOneContentType) {
    // Both factories return the same pointer type, so they fit in one initializer list. The loop
    // checks what the two verbs have in common.
    for (auto method :
         {HTTPMethod<Answer, Answer>::post("alerts", RequestContentType::json(), ResponseContentType::json()),
          HTTPMethod<Answer, Answer>::put("alerts", RequestContentType::json(), ResponseContentType::json())}) {
        auto request = method->urlRequest(url("https://api.example.org/v2?keep=1"), Answer{"a-1"});
        ASSERT_TRUE(request) << request.error()->localizedDescription();
        // With a body verb the base query passes through unchanged and the request value adds
        // nothing to it; the id appears only in the JSON body.
        EXPECT_EQ(request->url()->absoluteString(), "https://api.example.org/v2/alerts?keep=1");
        // Comparing the whole map also catches an additional header, which a lookup of
        // Content-Type alone would miss.
        EXPECT_EQ(request->allHTTPHeaderFields(), (foundation::HTTPHeaderFields{{"Content-Type", "application/json"}}));
        EXPECT_EQ(bodyText(request.value()), R"({"id":"a-1"})");
        EXPECT_EQ(request->timeoutInterval(), 60);
    }
    auto put = HTTPMethod<Answer, Answer>::put("x", RequestContentType::json(), ResponseContentType::json());
    EXPECT_EQ(put->urlRequest(url("https://h.test"), Answer{})->httpMethod(), "PUT");
    EXPECT_EQ(qmservices::contentType(foundation::JSONEncoder()), "application/json");
}

// Covers two sources of failure: a body value that reports its own error, and the query encoder
// meeting a list. In both cases urlRequest returns a failed Result carrying the original text.
TEST(HTTPMethod, EncoderFailuresReachTheCallerUnchanged) {
    auto post =
        HTTPMethod<Unencodable, Answer>::post("alerts", RequestContentType::json(), ResponseContentType::json());
    auto body = post->urlRequest(url("https://h.test"), Unencodable{});
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error()->localizedDescription(), "cannot encode this body");

    struct WithList {
        std::vector<int> ids{1};
        static constexpr auto codingFields() { return std::make_tuple(foundation::field("ids", &WithList::ids)); }
    };
    auto get = HTTPMethod<WithList, Answer>::get("x", URLQueryItemsEncoding::default_(), ResponseContentType::json());
    auto query = get->urlRequest(url("https://h.test"), WithList{});
    ASSERT_FALSE(query);
    EXPECT_EQ(query.error()->localizedDescription(), "Unkeyed encoding is not supported");
}

TEST(HTTPMethod, ComponentsThatGiveNoURLFailWithTheirText) {
    // Without a host, a path that starts with "//" cannot form a URL.
    auto request =
        build(HTTPMethod<Query, Answer>::get("//x", URLQueryItemsEncoding::default_(), ResponseContentType::json()),
              "file:/", Query{});
    ASSERT_FALSE(request);
    // Only the start of the message is compared, so the text after the scheme is free to change.
    // The streamed description shows all of it on a mismatch.
    EXPECT_TRUE(request.error()->localizedDescription().starts_with("Invalid URL components: scheme: file"))
        << request.error()->localizedDescription();
}

TEST(HTTPMethod, AnyBodyGoesToTheJSONDecoderAndAnEmptyOneFailsThere) {
    auto method = HTTPMethod<Query, Answer>::get("x", URLQueryItemsEncoding::default_(), ResponseContentType::json());
    std::optional<Result<Answer>> decoded;
    // The additional key "extra" must be ignored and not refused, so a server may add fields
    // without breaking the decoding of Answer.
    method->decodeResponseData(Data(std::string_view(R"({"id":"7","extra":1})")), {},
                               [&](Result<Answer> r) { decoded.emplace(std::move(r)); });
    // The left side checks that the callback ran and the right side that it succeeded. The short
    // circuit keeps an empty optional from being dereferenced.
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_EQ(decoded->value(), Answer{"7"});

    // Zero bytes are not a JSON document, so the outcome has to be a DecodingError and not an
    // Answer with an empty id.
    std::optional<Result<Answer>> empty;
    method->decodeResponseData(Data(), {}, [&](Result<Answer> r) { empty.emplace(std::move(r)); });
    ASSERT_TRUE(empty);
    ASSERT_FALSE(*empty);
    EXPECT_NE(empty->errorAs<foundation::DecodingError>(), nullptr);
}

namespace {

using StringService = qmservices::HTTPService<std::string, std::string>;
using Loaded = qmservices::HTTPDataAndResponse;

// The lambdas from makeService hold a reference to this record, so it must outlive the service.
// The texts in mapped are those that reached the error mapping, before a replacement.
struct Calls {
    int loads = 0;
    int transforms = 0;
    std::vector<std::string> mapped;
};

// failAt names the one step that fails: "urlRequest", "loadData" or "transformResponse". With
// nullopt each step succeeds, because an empty optional compares unequal to a literal. A
// replacement changes what the error mapping returns, not what it records.
std::shared_ptr<const StringService> makeService(Calls& calls, std::optional<std::string> failAt,
                                                 std::optional<std::string> replacement = std::nullopt) {
    return std::make_shared<const StringService>(
        [failAt](const std::string& request) -> Result<URLRequest> {
            if (failAt == "urlRequest") return groundwork::SimpleError::make("no URL");
            return URLRequest(url("https://h.test/" + request));
        },
        [&calls, failAt](URLRequest request, std::stop_token, foundation::Completion<Loaded> completion) {
            // Counted before the failure check, so a load that fails still counts as started.
            ++calls.loads;
            if (failAt == "loadData") return completion(groundwork::SimpleError::make("no data"));
            completion(
                Loaded(Data(std::string_view("body")), foundation::HTTPURLResponse::create(*request.url(), 200)));
        },
        [&calls, failAt](std::shared_ptr<const foundation::HTTPURLResponse> response, Data body, std::stop_token,
                         foundation::Completion<std::string> completion) {
            ++calls.transforms;
            if (failAt == "transformResponse") return completion(groundwork::SimpleError::make("no value"));
            // The request text became the last path component of the URL, and the response is
            // created with that URL. "item" therefore comes back as "body@item", which shows that
            // request, response and body were handed from step to step.
            completion(std::string(body.begin(), body.end()) + "@" + response->url().lastPathComponent());
        },
        [&calls, replacement](foundation::ErrorPtr error) -> foundation::ErrorPtr {
            calls.mapped.push_back(error->localizedDescription());
            if (replacement) return groundwork::SimpleError::make(*replacement);
            return error;
        });
}

}  // namespace

TEST(HTTPService, RunsTheThreeStepsInOrderAndNeverMapsOnSuccess) {
    Calls calls;
    auto service = makeService(calls, std::nullopt);
    // Checked at compile time, so a change that stops the service from meeting Servicing fails the
    // build and not just a test.
    static_assert(groundwork::Servicing<StringService>);
    auto result = run(service, "item");
    ASSERT_TRUE(result) << result.error()->localizedDescription();
    EXPECT_EQ(result.value(), "body@item");
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(calls.transforms, 1);
    EXPECT_TRUE(calls.mapped.empty());
}

TEST(HTTPService, AFailingStepEndsTheRunAndIsMappedOnce) {
    struct Case {
        std::string failAt;
        int loads;
        int transforms;
        std::string message;
    };
    // Each row lists the counts at the moment the run stops. For "loadData" the load was started
    // once and the transform was not reached, hence 1 and 0.
    for (const auto& c : {Case{"urlRequest", 0, 0, "no URL"}, Case{"loadData", 1, 0, "no data"},
                          Case{"transformResponse", 1, 1, "no value"}}) {
        Calls calls;
        auto result = run(makeService(calls, c.failAt), "item");
        ASSERT_FALSE(result) << c.failAt;
        EXPECT_EQ(result.error()->localizedDescription(), c.message) << c.failAt;
        EXPECT_EQ(calls.loads, c.loads) << c.failAt;
        EXPECT_EQ(calls.transforms, c.transforms) << c.failAt;
        // Comparing the whole vector checks two things at once: the mapping ran exactly once, and
        // it received the error of the failed step.
        EXPECT_EQ(calls.mapped, std::vector<std::string>{c.message}) << c.failAt;
    }
}

// "no data" goes into the mapping and "mapped" comes out, so the two texts tell the recorded error
// apart from the delivered one.
TEST(HTTPService, TheCallerSeesOnlyTheErrorThatMapErrorReturns) {
    Calls calls;
    auto result = run(makeService(calls, "loadData", "mapped"), "item");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error()->localizedDescription(), "mapped");
    EXPECT_EQ(calls.mapped, std::vector<std::string>{"no data"});
}
