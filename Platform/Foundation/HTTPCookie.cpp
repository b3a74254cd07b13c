#include "Platform/Foundation/HTTPCookie.hpp"
#include "Platform/Foundation/Text.hpp"

#include <array>
#include <cctype>
#include <charconv>

namespace foundation {

namespace {

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool cookieAttributeNameIs(std::string_view a, std::string_view b) { return asciiLowercased(a) == asciiLowercased(b); }

bool carriable(std::string_view text, bool isName) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ';') return false;
        if (isName && (c == '=' || c == ',' || c == ' ' || c == '\t')) return false;
    }
    return true;
}

bool isIPAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    for (char c : host) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
    }
    return !host.empty();
}

std::string requestPath(const URL& url) {
    auto path = url.percentEncodedPath();
    return path.empty() || path.front() != '/' ? std::string("/") : path;
}

std::string defaultPath(const URL& url) {
    auto path = requestPath(url);
    auto last = path.rfind('/');
    if (last == 0 || last == std::string::npos) return "/";
    return path.substr(0, last);
}

// The cookie date algorithm of RFC 6265, section 5.1.1.
std::optional<Date> parseCookieDate(std::string_view text) {
    auto isDelimiter = [](unsigned char c) {
        return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
               (c >= 0x7b && c <= 0x7e);
    };
    auto leadingNumber = [](std::string_view token, std::size_t minDigits, std::size_t maxDigits,
                            int& value) -> std::size_t {
        std::size_t n = 0;
        while (n < token.size() && std::isdigit(static_cast<unsigned char>(token[n]))) ++n;
        if (n < minDigits || n > maxDigits) return 0;
        std::from_chars(token.data(), token.data() + n, value);
        return n;
    };
    static constexpr std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
    std::optional<int> hour, minute, second, day, month, year;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        auto token = text.substr(start, i - start);
        if (token.empty()) continue;
        if (!hour) {
            int h = 0, m = 0, s = 0;
            auto a = leadingNumber(token, 1, 2, h);
            if (a && a < token.size() && token[a] == ':') {
                auto rest = token.substr(a + 1);
                auto b = leadingNumber(rest, 1, 2, m);
                if (b && b < rest.size() && rest[b] == ':') {
                    auto tail = rest.substr(b + 1);
                    if (leadingNumber(tail, 1, 2, s)) {
                        hour = h, minute = m, second = s;
                        continue;
                    }
                }
            }
        }
        int number = 0;
        if (!day && leadingNumber(token, 1, 2, number)) {
            day = number;
            continue;
        }
        if (!month && token.size() >= 3) {
            auto prefix = asciiLowercased(token.substr(0, 3));
            bool found = false;
            for (std::size_t m = 0; m < months.size(); ++m) {
                if (prefix == months[m]) {
                    month = static_cast<int>(m) + 1;
                    found = true;
                    break;
                }
            }
            if (found) continue;
        }
        if (!year && leadingNumber(token, 2, 4, number)) {
            year = number;
            continue;
        }
    }
    if (!hour || !day || !month || !year) return std::nullopt;
    int y = *year;
    if (y >= 70 && y <= 99) y += 1900;
    if (y >= 0 && y <= 69) y += 2000;
    if (*day < 1 || *day > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    // Days from 1970-01-01 of a proleptic Gregorian date.
    int yy = y - (*month <= 2 ? 1 : 0);
    int era = (yy >= 0 ? yy : yy - 399) / 400;
    int yoe = yy - era * 400;
    int mp = (*month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + *day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    double seconds = static_cast<double>(days) * 86400.0 + *hour * 3600 + *minute * 60 + *second;
    return Date::withTimeIntervalSince1970(seconds);
}

std::optional<HTTPCookie> parseSetCookie(std::string_view line, const URL& url, const std::string& host) {
    auto semicolon = line.find(';');
    auto pair = line.substr(0, semicolon);
    auto equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    HTTPCookie::Properties p;
    p.name = std::string(trimmedBlanks(pair.substr(0, equals)));
    p.value = std::string(trimmedBlanks(pair.substr(equals + 1)));
    std::optional<std::string> domainAttribute, pathAttribute;
    std::optional<Date> expires, maxAgeExpiry;
    auto rest = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
    while (!rest.empty()) {
        auto next = rest.find(';');
        auto attribute = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        auto eq = attribute.find('=');
        auto key = trimmedBlanks(attribute.substr(0, eq));
        auto value = eq == std::string_view::npos ? std::string_view() : trimmedBlanks(attribute.substr(eq + 1));
        if (cookieAttributeNameIs(key, "expires")) {
            if (auto date = parseCookieDate(value)) expires = date;
        } else if (cookieAttributeNameIs(key, "max-age")) {
            long long seconds = 0;
            bool negative = !value.empty() && value.front() == '-';
            auto digits = negative ? value.substr(1) : value;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
                maxAgeExpiry = (negative || seconds <= 0)
                                   ? Date::distantPast()
                                   : Date::now().addingTimeInterval(static_cast<double>(seconds));
            }
        } else if (cookieAttributeNameIs(key, "domain")) {
            auto domain = value;
            if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
            if (!domain.empty()) domainAttribute = asciiLowercased(domain);
        } else if (cookieAttributeNameIs(key, "path")) {
            if (!value.empty() && value.front() == '/') pathAttribute = std::string(value);
        } else if (cookieAttributeNameIs(key, "secure")) {
            p.secure = true;
        } else if (cookieAttributeNameIs(key, "httponly")) {
            p.httpOnly = true;
        }
    }
    if (domainAttribute) {
        // A server may set cookies for its own domain and the domains above it, never for another.
        const auto& d = *domainAttribute;
        bool matches = host == d || (!isIPAddress(host) && host.size() > d.size() &&
                                     host.compare(host.size() - d.size(), d.size(), d) == 0 &&
                                     host[host.size() - d.size() - 1] == '.');
        if (!matches) return std::nullopt;
        p.domain = host == d && isIPAddress(host) ? d : "." + d;
    } else {
        p.domain = host;
    }
    p.path = pathAttribute.value_or(defaultPath(url));
    p.expiresDate = maxAgeExpiry ? maxAgeExpiry : expires;
    return HTTPCookie::create(std::move(p));
}

}  // namespace

