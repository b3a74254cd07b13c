/*
 * Signs a user in to a user-pool service over HTTP, holds the tokens in memory and serves them, or
 * the user's attributes, to callers. UserPoolClient owns the process's one plug-in and must be
 * given it before configure; auth() then hands it out. In the plug-in, requests go through send(),
 * whose reply handlers change the session under mutex_ and report through answer(), which runs
 * listeners on a serial queue. An access token past its expiry is refreshed before use, and each
 * reply to a refresh is checked against the session it was started for.
 */
#include "Platform/SDKs/UserPool/UserPool.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace userpool {

using foundation::ErrorPtr;
using foundation::Result;
using foundation::Value;

namespace {

std::shared_ptr<AuthError> userPoolError(AuthErrorCode code, std::string description, std::string serviceError = {}) {
    return std::make_shared<AuthError>(code, std::move(description), std::move(serviceError));
}

// The error of a failed exchange, as the service named it.
ErrorPtr userPoolErrorOfAnswer(int status, const Value& body, const ErrorPtr& transportError) {
    // Without an HTTP status there is no body worth reading, so this test comes first. Any
    // transport error is reported as network, whatever its own code was.
    if (transportError || status == 0) {
        return userPoolError(AuthErrorCode::network, "The user pool could not be reached" +
                                                         (transportError ? ": " + transportError->localizedDescription() : std::string()));
    }
    // The name in the body is tried before the status. A 429 without a name still gives
    // tooManyRequests, a 404 gives invalidParameter and a 503 gives service. When the body has no
    // message, the text states the status.
    const std::string name = body["error"].stringOr("");
    const std::string message = body["message"].stringOr("The user pool answered with status " + std::to_string(status));
    if (name == "NotAuthorizedException") return userPoolError(AuthErrorCode::notAuthorized, message, name);
    if (name == "TooManyRequestsException" || status == 429) return userPoolError(AuthErrorCode::tooManyRequests, message, name);
    if (status >= 400 && status < 500) return userPoolError(AuthErrorCode::invalidParameter, message, name);
    return userPoolError(AuthErrorCode::service, message, name);
}

// Reads the replaceable clock, so session expiry follows a manual clock in tests.
double userPoolNow() { return foundation::Clock::current().now().timeIntervalSince1970(); }

}  // namespace

UserPoolAuthPlugin::UserPoolAuthPlugin() : listenerQueue_(foundation::DispatchQueue::serial("userpool.listener")) {}

void UserPoolAuthPlugin::setConfiguration(UserPoolConfiguration configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
}

// Only queues the listener, so it may be called with mutex_ held, as signIn does, and the listener
// itself can call back into the plug-in without meeting that lock. The lambda is mutable so that
// listener and result can be moved.
template <class T>
void UserPoolAuthPlugin::answer(Listener<T> listener, Result<T> result) {
    listenerQueue_->async([listener = std::move(listener), result = std::move(result)]() mutable {
        listener(std::move(result));
    });
}

// Returns a copy, so the tokens can be used without the lock. The copy may be out of date by the
// time a reply arrives, which is why refresh compares refresh tokens before it stores anything.
std::optional<UserPoolAuthPlugin::Session> UserPoolAuthPlugin::currentSession() const {
    std::lock_guard lock(mutex_);
    return session_;
}

// Null means configured. The public calls check this first, and since nothing here clears the
// configuration again, signIn can then dereference it.
ErrorPtr UserPoolAuthPlugin::configurationError() const {
    std::lock_guard lock(mutex_);
    if (!configuration_) return userPoolError(AuthErrorCode::configuration, "The user-pool client is not configured");
    return nullptr;
}

