#include "Platform/Foundation/URLSessionCurlTransport.hpp"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLError.hpp"

namespace foundation {

namespace {

constexpr std::size_t maximumPooledHandles = 8;

std::string_view trimmedHeaderValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    HTTPHeaderNameLess less;
    return a.size() == b.size() && !less(a, b) && !less(b, a);
}

// One vectorised search for each character: a field value is long (a user agent) and the set
// is tiny, where a scan would compare every character with each of them.
bool contains(std::string_view text, char c) {
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

// Field text with line breaks would split into further fields on the wire.
bool hasLineBreak(std::string_view text) { return contains(text, '\n') || contains(text, '\r'); }

// A libcurl field list shared by the exchanges that send the same fields (read-only once made).
class HeaderList {
public:
    explicit HeaderList(curl_slist* list) : list_(list) {}
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_;
};

// The field libcurl would send for an empty CURLOPT_ACCEPT_ENCODING (every coding it can
// decode), made once: given in the field list, it spares libcurl formatting it anew for every
// request. The option stays set, since it is what turns the decoding of answers on. Empty when
// libcurl decodes nothing, and then libcurl's own field goes out.
const std::string& acceptEncodingLine() {
    static const auto* line = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        std::string codings;
        auto add = [&codings](const char* coding) { codings.append(codings.empty() ? "" : ", ").append(coding); };
        if (info && (info->features & CURL_VERSION_LIBZ)) {
            add("deflate");
            add("gzip");
        }
        if (info && (info->features & CURL_VERSION_BROTLI)) add("br");
        if (info && (info->features & CURL_VERSION_ZSTD)) add("zstd");
        return new std::string(codings.empty() ? std::string() : "Accept-Encoding: " + codings);
    }();
    return *line;
}

struct Transfer;

// An easy handle and what its callbacks reach, made once per handle: the options that point
// here stay set while the handle waits in the pool, and only `transfer` changes per exchange.
struct Handle {
    CURL* easy = nullptr;
    // The handle keeps the options every exchange shares while its exchanges are plain GETs, so
    // the next one sets only its own; any other exchange resets it (and so clears this).
    bool configured = false;
    Transfer* transfer = nullptr;  // the exchange under way; null while pooled
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Transfer {
    URLSessionTransport::ExchangeId id = 0;
    Handle* handle = nullptr;
    std::shared_ptr<const HeaderList> headers;
    std::string method;
    std::optional<URL> url;
    Data body;
    bool sendsBody = false;
    std::shared_ptr<URLSessionTransport::Client> client;
    HTTPHeaderLines lines;
    std::string version;
    bool responseDelivered = false;
    curl_off_t uploaded = 0;

    CURL* easy() const { return handle ? handle->easy : nullptr; }
    // The URL's own text, which its copies share and never change (libcurl copies what it is given).
    const char* urlText() const { return url ? url->absoluteString().c_str() : ""; }
    const char* errorText() const { return handle && handle->errorBuffer[0] ? handle->errorBuffer : nullptr; }

    void deliverResponse() {
        if (responseDelivered) return;
        responseDelivered = true;
        long code = 0;
        curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &code);
        client->transportDidReceiveResponse(static_cast<int>(code), version.empty() ? "HTTP/1.1" : version,
                                            std::move(lines));
        lines.clear();
    }
};

size_t onHeader(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Handle*>(context)->transfer;
    auto length = size * count;
    std::string_view raw(buffer, length);
    if (!transfer || transfer->responseDelivered) return length;  // trailers
    auto line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new header block (after an interim 1xx answer, say) starts afresh.
        transfer->lines.clear();
        transfer->version = std::string(line.substr(0, line.find(' ')));
        return length;
    }
    if (line.empty()) {
        long code = 0;
        curl_easy_getinfo(transfer->easy(), CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {
            transfer->deliverResponse();
        } else {
            transfer->lines.clear();
        }
        return length;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !transfer->lines.empty()) {
        transfer->lines.back().second.append(" ").append(trimmedHeaderValue(line));
        return length;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    // Room for a usual head at once, in a block below the size whose allocation sorts the
    // allocator's free lists first.
    if (transfer->lines.capacity() == 0) transfer->lines.reserve(12);
    transfer->lines.emplace_back(std::string(trimmedHeaderValue(line.substr(0, colon))),
                                 std::string(trimmedHeaderValue(line.substr(colon + 1))));
    return length;
}

size_t onBody(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Handle*>(context)->transfer;
    auto length = size * count;
    if (!transfer) return length;
    transfer->deliverResponse();
    if (length > 0) transfer->client->transportDidReceiveBytes(std::string_view(buffer, length));
    return length;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadedNow) {
    auto* transfer = static_cast<Handle*>(context)->transfer;
    if (transfer && transfer->sendsBody && uploadedNow > transfer->uploaded) {
        auto step = uploadedNow - transfer->uploaded;
        transfer->uploaded = uploadedNow;
        transfer->client->transportDidSendBodyData(step, uploadedNow,
                                                   static_cast<std::int64_t>(transfer->body.count()));
    }
    return 0;
}

ErrorPtr errorFor(CURLcode result, const Transfer& transfer) {
    using Code = URLError::Code;
    Code code = Code::unknown;
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            code = Code::cannotFindHost;
            break;
        case CURLE_COULDNT_CONNECT: {
            long osErrno = 0;
            curl_easy_getinfo(transfer.easy(), CURLINFO_OS_ERRNO, &osErrno);
            code = (osErrno == ENETUNREACH || osErrno == ENETDOWN) ? Code::notConnectedToInternet
                                                                   : Code::cannotConnectToHost;
            break;
        }
        case CURLE_OPERATION_TIMEDOUT:
            code = Code::timedOut;
            break;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verify = 0;
            curl_easy_getinfo(transfer.easy(), CURLINFO_SSL_VERIFYRESULT, &verify);
            code = verify == X509_V_ERR_CERT_HAS_EXPIRED     ? Code::serverCertificateHasBadDate
                   : verify == X509_V_ERR_CERT_NOT_YET_VALID ? Code::serverCertificateNotYetValid
                                                             : Code::serverCertificateUntrusted;
            break;
        }
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
            code = Code::secureConnectionFailed;
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            code = Code::networkConnectionLost;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
            code = Code::badServerResponse;
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            code = Code::cannotDecodeContentData;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            code = Code::unsupportedURL;
            break;
        case CURLE_URL_MALFORMAT:
            code = Code::badURL;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            code = Code::httpTooManyRedirects;
            break;
        default:
            break;
    }
    std::string detail = "libcurl error " + std::to_string(static_cast<int>(result)) + ": " +
                         (transfer.errorText() ? transfer.errorText() : curl_easy_strerror(result));
    return URLError::make(code, transfer.url, std::move(detail));
}

}  // namespace

