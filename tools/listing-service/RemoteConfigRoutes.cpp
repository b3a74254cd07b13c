// The remote-configuration stand-in, GET "remote-config/v1/fetch?app=&lang=":
// {"status": "success", "entries": {key: text}, "version"}. The entries start
// as the application's feature keys with spotlight items linking to real listings;
// POST "_control/remote-config" {"entries"?, "throttleCount"?, "retryAfterSeconds"?}
// replaces the entries (bumping the version) and makes the next throttleCount
// fetches answer 429, with "Retry-After" when retryAfterSeconds is above 0.
// GET "_control/remote-config" shows the state.

#include <httplib.h>

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

// Fetches to throttle and seconds to announce: 0 or more, and far from overflowing.
constexpr std::int64_t remoteConfigCountLimit = 2147483647;

struct RemoteConfigState {
    std::mutex mutex;
    nlohmann::json entries = nlohmann::json::object();
    std::int64_t version = 1;
    std::int64_t throttleCount = 0;
    std::int64_t retryAfterSeconds = 0;
};

RemoteConfigState& remoteConfigState() {
    static auto* state = new RemoteConfigState();
    return *state;
}

nlohmann::json initialRemoteConfigEntries(const ListingData& listings) {
    // Promotion cards as the application decodes them: a promotion's tracking id, a
    // picture and a link per language, each card pointing at a real listing.
    constexpr std::array<const char*, 3> promotionIds{"TaxCalc", "Moneypark", "newsletter"};
    nlohmann::json spotlight = nlohmann::json::array();
    for (std::size_t i = 0; i < listings.records().size() && spotlight.size() < promotionIds.size(); i += 7) {
        const std::string id(listings.records()[i].id);
        auto text = [&](const std::string& en) {
            return nlohmann::json{{"en", en}, {"de", en}, {"fr", en}, {"it", en}};
        };
        nlohmann::json links = nlohmann::json::object();
        for (const char* language : {"en", "de", "fr", "it"})
            links[language] = "{root}/web/" + std::string(language) + "/listing/" + id;
        spotlight.push_back({{"trackingId", promotionIds[spotlight.size()]},
                             {"title", text("Featured " + id)},
                             {"text", text("A listing worth a look")},
                             {"imageURL", "{root}/image/upload/listing/" + id + "/1.jpg"},
                             {"externalURL", links}});
    }
    return nlohmann::json{
        {"RC_ExpirationSeconds", "3600"},
        {"userAccountEnabled", "true"},
        {"syncAlertsEnabled", "true"},
        {"sneakyAlertsEnabled", "false"},
        {"newStartScreenEnabled", "true"},
        {"newLocationScreenEnabled", "true"},
        {"datadogTrackingEnabled", "false"},
        {"createAdsURLEnabled", "true"},
        {"ndpSurveyEnabled", "false"},
        {"financialAdvisoryEnabled", "true"},
        {"sellerLeadEnabled", "false"},
        {"QMAVelmarTrackingSdkDisabledFlag", "false"},
        {"QMAVelmarTrackingSwitchOffFlag", "false"},
        {"IA1064", "false"},
        {"companyName", nlohmann::json{{"en", "Quelmo"}, {"de", "Quelmo"}, {"fr", "Quelmo"}, {"it", "Quelmo"}}.dump()},
        {"HomefeedSpotlightItems", spotlight.dump()},
        // Each text holds the keyword that the search header links to the policy.
        {"privacyPolicyUpdateNotice",
         nlohmann::json{
             {"text",
              {{"en", "Our privacy policy has changed: please read the new privacy policy."},
               {"de", "Unsere Datenschutzerklärung hat sich geändert: Bitte lesen Sie die neue Datenschutzerklärung."},
               {"fr", "Notre politique de confidentialité a changé : veuillez lire la nouvelle politique de "
                      "confidentialité."},
               {"it", "La nostra informativa sulla privacy è cambiata: legga la nuova informativa sulla privacy."}}},
             {"externalURL",
              {{"en", "{root}/web/privacy/policy"},
               {"de", "{root}/web/privacy/policy"},
               {"fr", "{root}/web/privacy/policy"},
               {"it", "{root}/web/privacy/policy"}}}}
             .dump()},
    };
}

void answerRemoteConfigFetch(const httplib::Request& request, httplib::Response& response) {
    if (!queryValue(request, "app") || queryValue(request, "app")->empty())
        return sendError(response, 400, "the query needs \"app\"");
    auto& state = remoteConfigState();
    std::lock_guard lock(state.mutex);
    if (state.throttleCount > 0) {
        --state.throttleCount;
        if (state.retryAfterSeconds > 0) response.set_header("Retry-After", std::to_string(state.retryAfterSeconds));
        return sendError(response, 429, "throttled");
    }
    const std::string& root = serviceRoot();
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : state.entries.items())
        entries[key] = value.is_string() ? withRoot(value.get<std::string>(), root) : value.dump();
    sendJson(response, 200,
             nlohmann::json{{"status", "success"}, {"entries", entries}, {"version", state.version}}.dump());
}

}  // namespace

void registerRemoteConfigRoutes(Router& router, const ListingData& listings) {
    {
        auto& state = remoteConfigState();
        std::lock_guard lock(state.mutex);
        state.entries = initialRemoteConfigEntries(listings);
    }
    router.get("remote-config/v1/fetch", answerRemoteConfigFetch);
    router.controlPost("remote-config", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        const auto parsed = parseJsonBody(request.body, reason);
        if (!parsed) return sendError(response, 400, reason);
        const nlohmann::json& body = *parsed;
        auto count = [&body](const char* key) {
            return body.contains(key) ? jsonWholeNumberWithin(body[key], 0, remoteConfigCountLimit)
                                      : std::optional<std::int64_t>(0);
        };
        const bool wellFormed = body.is_object() && (!body.contains("entries") || body["entries"].is_object()) &&
                                count("throttleCount") && count("retryAfterSeconds");
        if (!wellFormed) {
            return sendError(response, 400,
                             "the body must be {\"entries\"?: object, \"throttleCount\"?: integer, "
                             "\"retryAfterSeconds\"?: integer}");
        }
        auto& state = remoteConfigState();
        std::lock_guard lock(state.mutex);
        if (body.contains("entries")) {
            state.entries = body["entries"];
            ++state.version;
        }
        if (body.contains("throttleCount")) state.throttleCount = *count("throttleCount");
        if (body.contains("retryAfterSeconds")) state.retryAfterSeconds = *count("retryAfterSeconds");
        response.status = 204;
    });
    router.controlGet("remote-config", [](const httplib::Request&, httplib::Response& response) {
        auto& state = remoteConfigState();
        std::lock_guard lock(state.mutex);
        sendJson(response, 200,
                 nlohmann::json{{"entries", state.entries},
                                {"version", state.version},
                                {"throttleCount", state.throttleCount},
                                {"retryAfterSeconds", state.retryAfterSeconds}}
                     .dump());
    });
}

}  // namespace listingservice
