#pragma once
// Endpoints of the listing service's REST API: a path below the API root, its
// query items, the API environment whose hosts serve it and an optional local
// mock server that replaces the remote hosts; and the catalogue of the calls
// the app makes, one static factory per call.
//
// Calls of the sign-in and account family go to an accounts host, every other
// call to an API host; the environment chooses the test or production host of
// each kind. A factory fixes the host kind from its own path, so an argument
// never moves a call to another host; arguments that go into the path are
// escaped as one path segment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"

namespace qmnetwork {

/// The user-defaults key of the selected environment ("TEST" or "PROD").
inline constexpr std::string_view environmentSelectedKey = "ENVIRONMENT_SELECTED";
/// The process environment variable holding a local mock server's base URL.
inline constexpr std::string_view apiBaseUrlVariable = "apiBaseUrl";

/// The root of an API URL: a remote host, or a local mock server.
class QMBaseURL {
public:
    enum class Environment { test, production };

    static QMBaseURL remote(bool isLogin, Environment environment);
    static QMBaseURL localhost(std::string string);

    bool isRemote() const { return !mock_; }
    bool isLogin() const { return isLogin_; }
    Environment environment() const { return environment_; }
    /// The mock server's base URL text of localhost(string:).
    const std::optional<std::string>& string() const { return mock_; }

    /// Scheme, host and port only. A remote root is "https" with the host of its
    /// kind and environment and no port. A mock root keeps the scheme, host and
    /// port of its text and drops the rest; it is none when the text is refused:
    /// no URL, a scheme other than "http" or "https", a host other than a
    /// loopback host (localhost, 127.0.0.1, ::1) or the product domain, or plain
    /// http to a host that is not loopback.
    std::optional<foundation::URL> url() const;

private:
    QMBaseURL(bool isLogin, Environment environment, std::optional<std::string> mock)
        : isLogin_(isLogin), environment_(environment), mock_(std::move(mock)) {}

    bool isLogin_;
    Environment environment_;
    std::optional<std::string> mock_;
};

/// "TEST" or "PROD".
std::string_view rawValue(QMBaseURL::Environment environment);
std::optional<QMBaseURL::Environment> environmentFromRawValue(std::string_view text);

/// The domain every remote host ends in (it begins with a dot).
inline constexpr std::string_view productDomainSuffix = ".quelmo.test";
/// The remote host of a kind (accounts when `isLogin`) and an environment.
std::string_view remoteHost(bool isLogin, QMBaseURL::Environment environment);

struct HttpEndpoint {
    /// Below the API root, without a leading slash ("search/listings"). Characters a
    /// path cannot hold are percent-encoded when the URL is built; "/" separates
    /// segments and well-formed "%XX" escapes are kept as they are.
    std::string path;
    /// Sent in this order; names and values are escaped as a query item requires
    /// ("&", "=", "+" and "#" included).
    std::vector<foundation::URLQueryItem> queryItems;
    QMBaseURL::Environment environment;
    std::optional<std::string> mockApiURL;
    /// Accounts host (true) or API host (false), as a factory fixes it from its
    /// own path; none: decided by `loginPaths` occurring in `path`.
    std::optional<bool> isLogin;

    /// A missing `environment` is the one selected in user defaults at this call.
    HttpEndpoint(std::string path, std::vector<foundation::URLQueryItem> queryItems,
                 std::optional<QMBaseURL::Environment> environment = std::nullopt,
                 std::optional<std::string> mockApiURL = std::nullopt);

    /// The absolute URL, computed at every read. A refused mock root (see
    /// QMBaseURL::url) is reported once in the log and the remote root is used.
    foundation::URL url() const;
    /// Whether the accounts host serves this endpoint.
    bool servedByAccountsHost() const;

    /// Path texts of the sign-in and account family, in matching order.
    static const std::vector<std::string>& loginPaths();
    /// True when one of `loginPaths` occurs in `path`.
    static bool containsLoginPath(std::string_view path);
    /// "ENVIRONMENT_SELECTED" of the standard user defaults: "TEST" gives test;
    /// no value, a value that is no text, or another text (reported once in the
    /// log) give production.
    static QMBaseURL::Environment selectedEnvironment();
    /// The value of "apiBaseUrl" in the process environment now.
    static std::optional<std::string> environmentMockApiURL();

    // The catalogue. Each takes the selected environment and "apiBaseUrl" at the moment it is called.
    static HttpEndpoint searchListings();
    /// "ids" = `ids` (listing identifiers joined by ",").
    static HttpEndpoint listings(const std::string& ids);
    static HttpEndpoint alerts(const std::string& recipient);
    static HttpEndpoint createAlert();
    /// "sns/inquiries/<id>", the identifier as one path segment.
    static HttpEndpoint alert(const std::string& id);
    /// "sns/devices/<token>/updateToken", the token as one path segment.
    static HttpEndpoint updateToken(const std::string& deviceToken);
    static HttpEndpoint contactInquiry();
    static HttpEndpoint preSignin();
    static HttpEndpoint existingEmailCheck();
    static HttpEndpoint forgotPassword();
    static HttpEndpoint signUp();
    static HttpEndpoint deleteAccount(const std::string& personId);
    static HttpEndpoint recommendations(const std::string& ids, const std::string& model);
    static HttpEndpoint location(const std::string& ids);
    /// "lang" (the app language of the current locale), "name", and "types" when given.
    static HttpEndpoint geoLocation(const std::string& name, const std::optional<std::string>& types);
};

/// `text` escaped as one path segment: "/", "?", "#" and "%" too.
std::string escapedPathSegment(std::string_view text);

}  // namespace qmnetwork