struct URLSessionCurlTransport::Engine {
    struct Command {
        bool isStart = true;
        ExchangeId id = 0;
        std::unique_ptr<Transfer> transfer;
    };

    CURLM* multi = nullptr;
    std::string noProxy;
    std::once_flag started;
    std::atomic<ExchangeId> nextId{1};
    std::atomic<std::size_t> active{0};
    std::atomic<std::size_t> watchers{0};  // threads in runMainUntilNoExchanges()
    std::atomic<std::size_t> pooled{0};

    mutable std::mutex mutex;  // guards commands
    std::vector<Command> commands;
    // The worker waits in libcurl's poll only while exchanges run, and a command must then wake
    // it through libcurl's wake-up socket; idle, it waits on `idle`, a cheaper wake-up. The two
    // flags are told without the lock (each poll round would otherwise take it twice): the
    // worker says it polls before it looks for commands, a submitter says there are commands
    // before it looks whether the worker polls, so at least one of them sees the other.
    std::atomic<bool> polling{false};
    std::atomic<bool> hasCommands{false};
    std::condition_variable idle;

    // The field lists of the last few distinct field sets: loads of one API send the same fields
    // (a token aside that changes once a minute), so their list is made once and shared.
    std::mutex headerMutex;
    std::vector<std::pair<std::string, std::shared_ptr<const HeaderList>>> headerLists;  // latest first

