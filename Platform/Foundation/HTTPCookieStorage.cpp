#include "Platform/Foundation/HTTPCookieStorage.hpp"

#include <algorithm>

namespace foundation {

namespace {
bool expired(const HTTPCookie& cookie, Date now) { return cookie.expiresDate() && *cookie.expiresDate() <= now; }
}  // namespace

const std::shared_ptr<HTTPCookieStorage>& HTTPCookieStorage::shared() {
    static const auto* instance = new std::shared_ptr<HTTPCookieStorage>(create());
    return *instance;
}

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::create() {
    return std::shared_ptr<HTTPCookieStorage>(new HTTPCookieStorage());
}

void HTTPCookieStorage::purgeExpiredLocked(Date now) const {
    std::erase_if(cookies_, [now](const HTTPCookie& c) { return expired(c, now); });
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
    auto now = Date::now();
    std::lock_guard lock(mutex_);
    purgeExpiredLocked(now);
    return cookies_;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
    auto now = Date::now();
    std::vector<HTTPCookie> matching;
    {
        std::lock_guard lock(mutex_);
        purgeExpiredLocked(now);
        for (const auto& cookie : cookies_) {
            if (cookie.appliesTo(url)) matching.push_back(cookie);
        }
    }
    std::stable_sort(matching.begin(), matching.end(),
                     [](const HTTPCookie& a, const HTTPCookie& b) { return a.path().size() > b.path().size(); });
    return matching;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
    auto now = Date::now();
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) { return c.isSameCookie(cookie); });
    if (expired(cookie, now)) {
        if (it != cookies_.end()) cookies_.erase(it);
    } else if (it != cookies_.end()) {
        *it = cookie;
    } else {
        cookies_.push_back(cookie);
    }
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const HTTPCookie& c) { return c.isSameCookie(cookie); });
}

}  // namespace foundation
