/*
 * Builds a table of requests with the answer expected for each, and sends them one at a time. The
 * helpers in `hostile` write JSON bodies, alert queries, picture paths and raw request bytes;
 * hostileRequests combines them with the bounds from `limits` into rows; sendHostile delivers one
 * row and returns what came back. Nothing here compares the two: the caller checks the Answer
 * against the row's status, `holds` and `lacks`, then calls serviceStillServes with the same port.
 */
#pragma once
// Requests a hostile client sends, each with the answer the service owes it:
// documents nested at the limit and one past it, numbers no cast may meet,
// requests holding as much as the bounds allow and one more, bodies past
// their route's limit, framings that would let a body grow unread, oversize
// tokens and inquiries with members the service does not know. Each goes out
// on a connection of its own, and a sound request follows it to show that the
// service still serves.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {

// The defaults describe a JSON POST that is refused with 400, so a row names only what differs.
// Rows use designated initializers, which must follow the declaration order; moving a member here
// breaks the rows that name it. When `raw` is set, sendHostile ignores method, path, body, content
// type and headers.
struct HostileRequest {
    std::string name{};
    std::string method = "POST";
    /// The path and query.
    std::string path{};
    // Rows that exceed a size limit mostly fill this with blanks. Such a body is not JSON either,
    // so a 413 instead of a 400 shows that the length was judged before any parsing.
    std::string body{};
    // The GET rows set this to an empty text, as they carry no body.
    std::string contentType = "application/json";
    quelmo::test::HttpHeaders headers{};
    /// Sent byte for byte instead, for framings an HTTP client would not write.
    std::optional<std::string> raw{};
    int status = 400;
    /// A text the answer's body holds: the reason of a refusal, or a mark of a sound answer.
    std::string holds{};
    /// A text the answer's body must not hold.
    std::string lacks{};
};

/// A listing of the small data set, and the answer of the request that shows the service still serves.
inline constexpr const char* hostileProbeListing = "3000000001";

/// GET "listings/listings?ids=…" on a fresh connection: whether the listing came back whole.
inline bool serviceStillServes(int port) {
    auto answer = get(port, "/listings/listings", {{"ids", hostileProbeListing}});
    if (answer.status != 200) return false;
    auto document = answer.json();
    // The object test has to come first, because indexing an array or a text by member name
    // throws. A missing "listings" becomes null on access and then fails is_array, and the size is
    // checked before element 0 is read.
    return document.is_object() && document["listings"].is_array() && document["listings"].size() == 1 &&
           document["listings"][0]["id"] == hostileProbeListing;
}

