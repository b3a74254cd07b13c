// The hosted user pool's stand-in (below "userpool/"), over the accounts of
// AccountStore:
// - POST "userpool/sign-in" {"clientId", "username": personId, "password"}:
//   200 {"idToken", "accessToken", "refreshToken", "expiresIn", "tokenType"};
//   401 NotAuthorizedException for an unknown user and a wrong password alike;
//   429 TooManyRequestsException after 5 failures for a user name within 10 minutes.
// - POST "userpool/refresh" {"refreshToken"}: new id and access tokens.
// - POST "userpool/sign-out" (Bearer access) {"refreshToken"}: 204; the refresh
//   token and the access tokens issued with it stop working.
// - GET "userpool/user-attributes" (Bearer access): {"attributes": [{"key", "value"}]}.
// The id token is a JWT (HS256 with a key made at start, base64url without
// padding); access and refresh tokens are opaque. Id and access tokens expire
// after the lifetime (3,600 s) on the service clock, refresh tokens after 30 days.
// Controls: POST "_control/accounts" {"email", "password", "attributes"?} → 201
// {"personId"}; GET "_control/accounts"; POST "_control/userpool/token-lifetime"
// {"seconds"}; POST "_control/clock" {"offsetSeconds"} moves the service clock.

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <strings.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tools/listing-service/Accounts.hpp"
#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/RecentKeys.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

// The app client of the pool; an identifier, not a secret.
constexpr std::string_view userPoolClientId = "k7v3nq9wtx2hcz0pmb6ysf1dge";
constexpr std::int64_t userPoolRefreshLifetime = 30 * 24 * 3600;
constexpr std::size_t userPoolFailureLimit = 5;
constexpr std::int64_t userPoolFailureWindow = 600;
// Seconds of a lifetime or a clock offset; sums with the clock stay far from overflowing.
constexpr std::int64_t userPoolSecondsLimit = 2147483647;

struct UserPoolSession {
    std::string personId;
    std::int64_t refreshExpiry = 0;
    bool revoked = false;
};

struct UserPoolAccess {
    std::string personId;
    std::string refreshToken;
    std::int64_t expiry = 0;
};

struct UserPoolState {
    std::mutex mutex;
    std::string signingKey;
    std::int64_t lifetime = 3600;
    std::int64_t clockOffset = 0;
    std::map<std::string, UserPoolSession> sessions;  // by refresh token
    std::map<std::string, UserPoolAccess> access;     // by access token
    RecentKeys<std::deque<std::int64_t>> failures{limits::signInFailureNames};
};

UserPoolState& userPoolState() {
    static auto* state = [] {
        auto* made = new UserPoolState();
        unsigned char key[32];
        RAND_bytes(key, sizeof key);
        made->signingKey.assign(reinterpret_cast<const char*>(key), sizeof key);
        return made;
    }();
    return *state;
}

std::int64_t userPoolNowLocked(const UserPoolState& state) {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + state.clockOffset;
}

std::string base64URLWithoutPadding(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        unsigned n = at(i) << 16;
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63]};
    } else if (i + 2 == bytes.size()) {
        unsigned n = at(i) << 16 | at(i + 1) << 8;
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63]};
    }
    return text;
}

