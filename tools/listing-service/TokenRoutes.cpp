// The token endpoint, POST "oauth2/token": the OAuth 2.0 client-credentials
// grant (RFC 6749, section 4.4) with the client authenticated by HTTP Basic
// against the configured client pairs. Controls: POST "_control/token-lifetime"
// {"seconds"} sets the announced lifetime; POST "_control/tokens/revoke"
// {"access_token"} revokes one token, an empty body every token.

#include <httplib.h>
#include <strings.h>

#include <nlohmann/json.hpp>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"
#include "tools/listing-service/Tokens.hpp"

namespace listingservice {

namespace {

using json = nlohmann::json;

// Seconds a lifetime may announce; any later sum with a clock stays far from overflowing.
constexpr std::int64_t maximumTokenLifetime = 2147483647;

void tokenError(httplib::Response& response, int status, std::string_view error) {
    if (status == 401) response.set_header("WWW-Authenticate", "Basic realm=\"oauth2\"");
    response.set_header("Cache-Control", "no-store");
    sendJson(response, status, json{{"error", error}}.dump());
}

bool isFormContentType(const std::string& field) {
    std::string_view type(field);
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    constexpr std::string_view form = "application/x-www-form-urlencoded";
    return type.size() == form.size() && strncasecmp(type.data(), form.data(), form.size()) == 0;
}

void issueToken(const httplib::Request& request, httplib::Response& response) {
    auto client = matchingBasicPair(request.get_header_value("Authorization"), tokenClientPairs());
    if (!client) return tokenError(response, 401, "invalid_client");
    if (!isFormContentType(request.get_header_value("Content-Type"))) {
        return tokenError(response, 400, "invalid_request");
    }
    httplib::Params form;
    httplib::detail::parse_query_text(request.body, form);
    auto field = [&](const char* name) -> std::optional<std::string> {
        if (form.count(name) != 1) return std::nullopt;
        return form.find(name)->second;
    };
    auto grant = field("grant_type");
    if (!grant) return tokenError(response, 400, "invalid_request");
    if (*grant != "client_credentials") return tokenError(response, 400, "unsupported_grant_type");
    if (auto id = field("client_id"); id && *id != client->user) return tokenError(response, 401, "invalid_client");
    if (auto scope = field("scope"); scope && *scope != "sn/default") return tokenError(response, 400, "invalid_scope");

    auto issued = TokenIssuer::shared().issue();
    response.set_header("Cache-Control", "no-store");
    sendJson(response, 200,
             json{{"access_token", issued.accessToken},
                  {"token_type", TokenIssuer::tokenType},
                  {"expires_in", issued.expiresIn}}
                 .dump());
}

}  // namespace

void registerTokenRoutes(Router& router) {
    router.post("oauth2/token", issueToken);
    router.controlPost("token-lifetime", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto body = parseJsonBody(request.body, reason);
        if (!body) return sendError(response, 400, reason);
        auto seconds = body->is_object() && body->contains("seconds")
                           ? jsonWholeNumberWithin((*body)["seconds"], 0, maximumTokenLifetime)
                           : std::nullopt;
        if (!seconds) {
            return sendError(response, 400, "the body must be {\"seconds\": a whole number from 0 to 2147483647}");
        }
        TokenIssuer::shared().setLifetime(*seconds);
        response.status = 204;
    });
    router.controlPost("tokens/revoke", [](const httplib::Request& request, httplib::Response& response) {
        if (request.body.empty()) {
            TokenIssuer::shared().revokeAll();
            response.status = 204;
            return;
        }
        std::string reason;
        auto parsed = parseJsonBody(request.body, reason);
        if (!parsed) return sendError(response, 400, reason);
        json& body = *parsed;
        if (!body.is_object() || !body["access_token"].is_string()) {
            return sendError(response, 400, "the body must be empty or {\"access_token\": text}");
        }
        if (!TokenIssuer::shared().revoke(body["access_token"].get<std::string>())) {
            return sendError(response, 404, "no such token");
        }
        response.status = 204;
    });
}

}  // namespace listingservice