// Hands the handler one Answer, either from the session's callback or, when no URL can be built,
// directly inside this call. Callers must not hold mutex_, because it is taken here.
void UserPoolAuthPlugin::send(const std::string& method, const std::string& path, const Value& body,
                              const std::optional<std::string>& bearer, AnswerHandler handler) {
    std::optional<std::string> endpoint;
    {
        std::lock_guard lock(mutex_);
        if (configuration_) endpoint = configuration_->endpoint;
    }
    // A configured endpoint wins; otherwise the local service's root is used, so "sign-in" is
    // requested from root/userpool/sign-in.
    if (!endpoint) {
        if (auto root = sdksupport::loopbackServiceRoot()) endpoint = *root + "/userpool";
    }
    auto url = endpoint ? foundation::URL::create(*endpoint + "/" + path) : std::nullopt;
    if (!url) {
        // With an error set and status 0, userPoolErrorOfAnswer reports this to the listener as
        // network, with this description appended.
        handler(Answer{0, Value(), userPoolError(AuthErrorCode::configuration, "The user pool has no reachable endpoint")});
        return;
    }
    foundation::URLRequest request(*url);
    request.setHTTPMethod(method);
    // A null body, as in the attributes request, means that neither a body nor a content type is
    // sent.
    if (!body.isNull()) {
        auto data = foundation::JSONSerialization::data(body);
        if (data.ok()) request.setHTTPBody(data.value());
        request.setValue("application/json", "Content-Type");
    }
    if (bearer) request.setValue("Bearer " + *bearer, "Authorization");
    auto task = foundation::URLSession::shared()->dataTask(
        request, [handler = std::move(handler)](std::optional<foundation::Data> data,
                                                std::shared_ptr<const foundation::URLResponse> response,
                                                ErrorPtr error) mutable {
            Answer answer;
            answer.error = error;
            if (auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response))
                answer.status = http->statusCode();
            // A body that is not JSON leaves answer.body unset and is no error by itself. Callers
            // notice it through their type checks on a 200, or fall back to the status otherwise.
            if (data && data->count() > 0) {
                auto value = foundation::JSONSerialization::jsonObject(*data);
                if (value.ok()) answer.body = std::move(value).value();
            }
            handler(std::move(answer));
        });
    task->resume();
}

void UserPoolAuthPlugin::signIn(const std::string& username, const std::string& password,
                                Listener<SignInResult> listener) {
    if (auto error = configurationError()) return answer<SignInResult>(std::move(listener), error);
    std::string clientId;
    {
        std::lock_guard lock(mutex_);
        if (session_) {
            return answer<SignInResult>(std::move(listener),
                                        userPoolError(AuthErrorCode::invalidState, "There is already a user signed in"));
        }
        // Copied under the lock and used after its release, because send() takes the same lock.
        clientId = configuration_->clientId;
    }
    Value body(Value::Dictionary{{"clientId", clientId}, {"username", username}, {"password", password}});
    // Keeps the plug-in alive until the reply has been handled. It requires the plug-in to be
    // owned by a shared_ptr, as addPlugin's parameter has it.
    auto self = shared_from_this();
    send("POST", "sign-in", body, std::nullopt, [self, listener = std::move(listener)](Answer reply) mutable {
        const Value& b = reply.body;
        // All three tokens and the lifetime must be present with the right types before anything
        // is stored, so a partial answer leaves no session behind. A 200 that fails this test is a
        // service error; other statuses are mapped by userPoolErrorOfAnswer.
        if (reply.error || reply.status != 200 || !b["idToken"].isString() || !b["accessToken"].isString() ||
            !b["refreshToken"].isString() || !b["expiresIn"].isNumber()) {
            ErrorPtr error = reply.status == 200 ? userPoolError(AuthErrorCode::service, "The sign-in answer does not decode")
                                                 : userPoolErrorOfAnswer(reply.status, b, reply.error);
            return self->answer<SignInResult>(std::move(listener), error);
        }
        {
            std::lock_guard lock(self->mutex_);
            // The expiry is counted from our clock when the reply is handled: a reply at 1000 with
            // expiresIn 3600 gives 4600. The service's own clock plays no part.
            self->session_ = Session{UserPoolTokens{b["idToken"].stringOr(""), b["accessToken"].stringOr(""),
                                                    b["refreshToken"].stringOr("")},
                                     userPoolNow() + b["expiresIn"].asDouble().value_or(0)};
        }
        sdksupport::EventSink::named("userpool")->append({{"event", "signIn"}});
        self->answer<SignInResult>(std::move(listener), SignInResult{true});
    });
}

