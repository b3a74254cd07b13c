/*
 * Turns an API call into an absolute URL. A factory combines its path and query items with the
 * environment from user defaults and the mock root from the process environment, both read when
 * the factory is called; url() later joins a root with the encoded path and query. A mock root
 * that passes the checks of QMBaseURL::url() takes precedence, otherwise the host follows from the
 * endpoint's kind and environment. Roots are cached for the whole process, the remote ones in a
 * fixed table and the mock one as a single last entry under a mutex.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/OSLog/OSLog.hpp"

namespace qmnetwork {

using foundation::URL;
using foundation::URLCharacterSet;
using foundation::URLComponents;
using foundation::URLQueryItem;
using Environment = QMBaseURL::Environment;

namespace {

constexpr URLCharacterSet pathAllowed = URLCharacterSet::urlPathAllowed();
// Without "/" in the set, a slash inside an argument is escaped and cannot start a new segment:
// "a/b" becomes "a%2Fb".
constexpr URLCharacterSet segmentAllowed = URLCharacterSet::urlPathAllowed().removing("/");
constexpr URLCharacterSet queryItemAllowed = URLCharacterSet::urlQueryItemAllowed();

void logOnce(std::atomic<bool>& reported, std::string_view message) {
    // exchange() returns the previous value, so one caller per flag gets past this line even when
    // several arrive together. The flag is never reset, so later occurrences stay silent.
    if (reported.exchange(true)) return;
    oslog::Logger("QMNetwork", "EndPoint").error(message);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr char hexDigits[] = "0123456789ABCDEF";

// Takes an unsigned char because a negative char would shift to a negative index into `hexDigits`.
// For 0x2F the high half gives '2' and the low half 'F', hence "%2F".
void appendEscape(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(hexDigits[c >> 4]);
    out.push_back(hexDigits[c & 0xF]);
}

// Appends `text` with every byte outside `allowed` written as %XX, straight into `out`.
void appendEncoded(std::string& out, std::string_view text, const URLCharacterSet& allowed) {
    for (char c : text) {
        if (allowed.contains(static_cast<unsigned char>(c))) {
            out.push_back(c);
        } else {
            // Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "é"
            // becomes "%C3%A9".
            appendEscape(out, static_cast<unsigned char>(c));
        }
    }
}

// Encodes what a path cannot hold and keeps well-formed escapes, so a path may
// carry segments that are escaped already (factory arguments).
void appendEncodedPath(std::string& out, std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // The bound makes sure both digits exist before they are read. "%2F" is copied whole,
        // while a "%" without two hex digits after it is escaped itself: a trailing "%2" becomes
        // "%252".
        if (c == '%' && i + 2 < path.size() && isHexDigit(path[i + 1]) && isHexDigit(path[i + 2])) {
            out.append(path.substr(i, 3));
            // Skips the two digits; the loop's own increment steps over the "%".
            i += 2;
        } else if (pathAllowed.contains(static_cast<unsigned char>(c))) {
            out.push_back(c);
        } else {
            appendEscape(out, static_cast<unsigned char>(c));
        }
    }
}

void appendEncodedQuery(std::string& out, const std::vector<URLQueryItem>& items) {
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.push_back('&');
        first = false;
        appendEncoded(out, item.name, queryItemAllowed);
        // An item without a value is written as its bare name, one with an empty value keeps the
        // "=". The items a (none), b ("") and c ("x&y") give "a&b=&c=x%26y".
        if (item.value) {
            out.push_back('=');
            appendEncoded(out, *item.value, queryItemAllowed);
        }
    }
}

// Compares exact text, so the host must be lowercased by the caller, and the IPv6 form is expected
// without brackets.
bool isLoopbackHost(const std::string& host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

// A factory's endpoint: the host kind comes from the factory's fixed path only.
HttpEndpoint makeEndpoint(std::string path, std::vector<URLQueryItem> items, std::string_view fixedPath) {
    HttpEndpoint endpoint(std::move(path), std::move(items), HttpEndpoint::selectedEnvironment(),
                          HttpEndpoint::environmentMockApiURL());
    // Set from the fixed path so that servedByAccountsHost() does not search the full one. An
    // alert whose identifier is "sign-up" has the path "sns/inquiries/sign-up", which would
    // otherwise match a login path and move the call to the accounts host.
    endpoint.isLogin = HttpEndpoint::containsLoginPath(fixedPath);
    return endpoint;
}

// For paths without arguments: the whole path is fixed, and the query items have no say in the
// host.
HttpEndpoint makeEndpoint(std::string_view path, std::vector<URLQueryItem> items = {}) {
    return makeEndpoint(std::string(path), std::move(items), path);
}

}  // namespace

std::string_view rawValue(Environment environment) { return environment == Environment::test ? "TEST" : "PROD"; }

// The match is exact and case-sensitive: "test" gives none, which selectedEnvironment() turns into
// production.
std::optional<Environment> environmentFromRawValue(std::string_view text) {
    if (text == "TEST") return Environment::test;
    if (text == "PROD") return Environment::production;
    return std::nullopt;
}

std::string_view remoteHost(bool isLogin, Environment environment) {
    if (isLogin) return environment == Environment::test ? "accounts-test.quelmo.test" : "accounts.quelmo.test";
    return environment == Environment::test ? "api-test.quelmo.test" : "api.quelmo.test";
}

// The `{}` is an empty optional, not an empty string; isRemote() and url() tell the two kinds of
// root apart by it.
QMBaseURL QMBaseURL::remote(bool isLogin, Environment environment) { return QMBaseURL(isLogin, environment, {}); }

QMBaseURL QMBaseURL::localhost(std::string string) {
    // The first two values are mere fillers, since url() does not read them once a mock text is
    // present. An empty text still counts as a mock.
    return QMBaseURL(false, Environment::production, std::move(string));
}

std::optional<URL> QMBaseURL::url() const {
    URLComponents root;
    if (!mock_) {
        root.setScheme("https");
        root.setHost(std::string(remoteHost(isLogin_, environment_)));
        return root.url();
    }
    auto mock = URL::create(*mock_);
    if (!mock || !mock->scheme() || !mock->parts().hasAuthority) return std::nullopt;
    // Scheme and host ignore case in a URL, so both are lowercased before the comparisons below.
    const std::string scheme = foundation::asciiLowercased(*mock->scheme());
    const std::string host = foundation::asciiLowercased(mock->host().value_or(""));
    const bool loopback = isLoopbackHost(host);
    // Dropping the leading dot leaves the bare domain, and the host must equal it as a whole.
    const bool productDomain = host == productDomainSuffix.substr(1);
    if (scheme != "https" && !(scheme == "http" && loopback)) return std::nullopt;
    if (!loopback && !productDomain) return std::nullopt;
    root.setScheme(scheme);
    root.setPercentEncodedHost(mock->parts().host);
    root.setPort(mock->port());
    return root.url();
}

// The environment is settled here, so a later change in user defaults does not reach an existing
// endpoint. `isLogin` stays empty, which leaves the host kind to a search of `path`.
HttpEndpoint::HttpEndpoint(std::string path, std::vector<URLQueryItem> queryItems,
                           std::optional<Environment> environment, std::optional<std::string> mockApiURL)
    : path(std::move(path)),
      queryItems(std::move(queryItems)),
      environment(environment ? *environment : selectedEnvironment()),
      mockApiURL(std::move(mockApiURL)) {}

const std::vector<std::string>& HttpEndpoint::loginPaths() {
    // Allocated once and never freed, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const auto* paths = new std::vector<std::string>{"pre-sign-in", "existing-email-verification",
                                                            "forgot-password", "delete-user", "sign-up"};
    return *paths;
}

bool HttpEndpoint::containsLoginPath(std::string_view path) {
    const auto& paths = loginPaths();
    // A match anywhere in the path counts: "api/sign-up/private" contains "sign-up" and goes to
    // the accounts host.
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& login) { return path.find(login) != std::string_view::npos; });
}

// A value fixed by a factory wins even when it is false; the path is searched just for endpoints
// without one.
bool HttpEndpoint::servedByAccountsHost() const { return isLogin ? *isLogin : containsLoginPath(path); }

namespace {
// The root of the last mock text asked for: every request of a run names the
// same one, and checking it parses a URL.
std::optional<URL> mockRoot(const std::string& text) {
    // `text` starts as none, so an empty mock text is not mistaken for a cached one. A refused
    // text is remembered too, as an empty `root`.
    struct Last {
        std::mutex mutex;
        std::optional<std::string> text;
        std::optional<URL> root;
    };
    static auto* last = new Last();
    {
        std::lock_guard lock(last->mutex);
        if (last->text == text) return last->root;
    }
    // Parsed outside the lock. Two threads that miss together may both do the work; text and root
    // are then stored under one lock, so they always belong together.
    auto root = QMBaseURL::localhost(text).url();
    std::lock_guard lock(last->mutex);
    last->text = text;
    last->root = root;
    return root;
}
}  // namespace

namespace {
// The remote roots never change: each is built once.
const std::optional<URL>& remoteRoot(bool isLogin, Environment environment) {
    static const auto* roots = new std::array<std::optional<URL>, 4>{
        QMBaseURL::remote(false, Environment::test).url(), QMBaseURL::remote(false, Environment::production).url(),
        QMBaseURL::remote(true, Environment::test).url(), QMBaseURL::remote(true, Environment::production).url()};
    // The index must follow the order of the list above: accounts adds 2 and production adds 1, so
    // accounts production is entry 2 + 1 = 3.
    return (*roots)[(isLogin ? 2 : 0) + (environment == Environment::test ? 0 : 1)];
}
}  // namespace

URL HttpEndpoint::url() const {
    std::optional<URL> root;
    if (mockApiURL) {
        root = mockRoot(*mockApiURL);
        // Shared by all endpoints, so a second, different refused text is not logged.
        static std::atomic<bool> reported{false};
        if (!root)
            logOnce(reported, "The mock server root in \"apiBaseUrl\" is refused; the remote host serves the call");
    }
    // Reached without a mock text as well as with a refused one. An accepted mock root serves both
    // host kinds, so the kind is not asked for in that case.
    if (!root) root = remoteRoot(servedByAccountsHost(), environment);

    // A root is scheme, host and port alone, so the path and the query follow its text directly;
    // every part is encoded for its component, straight into the one text.
    const std::string_view rootText = root->absoluteStringView();
    // An estimate: 2 covers "/" and "?", each item adds its separator and "=", and a quarter more
    // is reserved for escapes. If it falls short, the string just grows.
    std::size_t room = rootText.size() + 2 + path.size();
    for (const auto& item : queryItems) room += item.name.size() + (item.value ? item.value->size() + 1 : 0) + 1;
    std::string text;
    text.reserve(room + room / 4);
    text.append(rootText);
    // This is the one slash between root and path; a path beginning with "/" would give two.
    text.push_back('/');
    appendEncodedPath(text, path);
    if (!queryItems.empty()) {
        text.push_back('?');
        appendEncodedQuery(text, queryItems);
    }
    if (auto url = URL::create(text)) return *url;
    // If the joined text does not parse, the caller gets the bare root, without path and query.
    return *root;
}

Environment HttpEndpoint::selectedEnvironment() {
    const foundation::Value stored =
        foundation::UserDefaults::standardUserDefaults()->objectForKey(environmentSelectedKey);
    // Points into `stored`, which therefore has to remain a named local for as long as the text is
    // read.
    const std::string* text = stored.asString();
    if (!text) return Environment::production;
    if (auto environment = environmentFromRawValue(*text)) return *environment;
    static std::atomic<bool> reported{false};
    logOnce(reported, "\"ENVIRONMENT_SELECTED\" holds neither \"TEST\" nor \"PROD\"; production is used");
    return Environment::production;
}

std::optional<std::string> HttpEndpoint::environmentMockApiURL() {
    return foundation::ProcessInfo::processInfo().environmentValue(std::string(apiBaseUrlVariable));
}

// Apply once to raw text: "%" is escaped too, so "a%2Fb" would become "a%252Fb".
// appendEncodedPath() later keeps the escapes made here.
std::string escapedPathSegment(std::string_view text) {
    return foundation::addingPercentEncoding(text, segmentAllowed);
}

HttpEndpoint HttpEndpoint::searchListings() { return makeEndpoint("search/listings"); }
HttpEndpoint HttpEndpoint::listings(const std::string& ids) {
    return makeEndpoint("listings/listings", {{"ids", ids}});
}
HttpEndpoint HttpEndpoint::alerts(const std::string& recipient) {
    return makeEndpoint("sns/inquiries", {{"recipient", recipient}});
}
HttpEndpoint HttpEndpoint::createAlert() { return makeEndpoint("sns/inquiries"); }
HttpEndpoint HttpEndpoint::alert(const std::string& id) {
    return makeEndpoint("sns/inquiries/" + escapedPathSegment(id), {}, "sns/inquiries/");
}
HttpEndpoint HttpEndpoint::updateToken(const std::string& deviceToken) {
    // The last argument is the path with the token cut out, hence the double slash. It serves to
    // choose the host and is not sent.
    return makeEndpoint("sns/devices/" + escapedPathSegment(deviceToken) + "/updateToken", {},
                        "sns/devices//updateToken");
}
HttpEndpoint HttpEndpoint::contactInquiry() { return makeEndpoint("inquiries/contact-request"); }
HttpEndpoint HttpEndpoint::preSignin() { return makeEndpoint("api/pre-sign-in"); }
HttpEndpoint HttpEndpoint::existingEmailCheck() { return makeEndpoint("api/existing-email-verification"); }
HttpEndpoint HttpEndpoint::forgotPassword() { return makeEndpoint("api/forgot-password"); }
HttpEndpoint HttpEndpoint::signUp() { return makeEndpoint("api/sign-up/private"); }
HttpEndpoint HttpEndpoint::deleteAccount(const std::string& personId) {
    return makeEndpoint("api/delete-user", {{"personId", personId}});
}
HttpEndpoint HttpEndpoint::recommendations(const std::string& ids, const std::string& model) {
    return makeEndpoint("recommendations/recommend-for-listing-exp", {{"ids", ids}, {"model", model}});
}
HttpEndpoint HttpEndpoint::location(const std::string& ids) {
    return makeEndpoint("geo/locations-by-id", {{"ids", ids}});
}
HttpEndpoint HttpEndpoint::geoLocation(const std::string& name, const std::optional<std::string>& types) {
    std::vector<URLQueryItem> items{
        {"lang", std::string(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current())))},
        {"name", name},
    };
    // Absent types add no item at all, while an empty text would still send "types=".
    if (types) items.emplace_back("types", *types);
    return makeEndpoint("geo/locations", std::move(items));
}

}  // namespace qmnetwork
