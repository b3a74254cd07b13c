#pragma once
// A thread-safe set of cookies. The shared storage serves sessions of the
// default configuration; an ephemeral configuration has a storage of its own.
// Cookies live in memory for the life of the process.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/HTTPCookie.hpp"

namespace foundation {

class HTTPCookieStorage {
public:
    static const std::shared_ptr<HTTPCookieStorage>& shared();
    static std::shared_ptr<HTTPCookieStorage> create();

    /// The cookies held and not expired, in the order they were first set.
    std::vector<HTTPCookie> cookies() const;
    /// Those that go with a request for `url`, longer paths first.
    std::vector<HTTPCookie> cookiesForURL(const URL& url) const;
    /// Adds the cookie or replaces the one of the same name, domain and path; an
    /// expired cookie removes its namesake instead.
    void setCookie(const HTTPCookie& cookie);
    void deleteCookie(const HTTPCookie& cookie);

private:
    HTTPCookieStorage() = default;
    void purgeExpiredLocked(Date now) const;

    mutable std::mutex mutex_;
    mutable std::vector<HTTPCookie> cookies_;
};

}  // namespace foundation