// Signing out with no session succeeds without a request, so repeating the call does no harm.
void UserPoolAuthPlugin::signOut(Listener<void> listener) {
    if (auto error = configurationError()) return answer<void>(std::move(listener), error);
    std::optional<Session> ended;
    {
        std::lock_guard lock(mutex_);
        // Takes the session out before the request is sent. The user is therefore signed out
        // locally whatever the service answers, and a second sign-out running at the same time
        // finds nothing left to end.
        ended.swap(session_);
    }
    if (!ended) return answer<void>(std::move(listener), Result<void>());
    sdksupport::EventSink::named("userpool")->append({{"event", "signOut"}});
    auto self = shared_from_this();
    // Both tokens come from the session just removed: the refresh token goes in the body and the
    // access token in the header.
    send("POST", "sign-out", Value(Value::Dictionary{{"refreshToken", ended->tokens.refreshToken}}),
         ended->tokens.accessToken, [self, listener = std::move(listener)](Answer reply) mutable {
             // 401: the service already ended the session; the local one is gone either way.
             if (!reply.error && (reply.status == 204 || reply.status == 401 || reply.status == 200))
                 return self->answer<void>(std::move(listener), Result<void>());
             // Reports other outcomes, such as a 503 or no answer, without restoring the session.
             self->answer<void>(std::move(listener), userPoolErrorOfAnswer(reply.status, reply.body, reply.error));
         });
}

// Trades the stored refresh token for new tokens. done is called directly and not on the listener
// queue, so callers pass results on through answer(). A failure other than 401 leaves the session
// in place, and a later call can try again.
void UserPoolAuthPlugin::refresh(foundation::UniqueFunction<void(Result<UserPoolTokens>)> done) {
    auto session = currentSession();
    if (!session) return done(userPoolError(AuthErrorCode::signedOut, "Nobody is signed in"));
    // Identifies the session this refresh belongs to; both branches below compare it with the
    // stored one after the reply.
    const std::string refreshToken = session->tokens.refreshToken;
    auto self = shared_from_this();
    send("POST", "refresh", Value(Value::Dictionary{{"refreshToken", refreshToken}}), std::nullopt,
         [self, refreshToken, done = std::move(done)](Answer reply) mutable {
             const Value& b = reply.body;
             // No new refresh token is expected in the answer, so the old one is carried into the
             // new tokens.
             if (!reply.error && reply.status == 200 && b["idToken"].isString() && b["accessToken"].isString() &&
                 b["expiresIn"].isNumber()) {
                 UserPoolTokens tokens{b["idToken"].stringOr(""), b["accessToken"].stringOr(""), refreshToken};
                 {
                     // The early return inside this block calls done with the lock still held.
                     // done must therefore not lock mutex_ on failure; the handlers passed in here
                     // only queue an answer in that case.
                     std::lock_guard lock(self->mutex_);
                     // A sign-out meanwhile wins: the refreshed tokens are not kept.
                     if (!self->session_ || self->session_->tokens.refreshToken != refreshToken)
                         return done(userPoolError(AuthErrorCode::signedOut, "Nobody is signed in"));
                     self->session_ = Session{tokens, userPoolNow() + b["expiresIn"].asDouble().value_or(0)};
                 }
                 sdksupport::EventSink::named("userpool")->append({{"event", "refresh"}});
                 return done(tokens);
             }
             // A 401 means the refresh token itself is no longer accepted, so only a new sign-in
             // helps.
             if (!reply.error && reply.status == 401) {
                 {
                     std::lock_guard lock(self->mutex_);
                     // Clears the session only if it is still the one being refreshed; one from a
                     // new sign-in in the meantime is kept.
                     if (self->session_ && self->session_->tokens.refreshToken == refreshToken) self->session_.reset();
                 }
                 return done(userPoolError(AuthErrorCode::sessionExpired, "The session has expired; sign in again",
                                           b["error"].stringOr("")));
             }
             done(reply.status == 200 ? ErrorPtr(userPoolError(AuthErrorCode::service, "The refresh answer does not decode"))
                                      : userPoolErrorOfAnswer(reply.status, b, reply.error));
         });
}

