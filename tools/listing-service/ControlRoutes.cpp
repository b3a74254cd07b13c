// Test controls: POST "_control/faults" adds a fault, "_control/release" lets
// held answers go, "_control/reset" clears faults and holds; GET
// "_control/held?count=N" answers once N requests are held. PATCH
// "_control/listings" {"id", "deleted"} withdraws a listing (or serves it
// again): the listings route leaves it out and inquiries about it get 410.

#include <httplib.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/Faults.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingOverlay.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

using json = nlohmann::json;

// A bad request names its fault: a test that asks for a fault the service
// cannot apply fails at once, not later at the faulted call.
std::variant<Fault, std::string> parseFault(const std::string& body) {
    // The variant holds either the finished fault or the message for the 400 answer. Members are
    // checked one after another and the first bad one ends the parse, so the handler never adds a
    // half-read fault. Members not looked up here are ignored.
    std::string reason;
    auto parsed = parseJsonBody(body, reason);
    if (!parsed) return reason;
    json& object = *parsed;
    if (!object.is_object()) return std::string("the body is not a JSON object");
    Fault fault;
    auto route = object.find("route");
    // The order of the tests matters: get<std::string>() throws on a value of another type, so
    // is_string() has to come first.
    if (route == object.end() || !route->is_string() || route->get<std::string>().empty()) {
        return std::string("\"route\" must be a non-empty text");
    }
    fault.route = route->get<std::string>();
    // One leading slash is dropped, because FaultInjector::take() compares with routes and paths
    // written without it: "/geo/locations" is stored as "geo/locations".
    if (fault.route.front() == '/') fault.route.erase(0, 1);
    if (auto status = object.find("status"); status != object.end()) {
        // The range also keeps the cast to int below lossless. Without the key the optional stays
        // empty, which is distinct from any status.
        auto number = jsonWholeNumberWithin(*status, 100, 599);
        if (!number) return std::string("\"status\" must be an HTTP status from 100 to 599");
        fault.status = static_cast<int>(*number);
    }
    if (auto text = object.find("body"); text != object.end()) {
        // Unlike the route, the content type and the label, an empty text is accepted here; the
        // optional then holds a value, which differs from a fault without "body".
        if (!text->is_string()) return std::string("\"body\" must be a text");
        fault.body = text->get<std::string>();
    }
    if (auto type = object.find("contentType"); type != object.end()) {
        if (!type->is_string() || type->get<std::string>().empty()) {
            return std::string("\"contentType\" must be a non-empty text");
        }
        fault.contentType = type->get<std::string>();
    }
    // Each key is paired with a pointer to the flag it sets, so both share one check. Only the
    // first element spells out std::pair: it fixes the element type, and the braces of the second
    // convert to it.
    for (auto [key, flag] : {std::pair{"delayUntilReleased", &fault.delayUntilReleased}, {"drop", &fault.drop}}) {
        if (auto value = object.find(key); value != object.end()) {
            if (!value->is_boolean()) return std::string("\"") + key + "\" must be true or false";
            *flag = value->get<bool>();
        }
    }
    if (auto times = object.find("times"); times != object.end()) {
        // 0 is refused because take() counts down before it compares: a count of 0 would drop to
        // -1 and still fault one request, just as 1 does. The upper bound keeps the cast to int
        // lossless.
        auto number = jsonWholeNumberWithin(*times, 1, std::numeric_limits<int>::max());
        if (!number) return std::string("\"times\" must be a whole number above 0");
        fault.times = static_cast<int>(*number);
    }
    if (auto skip = object.find("skip"); skip != object.end()) {
        // 0 is allowed here, unlike for "times", and means the same as leaving the key out: the
        // fault applies from the first request it matches.
        auto number = jsonWholeNumberWithin(*skip, 0, std::numeric_limits<int>::max());
        if (!number) return std::string("\"skip\" must be a whole number");
        fault.skip = static_cast<int>(*number);
    }
    if (auto match = object.find("match"); match != object.end()) {
        if (!match->is_object()) return std::string("\"match\" must be an object of texts");
        // A key that is absent leaves its optional empty, and take() then accepts any text for
        // that part. With {"method": "POST"} only the method is tested, while query and body stay
        // open. Other keys inside "match" are passed over without an error.
        for (auto [key, wanted] : {std::pair{"method", &fault.matchMethod}, std::pair{"query", &fault.matchQuery},
                                   std::pair{"body", &fault.matchBody}}) {
            auto text = match->find(key);
            if (text == match->end()) continue;
            if (!text->is_string()) return std::string("\"match\" must be an object of texts");
            *wanted = text->get<std::string>();
        }
    }
    if (auto label = object.find("label"); label != object.end()) {
        if (!label->is_string() || label->get<std::string>().empty())
            return std::string("\"label\" must be a non-empty text");
        fault.label = label->get<std::string>();
    }
    return fault;
}

