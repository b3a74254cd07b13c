// The legacy web-service API below "rs/", as far as its client's behaviour
// shows: Basic authorization against the legacy pairs of the build settings
// (what the data layer's service factory sends) and the accounts a test
// registers (POST "_control/legacy-accounts" with {"user", "password"}),
// "rs/echo" answering what arrived, its unknown sub-resources answering 404
// with a JSON "reason", and "rs/error-page", the front end's HTML page for a
// failure behind it.

#include <httplib.h>
#include <strings.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

using json = nlohmann::json;

constexpr std::string_view htmlErrorPage =
    "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
    "<body><h1>Internal Server Error</h1><p>The server could not complete the request.</p></body></html>\n";

// Each account's "Authorization" field is encoded once, when it is registered, so a
// request costs one look-up however many accounts there are.
class Accounts {
public:
    void add(std::string_view user, std::string_view password) {
        auto field = basicAuthorizationField(user, password);
        std::lock_guard lock(mutex_);
        users_.emplace(std::move(field), std::string(user));
    }

    /// The user whose credential the request's "Authorization" field carries.
    std::optional<std::string> authorizedUser(const httplib::Request& request) const {
        auto field = request.get_header_value("Authorization");
        std::lock_guard lock(mutex_);
        auto found = users_.find(field);
        if (found == users_.end()) return std::nullopt;
        return found->second;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> users_;
};

void unauthorized(httplib::Response& response) {
    response.set_header("WWW-Authenticate", "Basic realm=\"rs\"");
    sendJson(response, 401, R"({"reason":"UNAUTHORIZED","message":"valid Basic authorization is required"})");
}

void echo(const Accounts& accounts, const httplib::Request& request, httplib::Response& response) {
    auto user = accounts.authorizedUser(request);
    if (!user) return unauthorized(response);
    json headers = json::object();
    for (const auto& [name, value] : request.headers) {
        // The credential is checked, never echoed.
        if (strcasecmp(name.c_str(), "Authorization") == 0) continue;
        headers[name] = value;
    }
    json answer = {{"method", request.method}, {"user", *user}, {"body", request.body}, {"headers", headers}};
    sendJson(response, 200, answer.dump());
}

void missing(const Accounts& accounts, const httplib::Request& request, httplib::Response& response) {
    if (!accounts.authorizedUser(request)) return unauthorized(response);
    json answer = {{"reason", "NOT_FOUND"}, {"message", "no resource " + request.path}};
    sendJson(response, 404, answer.dump());
}

}  // namespace

void registerLegacyRoutes(Router& router) {
    auto accounts = std::make_shared<Accounts>();
    // The credentials the data layer's service factory sends.
    for (const auto& pair : legacyPairs()) accounts->add(pair.user, pair.password);
    router.controlPost("legacy-accounts", [accounts](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto parsed = parseJsonBody(request.body, reason);
        if (!parsed) return sendError(response, 400, reason);
        json& body = *parsed;
        if (!body.is_object() || !body["user"].is_string() || !body["password"].is_string() ||
            body["user"].get<std::string>().empty()) {
            return sendError(response, 400, "the body must be {\"user\": text, \"password\": text}");
        }
        accounts->add(body["user"].get<std::string>(), body["password"].get<std::string>());
        response.status = 204;
    });

    auto echoHandler = [accounts](const httplib::Request& request, httplib::Response& response) {
        echo(*accounts, request, response);
    };
    router.get("rs/echo", echoHandler);
    router.post("rs/echo", echoHandler);
    router.put("rs/echo", echoHandler);
    router.patch("rs/echo", echoHandler);
    router.del("rs/echo", echoHandler);
    router.get("rs/echo/(.+)", [accounts](const httplib::Request& request, httplib::Response& response) {
        missing(*accounts, request, response);
    });
    router.get("rs/error-page", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content(std::string(htmlErrorPage), "text/html; charset=utf-8");
    });
}

}  // namespace listingservice
