// The ad server's stand-in for banner views:
// - POST "ads/v1/banner" {"adUnit", "sizes": ["300x250", …], "targeting"?: {text: text}}:
//   200 a creative {"creativeId", "width", "height", "headline", "backgroundColor",
//   "impressionUrl", "clickUrl"} of the first offered size, or 204 for no fill;
//   400 for a body without an ad unit or sizes.
// - GET "ads/v1/impression/<creative>" and "ads/v1/click/<creative>": 204, counted.
// Controls: POST "_control/ads" {"fill": bool} decides filling (on by default);
// GET "_control/ads" shows {"fill", "requests": [{"adUnit", "sizes", "targeting"}],
// "impressions", "clicks"}: the newest 500 requests and the counts of the 4,096 creatives
// counted last.

#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/RecentKeys.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

struct AdServerState {
    std::mutex mutex;
    bool fill = true;
    nlohmann::json requests = nlohmann::json::array();
    std::int64_t served = 0;
    RecentKeys<std::int64_t> impressions{limits::countedCreatives}, clicks{limits::countedCreatives};
};

nlohmann::json countsDocument(const RecentKeys<std::int64_t>& counts) {
    nlohmann::json document = nlohmann::json::object();
    counts.forEach([&](const std::string& key, std::int64_t count) { document[key] = count; });
    return document;
}

AdServerState& adServerState() {
    static auto* state = new AdServerState();
    return *state;
}

// More than any banner view offers; each is kept for the control's list.
constexpr std::size_t adSizesLimit = 16;
constexpr std::size_t adTargetingLimit = 64;
constexpr std::int64_t adSideLimit = 4000;

// "300x250": the width and the height, each from 1 to 4,000.
std::optional<std::pair<int, int>> adSizeOf(const nlohmann::json& size) {
    if (!size.is_string()) return std::nullopt;
    const std::string text = size.get<std::string>();
    const auto x = text.find('x');
    if (x == std::string::npos || text.find_first_not_of("0123456789x") != std::string::npos) return std::nullopt;
    const auto width = wholeNumberTextWithin(std::string_view(text).substr(0, x), 1, adSideLimit);
    const auto height = wholeNumberTextWithin(std::string_view(text).substr(x + 1), 1, adSideLimit);
    if (!width || !height) return std::nullopt;
    return std::pair{static_cast<int>(*width), static_cast<int>(*height)};
}

void answerBannerRequest(const httplib::Request& request, httplib::Response& response) {
    std::string reason;
    auto parsed = parseJsonBody(request.body, reason);
    if (!parsed) return sendError(response, 400, reason);
    const nlohmann::json& body = *parsed;
    if (!body.is_object() || !body.contains("adUnit") || !body["adUnit"].is_string() ||
        body["adUnit"].get<std::string>().empty() || !body.contains("sizes") || !body["sizes"].is_array() ||
        body["sizes"].empty())
        return sendError(response, 400,
                         "the body must be {\"adUnit\": text, \"sizes\": [\"WxH\", …], \"targeting\"?: object}");
    if (body["sizes"].size() > adSizesLimit) return sendError(response, 400, "more than 16 sizes");
    for (const auto& size : body["sizes"])
        if (!adSizeOf(size)) return sendError(response, 400, "sizes are texts like \"300x250\"");
    nlohmann::json targeting = nlohmann::json::object();
    if (body.contains("targeting")) {
        if (!body["targeting"].is_object()) return sendError(response, 400, "targeting is an object of texts");
        if (body["targeting"].size() > adTargetingLimit) return sendError(response, 400, "more than 64 targeting keys");
        for (const auto& [key, value] : body["targeting"].items()) {
            if (!value.is_string()) return sendError(response, 400, "targeting values are texts");
            targeting[key] = value;
        }
    }
    auto& state = adServerState();
    std::lock_guard lock(state.mutex);
    state.requests.push_back({{"adUnit", body["adUnit"]}, {"sizes", body["sizes"]}, {"targeting", targeting}});
    if (state.requests.size() > limits::keptBannerRequests) state.requests.erase(state.requests.begin());
    if (!state.fill) {
        response.status = 204;
        return;
    }
    const auto [width, height] = *adSizeOf(body["sizes"][0]);
    const std::string creative = "c" + std::to_string(++state.served);
    const std::string& root = serviceRoot();
    static constexpr const char* colours[] = {"#1E88E5", "#43A047", "#F4511E", "#8E24AA"};
    sendJson(response, 200,
             nlohmann::json{{"creativeId", creative},
                            {"width", width},
                            {"height", height},
                            {"headline", "Advertisement " + creative},
                            {"backgroundColor", colours[state.served % 4]},
                            {"impressionUrl", root + "/ads/v1/impression/" + creative},
                            {"clickUrl", root + "/ads/v1/click/" + creative}}
                 .dump());
}

}  // namespace

void registerAdRoutes(Router& router) {
    router.post("ads/v1/banner", answerBannerRequest);
    router.get("ads/v1/impression/([^/]+)", [](const httplib::Request& request, httplib::Response& response) {
        auto& state = adServerState();
        std::lock_guard lock(state.mutex);
        ++state.impressions[request.matches[1].str()];
        response.status = 204;
    });
    router.get("ads/v1/click/([^/]+)", [](const httplib::Request& request, httplib::Response& response) {
        auto& state = adServerState();
        std::lock_guard lock(state.mutex);
        ++state.clicks[request.matches[1].str()];
        response.status = 204;
    });
    router.controlPost("ads", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        const auto body = parseJsonBody(request.body, reason);
        if (!body) return sendError(response, 400, reason);
        if (!body->is_object() || !body->contains("fill") || !(*body)["fill"].is_boolean())
            return sendError(response, 400, "the body must be {\"fill\": bool}");
        auto& state = adServerState();
        std::lock_guard lock(state.mutex);
        state.fill = (*body)["fill"].get<bool>();
        response.status = 204;
    });
    router.controlGet("ads", [](const httplib::Request&, httplib::Response& response) {
        auto& state = adServerState();
        std::lock_guard lock(state.mutex);
        sendJson(response, 200,
                 nlohmann::json{{"fill", state.fill},
                                {"requests", state.requests},
                                {"impressions", countsDocument(state.impressions)},
                                {"clicks", countsDocument(state.clicks)}}
                     .dump());
    });
}

}  // namespace listingservice