// Having no user is a successful answer: the session object says not signed in and carries the
// signedOut error in place of tokens. Only a missing configuration fails the call itself.
void UserPoolAuthPlugin::fetchAuthSession(Listener<std::shared_ptr<AuthSession>> listener) {
    if (auto error = configurationError()) return answer<std::shared_ptr<AuthSession>>(std::move(listener), error);
    auto session = currentSession();
    if (!session) {
        return answer<std::shared_ptr<AuthSession>>(
            std::move(listener), std::shared_ptr<AuthSession>(std::make_shared<UserPoolAuthSession>(
                                     false, userPoolError(AuthErrorCode::signedOut, "Nobody is signed in"))));
    }
    // Strictly later than now: with an expiry of 4600, a call at 4600 already refreshes.
    if (session->accessExpiry > userPoolNow()) {
        return answer<std::shared_ptr<AuthSession>>(
            std::move(listener), std::shared_ptr<AuthSession>(std::make_shared<UserPoolAuthSession>(true, session->tokens)));
    }
    auto self = shared_from_this();
    refresh([self, listener = std::move(listener)](Result<UserPoolTokens> tokens) mutable {
        // Only sessionExpired and signedOut count as signed out. After a network failure, for
        // instance, the answer is signed in with an error in place of tokens, because the stored
        // session still exists.
        const bool signedIn = tokens.ok() || (!tokens.errorAs<AuthError>() ||
                                              (tokens.errorAs<AuthError>()->authCode() != AuthErrorCode::sessionExpired &&
                                               tokens.errorAs<AuthError>()->authCode() != AuthErrorCode::signedOut));
        self->answer<std::shared_ptr<AuthSession>>(
            std::move(listener), std::shared_ptr<AuthSession>(std::make_shared<UserPoolAuthSession>(signedIn, std::move(tokens))));
    });
}

// mayRefresh limits the work to one refresh per call. It is true for a stored token not yet tried,
// and false once the token comes from a refresh, so a second 401 is reported instead of looping.
void UserPoolAuthPlugin::attributesWithToken(const std::string& accessToken, bool mayRefresh,
                                             Listener<std::vector<AuthUserAttribute>> listener) {
    auto self = shared_from_this();
    send("GET", "user-attributes", Value(), accessToken,
         [self, mayRefresh, listener = std::move(listener)](Answer reply) mutable {
             if (!reply.error && reply.status == 401 && mayRefresh) {
                 // The service's clock may run ahead of ours: refresh once and ask again.
                 return self->refresh([self, listener = std::move(listener)](Result<UserPoolTokens> tokens) mutable {
                     if (!tokens.ok()) return self->answer<std::vector<AuthUserAttribute>>(std::move(listener), tokens.error());
                     self->attributesWithToken(tokens.value().accessToken, false, std::move(listener));
                 });
             }
             // This also catches a 401 that may not be refreshed, which goes through
             // userPoolErrorOfAnswer like other failures.
             if (reply.error || reply.status != 200 || !reply.body["attributes"].isArray()) {
                 ErrorPtr error = reply.status == 200
                                      ? ErrorPtr(userPoolError(AuthErrorCode::service, "The attributes answer does not decode"))
                                      : userPoolErrorOfAnswer(reply.status, reply.body, reply.error);
                 return self->answer<std::vector<AuthUserAttribute>>(std::move(listener), error);
             }
             std::vector<AuthUserAttribute> attributes;
             const Value& list = reply.body["attributes"];
             for (std::size_t i = 0; i < list.count(); ++i) {
                 // Entries without a text key and a text value are left out, and the rest of the
                 // list is still delivered.
                 if (list[i]["key"].isString() && list[i]["value"].isString())
                     attributes.push_back({list[i]["key"].stringOr(""), list[i]["value"].stringOr("")});
             }
             self->answer<std::vector<AuthUserAttribute>>(std::move(listener), std::move(attributes));
         });
}