namespace hostile {

using Json = nlohmann::json;

// `depth` levels of `open`/`close` around `inside`.
inline std::string nestedText(std::size_t depth, const std::string& open, const std::string& close,
                              const std::string& inside) {
    std::string text;
    // Reserving the final size up front matters for the rows with 30,000 and 100,000 levels. The
    // text is not checked for being JSON: nestedText(3, "[", "]", "0") gives "[[[0]]]".
    text.reserve(depth * (open.size() + close.size()) + inside.size());
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inside;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// A search body whose result template makes the whole body `depth` levels deep.
inline std::string searchWithTemplateDepth(std::size_t depth) {
    // The body's own object is the first level, so the template gets the rest: a depth of 64 makes
    // 63 nested objects inside it. `depth` must be at least 1, or the unsigned subtraction wraps.
    // Writing the text directly spares the test from building and serializing a tree that deep
    // itself.
    return R"({"query":{"offerType":"RENT"},"size":1,"resultTemplate":)" +
           nestedText(depth - 1, R"({"a":)", "}", "true") + "}";
}

// A sound inquiry about the probe listing (with an address, which some forms ask for).
inline Json soundInquiry(const std::string& message) {
    // These nine members are the base that the rows on member counts fill up; they start from
    // size(), so adding a member here keeps those counts right.
    return Json{{"id", hostileProbeListing}, {"firstName", "Ada"}, {"lastName", "Muster"}, {"email", "ada@example.ch"},
                {"street", "Weg 1"},         {"zip", "8000"},      {"city", "Ort"},        {"message", message},
                {"platform", "iPhone"}};
}

// A sound inquiry with an extra member whose value makes the body `depth` levels deep.
inline std::string inquiryWithDepth(std::size_t depth) {
    auto text = soundInquiry("nested").dump();
    // Dropping the closing brace lets one more member be appended as text; the last line puts the
    // brace back. The inquiry's object is level one, so `depth - 1` arrays follow, and "extra" is
    // a member the service does not know.
    text.pop_back();
    return text + R"(,"extra":)" + nestedText(depth - 1, "[", "]", "0") + "}";
}

// With a size of 0 the accepted rows look for "total" rather than for listings. The radius of
// 1e400 cannot come through here: Json::parse throws on a number beyond double, so that row writes
// its body out as text.
inline std::string searchWithLocation(const Json& location) {
    return Json{{"query", {{"offerType", "RENT"}, {"location", location}}}, {"size", 0}}.dump();
}

// Sets the member inside "query", where the filters live, and keeps the offer type so that the
// tested member is the only unusual part. The value is sent as given, such as {"from": -5} for a
// rent.
inline std::string searchWithQueryMember(const char* key, const Json& value) {
    Json query = {{"offerType", "RENT"}};
    query[key] = value;
    return Json{{"query", query}, {"size", 0}}.dump();
}

// Sets the member beside "query" instead of inside it, and adds no size, so the value under test
// may be the size itself. The two large page starts, 9300000000000000000 and 18446744073709551615,
// both lie above the largest signed 64-bit integer, 9223372036854775807.
inline std::string searchWithBodyMember(const char* key, const Json& value) {
    Json body = {{"query", {{"offerType", "RENT"}}}};
    body[key] = value;
    return body.dump();
}

// The number in each tag keeps the tags distinct, so dropping duplicates could not shrink the list
// below the bound being tested.
inline Json unknownGeoTags(std::size_t count) {
    Json tags = Json::array();
    for (std::size_t i = 0; i < count; ++i) tags.push_back("geo-unknown-" + std::to_string(i));
    return tags;
}

// `count` points of a small ring in open sea, as "lat,lng" texts.
inline Json ringPoints(std::size_t count) {
    Json points = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        // Spreads the points evenly over one full turn, in radians. The first of them is
        // "44.800000,-28.200000", as std::to_string writes six decimals. The ring is left open:
        // the last point does not repeat the first. A count of 0 never gets to the division, since
        // the loop does not run.
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(count);
        points.push_back(std::to_string(44.8 + 0.4 * std::sin(angle)) + "," +
                         std::to_string(-29 + 0.8 * std::cos(angle)));
    }
    return points;
}

// Each outline is the same ring, so the total is outlines times pointsEach. The row for too many
// points in a search takes searchPoints / pointsPerOutline + 1 full outlines: the total passes
// searchPoints while each outline keeps to its own bound.
inline Json polygonOf(std::size_t outlines, std::size_t pointsEach) {
    Json polygon = Json::array();
    for (std::size_t i = 0; i < outlines; ++i) polygon.push_back(ringPoints(pointsEach));
    return polygon;
}

inline Json categoryList(std::size_t count) {
    Json list = Json::array();
    // Alternates made-up names with a repeated one: four entries are CATEGORY_0, APARTMENT,
    // CATEGORY_2, APARTMENT. The row with one entry too many is therefore refused only if the
    // bound counts entries, repeats included.
    for (std::size_t i = 0; i < count; ++i) list.push_back(i % 2 ? "APARTMENT" : "CATEGORY_" + std::to_string(i));
    return list;
}

// A template of `members` members in all: "listing" holding the rest as flags.
inline Json templateWithMembers(std::size_t members) {
    Json inner = Json::object();
    // "listing" counts as a member too, so three members are "listing", "flag0" and "flag1".
    // Comparing i + 1 instead of subtracting from `members` keeps a count of 0 from wrapping into
    // a huge loop.
    for (std::size_t i = 0; i + 1 < members; ++i) inner["flag" + std::to_string(i)] = true;
    return Json{{"listing", inner}};
}

// An alert query with `areas` unknown legacy names under "loc".
inline std::string alertQueryWithAreas(std::size_t areas) {
    std::string loc;
    // The query is form-encoded: "+" stands for a blank and "%2C" for the comma between areas, so
    // two areas read "Nowhere+0%2CNowhere+1". The first area takes no comma.
    for (std::size_t i = 0; i < areas; ++i) loc += (i ? "%2C" : "") + std::string("Nowhere+") + std::to_string(i);
    return "cht=rentflat&loc=" + loc;
}

// An alert query of `pieces` pieces in all.
inline std::string alertQueryWithPieces(std::size_t pieces) {
    std::string query = "cht=rentflat&loc=geo-canton-hohenbrunn";
    // Starts at 2 because "cht" and "loc" are already two pieces; four pieces add "&x2=1&x3=1".
    // Asking for fewer than two still gives two.
    for (std::size_t i = 2; i < pieces; ++i) query += "&x" + std::to_string(i) + "=1";
    return query;
}

// The query travels as one JSON string, and dump escapes what JSON needs escaped, such as the
// backslash that an encoded outline may contain.
inline std::string alertBody(const std::string& recipient, const std::string& query) {
    return Json{{"name", "Hostile"}, {"language", "de"}, {"recipient", recipient}, {"query", query}, {"channel", "ios"}}
        .dump();
}

// Writes the same ring as ringPoints in the encoded polyline format: degrees times 1e5 as
// integers, each given as the difference from the point before, latitude first. The characters
// used run from "?" to "~", so none of "&", "=", "%" or "+" occurs and the text can stand
// unescaped in an alert query.
inline std::string polylineOfRing(std::size_t count) {
    std::string text;
    long long lastLatitude = 0, lastLongitude = 0;
    auto put = [&text](long long value) {
        // Moves the sign into the lowest bit, so small differences stay short either way: 1
        // becomes 2 and -1 becomes 1. The cast comes before the shift, so the shift works on
        // unsigned bits.
        unsigned long long bits =
            value < 0 ? ~(static_cast<unsigned long long>(value) << 1) : static_cast<unsigned long long>(value) << 1;
        // Emits five bits at a time, lowest first, with 0x20 marking that more follow; adding 63
        // makes each a printable character. For 100 the bits are 200: the low five give 8, flagged
        // 40, plus 63 is "g"; the remaining 6 gives "E".
        while (bits >= 0x20) {
            text += static_cast<char>((0x20 | (bits & 0x1f)) + 63);
            bits >>= 5;
        }
        text += static_cast<char>(bits + 63);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(count);
        // Rounding each absolute coordinate first and subtracting afterwards keeps rounding errors
        // from adding up along the ring. The first point is measured from 0, so it goes out in
        // full, as 4480000 and -2820000.
        const auto latitude = std::llround((44.8 + 0.4 * std::sin(angle)) * 1e5);
        const auto longitude = std::llround((-29 + 0.8 * std::cos(angle)) * 1e5);
        put(latitude - lastLatitude);
        put(longitude - lastLongitude);
        lastLatitude = latitude;
        lastLongitude = longitude;
    }
    return text;
}

// Counts up from the probe listing in steps of ten: two ids are "3000000001,3000000011". The
// numbers do not fit in 32 bits, hence the long long arithmetic.
inline std::string ids(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(3000000001LL + 10LL * static_cast<long long>(i));
    return text;
}

// `head` must hold the request line and its fields, each ended by CRLF, as the closing fields and
// the blank line are added right behind it. "Connection: close" is needed because sendHostile
// reads until the peer closes. No Content-Length is added, so a row can announce a length that
// differs from the body or leave it out.
inline std::string rawRequest(const std::string& head, const std::string& body) {
    return head + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n" + body;
}

// A request for the probe listing whose head has `fields` fields of `fieldBytes` bytes each
// besides the two rawRequest adds.
inline std::string probeWithFields(std::size_t fields, std::size_t fieldBytes = 16) {
    std::string head = "GET /listings/listings?ids=" + std::string(hostileProbeListing) + " HTTP/1.1\r\n";
    // Ten bytes of each field are fixed: six for the name, two for ": " and two for CRLF. The
    // default of 16 leaves six for the value; at 10 or less the value is a single byte, which also
    // avoids an unsigned wrap.
    const std::string value(fieldBytes > 10 ? fieldBytes - 10 : 1, 'v');
    for (std::size_t i = 0; i < fields; ++i) {
        char name[16];
        // Zero padding and the remainder keep each name at six characters, so the fields stay
        // equally long, and the names are distinct up to 100,000 fields.
        std::snprintf(name, sizeof name, "X%05zu", i % 100000);
        head += std::string(name) + ": " + value + "\r\n";
    }
    return rawRequest(head, "");
}

// The steps go into the path as they are, so the caller writes the slashes between step names and
// numbers.
inline std::string pictureWithSteps(const std::string& steps) {
    return "/image/upload/listing/" + std::string(hostileProbeListing) + "/1.jpg//" + steps;
}

}  // namespace hostile

