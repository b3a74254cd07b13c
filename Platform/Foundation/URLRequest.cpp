/*
 * Holds the parts of URLRequest that are more than plain accessors: construction, the method
 * default, header changes and equality. The header changes rely on the map's case-blind order to
 * find a field in whatever case it is asked for.
 */
#include "Platform/Foundation/URLRequest.hpp"

#include <algorithm>

namespace foundation {

URLRequest::URLRequest(std::optional<URL> url, CachePolicy cachePolicy, TimeInterval timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval), cachePolicy_(cachePolicy) {}

void URLRequest::setHTTPMethod(std::string method) { httpMethod_ = method.empty() ? "GET" : std::move(method); }

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    if (auto it = headers_.find(field); it != headers_.end()) return it->second;
    return std::nullopt;
}

// One search per change: a new field goes in where the search stopped.
void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    auto it = headers_.lower_bound(field);
    // lower_bound stops at the first name not less than `field`, so the names match when `field`
    // is not less either: "content-type" finds "Content-Type".
    const bool present = it != headers_.end() && !headers_.key_comp()(field, it->first);
    if (!value) {
        if (present) headers_.erase(it);
    } else if (present) {
        it->second = std::move(*value);
    } else {
        headers_.emplace_hint(it, std::string(field), std::move(*value));
    }
}

void URLRequest::addValue(std::string_view value, std::string_view field) {
    auto it = headers_.lower_bound(field);
    if (it != headers_.end() && !headers_.key_comp()(field, it->first)) {
        it->second.append(", ").append(value);
    } else {
        headers_.emplace_hint(it, std::string(field), std::string(value));
    }
}

// Header names are compared here byte by byte, unlike in look-ups: requests differing just in
// "Accept" against "accept" are unequal.
bool operator==(const URLRequest& a, const URLRequest& b) {
    return a.url_ == b.url_ && a.httpMethod_ == b.httpMethod_ && a.headers_ == b.headers_ && a.body_ == b.body_ &&
           a.timeoutInterval_ == b.timeoutInterval_ && a.cachePolicy_ == b.cachePolicy_;
}

}  // namespace foundation
