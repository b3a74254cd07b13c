#pragma once
// One HTTP cookie (RFC 6265) as a value. A domain with a leading "." matches
// the domain and its subdomains; without one, only that host. A cookie without
// an expiry date lasts for the session.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace foundation {

class HTTPCookie {
public:
    struct Properties {
        std::string name;
        std::string value;
        std::string domain;
        std::string path = "/";
        bool secure = false;
        bool httpOnly = false;
        std::optional<Date> expiresDate;  // none: a session cookie
    };

    /// None when the name or domain is empty, the path does not start with "/", or
    /// name or value hold characters a Cookie header cannot carry.
    static std::optional<HTTPCookie> create(Properties properties);

    /// The cookies that the Set-Cookie field values of a response for `url` set
    /// (one value per field; invalid ones and those for another domain are skipped).
    /// A cookie whose expiry has passed is returned too: storing it removes its namesake.
    static std::vector<HTTPCookie> cookiesWithSetCookieValues(const std::vector<std::string>& values, const URL& url);
    /// {"Cookie": "a=1; b=2"}, empty for no cookies.
    static HTTPHeaderFields requestHeaderFields(const std::vector<HTTPCookie>& cookies);

    const std::string& name() const { return p_.name; }
    const std::string& value() const { return p_.value; }
    const std::string& domain() const { return p_.domain; }
    const std::string& path() const { return p_.path; }
    bool isSecure() const { return p_.secure; }
    bool isHTTPOnly() const { return p_.httpOnly; }
    const std::optional<Date>& expiresDate() const { return p_.expiresDate; }
    bool isSessionOnly() const { return !p_.expiresDate; }

    /// True when the cookie goes with a request for `url` (domain, path and secure rules).
    bool appliesTo(const URL& url) const;
    /// Same name, domain and path: one replaces the other in a storage.
    bool isSameCookie(const HTTPCookie& other) const;

    friend bool operator==(const HTTPCookie& a, const HTTPCookie& b);

private:
    explicit HTTPCookie(Properties properties) : p_(std::move(properties)) {}
    Properties p_;
};

}  // namespace foundation