/// The table. `bearer` authorizes the alert routes; `round` keeps the recipients of one
/// pass apart from those of the next, so passes repeat with the same answers.
inline std::vector<HostileRequest> hostileRequests(const std::string& bearer, int round = 0) {
    using namespace hostile;
    namespace L = limits;
    // `bearer` becomes the whole field value, so it has to bring its scheme along with the token.
    const quelmo::test::HttpHeaders authorized{{"Authorization", bearer}};
    // Push tokens are lower-case hex.
    char mark[9];
    // Eight digits and the terminating zero fill `mark` exactly. Round 1 gives the recipient
    // "feed00000001", so alerts made in one pass do not count against the recipient of another.
    std::snprintf(mark, sizeof mark, "%08x", static_cast<unsigned>(round));
    const std::string recipient = std::string("feed") + mark;
    // Pads with "a", itself a hex digit, to exactly the allowed length, so that one more character
    // is the only thing wrong in the rows that append it. The limit must not be shorter than the
    // recipient's 12 characters, or the subtraction wraps.
    const std::string longestToken = recipient + std::string(L::deviceTokenLength - recipient.size(), 'a');

    // Many rows come in pairs, one at a bound and one just past it, so a bound that is too strict
    // shows as well as one that is too loose. Values taken from `limits` follow a change there,
    // but some are written out here and need changing by hand: "nests deeper than 64", the 98 and
    // 99 head fields, the 8192 form bytes, the 4 picture steps and the 3375 a side. The rows that
    // create alerts for `recipient` stand ahead of the one that moves it to `longestToken`.
    std::vector<HostileRequest> table = {
        // Nesting.
        {.name = "a search body nested at the limit",
         .path = "/search/listings",
         .body = searchWithTemplateDepth(L::jsonNestingDepth),
         .status = 200,
         .holds = "\"results\""},
        {.name = "a search body nested one past the limit",
         .path = "/search/listings",
         .body = searchWithTemplateDepth(L::jsonNestingDepth + 1),
         .holds = "nests deeper than 64"},
        {.name = "a result template nested 30,000 objects deep",
         .path = "/search/listings",
         .body = searchWithTemplateDepth(30'000),
         .holds = "nests deeper than 64"},
        {.name = "an inquiry nested at the limit",
         .path = "/inquiries/contact-request",
         .body = inquiryWithDepth(L::jsonNestingDepth),
         .status = 201,
         .holds = "contactRequest"},
        {.name = "an inquiry nested one past the limit",
         .path = "/inquiries/contact-request",
         .body = inquiryWithDepth(L::jsonNestingDepth + 1),
         .holds = "nests deeper than 64"},
        {.name = "an inquiry holding 100,000 nested arrays",
         .path = "/inquiries/contact-request",
         .body = inquiryWithDepth(100'000),
         .holds = "nests deeper than 64"},
        {.name = "an alert nested one past the limit",
         .path = "/sns/inquiries",
         .body = nestedText(L::jsonNestingDepth + 1, R"({"name":)", "}", "1"),
         .headers = authorized,
         .holds = "nests deeper than 64"},
        {.name = "a token move nested one past the limit",
         .method = "PUT",
         .path = "/sns/devices/" + recipient + "/updateToken",
         .body = nestedText(L::jsonNestingDepth + 1, "[", "]", ""),
         .headers = authorized,
         .holds = "nests deeper than 64"},

        // Numbers.
        {.name = "a radius of 1e308",
         .path = "/search/listings",
         .body = searchWithLocation(Json::parse(R"({"geoTags":["geo-canton-hohenbrunn"],"radius":1e308})")),
         .holds = "query.location.radius"},
        {.name = "a radius of 9.3e18",
         .path = "/search/listings",
         .body = searchWithLocation(Json::parse(R"({"geoTags":["geo-canton-hohenbrunn"],"radius":9.3e18})")),
         .holds = "query.location.radius"},
        {.name = "a radius beyond every double",
         .path = "/search/listings",
         .body = R"({"query":{"offerType":"RENT","location":{"geoTags":["geo-canton-hohenbrunn"],"radius":1e400}}})",
         .holds = "not JSON"},
        {.name = "a negative radius",
         .path = "/search/listings",
         .body = searchWithLocation(Json::parse(R"({"geoTags":["geo-canton-hohenbrunn"],"radius":-1})")),
         .holds = "query.location.radius"},
        {.name = "the largest radius",
         .path = "/search/listings",
         .body = searchWithLocation(Json::parse(R"({"geoTags":["geo-canton-hohenbrunn"],"radius":20000000})")),
         .status = 200,
         .holds = "\"total\""},
        {.name = "a circle centre beyond the poles",
         .path = "/search/listings",
         .body = searchWithLocation(Json::parse(R"({"latitude":1e308,"longitude":8,"radius":5000})")),
         .holds = "latitude and longitude"},
        {.name = "a page start of 9.3e18",
         .path = "/search/listings",
         .body = searchWithBodyMember("from", Json::parse("9300000000000000000")),
         .holds = "from"},
        {.name = "a page start beyond 64-bit integers",
         .path = "/search/listings",
         .body = searchWithBodyMember("from", Json::parse("18446744073709551615")),
         .holds = "from"},
        {.name = "a page size of 1e308",
         .path = "/search/listings",
         .body = searchWithBodyMember("size", Json::parse("1e308")),
         .holds = "size"},
        {.name = "a negative page size",
         .path = "/search/listings",
         .body = searchWithBodyMember("size", -1),
         .holds = "size"},
        {.name = "a negative rent",
         .path = "/search/listings",
         .body = searchWithQueryMember("monthlyRent", {{"from", -5}}),
         .holds = "query.monthlyRent.from"},
        {.name = "a price of 1e308",
         .path = "/search/listings",
         .body = searchWithQueryMember("purchasePrice", {{"to", 1e308}}),
         .holds = "query.purchasePrice.to"},
        {.name = "a storey below ground",
         .path = "/search/listings",
         .body = searchWithQueryMember("floor", {{"from", -1}}),
         .status = 200,
         .holds = "\"total\""},
        {.name = "a polygon point beyond the poles",
         .path = "/search/listings",
         .body = searchWithLocation({{"polygon", {{"95,8", "46,9", "45,8"}}}}),
         .holds = "query.location.polygon[0]"},
        {.name = "an alert price below zero",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, "cht=rentflat&loc=geo-canton-hohenbrunn&prf=-5"),
         .headers = authorized,
         .holds = "prf"},
        {.name = "an alert distance beyond every double",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, "cht=rentflat&nby=44.8,-29&wdi=1e400"),
         .headers = authorized,
         .holds = "wdi"},
        {.name = "a token lifetime of 9.3e18 seconds",
         .path = "/_control/token-lifetime",
         .body = R"({"seconds":9300000000000000000})",
         .holds = "seconds"},
        {.name = "a fault applied 1e10 times",
         .path = "/_control/faults",
         .body = R"({"route":"geo/locations","status":503,"times":10000000000})",
         .holds = "times"},
        {.name = "a banner size beyond every integer",
         .path = "/ads/v1/banner",
         .body = R"({"adUnit":"/1/a","sizes":["99999999999x1"]})",
         .holds = "sizes"},
        {.name = "a banner request without an ad unit",
         .path = "/ads/v1/banner",
         .body = R"({"sizes":["300x250"]})",
         .holds = "adUnit"},

        // Amplification at the bounds and one past.
        {.name = "as many unknown geo tags as allowed",
         .path = "/search/listings",
         .body = searchWithLocation({{"geoTags", unknownGeoTags(L::geoTags)}, {"radius", 5000}}),
         .status = 200,
         .holds = R"("total":0)"},
        {.name = "one geo tag more than allowed",
         .path = "/search/listings",
         .body = searchWithLocation({{"geoTags", unknownGeoTags(L::geoTags + 1)}}),
         .holds = "query.location.geoTags"},
        {.name = "as many outlines and points as allowed",
         .path = "/search/listings",
         .body = searchWithLocation({{"polygon", polygonOf(L::polygonOutlines, L::searchPoints / L::polygonOutlines)}}),
         .status = 200,
         .holds = "\"total\""},
        {.name = "one outline more than allowed",
         .path = "/search/listings",
         .body = searchWithLocation({{"polygon", polygonOf(L::polygonOutlines + 1, 3)}}),
         .holds = "query.location.polygon"},
        {.name = "one point more than an outline may have",
         .path = "/search/listings",
         .body = searchWithLocation({{"polygon", polygonOf(1, L::pointsPerOutline + 1)}}),
         .holds = "query.location.polygon[0]"},
        {.name = "an encoded outline of one point too many",
         .path = "/search/listings",
         .body = searchWithLocation({{"polygon", {{polylineOfRing(L::pointsPerOutline + 1)}}}}),
         .holds = "query.location.polygon[0]"},
        {.name = "one point more than a search may have",
         .path = "/search/listings",
         .body = searchWithLocation(
             {{"polygon", polygonOf(L::searchPoints / L::pointsPerOutline + 1, L::pointsPerOutline)}}),
         .holds = "query.location.polygon"},
        {.name = "brackets and escaped quotes inside a text",
         .path = "/search/listings",
         .body = searchWithQueryMember("categories",
                                       Json::array({std::string(1000, '[') + "\\\"" + std::string(1000, '{')})),
         .status = 200,
         .holds = "\"total\""},
        {.name = "as many categories as allowed",
         .path = "/search/listings",
         .body = searchWithQueryMember("categories", categoryList(L::categories)),
         .status = 200,
         .holds = "\"total\""},
        {.name = "one category more than allowed",
         .path = "/search/listings",
         .body = searchWithQueryMember("excludeCategories", categoryList(L::categories + 1)),
         .holds = "query.excludeCategories"},
        {.name = "a result template as large as allowed",
         .path = "/search/listings",
         .body = searchWithBodyMember("resultTemplate", templateWithMembers(L::resultTemplateMembers)),
         .status = 200,
         .holds = "\"results\""},
        {.name = "a result template of one member more",
         .path = "/search/listings",
         .body = searchWithBodyMember("resultTemplate", templateWithMembers(L::resultTemplateMembers + 1)),
         .holds = "resultTemplate"},
        {.name = "an alert naming as many unknown areas as allowed",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, alertQueryWithAreas(L::alertAreas)),
         .headers = authorized,
         .status = 201,
         .holds = "identifier"},
        {.name = "an alert naming one area more",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, alertQueryWithAreas(L::alertAreas + 1)),
         .headers = authorized,
         .holds = "loc"},
        {.name = "an alert query of as many pieces as allowed",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, alertQueryWithPieces(L::alertQueryPieces)),
         .headers = authorized,
         .status = 201,
         .holds = "identifier"},
        {.name = "an alert query of one piece more",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, alertQueryWithPieces(L::alertQueryPieces + 1)),
         .headers = authorized,
         .holds = "pieces"},
        {.name = "an alert query longer than allowed",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, "cht=rentflat&loc=" + std::string(L::alertQueryLength, 'x')),
         .headers = authorized,
         .holds = "longer than"},
        {.name = "an alert outline of one point too many",
         .path = "/sns/inquiries",
         .body = alertBody(recipient, "cht=rentflat&pln=" + polylineOfRing(L::pointsPerOutline + 1)),
         .headers = authorized,
         .holds = "pln"},
        {.name = "one recommendation id more than allowed",
         .method = "GET",
         .path = "/recommendations/recommend-for-listing-exp?model=lightfm&ids=" + ids(L::recommendationIds + 1),
         .contentType = "",
         .holds = "ids"},
        {.name = "as many recommendation ids as allowed",
         .method = "GET",
         .path = "/recommendations/recommend-for-listing-exp?model=lightfm&ids=" + ids(L::recommendationIds),
         .contentType = "",
         .status = 200,
         .holds = "recommended"},

        // Bodies past their limits and framings that would let them grow unread.
        {.name = "a search body one byte over its limit",
         .path = "/search/listings",
         .body = std::string(L::searchPayload + 1, ' '),
         .status = 413},
        {.name = "an alert body one byte over its limit",
         .path = "/sns/inquiries",
         .body = std::string(L::alertPayload + 1, ' '),
         .headers = authorized,
         .status = 413},
        {.name = "an inquiry one byte over its limit",
         .path = "/inquiries/contact-request",
         .body = std::string(L::inquiryPayload + 1, ' '),
         .status = 413},
        {.name = "a control body one byte over its limit",
         .path = "/_control/faults",
         .body = std::string(L::controlPayload + 1, ' '),
         .status = 413},
        {.name = "an inquiry of 16 MB",
         .path = "/inquiries/contact-request",
         .body = std::string(16 << 20, ' '),
         .status = 413},
        {.name = "a form body one byte over its 8 KB",
         .path = "/oauth2/token",
         .body = "grant_type=client_credentials&pad=" + std::string(8192, 'p'),
         .contentType = "application/x-www-form-urlencoded",
         .status = 413},
        {.name = "a body over its limit announced with Expect: 100-continue",
         .raw = rawRequest("POST /search/listings HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(L::searchPayload + 1) + "\r\nExpect: 100-continue\r\n",
                           ""),
         .status = 413,
         .holds = "larger than"},
        {.name = "a chunked body",
         .raw = rawRequest("POST /search/listings HTTP/1.1\r\nContent-Type: application/json\r\n"
                           "Transfer-Encoding: chunked\r\n",
                           "1d\r\n{\"query\":{\"offerType\":\"RENT\"}}\r\n0\r\n\r\n"),
         .status = 411,
         .holds = "Content-Length"},
        {.name = "a compressed body",
         .raw = rawRequest("POST /inquiries/contact-request HTTP/1.1\r\nContent-Type: application/json\r\n"
                           "Content-Encoding: gzip\r\nContent-Length: 2\r\n",
                           "{}"),
         .status = 415,
         .holds = "compressed"},

        // Oversize data and unknown members.
        {.name = "a new token of a megabyte",
         .method = "PUT",
         .path = "/sns/devices/" + recipient + "/updateToken",
         .body = Json{{"newToken", std::string(1 << 20, 'a')}}.dump(),
         .headers = authorized,
         .status = 413},
        {.name = "a new token one byte longer than a device token",
         .method = "PUT",
         .path = "/sns/devices/" + recipient + "/updateToken",
         .body = Json{{"newToken", longestToken + "a"}}.dump(),
         .headers = authorized,
         .holds = "device token"},
        {.name = "a new token as long as a device token",
         .method = "PUT",
         .path = "/sns/devices/" + recipient + "/updateToken",
         .body = Json{{"newToken", longestToken}}.dump(),
         .headers = authorized,
         .status = 200,
         .holds = "\"body\""},
        {.name = "a recipient one byte longer than a device token",
         .path = "/sns/inquiries",
         .body = alertBody(longestToken + "a", "cht=rentflat&loc=geo-canton-hohenbrunn"),
         .headers = authorized,
         .holds = "recipient"},
        {.name = "an inquiry with as many members as allowed",
         .path = "/inquiries/contact-request",
         .body =
             [] {
                 auto body = soundInquiry("with extra members");
                 // Starts at the members already there, so the total comes out at exactly the
                 // limit: with a limit of 12, extra9 to extra11 join the nine. The lambda is
                 // called on the spot, leaving a plain text in the row.
                 for (std::size_t i = body.size(); i < L::inquiryMembers; ++i)
                     body["extra" + std::to_string(i)] = std::string(100, 'x');
                 return body.dump();
             }(),
         .status = 201,
         .holds = "contactRequest"},
        {.name = "an inquiry with one member more",
         .path = "/inquiries/contact-request",
         .body =
             [] {
                 auto body = soundInquiry("with too many members");
                 // "<=" adds one member more than the row above does. The values are a single
                 // digit, so the body stays smaller than the accepted one and its size cannot be
                 // what gets it refused.
                 for (std::size_t i = body.size(); i <= L::inquiryMembers; ++i) body["extra" + std::to_string(i)] = 1;
                 return body.dump();
             }(),
         .holds = "members"},

        // Request heads: fields and bytes at their bounds and past them.
        {.name = "a head of as many fields as allowed",
         .raw = probeWithFields(98),
         .status = 200,
         .holds = "\"listings\""},
        {.name = "a head of one field more", .raw = probeWithFields(99), .status = 431, .holds = "head"},
        {.name = "a head of 70 KB in long fields", .raw = probeWithFields(10, 7000), .status = 431, .holds = "head"},
        {.name = "a flood of 80,000 fields", .raw = probeWithFields(80'000), .status = 431, .holds = "head"},

        // Picture steps: each redraws the picture.
        {.name = "a picture of as many steps as allowed",
         .method = "GET",
         .path = pictureWithSteps("c/2000/2000/tn/400/400/s/300/300/c/100/100"),
         .contentType = "",
         .status = 200},
        {.name = "a picture of one step more",
         .method = "GET",
         .path = pictureWithSteps("tn/10/10/tn/10/10/tn/10/10/tn/10/10/tn/10/10"),
         .contentType = "",
         .holds = "at most 4 steps"},
        {.name = "a picture step of 4,000 a side",
         .method = "GET",
         .path = pictureWithSteps("tn/4000/4000"),
         .contentType = "",
         .holds = "at most 3375"},
        {.name = "a picture step one past 3,375 a side",
         .method = "GET",
         .path = pictureWithSteps("sc/100/100/3376/50"),
         .contentType = "",
         .holds = "at most 3375"},

        // A Host the service does not go by.
        {.name = "listing documents asked for under another Host",
         .method = "GET",
         .path = "/listings/listings?ids=" + std::string(hostileProbeListing),
         .contentType = "",
         .headers = {{"Host", "evil.example"}},
         .status = 200,
         .holds = "http://localhost:",
         .lacks = "evil.example"},
        {.name = "a search asked for under another Host",
         .path = "/search/listings",
         .body = R"({"query":{"offerType":"RENT"},"size":3})",
         .headers = {{"Host", "evil.example"}},
         .status = 200,
         .holds = "http://localhost:",
         .lacks = "evil.example"},
    };
    return table;
}

