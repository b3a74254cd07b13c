/*
 * Splits URL text into parts, keeps each one percent-encoded, and composes them back into text or
 * a URL. The plain getters decode on the way out and the plain setters encode on the way in, so
 * the encoded members are the single stored form. Setting a part does not report errors; the
 * checks wait until string(), url() or urlRelativeTo() composes the text, and these answer nullopt
 * when it fails. Query items are not stored: they are computed from the query string and written
 * back to it.
 */
#include "Platform/Foundation/URLComponents.hpp"

#include "Platform/Foundation/PercentEncoding.hpp"

namespace foundation {

namespace {

// Falls back to the stored text when it cannot be decoded, so nullopt means only that the part is
// absent.
std::optional<std::string> decoded(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    if (auto d = removingPercentEncoding(*s)) return d;
    return s;
}

std::optional<std::string> encoded(const std::optional<std::string>& s, const URLCharacterSet& allowed) {
    if (!s) return std::nullopt;
    return addingPercentEncoding(*s, allowed);
}

// Covers the characters of a scheme; checkedText() adds the stricter rule for the first one.
constexpr URLCharacterSet kComponentSchemeChars = URLCharacterSet::alphanumerics().adding("+-.");

}  // namespace

std::optional<URLComponents> URLComponents::create(std::string_view string) {
    auto parts = URL::parse(string);
    if (!parts) return std::nullopt;
    URLComponents c;
    c.scheme_ = parts->scheme;
    // The parsed host is a plain string, so hasAuthority is what tells an empty host from no
    // authority at all.
    if (parts->hasAuthority) c.host_ = parts->host;
    c.user_ = parts->user;
    c.password_ = parts->password;
    c.port_ = parts->port;
    c.path_ = parts->path;
    c.query_ = parts->query;
    c.fragment_ = parts->fragment;
    return c;
}

URLComponents URLComponents::create(const URL& url, bool resolvingAgainstBaseURL) {
    // Without resolving, a URL with a base is parsed again from its relative text, so that only
    // the parts written there are filled in. If that text does not parse, the parts of the URL
    // itself are used instead.
    if (!resolvingAgainstBaseURL && url.baseURL()) {
        if (auto c = create(url.relativeString())) return *c;
    }
    const URL::Pieces& parts = url.parts();
    URLComponents c;
    c.scheme_ = parts.scheme;
    if (parts.hasAuthority) c.host_ = parts.host;
    c.user_ = parts.user;
    c.password_ = parts.password;
    c.port_ = parts.port;
    c.path_ = parts.path;
    c.query_ = parts.query;
    c.fragment_ = parts.fragment;
    return c;
}

std::optional<std::string> URLComponents::user() const { return decoded(user_); }
void URLComponents::setUser(const std::optional<std::string>& user) {
    user_ = encoded(user, URLCharacterSet::urlUserAllowed());
}
std::optional<std::string> URLComponents::password() const { return decoded(password_); }
void URLComponents::setPassword(const std::optional<std::string>& password) {
    password_ = encoded(password, URLCharacterSet::urlPasswordAllowed());
}

std::optional<std::string> URLComponents::host() const {
    if (!host_) return std::nullopt;
    std::string_view h = *host_;
    // The brackets belong to the URL syntax, not to the address: "[::1]" reads as "::1".
    // percentEncodedHost() still shows them.
    if (h.starts_with("[") && h.ends_with("]")) return std::string(h.substr(1, h.size() - 2));
    return decoded(host_);
}
void URLComponents::setHost(const std::optional<std::string>& host) {
    // The wrapped text is stored without encoding, so "::1" becomes "[::1]" and host() gives "::1"
    // back.
    if (host && host->find(':') != std::string::npos && !host->starts_with("[")) {
        host_ = "[" + *host + "]";  // an IPv6 literal
        return;
    }
    host_ = encoded(host, URLCharacterSet::urlHostAllowed());
}

// path_ is not optional, so decoded() gets a wrapped copy and its result holds a value here;
// value_or only unwraps it.
std::string URLComponents::path() const { return decoded(path_).value_or(path_); }
void URLComponents::setPath(std::string_view path) {
    path_ = addingPercentEncoding(path, URLCharacterSet::urlPathAllowed());
}

std::optional<std::string> URLComponents::query() const { return decoded(query_); }
void URLComponents::setQuery(const std::optional<std::string>& query) {
    query_ = encoded(query, URLCharacterSet::urlQueryAllowed());
}

// "a=1&b&c=x=y" gives a with "1", b with no value, and c with "x=y".
std::optional<std::vector<URLQueryItem>> URLComponents::percentEncodedQueryItems() const {
    if (!query_) return std::nullopt;
    std::vector<URLQueryItem> items;
    // Without this return the loop would make one item with an empty name out of an empty query.
    if (query_->empty()) return items;
    std::string_view q = *query_;
    std::size_t i = 0;
    for (;;) {
        std::size_t amp = q.find('&', i);
        std::string_view item = q.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i);
        auto eq = item.find('=');
        if (eq == std::string_view::npos)
            items.emplace_back(std::string(item), std::nullopt);
        else
            items.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
        // The last item has no "&" after it. In "a=1&" the "&" at 3 moves i to 4, the length of q;
        // substr accepts that position and yields a final item with an empty name and no value.
        if (amp == std::string_view::npos) break;
        i = amp + 1;
    }
    return items;
}