std::optional<HTTPCookie> HTTPCookie::create(Properties properties) {
    if (properties.name.empty() || properties.domain.empty()) return std::nullopt;
    if (properties.path.empty() || properties.path.front() != '/') return std::nullopt;
    if (!carriable(properties.name, true) || !carriable(properties.value, false)) return std::nullopt;
    properties.domain = asciiLowercased(properties.domain);
    return HTTPCookie(std::move(properties));
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithSetCookieValues(const std::vector<std::string>& values, const URL& url) {
    std::vector<HTTPCookie> cookies;
    auto host = url.host();
    if (!host || host->empty()) return cookies;
    auto lowerHost = asciiLowercased(*host);
    for (const auto& value : values) {
        if (auto cookie = parseSetCookie(value, url, lowerHost)) cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

HTTPHeaderFields HTTPCookie::requestHeaderFields(const std::vector<HTTPCookie>& cookies) {
    if (cookies.empty()) return {};
    std::string text;
    for (const auto& cookie : cookies) {
        if (!text.empty()) text += "; ";
        text += cookie.name() + "=" + cookie.value();
    }
    return {{"Cookie", text}};
}

bool HTTPCookie::appliesTo(const URL& url) const {
    auto host = url.host();
    if (!host) return false;
    auto h = asciiLowercased(*host);
    const auto& d = p_.domain;
    if (d.front() == '.') {
        auto bare = std::string_view(d).substr(1);
        bool matches = h == bare || (h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0);
        if (!matches) return false;
    } else if (h != d) {
        return false;
    }
    if (p_.secure && url.scheme().value_or("") != "https") return false;
    auto path = requestPath(url);
    const auto& cp = p_.path;
    if (path == cp) return true;
    if (path.size() > cp.size() && path.compare(0, cp.size(), cp) == 0) {
        return cp.back() == '/' || path[cp.size()] == '/';
    }
    return false;
}

bool HTTPCookie::isSameCookie(const HTTPCookie& other) const {
    return p_.name == other.p_.name && p_.domain == other.p_.domain && p_.path == other.p_.path;
}

bool operator==(const HTTPCookie& a, const HTTPCookie& b) {
    return a.p_.name == b.p_.name && a.p_.value == b.p_.value && a.p_.domain == b.p_.domain && a.p_.path == b.p_.path &&
           a.p_.secure == b.p_.secure && a.p_.httpOnly == b.p_.httpOnly && a.p_.expiresDate == b.p_.expiresDate;
}

}  // namespace foundation