std::string randomUserPoolToken() {
    unsigned char bytes[32];
    RAND_bytes(bytes, sizeof bytes);
    return base64URLWithoutPadding(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string signedIdToken(const UserPoolState& state, const AccountInfo& account, const std::string& issuer,
                          std::int64_t now) {
    const std::string header = base64URLWithoutPadding(R"({"alg":"HS256","typ":"JWT"})");
    const nlohmann::json claims{{"sub", account.personId},
                                {"cognito:username", account.personId},
                                {"email", account.email},
                                {"email_verified", true},
                                {"token_use", "id"},
                                {"aud", userPoolClientId},
                                {"iss", issuer},
                                {"iat", now},
                                {"exp", now + state.lifetime}};
    const std::string signingInput = header + "." + base64URLWithoutPadding(claims.dump());
    unsigned char mac[32];
    unsigned int length = sizeof mac;
    HMAC(EVP_sha256(), state.signingKey.data(), static_cast<int>(state.signingKey.size()),
         reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac, &length);
    return signingInput + "." + base64URLWithoutPadding(std::string_view(reinterpret_cast<const char*>(mac), length));
}

void userPoolError(httplib::Response& response, int status, std::string_view error, std::string_view message) {
    sendJson(response, status, nlohmann::json{{"error", error}, {"message", message}}.dump());
}

std::optional<nlohmann::json> userPoolBody(const httplib::Request& request, httplib::Response& response) {
    std::string reason;
    auto body = parseJsonBody(request.body, reason);
    if (!body || !body->is_object()) {
        userPoolError(response, 400, "InvalidParameterException", body ? "the body must be a JSON object" : reason);
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> bearerToken(const httplib::Request& request) {
    const std::string field = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (field.size() <= scheme.size() || strncasecmp(field.data(), scheme.data(), scheme.size()) != 0)
        return std::nullopt;
    return field.substr(scheme.size());
}

// Issues id and access tokens for the session of `refreshToken`; the caller holds the lock.
nlohmann::json issueUserPoolTokensLocked(UserPoolState& state, const AccountInfo& account,
                                         const std::string& refreshToken) {
    const std::int64_t now = userPoolNowLocked(state);
    const std::string accessToken = randomUserPoolToken();
    state.access[accessToken] = UserPoolAccess{account.personId, refreshToken, now + state.lifetime};
    const std::string issuer = serviceRoot() + "/userpool";
    return nlohmann::json{{"idToken", signedIdToken(state, account, issuer, now)},
                          {"accessToken", accessToken},
                          {"expiresIn", state.lifetime},
                          {"tokenType", "Bearer"}};
}

void userPoolSignIn(const httplib::Request& request, httplib::Response& response) {
    auto body = userPoolBody(request, response);
    if (!body) return;
    if (!(*body)["clientId"].is_string() || !(*body)["username"].is_string() || !(*body)["password"].is_string())
        return userPoolError(response, 400, "InvalidParameterException", "clientId, username and password are texts");
    if ((*body)["clientId"].get<std::string>() != userPoolClientId)
        return userPoolError(response, 400, "ResourceNotFoundException", "unknown app client");
    const std::string username = (*body)["username"].get<std::string>();
    auto& state = userPoolState();
    {
        std::lock_guard lock(state.mutex);
        // Only failures make an entry, so names that never failed cost nothing.
        if (auto* failures = state.failures.find(username)) {
            const std::int64_t now = userPoolNowLocked(state);
            while (!failures->empty() && failures->front() <= now - userPoolFailureWindow) failures->pop_front();
            if (failures->size() >= userPoolFailureLimit)
                return userPoolError(response, 429, "TooManyRequestsException", "too many failed attempts");
        }
    }
    auto& accounts = AccountStore::shared();
    auto account = accounts.account(username);
    if (!account || !accounts.verifyPassword(username, (*body)["password"].get<std::string>())) {
        std::lock_guard lock(state.mutex);
        auto& failures = state.failures[username];
        failures.push_back(userPoolNowLocked(state));
        if (failures.size() > userPoolFailureLimit) failures.pop_front();
        return userPoolError(response, 401, "NotAuthorizedException", "Incorrect username or password.");
    }
    std::lock_guard lock(state.mutex);
    state.failures.erase(username);
    const std::string refreshToken = randomUserPoolToken();
    state.sessions[refreshToken] =
        UserPoolSession{account->personId, userPoolNowLocked(state) + userPoolRefreshLifetime};
    nlohmann::json answer = issueUserPoolTokensLocked(state, *account, refreshToken);
    answer["refreshToken"] = refreshToken;
    sendJson(response, 200, answer.dump());
}

void userPoolRefresh(const httplib::Request& request, httplib::Response& response) {
    auto body = userPoolBody(request, response);
    if (!body) return;
    if (!(*body)["refreshToken"].is_string())
        return userPoolError(response, 400, "InvalidParameterException", "refreshToken is a text");
    const std::string refreshToken = (*body)["refreshToken"].get<std::string>();
    auto& state = userPoolState();
    std::unique_lock lock(state.mutex);
    auto session = state.sessions.find(refreshToken);
    if (session == state.sessions.end() || session->second.revoked ||
        session->second.refreshExpiry <= userPoolNowLocked(state))
        return userPoolError(response, 401, "NotAuthorizedException", "Refresh Token has expired or is invalid");
    const std::string personId = session->second.personId;
    lock.unlock();
    auto account = AccountStore::shared().account(personId);
    if (!account) return userPoolError(response, 401, "NotAuthorizedException", "User does not exist.");
    lock.lock();
    sendJson(response, 200, issueUserPoolTokensLocked(state, *account, refreshToken).dump());
}

// The person of a valid access token, or an answered 401.
std::optional<UserPoolAccess> validUserPoolAccess(const httplib::Request& request, httplib::Response& response) {
    auto token = bearerToken(request);
    auto& state = userPoolState();
    std::lock_guard lock(state.mutex);
    if (token) {
        auto found = state.access.find(*token);
        if (found != state.access.end() && found->second.expiry > userPoolNowLocked(state)) {
            auto session = state.sessions.find(found->second.refreshToken);
            if (session != state.sessions.end() && !session->second.revoked) return found->second;
        }
    }
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    userPoolError(response, 401, "NotAuthorizedException", "Access Token has expired or is invalid");
    return std::nullopt;
}

void userPoolSignOut(const httplib::Request& request, httplib::Response& response) {
    auto access = validUserPoolAccess(request, response);
    if (!access) return;
    auto& state = userPoolState();
    std::lock_guard lock(state.mutex);
    state.sessions[access->refreshToken].revoked = true;
    for (auto it = state.access.begin(); it != state.access.end();) {
        it = it->second.refreshToken == access->refreshToken ? state.access.erase(it) : std::next(it);
    }
    response.status = 204;
}

void userPoolUserAttributes(const httplib::Request& request, httplib::Response& response) {
    auto access = validUserPoolAccess(request, response);
    if (!access) return;
    auto account = AccountStore::shared().account(access->personId);
    if (!account) return userPoolError(response, 401, "NotAuthorizedException", "User does not exist.");
    nlohmann::json attributes = nlohmann::json::array();
    attributes.push_back({{"key", "sub"}, {"value", account->personId}});
    attributes.push_back({{"key", "email"}, {"value", account->email}});
    for (const char* key : {"preferred_username", "given_name", "family_name", "picture"}) {
        auto found = account->attributes.find(key);
        if (found != account->attributes.end()) attributes.push_back({{"key", key}, {"value", found->second}});
    }
    sendJson(response, 200, nlohmann::json{{"attributes", attributes}}.dump());
}

}  // namespace

void registerUserPoolRoutes(Router& router) {
    router.post("userpool/sign-in", userPoolSignIn);
    router.post("userpool/refresh", userPoolRefresh);
    router.post("userpool/sign-out", userPoolSignOut);
    router.get("userpool/user-attributes", userPoolUserAttributes);

    router.controlPost("accounts", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto parsed = parseJsonBody(request.body, reason);
        if (!parsed) return sendError(response, 400, reason);
        nlohmann::json& body = *parsed;
        if (!body.is_object() || !body["email"].is_string() || !body["password"].is_string() ||
            (body.contains("attributes") && !body["attributes"].is_object())) {
            return sendError(response, 400,
                             "the body must be {\"email\", \"password\", \"attributes\"?: {text: text}}");
        }
        std::map<std::string, std::string> attributes;
        if (body.contains("attributes")) {
            for (const auto& [key, value] : body["attributes"].items()) {
                if (!value.is_string()) return sendError(response, 400, "attribute values are texts");
                attributes[key] = value.get<std::string>();
            }
        }
        auto personId = AccountStore::shared().create(body["email"].get<std::string>(),
                                                      body["password"].get<std::string>(), std::move(attributes));
        if (!personId) return sendError(response, 409, "the e-mail address is in use");
        sendJson(response, 201, nlohmann::json{{"personId", *personId}}.dump());
    });
    router.controlGet("accounts", [](const httplib::Request&, httplib::Response& response) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& account : AccountStore::shared().all())
            list.push_back(
                {{"personId", account.personId}, {"email", account.email}, {"attributes", account.attributes}});
        sendJson(response, 200, list.dump());
    });
    router.controlPost("userpool/token-lifetime", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto body = parseJsonBody(request.body, reason);
        if (!body) return sendError(response, 400, reason);
        auto seconds = body->is_object() && body->contains("seconds")
                           ? jsonWholeNumberWithin((*body)["seconds"], 1, userPoolSecondsLimit)
                           : std::nullopt;
        if (!seconds)
            return sendError(response, 400, "the body must be {\"seconds\": a whole number from 1 to 2147483647}");
        auto& state = userPoolState();
        std::lock_guard lock(state.mutex);
        state.lifetime = *seconds;
        response.status = 204;
    });
    router.controlPost("clock", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto body = parseJsonBody(request.body, reason);
        if (!body) return sendError(response, 400, reason);
        auto offset = body->is_object() && body->contains("offsetSeconds")
                          ? jsonWholeNumberWithin((*body)["offsetSeconds"], -userPoolSecondsLimit, userPoolSecondsLimit)
                          : std::nullopt;
        if (!offset)
            return sendError(response, 400,
                             "the body must be {\"offsetSeconds\": a whole number from -2147483647 to 2147483647}");
        auto& state = userPoolState();
        std::lock_guard lock(state.mutex);
        state.clockOffset = *offset;
        response.status = 204;
    });
}

}  // namespace listingservice