// Decoding comes after the split, so an escaped separator stays inside its item: "a=1%262" is one
// item with the value "1&2". A name or value that cannot be decoded is left as it was.
std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    auto items = percentEncodedQueryItems();
    if (!items) return items;
    for (auto& item : *items) {
        if (auto n = removingPercentEncoding(item.name)) item.name = *n;
        if (item.value)
            if (auto v = removingPercentEncoding(*item.value)) item.value = *v;
    }
    return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::vector<URLQueryItem> encodedItems;
    encodedItems.reserve(items->size());
    for (const auto& item : *items)
        encodedItems.emplace_back(addingPercentEncoding(item.name, URLCharacterSet::urlQueryItemAllowed()),
                                  encoded(item.value, URLCharacterSet::urlQueryItemAllowed()));
    setPercentEncodedQueryItems(encodedItems);
}

void URLComponents::setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::string q;
    // A flag is needed because q may still be empty after the first item: an empty name without a
    // value, followed by b, must give "&b".
    bool first = true;
    for (const auto& item : *items) {
        if (!first) q += '&';
        first = false;
        q += item.name;
        if (item.value) q += "=" + *item.value;
    }
    query_ = std::move(q);
}

std::optional<std::string> URLComponents::fragment() const { return decoded(fragment_); }
void URLComponents::setFragment(const std::optional<std::string>& fragment) {
    fragment_ = encoded(fragment, URLCharacterSet::urlFragmentAllowed());
}

std::optional<std::string> URLComponents::string() const {
    URL::Pieces readBack;
    return checkedText(readBack);
}

// Composes the parts, parses the text again and accepts it only if the compared parts are
// unchanged. readBack is written only on success, so callers must test the result first.
std::optional<std::string> URLComponents::checkedText(URL::Pieces& readBack) const {
    if (scheme_) {
        if (scheme_->empty()) return std::nullopt;
        const char first = (*scheme_)[0];
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return std::nullopt;
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (char c : *scheme_)
            if (!kComponentSchemeChars.contains(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // One of these is enough to need an authority, so a port alone gives one with an empty host.
    const bool authority = host_ || user_ || password_ || port_;
    // Host "h" followed by path "a" would run together and read as host "ha".
    if (authority && !path_.empty() && path_[0] != '/') return std::nullopt;
    // Without an authority, "//x/y" would read back as host "x" and path "/y".
    if (!authority && path_.starts_with("//")) return std::nullopt;
    if (port_ && (*port_ < 0 || *port_ > 65535)) return std::nullopt;
    URL::Pieces p;
    p.scheme = scheme_;
    p.hasAuthority = authority;
    p.user = user_;
    p.password = password_;
    // A password can only be written after a user, so an absent user becomes an empty one. This
    // changes p, not user_, and the comparison below expects the empty user.
    if (!p.user && p.password) p.user = "";
    p.host = host_.value_or("");
    p.port = port_;
    p.path = path_;
    p.query = query_;
    p.fragment = fragment_;
    std::string text = URL::compose(p);
    // The parts must read back as themselves: percent-encoded parts holding characters
    // their component forbids do not.
    auto back = URL::parse(text);
    // A raw path "a?b", for example, reads back as path "a" with query "b" and is refused.
    if (!back || back->path != p.path || back->query != p.query || back->fragment != p.fragment ||
        back->host != p.host || back->user != p.user || back->password != p.password || back->scheme != p.scheme)
        return std::nullopt;
    readBack = std::move(*back);
    return text;
}

std::optional<URL> URLComponents::url() const {
    // The text was parsed once to check it; its parts are the URL's (as URL::create(text) would find them).
    URL::Pieces parts;
    auto s = checkedText(parts);
    // An empty text can be a result of string(), but it makes no URL here.
    if (!s || s->empty()) return std::nullopt;
    return URL::make(*s, std::make_unique<URL::Pieces>(std::move(parts)));
}

std::optional<URL> URLComponents::urlRelativeTo(const URL& base) const {
    auto s = string();
    if (!s) return std::nullopt;
    // Unlike url(), this passes an empty text on and leaves the outcome to URL::create.
    return URL::create(*s, base);
}

}  // namespace foundation