// Nothing is refused here, in contrast to parseFault(): a body that is empty, does not parse, is
// not an object or has no text "route" gives nullopt, which FaultInjector::release() takes as
// every held request.
std::optional<std::string> routeOf(const std::string& body) {
    if (body.empty()) return std::nullopt;
    std::string reason;
    auto parsed = parseJsonBody(body, reason);
    if (!parsed) return std::nullopt;
    json& object = *parsed;
    // The tests run from left to right for a reason: operator[] with a key throws on an array or a
    // plain value, and on an object without the key it would insert a null member.
    if (!object.is_object() || !object.contains("route") || !object["route"].is_string()) return std::nullopt;
    auto route = object["route"].get<std::string>();
    // The slash is stripped as in parseFault(), so a test may write the route the same way in both
    // calls. The empty() test comes first because front() on an empty string is undefined.
    if (!route.empty() && route.front() == '/') route.erase(0, 1);
    return route;
}

// A listing change: the listing's id and what changes. Unknown members are ignored.
void changeListing(const ListingData& listings, const httplib::Request& request, httplib::Response& response) {
    // The shape of the body is checked in full before the lookup, so 400 means a malformed change
    // and 404 a well-formed one for an unknown id. The overlay is touched only once every check
    // has passed.
    std::string reason;
    auto parsed = parseJsonBody(request.body, reason);
    if (!parsed) return sendError(response, 400, reason);
    const json& object = *parsed;
    if (!object.is_object()) return sendError(response, 400, "the body is not a JSON object");
    auto id = object.find("id");
    if (id == object.end() || !id->is_string()) return sendError(response, 400, "\"id\" must be a text");
    auto deleted = object.find("deleted");
    if (deleted == object.end() || !deleted->is_boolean())
        return sendError(response, 400, "\"deleted\" must be true or false");
    const auto* record = listings.find(id->get<std::string>());
    if (!record) return sendError(response, 404, "no such listing");
    // The change goes into the shared overlay, since the listing data is const here and stays as
    // it was loaded. Sending false takes the withdrawal back, and repeating a value is answered
    // 200 like the first time.
    ListingOverlay::shared().setDeleted(record->id, deleted->get<bool>());
    sendJson(response, 200, json{{"id", id->get<std::string>()}, {"deleted", deleted->get<bool>()}}.dump());
}

}  // namespace

// The handler keeps a reference to `listings`, not a copy, so the data must outlive the router's
// handlers.
void registerListingControlRoutes(Router& router, const ListingData& listings) {
    router.controlPatch("listings", [&listings](const httplib::Request& request, httplib::Response& response) {
        changeListing(listings, request, response);
    });
}

// The four handlers share one injector by reference, which must outlive them. They need no locking
// of their own, because each injector method they call takes its mutex.
void registerControlRoutes(Router& router, FaultInjector& faults) {
    router.controlPost("faults", [&faults](const httplib::Request& request, httplib::Response& response) {
        auto fault = parseFault(request.body);
        // get_if gives null when the variant holds a fault, so past this line std::get<Fault>
        // cannot throw.
        if (auto* message = std::get_if<std::string>(&fault)) return sendError(response, 400, *message);
        faults.add(std::get<Fault>(std::move(fault)));
        sendJson(response, 201, "{}");
    });
    router.controlPost("release", [&faults](const httplib::Request& request, httplib::Response& response) {
        // The answer counts the holds this call has released. A call that finds none still answers
        // 200, with {"released":0}, so a test has to read the number to notice that nothing was
        // waiting.
        auto released = faults.release(routeOf(request.body));
        sendJson(response, 200, json{{"released", released}}.dump());
    });
    router.controlPost("reset", [&faults](const httplib::Request&, httplib::Response& response) {
        // Planned faults and current holds go together under one lock. The injector stays usable
        // afterwards, whereas shutdown() ends holding for good.
        faults.reset();
        sendJson(response, 200, "{}");
    });
    router.controlGet("held", [&faults](const httplib::Request& request, httplib::Response& response) {
        // Both parameters are checked before the wait begins, so a bad value is answered 400 at
        // once and not after blocking.
        auto count = queryCount(request, "count", 1, 1000);
        if (auto* message = std::get_if<std::string>(&count)) return sendError(response, 400, *message);
        auto seconds = queryCount(request, "timeout", 30, 600);
        if (auto* message = std::get_if<std::string>(&seconds)) return sendError(response, 400, *message);
        // This blocks the handler's thread until enough requests are held. A test can start a
        // request, wait here with count=1 and then act, knowing that the request has reached its
        // hold. False covers the time-out and a stopping service alike, so both are answered 408.
        bool held = faults.waitUntilHeld(static_cast<std::size_t>(std::get<std::int64_t>(count)),
                                         std::chrono::seconds(std::get<std::int64_t>(seconds)));
        if (!held) return sendError(response, 408, "fewer requests held than asked for");
        sendJson(response, 200, "{}");
    });
}

}  // namespace listingservice
