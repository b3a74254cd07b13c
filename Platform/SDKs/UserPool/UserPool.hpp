#pragma once
// The hosted user-pool client. Its authentication plug-in signs a user in with
// a user name and a password against the pool's service (the configuration's
// "endpoint", else R + "/userpool" for a loopback "apiBaseUrl" root R), keeps
// the session in memory, refreshes expired tokens (expiry judged on the
// process clock from the announced lifetime), signs out and reads the user's
// attributes. The configuration comes from "userpoolconfiguration.json" in the
// main bundle: {"clientId", "endpoint"?}. Listeners run on the plug-in's own
// serial queue, never on the caller's thread and never under a lock.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"

namespace userpool {

inline constexpr std::string_view AuthErrorDomain = "UserPoolAuthErrorDomain";
inline constexpr std::string_view configurationResourceName = "userpoolconfiguration";

enum class AuthErrorCode : long {
    /// Wrong password or unknown user, as the service says (it does not tell them apart).
    notAuthorized = 1,
    /// The service refuses for now after repeated failures.
    tooManyRequests = 2,
    invalidParameter = 3,
    /// The service failed (5xx) or answered something that does not decode.
    service = 4,
    /// No answer arrived.
    network = 5,
    /// The client is not configured, or its configuration is unusable.
    configuration = 6,
    /// The operation does not fit the state (a user is already signed in).
    invalidState = 7,
    /// Nobody is signed in.
    signedOut = 8,
    /// The session can no longer be refreshed; the user must sign in again.
    sessionExpired = 9,
};

class AuthError final : public foundation::Error {
public:
    AuthError(AuthErrorCode code, std::string description, std::string serviceError = {})
        : code_(code), description_(std::move(description)), serviceError_(std::move(serviceError)) {}
    std::string domain() const override { return std::string(AuthErrorDomain); }
    long code() const override { return static_cast<long>(code_); }
    std::string localizedDescription() const override { return description_; }
    AuthErrorCode authCode() const { return code_; }
    /// The service's error name ("NotAuthorizedException"), empty when the client made the error.
    const std::string& serviceError() const { return serviceError_; }

private:
    AuthErrorCode code_;
    std::string description_;
    std::string serviceError_;
};

struct UserPoolConfiguration {
    std::string clientId;
    std::optional<std::string> endpoint;
};

struct UserPoolTokens {
    std::string idToken;
    std::string accessToken;
    std::string refreshToken;
};

struct SignInResult {
    bool isSignedIn = false;
};

/// Attribute keys of the pool.
namespace AuthUserAttributeKey {
inline constexpr std::string_view sub = "sub";
inline constexpr std::string_view email = "email";
inline constexpr std::string_view preferredUsername = "preferred_username";
inline constexpr std::string_view givenName = "given_name";
inline constexpr std::string_view familyName = "family_name";
inline constexpr std::string_view picture = "picture";
}  // namespace AuthUserAttributeKey

struct AuthUserAttribute {
    std::string key;
    std::string value;
};

/// The current authentication session.
class AuthSession {
public:
    virtual ~AuthSession() = default;
    virtual bool isSignedIn() const = 0;
};

/// A session of the user pool, which can hand out the pool's tokens.
class UserPoolAuthSession final : public AuthSession {
public:
    UserPoolAuthSession(bool signedIn, foundation::Result<UserPoolTokens> tokens)
        : signedIn_(signedIn), tokens_(std::move(tokens)) {}
    bool isSignedIn() const override { return signedIn_; }
    const foundation::Result<UserPoolTokens>& userPoolTokens() const { return tokens_; }

private:
    bool signedIn_;
    foundation::Result<UserPoolTokens> tokens_;
};

class UserPoolAuthPlugin : public std::enable_shared_from_this<UserPoolAuthPlugin> {
public:
    template <class T>
    using Listener = foundation::Completion<T>;

    UserPoolAuthPlugin();

    void signIn(const std::string& username, const std::string& password, Listener<SignInResult> listener);
    /// Ends the local session at once and tells the service; success also when the
    /// service already considered the session over.
    void signOut(Listener<void> listener);
    void fetchAuthSession(Listener<std::shared_ptr<AuthSession>> listener);
    void fetchUserAttributes(Listener<std::vector<AuthUserAttribute>> listener);

    /// Set by the client's configure().
    void setConfiguration(UserPoolConfiguration configuration);

private:
    struct Session {
        UserPoolTokens tokens;
        double accessExpiry = 0;  // seconds since 1970 on the process clock
    };
    struct Answer {
        int status = 0;
        foundation::Value body;
        foundation::ErrorPtr error;
    };
    using AnswerHandler = foundation::UniqueFunction<void(Answer)>;

    void send(const std::string& method, const std::string& path, const foundation::Value& body,
              const std::optional<std::string>& bearer, AnswerHandler handler);
    void refresh(foundation::UniqueFunction<void(foundation::Result<UserPoolTokens>)> done);
    void attributesWithToken(const std::string& accessToken, bool mayRefresh,
                             Listener<std::vector<AuthUserAttribute>> listener);
    template <class T>
    void answer(Listener<T> listener, foundation::Result<T> result);
    std::optional<Session> currentSession() const;
    foundation::ErrorPtr configurationError() const;

    mutable std::mutex mutex_;
    std::optional<UserPoolConfiguration> configuration_;
    std::optional<Session> session_;
    std::shared_ptr<foundation::DispatchQueue> listenerQueue_;
};

class UserPoolClient {
public:
    static UserPoolClient& shared();

    /// Adds the authentication plug-in; an error when one is already added.
    foundation::Result<void> addPlugin(std::shared_ptr<UserPoolAuthPlugin> plugin);
    /// Reads the configuration resource of the main bundle and configures the plug-in.
    foundation::Result<void> configure();
    /// Configures with a given configuration (once, like configure()).
    foundation::Result<void> configure(UserPoolConfiguration configuration);
    /// The authentication plug-in, null before addPlugin.
    std::shared_ptr<UserPoolAuthPlugin> auth() const;

private:
    UserPoolClient() = default;
    mutable std::mutex mutex_;
    std::shared_ptr<UserPoolAuthPlugin> plugin_;
    bool configured_ = false;
};

}  // namespace userpool
