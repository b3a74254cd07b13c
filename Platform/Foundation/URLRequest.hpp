#pragma once
// A URL load request as a value: URL, method, header fields, body, time-out and
// cache policy. Header names compare without regard to case, as HTTP defines.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/URL.hpp"

namespace foundation {

/// Orders header names by their ASCII lower-case form.
struct HTTPHeaderNameLess {
    using is_transparent = void;
    // Every header map look-up runs this, so it is inline; equal bytes skip the lowering.
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            if (a[i] == b[i]) continue;
            const char x = lower(a[i]), y = lower(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
    static constexpr char lower(char c) noexcept {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
};

/// Header fields by name; a name keeps the spelling it was first set with.
using HTTPHeaderFields = std::map<std::string, std::string, HTTPHeaderNameLess>;

class URLRequest {
public:
    enum class CachePolicy {
        useProtocolCachePolicy = 0,
        reloadIgnoringLocalCacheData = 1,
        returnCacheDataElseLoad = 2,
        returnCacheDataDontLoad = 3,
        reloadIgnoringLocalAndRemoteCacheData = 4,
        reloadRevalidatingCacheData = 5,
    };

    static constexpr TimeInterval defaultTimeoutInterval = 60;

    explicit URLRequest(std::optional<URL> url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        TimeInterval timeoutInterval = defaultTimeoutInterval);

    const std::optional<URL>& url() const { return url_; }
    void setURL(std::optional<URL> url) { url_ = std::move(url); }

    /// "GET" unless set.
    const std::string& httpMethod() const { return httpMethod_; }
    /// An empty text restores "GET".
    void setHTTPMethod(std::string method);

    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { headers_ = std::move(fields); }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    /// Replaces the field; none removes it.
    void setValue(std::optional<std::string> value, std::string_view field);
    /// Appends to an existing field, joined by ", ", or sets it when absent.
    void addValue(std::string_view value, std::string_view field);

    const std::optional<Data>& httpBody() const { return body_; }
    void setHTTPBody(std::optional<Data> body) { body_ = std::move(body); }

    TimeInterval timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(TimeInterval seconds) { timeoutInterval_ = seconds; }
    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

    friend bool operator==(const URLRequest& a, const URLRequest& b);

private:
    std::optional<URL> url_;
    std::string httpMethod_ = "GET";
    HTTPHeaderFields headers_;
    std::optional<Data> body_;
    TimeInterval timeoutInterval_;
    CachePolicy cachePolicy_;
};

}  // namespace foundation
