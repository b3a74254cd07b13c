#pragma once
// URL components: each part set and read either decoded (encoded as its
// component requires) or percent-encoded (kept exactly, no re-encoding).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"

namespace foundation {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;  // none: written as the bare name

    URLQueryItem() = default;
    URLQueryItem(std::string name, std::optional<std::string> value) : name(std::move(name)), value(std::move(value)) {}
    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

class URLComponents {
public:
    URLComponents() = default;
    /// The components of a URL text; none when it is not a URL reference.
    static std::optional<URLComponents> create(std::string_view string);
    /// The components of `url` (of its absolute form when `resolvingAgainstBaseURL`).
    static URLComponents create(const URL& url, bool resolvingAgainstBaseURL);

    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }

    std::optional<std::string> user() const;
    void setUser(const std::optional<std::string>& user);
    const std::optional<std::string>& percentEncodedUser() const { return user_; }
    void setPercentEncodedUser(std::optional<std::string> user) { user_ = std::move(user); }
    std::optional<std::string> password() const;
    void setPassword(const std::optional<std::string>& password);
    const std::optional<std::string>& percentEncodedPassword() const { return password_; }
    void setPercentEncodedPassword(std::optional<std::string> password) { password_ = std::move(password); }

    std::optional<std::string> host() const;
    void setHost(const std::optional<std::string>& host);
    const std::optional<std::string>& percentEncodedHost() const { return host_; }
    void setPercentEncodedHost(std::optional<std::string> host) { host_ = std::move(host); }
    const std::optional<int>& port() const { return port_; }
    void setPort(std::optional<int> port) { port_ = port; }

    /// Decoded path ("" when empty).
    std::string path() const;
    void setPath(std::string_view path);
    const std::string& percentEncodedPath() const { return path_; }
    void setPercentEncodedPath(std::string path) { path_ = std::move(path); }

    std::optional<std::string> query() const;
    void setQuery(const std::optional<std::string>& query);
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }

    /// The query split at "&" and the first "=" of each item, decoded; none without a query.
    /// An empty query ("?" alone) gives an empty list.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    /// Names and values encoded for a query item ("&", "=", "+" and "#" escaped). An empty
    /// list keeps an empty query (the URL ends in "?"); none removes the query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    std::optional<std::vector<URLQueryItem>> percentEncodedQueryItems() const;
    /// Items taken as already encoded.
    void setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    std::optional<std::string> fragment() const;
    void setFragment(const std::optional<std::string>& fragment);
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }
    void setPercentEncodedFragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

    /// The composed text; none when the parts cannot form a URL (a path that does not start
    /// with "/" while there is a host, a path starting with "//" without one, a scheme with
    /// invalid characters, or percent-encoded parts holding characters their component forbids).
    std::optional<std::string> string() const;
    std::optional<URL> url() const;
    std::optional<URL> urlRelativeTo(const URL& base) const;

    friend bool operator==(const URLComponents&, const URLComponents&) = default;

private:
    // The text of string() and, in `readBack`, its parts as parsed from that text.
    std::optional<std::string> checkedText(URL::Pieces& readBack) const;

    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace foundation