    // The list of `lines` (each ended by a line feed); none for no lines.
    std::shared_ptr<const HeaderList> headerList(const std::string& lines) {
        if (lines.empty()) return nullptr;
        constexpr std::size_t kept = 4;
        std::lock_guard lock(headerMutex);
        for (std::size_t i = 0; i < headerLists.size(); ++i) {
            if (headerLists[i].first != lines) continue;
            if (i != 0) std::rotate(headerLists.begin(), headerLists.begin() + static_cast<std::ptrdiff_t>(i),
                                    headerLists.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return headerLists.front().second;
        }
        curl_slist* list = nullptr;
        std::string line;
        for (std::size_t at = 0; at < lines.size();) {
            const auto end = lines.find('\n', at);
            line.assign(lines, at, end - at);
            list = curl_slist_append(list, line.c_str());
            if (!list) fatalError("libcurl could not make a header list");
            at = end + 1;
        }
        auto made = std::make_shared<const HeaderList>(list);
        if (headerLists.size() == kept) headerLists.pop_back();
        headerLists.emplace(headerLists.begin(), lines, made);
        return made;
    }

    // Owned by the worker thread.
    std::unordered_map<ExchangeId, std::unique_ptr<Transfer>> transfers;
    std::vector<std::unique_ptr<Handle>> pool;
    std::vector<Command> batch;  // the commands being carried out, its room kept between rounds

    Engine() {
        // Setting the list replaces the environment's, so the environment's entries are kept in it.
        noProxy = "localhost,127.0.0.1,::1";
        auto& info = ProcessInfo::processInfo();
        auto fromEnvironment = info.environmentValue("no_proxy");
        if (!fromEnvironment) fromEnvironment = info.environmentValue("NO_PROXY");
        if (fromEnvironment && !fromEnvironment->empty()) noProxy += "," + *fromEnvironment;
    }

    // A run against the local services only (tests, the local host session) reaches no other
    // host, not even through a name look-up.
    static bool loopbackOnly() {
        return ProcessInfo::processInfo().environmentValue("QUELMO_NETWORK") == std::optional<std::string>("loopback");
    }

    static bool isLoopbackHost(const std::optional<URL>& url) {
        if (!url) return false;
        // The host as written, unless it is percent-encoded: only then is the decoded form made.
        const std::string& written = url->parts().host;
        std::string decoded;
        std::string_view host = written;
        if (written.find('%') != std::string::npos) host = decoded = url->host().value_or("");
        for (std::string_view loopback : {"localhost", "127.0.0.1", "::1", "[::1]"}) {
            if (sameName(host, loopback)) return true;
        }
        return false;
    }

    // libcurl's and its TLS library's set-up wait for the first transfer handed to libcurl, on
    // this thread: no session made while the application starts, and no exchange refused
    // before it reaches libcurl, pays for them. Only this thread touches the multi handle
    // before it first polls (submit reads `polling`).
    void ensureMulti() {
        if (multi) return;
        static std::once_flag global;
        std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        if (!multi) fatalError("libcurl could not create its multi handle");
    }

    void ensureWorker() {
        std::call_once(started, [this] {
            // The engine lives for the process, so the worker is never joined.
            std::thread([this] {
                pthread_setname_np(pthread_self(), "URLSession.curl");
                run();
            }).detach();
        });
    }

    void submit(Command command) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
            hasCommands.store(true);
        }
        if (polling.load()) {
            curl_multi_wakeup(multi);
        } else {
            idle.notify_one();
        }
    }

    std::unique_ptr<Handle> takeHandle() {
        if (!pool.empty()) {
            auto handle = std::move(pool.back());
            pool.pop_back();
            pooled = pool.size();
            return handle;
        }
        auto handle = std::make_unique<Handle>();
        handle->easy = curl_easy_init();
        if (!handle->easy) fatalError("libcurl could not create an easy handle");
        return handle;
    }

    void recycle(std::unique_ptr<Transfer> transfer) {
        std::unique_ptr<Handle> handle(std::exchange(transfer->handle, nullptr));
        const bool plainGet = transfer->method == "GET";
        transfer.reset();
        if (!handle) return;
        // Nothing of the finished exchange stays reachable from the handle.
        handle->transfer = nullptr;
        if (pool.size() < maximumPooledHandles) {
            if (plainGet) {
                curl_easy_setopt(handle->easy, CURLOPT_HTTPHEADER, nullptr);
            } else {
                curl_easy_reset(handle->easy);
                handle->configured = false;
            }
            pool.push_back(std::move(handle));
        } else {
            curl_easy_cleanup(handle->easy);
        }
        pooled = pool.size();
        leave();
    }

    // An exchange leaves the count; a main-thread wait for it to fall is told.
    // Only a thread waiting in runMainUntilNoExchanges() needs the wake-up; without one it would
    // wake the main thread once an exchange for nothing. The count falls before the watchers are
    // looked at, and a watcher is counted before it looks at the count, so none misses the fall.
    void leave() {
        --active;
        if (watchers.load() > 0) RunLoop::main().wakeUp();
    }

    // The options of this exchange; on a handle not yet configured, those every exchange shares too.
    void configure(Transfer& t) {
        Handle& handle = *t.handle;
        CURL* easy = handle.easy;
        handle.transfer = &t;
        handle.errorBuffer[0] = '\0';
        curl_easy_setopt(easy, CURLOPT_URL, t.urlText());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers ? t.headers->get() : nullptr);
        const bool configured = std::exchange(handle.configured, true);
        if (configured && t.method == "GET") return;  // left as a GET by its last exchange
        if (!configured) configureShared(handle);
        if (t.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (t.method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (t.method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            } else {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
            }
            if (t.sendsBody) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.count()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.bytes());
                // Progress is only ever reported for a body sent, so only such an exchange asks for it.
                curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            }
        }
    }

    void configureShared(Handle& handle) {
        CURL* easy = handle.easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &handle);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &handle);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &handle);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &handle);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
    }

    void processCommands() {
        // Most rounds find none, and then take no lock; one just submitted is seen at the
        // latest before the worker waits (see the flags).
        if (!hasCommands.load()) return;
        {
            std::lock_guard lock(mutex);
            if (commands.empty()) return;
            batch.swap(commands);
            hasCommands.store(false);
        }
        for (auto& command : batch) {
            if (command.isStart) {
                auto& t = *command.transfer;
                if (!isLoopbackHost(t.url) && loopbackOnly()) {
                    auto client = t.client;
                    auto error = URLError::make(URLError::Code::notConnectedToInternet, t.url,
                                                "only the local services are reachable in this run");
                    command.transfer.reset();
                    client->transportDidComplete(error);
                    leave();
                    continue;
                }
                ensureMulti();
                t.handle = takeHandle().release();
                configure(t);
                if (curl_multi_add_handle(multi, t.easy()) != CURLM_OK) {
                    auto client = t.client;
                    auto error = URLError::make(URLError::Code::unknown, t.url, "libcurl refused the transfer");
                    client->transportDidComplete(error);
                    recycle(std::move(command.transfer));
                    continue;
                }
                transfers.emplace(command.id, std::move(command.transfer));
            } else if (auto it = transfers.find(command.id); it != transfers.end()) {
                curl_multi_remove_handle(multi, it->second->easy());
                auto transfer = std::move(it->second);
                transfers.erase(it);
                recycle(std::move(transfer));
            }
        }
        batch.clear();
    }

    void finish(CURL* easy, CURLcode result) {
        Handle* handle = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&handle));
        auto it = handle && handle->transfer ? transfers.find(handle->transfer->id) : transfers.end();
        if (it == transfers.end()) return;
        auto transfer = std::move(it->second);
        transfers.erase(it);
        ErrorPtr error;
        if (result != CURLE_OK) {
            error = errorFor(result, *transfer);
        } else if (!transfer->responseDelivered) {
            error = URLError::make(URLError::Code::badServerResponse, transfer->url, "no response head");
        }
        // The exchange counts as active until its end is handed on (queued for its task), so a
        // wait for no active exchange never sees a gap between the two.
        transfer->client->transportDidComplete(error);
        // Detached after the end is handed on, which is what the task waits for.
        curl_multi_remove_handle(multi, easy);
        recycle(std::move(transfer));
    }

    void run() {
        for (;;) {
            processCommands();
            if (multi) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
                }
            }
            if (transfers.empty()) {
                if (hasCommands.load()) continue;
                std::unique_lock lock(mutex);
                idle.wait_for(lock, std::chrono::seconds(30), [this] { return !commands.empty(); });
                continue;
            }
            polling.store(true);
            if (hasCommands.load()) {  // taken before waiting, so none waits unseen
                polling.store(false);
                continue;
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            polling.store(false);
        }
    }
};

