// The click-tracking links of the service's e-mails: "ct/<token>" answers 302 to the page the
// token stands for, "web/<lang>/<rent|buy>/<id>" for a listing (its offer type picks rent or buy)
// or "web/<lang>" for the home page; an unknown token gets an empty 404.
// Control: POST "_control/click-links" {"target": "<10-digit listing id>" | "home", "lang"?}
// makes a token ({"token"}); the language defaults to "en". The newest 4,096 tokens are kept.

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

constexpr std::size_t clickLinkCapacity = 4096;
constexpr std::size_t clickListingIdLength = 10;

struct ClickLinks {
    std::mutex mutex;
    std::mt19937_64 random{std::random_device{}()};
    /// Token to the path below the root that it redirects to.
    std::map<std::string, std::string> paths;
    /// Tokens oldest first, so the oldest goes when the store is full.
    std::deque<std::string> order;
};

ClickLinks& clickLinks() {
    static auto* links = new ClickLinks();
    return *links;
}

bool isClickLinkLanguage(const std::string& language) {
    return language == "de" || language == "fr" || language == "it" || language == "en";
}

bool isTenDigitId(const std::string& text) {
    return text.size() == clickListingIdLength && text.find_first_not_of("0123456789") == std::string::npos;
}

void answerMakeClickLink(const ListingData& listings, const httplib::Request& request, httplib::Response& response) {
    std::string reason;
    const auto parsed = parseJsonBody(request.body, reason);
    if (!parsed) return sendError(response, 400, reason);
    const nlohmann::json& body = *parsed;
    static constexpr std::string_view shape =
        "the body must be {\"target\": a 10-digit listing id or \"home\", \"lang\"?: \"en\"|\"de\"|\"fr\"|\"it\"}";
    if (!body.is_object() || !body.contains("target") || !body["target"].is_string()) {
        return sendError(response, 400, shape);
    }
    std::string language = "en";
    if (body.contains("lang")) {
        if (!body["lang"].is_string() || !isClickLinkLanguage(body["lang"].get<std::string>())) {
            return sendError(response, 400, shape);
        }
        language = body["lang"].get<std::string>();
    }
    const auto target = body["target"].get<std::string>();
    std::string path;
    if (target == "home") {
        path = "web/" + language;
    } else if (isTenDigitId(target)) {
        const auto* record = listings.find(target);
        if (!record) return sendError(response, 400, "no listing " + target);
        const bool rent = ListingSearchColumns::offerOf(record->index.offerType) == ListingSearchColumns::Offer::rent;
        path = "web/" + language + (rent ? "/rent/" : "/buy/") + target;
    } else {
        return sendError(response, 400, shape);
    }

    auto& links = clickLinks();
    std::string token;
    {
        std::lock_guard lock(links.mutex);
        do {
            char text[17];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(links.random()));
            token = text;
        } while (links.paths.count(token));
        links.paths.emplace(token, path);
        links.order.push_back(token);
        if (links.order.size() > clickLinkCapacity) {
            links.paths.erase(links.order.front());
            links.order.pop_front();
        }
    }
    sendJson(response, 200, nlohmann::json{{"token", token}}.dump());
}

}  // namespace

void registerClickTrackingRoutes(Router& router, const ListingData& listings) {
    router.get("ct/([^/]+)", [](const httplib::Request& request, httplib::Response& response) {
        auto& links = clickLinks();
        std::string path;
        {
            std::lock_guard lock(links.mutex);
            const auto found = links.paths.find(request.matches[1].str());
            if (found != links.paths.end()) path = found->second;
        }
        if (path.empty()) {
            response.status = 404;
            response.set_content("", "text/plain");
            return;
        }
        response.status = 302;
        response.set_header("Location", serviceRoot() + "/" + path);
    });
    router.controlPost("click-links", [&listings](const httplib::Request& request, httplib::Response& response) {
        answerMakeClickLink(listings, request, response);
    });
}

}  // namespace listingservice