/// One hostile request on a connection of its own.
inline Answer sendHostile(int port, const HostileRequest& request) {
    // Rows without raw bytes go through the ordinary client call. The socket code below is for
    // what such a client would not send, and both ways wait up to 60 seconds for data.
    if (!request.raw) {
        return call(port, {.method = request.method,
                           .path = request.path,
                           .headers = request.headers,
                           .body = request.body,
                           .contentType = request.contentType,
                           .readLimit = std::chrono::seconds(60)});
    }
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Failures of the connection come back as status 0 with the failed stage as the third member.
    // No row expects 0, so they cannot pass for an answer.
    if (socket < 0) return Answer{0, {}, std::string("Socket")};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds each single recv, not the answer as a whole, so a service that falls silent cannot
    // hang the test.
    timeval limit{60, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return Answer{0, {}, std::string("Connection")};
    }
    const auto& bytes = *request.raw;
    for (std::size_t sent = 0; sent < bytes.size();) {
        // send may take only part of the bytes, which matters for heads of over a megabyte, so the
        // loop goes on from what was taken. MSG_NOSIGNAL turns a write to a closed connection into
        // an error return; without it, SIGPIPE would by default end the test process.
        auto written = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            ::close(socket);
            return Answer{0, {}, std::string("Write")};
        }
        sent += static_cast<std::size_t>(written);
    }
    std::string answer;
    char buffer[4096];
    // Ends at 0, when the service has closed the connection, or below 0 on an error or timeout.
    // Whatever arrived until then is kept and judged below.
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(socket);
    // "HTTP/1.1 413 …": the status, then the body after the blank line.
    if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return Answer{0, answer, std::string("Read")};
    // The first status line is the one that counts. For the row with "Expect: 100-continue", an
    // interim "100 Continue" would therefore be read as status 100 and miss the expected 413.
    const auto headEnd = answer.find("\r\n\r\n");
    // The code starts at offset 9, behind "HTTP/1.1 ", and atoi stops at the blank after it; the
    // length check above makes sure the three digits are there. Without a blank line the body is
    // empty, as npos + 4 would wrap to a wrong offset.
    return Answer{std::atoi(answer.c_str() + 9),
                  headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4), std::nullopt};
}

}  // namespace listingservice::test