URLSessionCurlTransport::URLSessionCurlTransport() : engine_(std::make_shared<Engine>()) {}

const std::shared_ptr<URLSessionCurlTransport>& URLSessionCurlTransport::shared() {
    static const auto* instance = new std::shared_ptr<URLSessionCurlTransport>(new URLSessionCurlTransport());
    return *instance;
}

URLSessionTransport::ExchangeId URLSessionCurlTransport::start(const URLRequest& request,
                                                               std::shared_ptr<Client> client) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = engine_->nextId++;
    transfer->client = std::move(client);
    transfer->url = request.url();
    transfer->method = request.httpMethod();
    const bool bodyAllowed = transfer->method != "GET" && transfer->method != "HEAD";
    // POST, PUT and PATCH always carry a length, even for no body.
    const bool alwaysBody = transfer->method == "POST" || transfer->method == "PUT" || transfer->method == "PATCH";
    transfer->sendsBody = bodyAllowed && (request.httpBody() || alwaysBody);
    if (transfer->sendsBody && request.httpBody()) transfer->body = *request.httpBody();

    bool hasContentType = false, hasExpect = false, hasAcceptEncoding = false;
    // The fields' lines as sent, each ended by a line feed, in a buffer the thread keeps
    // (reached once: each use of the thread's variable itself would look its address up anew).
    thread_local std::string threadLines;
    std::string& lines = threadLines;
    lines.clear();
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (hasLineBreak(name) || contains(name, ':') || hasLineBreak(value)) {
            continue;
        }
        lines.append(name);
        if (value.empty()) {
            lines.push_back(';');
        } else {
            lines.append(": ").append(value);
        }
        lines.push_back('\n');
        hasContentType = hasContentType || sameName(name, "Content-Type");
        hasExpect = hasExpect || sameName(name, "Expect");
        hasAcceptEncoding = hasAcceptEncoding || sameName(name, "Accept-Encoding");
    }
    if (!hasAcceptEncoding && !acceptEncodingLine().empty()) lines.append(acceptEncodingLine()).push_back('\n');
    // Only the fields the request sets: no form type guessed for a body, no 100-continue wait;
    // libcurl adds either only to an exchange that sends a body.
    if (transfer->sendsBody) {
        if (!hasContentType) lines.append("Content-Type:\n");
        if (!hasExpect) lines.append("Expect:\n");
    }
    transfer->headers = engine_->headerList(lines);
    if (lines.capacity() > (std::size_t{1} << 16)) lines = std::string();  // an unusually long set's room goes

    auto id = transfer->id;
    ++engine_->active;
    engine_->ensureWorker();
    engine_->submit({true, id, std::move(transfer)});
    return id;
}

void URLSessionCurlTransport::cancel(ExchangeId exchange) { engine_->submit({false, exchange, nullptr}); }

std::size_t URLSessionCurlTransport::activeExchangeCount() const { return engine_->active.load(); }

bool URLSessionCurlTransport::runMainUntilNoExchanges(TimeInterval realTimeout) {
    ++engine_->watchers;
    const bool none = RunLoop::main().runUntil([this] { return engine_->active.load() == 0; }, realTimeout);
    --engine_->watchers;
    return none;
}

std::size_t URLSessionCurlTransport::pooledHandleCount() const { return engine_->pooled.load(); }

}  // namespace foundation