void UserPoolAuthPlugin::fetchUserAttributes(Listener<std::vector<AuthUserAttribute>> listener) {
    if (auto error = configurationError()) return answer<std::vector<AuthUserAttribute>>(std::move(listener), error);
    auto session = currentSession();
    if (!session) {
        return answer<std::vector<AuthUserAttribute>>(std::move(listener),
                                                      userPoolError(AuthErrorCode::signedOut, "Nobody is signed in"));
    }
    // A token that looks valid by our clock is tried first, with one refresh in reserve for a 401.
    // An expired one is refreshed below and then sent without that reserve.
    if (session->accessExpiry > userPoolNow()) return attributesWithToken(session->tokens.accessToken, true, std::move(listener));
    auto self = shared_from_this();
    refresh([self, listener = std::move(listener)](Result<UserPoolTokens> tokens) mutable {
        if (!tokens.ok()) return self->answer<std::vector<AuthUserAttribute>>(std::move(listener), tokens.error());
        self->attributesWithToken(tokens.value().accessToken, false, std::move(listener));
    });
}

UserPoolClient& UserPoolClient::shared() {
    // Created on first use and not destroyed, so calls late in the process still find it.
    static auto* client = new UserPoolClient();
    return *client;
}

// Takes one plug-in for the life of the client; null and a second one are refused, and the first
// stays in place.
Result<void> UserPoolClient::addPlugin(std::shared_ptr<UserPoolAuthPlugin> plugin) {
    if (!plugin) return userPoolError(AuthErrorCode::configuration, "No plug-in was given");
    std::lock_guard lock(mutex_);
    if (plugin_) return userPoolError(AuthErrorCode::configuration, "An authentication plug-in is already added");
    plugin_ = std::move(plugin);
    return {};
}

// Reads the bundled resource without the lock and leaves the plug-in and once-only checks to the
// overload, which takes it.
Result<void> UserPoolClient::configure() {
    auto path = foundation::Bundle::mainBundle()->pathForResource(configurationResourceName, "json");
    if (!path) return userPoolError(AuthErrorCode::configuration, "The main bundle has no userpoolconfiguration.json");
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(*path);
    // A failed read is carried on as a failed Result, so an unreadable file and bad JSON meet the
    // same check below.
    auto value = text.ok() ? foundation::JSONSerialization::jsonObject(text.value()) : Result<Value>(text.error());
    // The test of ok() must stay first, because the later ones read the value. An absent endpoint
    // is accepted, but one of another type, such as a number, is not.
    if (!value.ok() || !value.value()["clientId"].isString() ||
        (!value.value()["endpoint"].isNull() && !value.value()["endpoint"].isString())) {
        return userPoolError(AuthErrorCode::configuration,
                             "userpoolconfiguration.json must be {\"clientId\": text, \"endpoint\"?: text}");
    }
    UserPoolConfiguration configuration{value.value()["clientId"].stringOr(""), std::nullopt};
    // Left unset when absent, which makes send() use the local service.
    if (value.value()["endpoint"].isString()) configuration.endpoint = value.value()["endpoint"].stringOr("");
    return configure(std::move(configuration));
}

// Succeeds once. A refusal for lack of a plug-in leaves configured_ false, so the call can be
// repeated after addPlugin.
Result<void> UserPoolClient::configure(UserPoolConfiguration configuration) {
    std::lock_guard lock(mutex_);
    if (!plugin_) return userPoolError(AuthErrorCode::configuration, "No authentication plug-in is added");
    if (configured_) return userPoolError(AuthErrorCode::configuration, "The user-pool client is already configured");
    configured_ = true;
    // Takes the plug-in's lock while the client's is held. Code that takes both must keep this
    // order to avoid a deadlock.
    plugin_->setConfiguration(std::move(configuration));
    return {};
}

// Null until addPlugin has succeeded. The plug-in may be returned before configuring, and its
// calls then report the missing configuration.
std::shared_ptr<UserPoolAuthPlugin> UserPoolClient::auth() const {
    std::lock_guard lock(mutex_);
    return plugin_;
}

}  // namespace userpool
