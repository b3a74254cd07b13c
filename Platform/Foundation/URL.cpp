#include "Platform/Foundation/URL.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

#include "Platform/Foundation/PercentEncoding.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace foundation {

namespace {

constexpr URLCharacterSet kSchemeChars = URLCharacterSet::alphanumerics().adding("+-.");
constexpr URLCharacterSet kUserInfoChars = URLCharacterSet::urlUserAllowed().adding(":");
constexpr URLCharacterSet kRegNameChars = URLCharacterSet::unreserved().united(URLCharacterSet::subDelims());
constexpr URLCharacterSet kIPLiteralChars =
    URLCharacterSet::unreserved().united(URLCharacterSet::subDelims()).adding(":");
constexpr URLCharacterSet kPathChars = URLCharacterSet::urlPathAllowed();
constexpr URLCharacterSet kQueryChars = URLCharacterSet::urlQueryAllowed();
constexpr URLCharacterSet kFragmentChars = URLCharacterSet::urlFragmentAllowed();
constexpr URLCharacterSet kSegmentChars = URLCharacterSet::urlPathAllowed().removing("/");

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What the authority that starts at `from` is split at, found in one pass: where it ends
// (at the first "/", "?" or "#", else at the end), and its last "@" and last ":" (npos
// when there is none).
struct AuthorityMarks {
    std::size_t end;
    std::size_t lastAt = std::string_view::npos;
    std::size_t lastColon = std::string_view::npos;
};

constexpr std::array<unsigned char, 256> kAuthorityMarks = [] {
    std::array<unsigned char, 256> marks{};
    marks['/'] = marks['?'] = marks['#'] = 1;
    marks['@'] = 2;
    marks[':'] = 3;
    return marks;
}();

AuthorityMarks scanAuthority(std::string_view s, std::size_t from) {
    AuthorityMarks marks{s.size()};
    for (; from < s.size(); ++from) {
        switch (kAuthorityMarks[static_cast<unsigned char>(s[from])]) {
            case 0:
                continue;
            case 1:
                marks.end = from;
                return marks;
            case 2:
                marks.lastAt = from;
                continue;
            default:
                marks.lastColon = from;
                continue;
        }
    }
    return marks;
}

std::string decodedOrRaw(std::string_view s) {
    if (auto d = removingPercentEncoding(s)) return *d;
    return std::string(s);
}

// RFC 3986, section 5.2.4, in linear time: the input only shrinks from the
// front (as a view) and the output only grows or shrinks at its end.
std::string removeDotSegments(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    while (!in.empty()) {
        if (in.starts_with("../"))
            in.remove_prefix(3);
        else if (in.starts_with("./"))
            in.remove_prefix(2);
        else if (in.starts_with("/./"))
            in.remove_prefix(2);
        else if (in == "/.")
            in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..")
            in = {};
        else {
            std::size_t start = in[0] == '/' ? 1 : 0;
            std::size_t next = in.find('/', start);
            if (next == std::string_view::npos) next = in.size();
            out.append(in.substr(0, next));
            in.remove_prefix(next);
        }
    }
    return out;
}

std::vector<std::string> splitSegments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t next = path.find('/', i);
        if (next == std::string_view::npos) next = path.size();
        if (next > i) out.push_back(decodedOrRaw(path.substr(i, next - i)));
        i = next + 1;
    }
    return out;
}

// Splits `s` into its parts (to `p` unless null); false when it is no reference. With
// BytesKnown, every byte is one a query may hold or part of a well-formed escape: the runs
// of the user info, host, path, query and fragment then need no byte-by-byte check, only
// the signs that end or split them, which a query's set holds but theirs do not.
template <bool BytesKnown>
bool parseReference(std::string_view s, URL::Pieces* p) {
    bool hasScheme = false;
    bool hasAuthority = false;
    std::size_t i = 0;
    // Scheme: letters first, up to a ":" that comes before any "/", "?" or "#".
    if (!s.empty() && isAlpha(s[0])) {
        std::size_t j = 1;
        while (j < s.size() && kSchemeChars.contains(static_cast<unsigned char>(s[j]))) ++j;
        if (j < s.size() && s[j] == ':') {
            hasScheme = true;
            if (p) p->scheme = std::string(s.substr(0, j));
            i = j + 1;
        }
    }
    if (s.substr(i).starts_with("//")) {
        hasAuthority = true;
        if (p) p->hasAuthority = true;
        i += 2;
        const AuthorityMarks marks = scanAuthority(s, i);
        // Host and port follow the last "@", if any.
        const std::size_t hostStart = marks.lastAt == std::string_view::npos ? i : marks.lastAt + 1;
        std::string_view authority = s.substr(hostStart, marks.end - hostStart);
        if (marks.lastAt != std::string_view::npos) {
            std::string_view info = s.substr(i, marks.lastAt - i);
            if (BytesKnown ? info.find('@') != std::string_view::npos : !isValidPercentEncoded(info, kUserInfoChars))
                return false;
            if (!p) {
            } else if (auto colon = info.find(':'); colon != std::string_view::npos) {
                p->user = std::string(info.substr(0, colon));
                p->password = std::string(info.substr(colon + 1));
            } else {
                p->user = std::string(info);
            }
        }
        std::string_view host = authority, port;
        bool hasPort = false;
        if (authority.starts_with("[")) {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return false;
            host = authority.substr(0, close + 1);
            if (!isValidPercentEncoded(host.substr(1, host.size() - 2), kIPLiteralChars)) return false;
            std::string_view rest = authority.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ':') return false;
                hasPort = true;
                port = rest.substr(1);
            }
        } else {
            if (marks.lastColon != std::string_view::npos && marks.lastColon >= hostStart) {
                host = authority.substr(0, marks.lastColon - hostStart);
                port = authority.substr(marks.lastColon - hostStart + 1);
                hasPort = true;
            }
            if (BytesKnown ? host.find(':') != std::string_view::npos : !isValidPercentEncoded(host, kRegNameChars))
                return false;
        }
        if (p) p->host = std::string(host);
        if (hasPort && !port.empty()) {
            long value = 0;
            for (char c : port) {
                if (c < '0' || c > '9') return false;
                value = value * 10 + (c - '0');
                if (value > 65535) return false;
            }
            if (p) p->port = static_cast<int>(value);
        }
        i = marks.end;
    }
    // The path runs to the first "?" or "#", neither of which it may hold: it is checked in
    // the same pass that finds its end.
    std::size_t pathEnd = BytesKnown ? std::min(s.find('?', i), s.size()) : percentEncodedRunEnd(s, i, kPathChars);
    if (pathEnd < s.size() && s[pathEnd] != '?' && s[pathEnd] != '#') return false;
    std::string_view path = s.substr(i, pathEnd - i);
    // Without a scheme, a ":" in the first segment would read as one.
    if (!hasScheme && !hasAuthority) {
        std::string_view first = path.substr(0, path.find('/'));
        if (first.find(':') != std::string_view::npos) return false;
    }
    if (p) p->path = std::string(path);
    i = pathEnd;
    if (i < s.size() && s[i] == '?') {
        // The query runs to the first "#", which it may not hold either.
        std::size_t end = BytesKnown ? s.size() : percentEncodedRunEnd(s, i + 1, kQueryChars);
        if (end < s.size() && s[end] != '#') return false;
        std::string_view query = s.substr(i + 1, end - i - 1);
        if (p) p->query = std::string(query);
        i = end;
    }
    if (i < s.size() && s[i] == '#') {
        std::string_view fragment = s.substr(i + 1);
        if (!isValidPercentEncoded(fragment, kFragmentChars)) return false;
        if (p) p->fragment = std::string(fragment);
    }
    return true;
}

// What the structure check of a query-escaped text found.
enum class QueryTextCheck { reference, noReference, otherBytes };

#if defined(__SSE2__)
// The bytes of a query's set: every one from "!" to "z" but six signs and "[" to "^", and "~".
// A byte from 0x80 on is negative as a signed char, so below "!".
constexpr bool insideByRanges(unsigned char byte) {
    const auto c = static_cast<signed char>(byte);
    return !(c < 0x21 || c == '"' || c == '#' || c == '%' || c == '<' || c == '>' || c == '`' ||
             (c > 0x5A && c < 0x5F) || (c > 0x7A && c != 0x7E));
}
constexpr bool rangesMatchTheQuerySet() {
    for (int byte = 0; byte < 256; ++byte) {
        if (insideByRanges(static_cast<unsigned char>(byte)) != kQueryChars.contains(static_cast<unsigned char>(byte)))
            return false;
    }
    return true;
}
static_assert(rangesMatchTheQuerySet(), "the sixteen-byte test finds exactly the bytes outside a query's set");

// The bytes of `bytes` outside a query's set, as insideByRanges tells them.
__m128i outsideQuerySet(__m128i bytes) {
    const auto equal = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    __m128i outside = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x21));
    outside = _mm_or_si128(outside, _mm_or_si128(equal('"'), equal('#')));
    outside = _mm_or_si128(outside, _mm_or_si128(equal('%'), equal('<')));
    outside = _mm_or_si128(outside, _mm_or_si128(equal('>'), equal('`')));
    outside = _mm_or_si128(outside, _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x5A)),
                                                  _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x5F))));
    return _mm_or_si128(outside, _mm_andnot_si128(equal(0x7E), _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7A))));
}

// Whether every byte of `s` from `from` on is in a query's set, sixteen at a time; the rest
// after the last whole run is looked at again as the text's last sixteen bytes.
bool allInQuerySet(std::string_view s, std::size_t from) {
    const std::size_t size = s.size();
    if (from >= size) return true;
    if (size < 16) return kQueryChars.spanFrom(s, from) == size;
    for (; from + 16 <= size; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
        if (_mm_movemask_epi8(outsideQuerySet(chunk))) return false;
    }
    if (from == size) return true;
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + size - 16));
    return !_mm_movemask_epi8(outsideQuerySet(last));
}

// The structure check of parseReference<true> for a text of at most 64 bytes, from one mask a
// sign of the bytes that split components (bit k for byte k); the same answer. A query's set
// holds no "#" or "[", so only ":", "/", "?" and "@" split such a text; one that holds either
// anyway is checked as before. With CheckBytes the bytes are not known yet: a text holding one
// outside a query's set (an escape's "%" too) is found in the same pass and checked no further.
// For a reference, `settled` (unless null) is given the length of the start that decides its
// structure: any text of query bytes alone that begins with it is a reference too (its scheme,
// authority and first segment lie in it, the rest is path or query), or npos for none.
template <bool CheckBytes>
QueryTextCheck checkQueryEscapedReference(std::string_view s, std::size_t* settled = nullptr) {
    constexpr auto answer = [](bool reference) {
        return reference ? QueryTextCheck::reference : QueryTextCheck::noReference;
    };
    alignas(16) char bytes[64] = {};
    std::memcpy(bytes, s.data(), s.size());
    std::uint64_t colons = 0, slashes = 0, questions = 0, ats = 0, others = 0, outside = 0;
    for (std::size_t at = 0; at < s.size(); at += 16) {
        const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const auto bits = [at](__m128i found) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << at;
        };
        const auto mask = [&](char c) { return bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))); };
        colons |= mask(':');
        slashes |= mask('/');
        questions |= mask('?');
        ats |= mask('@');
        if constexpr (CheckBytes)
            outside |= bits(outsideQuerySet(chunk));
        else
            others |= mask('#') | mask('[');
    }
    const std::size_t size = s.size();
    // The bits at and after `from` (none when `from` is 64).
    const auto from = [](std::size_t at) { return at >= 64 ? std::uint64_t{0} : ~std::uint64_t{0} << at; };
    const auto first = [size](std::uint64_t bits) { return bits ? static_cast<std::size_t>(__builtin_ctzll(bits)) : size; };
    const auto before = [](std::size_t at) { return at >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << at) - 1; };
    // The zeros after the text are outside the set too.
    if (CheckBytes && (outside & before(size))) return QueryTextCheck::otherBytes;
    if (others) return answer(parseReference<true>(s, nullptr));
    std::size_t i = 0;
    bool hasScheme = false;
    // Scheme: letters first, then its signs, up to a ":" before any "/" or "?" (which are no
    // scheme signs, so the first ":" ends the run only if no other sign came first).
    if (isAlpha(s[0]) && colons) {
        const std::size_t colon = first(colons);
        std::size_t j = 1;
        while (j < colon && kSchemeChars.contains(static_cast<unsigned char>(s[j]))) ++j;
        if (j == colon) {
            hasScheme = true;
            i = colon + 1;
        }
    }
    bool hasAuthority = false;
    // Up to its delimiter, the first two bytes of its path (which might begin an authority), or,
    // without a scheme, the end of the first segment (which might hold a scheme's ":").
    std::size_t decided = std::string_view::npos;
    if (i + 1 < size && s[i] == '/' && s[i + 1] == '/') {
        hasAuthority = true;
        i += 2;
        const std::size_t end = first((slashes | questions) & from(i));
        if (end < size) decided = end + 1;
        const std::uint64_t inside = from(i) & before(end);
        const std::uint64_t at = ats & inside;
        std::size_t hostStart = i;
        if (at) {
            // The user info runs to the last "@" and may hold no other.
            if (at & (at - 1)) return QueryTextCheck::noReference;
            hostStart = first(at) + 1;
        }
        const std::uint64_t hostColons = colons & from(hostStart) & before(end);
        if (hostColons & (hostColons - 1)) return QueryTextCheck::noReference;
        if (hostColons) {
            long value = 0;
            for (std::size_t k = first(hostColons) + 1; k < end; ++k) {
                const char c = s[k];
                if (c < '0' || c > '9') return QueryTextCheck::noReference;
                value = value * 10 + (c - '0');
                if (value > 65535) return QueryTextCheck::noReference;
            }
        }
        i = end;
    }
    if (!hasScheme && !hasAuthority) {
        // Without either, a ":" in the first segment would read as a scheme's.
        const std::size_t segmentEnd = first((slashes | questions) & from(i));
        if (colons & from(i) & before(segmentEnd)) return QueryTextCheck::noReference;
        if (segmentEnd < size) decided = std::max<std::size_t>(segmentEnd + 1, 2);
    } else if (!hasAuthority) {
        decided = i + 2;
    }
    if (settled) *settled = decided <= size ? decided : std::string_view::npos;
    return QueryTextCheck::reference;
}
#else
bool allInQuerySet(std::string_view s, std::size_t from) { return from >= s.size() || kQueryChars.spanFrom(s, from) == s.size(); }
#endif

}  // namespace

std::optional<URL::Pieces> URL::parse(std::string_view s) {
    Pieces p;
    if (!parseInto(s, &p)) return std::nullopt;
    return p;
}

const URL::Pieces& URL::parts() const {
    const Storage& s = storage();
    if (const Pieces* known = s.parts.load(std::memory_order_acquire)) return *known;
    // Whichever thread asks first parses; one that loses the race drops its own parts.
    auto made = std::make_unique<Pieces>();
    parseInto(relativeStringView(), made.get());
    const Pieces* expected = nullptr;
    if (s.parts.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *expected;
}

const std::string& URL::madeText(const Storage& s) {
    auto made = std::make_unique<const std::string>(s.characters(), s.size);
    const std::string* expected = nullptr;
    if (s.text.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *expected;
}

// A batch's block: its count of references (each URL carved out of it, and the batch while it
// carves), then the storages.
struct URL::Batch::Block {
    std::atomic<std::size_t> references{1};
};

namespace {

// About the addresses of two or three listings a block; a text longer than a quarter of it
// has a storage of its own.
constexpr std::size_t kBatchBlockBytes = 2048;

}  // namespace

void URL::Batch::release(Block* block) {
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

URL URL::make(std::string_view text, std::unique_ptr<Pieces> parts, std::string absolute, const URL* base) {
    void* block = ::operator new(sizeof(Storage) + text.size());
    auto* storage = new (block) Storage;
    storage->size = text.size();
    if (!text.empty()) std::memcpy(static_cast<char*>(block) + sizeof(Storage), text.data(), text.size());
    if (!absolute.empty() || base) {
        storage->resolved = new Resolved{std::move(absolute), base ? std::optional<URL>(*base) : std::nullopt};
    }
    storage->parts.store(parts.release(), std::memory_order_relaxed);
    return URL(storage);
}

// Out of line: GCC 12 takes the storage of a URL destroyed inline inside an optional for one
// that may be unset (a false positive of -Wmaybe-uninitialized).
URL::~URL() { release(storage_); }

void URL::destroy(const Storage* storage) {
    delete storage->resolved;
    delete storage->text.load(std::memory_order_relaxed);
    delete storage->parts.load(std::memory_order_relaxed);
    Batch::Block* const block = storage->block;
    storage->~Storage();
    if (block)
        Batch::release(block);
    else
        ::operator delete(const_cast<Storage*>(storage));
}

bool URL::parseInto(std::string_view s, Pieces* p) { return parseReference<false>(s, p); }

std::string URL::compose(const Pieces& p) {
    std::string out;
    if (p.scheme) out += *p.scheme + ":";
    if (p.hasAuthority) {
        out += "//";
        if (p.user) {
            out += *p.user;
            if (p.password) out += ":" + *p.password;
            out += "@";
        }
        out += p.host;
        if (p.port) out += ":" + std::to_string(*p.port);
    }
    out += p.path;
    if (p.query) out += "?" + *p.query;
    if (p.fragment) out += "#" + *p.fragment;
    return out;
}

std::optional<URL> URL::create(std::string_view string) {
    if (!isValid(string)) return std::nullopt;
    return make(string);
}

std::optional<URL> URL::createFromQueryEscaped(std::string_view string) {
    if (string.empty()) return std::nullopt;
#if defined(__SSE2__)
    if (string.size() <= 64 ? checkQueryEscapedReference<false>(string) != QueryTextCheck::reference
                            : !parseReference<true>(string, nullptr))
        return std::nullopt;
#else
    if (!parseReference<true>(string, nullptr)) return std::nullopt;
#endif
    return make(string);
}

bool URL::isQueryText(std::string_view string, bool& holdsOtherBytes, std::size_t* settled) {
    holdsOtherBytes = false;
    if (settled) *settled = std::string_view::npos;
    if (string.empty()) return false;
#if defined(__SSE2__)
    if (string.size() <= 64) {
        switch (checkQueryEscapedReference<true>(string, settled)) {
            case QueryTextCheck::reference:
                return true;
            case QueryTextCheck::otherBytes:
                holdsOtherBytes = true;
                return false;
            case QueryTextCheck::noReference:
                return false;
        }
    }
#endif
    if (kQueryChars.spanFrom(string, 0) != string.size()) {
        holdsOtherBytes = true;
        return false;
    }
    return parseReference<true>(string, nullptr);
}

std::optional<URL> URL::createFromQueryText(std::string_view string, bool& holdsOtherBytes) {
    if (!isQueryText(string, holdsOtherBytes)) return std::nullopt;
    return make(string);
}

URL::Batch::~Batch() {
    if (block_) release(block_);
}

void* URL::Batch::carve(std::size_t bytes) {
    constexpr std::size_t align = alignof(Storage);
    constexpr std::size_t start = (sizeof(Block) + align - 1) / align * align;
    bytes = (bytes + align - 1) / align * align;
    if (bytes > (kBatchBlockBytes - start) / 4) return nullptr;
    if (!block_ || used_ + bytes > kBatchBlockBytes) {
        last_ = {};
        if (block_) release(block_);
        block_ = new (::operator new(kBatchBlockBytes)) Block;
        used_ = start;
    }
    void* room = reinterpret_cast<char*>(block_) + used_;
    used_ += bytes;
    block_->references.fetch_add(1, std::memory_order_relaxed);
    return room;
}

std::optional<URL> URL::Batch::createFromQueryText(std::string_view string, bool& holdsOtherBytes) {
    // A listing's addresses mostly share their start with the one before ("…/listing/7/1.jpg",
    // "…/listing/7/2.jpg"): one that begins with the part deciding its structure needs only its
    // other bytes looked at.
    if (!last_.empty() && string.size() >= lastSettled_ &&
        std::memcmp(string.data(), last_.data(), lastSettled_) == 0 && allInQuerySet(string, lastSettled_)) {
        holdsOtherBytes = false;
        return makeIn(*this, string, lastSettled_);
    }
    std::size_t settled = std::string_view::npos;
    if (!isQueryText(string, holdsOtherBytes, &settled)) return std::nullopt;
    return makeIn(*this, string, settled);
}

URL URL::makeIn(Batch& batch, std::string_view text, std::size_t settled) {
    void* room = batch.carve(sizeof(Storage) + text.size());
    if (!room) {
        batch.last_ = {};
        return make(text);
    }
    auto* storage = new (room) Storage;
    storage->size = text.size();
    storage->block = batch.block_;
    if (!text.empty()) std::memcpy(static_cast<char*>(room) + sizeof(Storage), text.data(), text.size());
    // The text stays in the block the batch holds until it moves on (and forgets it).
    if (settled != std::string_view::npos)
        batch.last_ = {storage->characters(), storage->size};
    else
        batch.last_ = {};
    batch.lastSettled_ = settled;
    return URL(storage);
}

std::optional<URL> URL::createAppending(const URL& prefix, std::string_view tail) {
    static constexpr URLCharacterSet unreserved = URLCharacterSet::unreserved();
    const std::string_view head = prefix.relativeStringView();
    // Two pieces, one text: a buffer per thread, which the URL copies.
    thread_local std::string text;
    text.assign(head).append(tail);
    if (!prefix.storage().resolved && head.ends_with('/') && unreserved.spanFrom(tail, 0) == tail.size())
        return make(text);
    return create(text);
}

std::optional<URL> URL::create(std::string_view string, const URL& base) {
    auto r = parse(string);
    if (!r) return std::nullopt;
    const Pieces& b = base.parts();
    Pieces t;
    // RFC 3986, section 5.2.2.
    if (r->scheme) {
        t = *r;
        t.path = removeDotSegments(r->path);
    } else {
        if (r->hasAuthority) {
            t = *r;
            t.path = removeDotSegments(r->path);
        } else {
            if (r->path.empty()) {
                t.path = b.path;
                t.query = r->query ? r->query : b.query;
            } else {
                if (r->path.starts_with("/")) {
                    t.path = removeDotSegments(r->path);
                } else {
                    std::string merged;
                    if (b.hasAuthority && b.path.empty())
                        merged = "/" + r->path;
                    else {
                        auto slash = b.path.rfind('/');
                        merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r->path;
                    }
                    t.path = removeDotSegments(merged);
                }
                t.query = r->query;
            }
            t.hasAuthority = b.hasAuthority;
            t.user = b.user;
            t.password = b.password;
            t.host = b.host;
            t.port = b.port;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r->fragment;
    // The text must read back as these pieces (RFC 3986, 3.3): without an authority a
    // path never begins with "//", and without a scheme its first segment holds no ":".
    if (!t.hasAuthority && t.path.starts_with("//")) t.path.insert(0, "/.");
    if (!t.scheme && !t.hasAuthority && t.path.substr(0, t.path.find('/')).find(':') != std::string::npos)
        t.path.insert(0, "./");
    std::string absolute = compose(t);
    if (absolute == string) absolute.clear();
    return make(string, std::make_unique<Pieces>(std::move(t)), std::move(absolute), r->scheme ? nullptr : &base);
}

URL URL::fileURLWithPath(std::string_view path) {
    std::string full(path);
    if (full.empty() || full[0] != '/') {
        char buffer[PATH_MAX];
        std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        full = cwd + (cwd.ends_with("/") ? "" : "/") + full;
    }
    bool isDirectory = full.ends_with("/");
    struct stat st {};
    if (!isDirectory && ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) isDirectory = true;
    return fileURLWithPath(full, isDirectory);
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory) {
    std::string full(path);
    if (full.empty() || full[0] != '/') {
        char buffer[PATH_MAX];
        std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        full = cwd + (cwd.ends_with("/") ? "" : "/") + full;
    }
    if (isDirectory && !full.ends_with("/")) full += "/";
    Pieces p;
    p.scheme = "file";
    p.hasAuthority = true;
    p.path = addingPercentEncoding(full, kPathChars);
    const std::string text = compose(p);
    return make(text, std::make_unique<Pieces>(std::move(p)));
}

const URL::Storage& URL::emptyStorage() {
    static const std::string text;
    static const Storage empty{{1}, 0, nullptr, {&text}, {nullptr}};
    return empty;
}

URL URL::absoluteURL() const {
    const Storage& s = storage();
    if (!s.resolved || !s.resolved->base) return *this;
    return make(absoluteStringView(), std::make_unique<Pieces>(parts()));
}

std::optional<std::string> URL::host() const {
    if (!parts().hasAuthority) return std::nullopt;
    std::string_view h = parts().host;
    if (h.starts_with("[") && h.ends_with("]")) h = h.substr(1, h.size() - 2);
    return decodedOrRaw(h);
}

std::optional<std::string> URL::user() const {
    if (!parts().user) return std::nullopt;
    return decodedOrRaw(*parts().user);
}

std::optional<std::string> URL::password() const {
    if (!parts().password) return std::nullopt;
    return decodedOrRaw(*parts().password);
}

std::string URL::path() const {
    std::string_view p = parts().path;
    if (p.size() > 1 && p.ends_with("/")) p.remove_suffix(1);
    return decodedOrRaw(p);
}

std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> out;
    if (parts().path.starts_with("/")) out.push_back("/");
    for (auto& s : splitSegments(parts().path)) out.push_back(std::move(s));
    return out;
}

std::string URL::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const {
    std::string last = lastPathComponent();
    auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || last == "/") return "";
    return last.substr(dot + 1);
}

URL URL::withPath(std::string path) const {
    Pieces p = parts();
    p.path = std::move(path);
    const std::string text = compose(p);
    return make(text, std::make_unique<Pieces>(std::move(p)));
}

URL URL::appendingPathComponent(std::string_view component) const {
    return appendingPathComponent(component, component.ends_with("/"));
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    std::string path = parts().path;
    std::string encoded = addingPercentEncoding(component, kPathChars);
    if (!path.ends_with("/") && (!path.empty() || parts().hasAuthority)) path += "/";
    if (path.ends_with("/") && encoded.starts_with("/")) encoded.erase(0, 1);
    path += encoded;
    if (isDirectory && !path.ends_with("/")) path += "/";
    return withPath(std::move(path));
}

URL URL::appendingPathExtension(std::string_view extension) const {
    std::string path = parts().path;
    bool directory = path.size() > 1 && path.ends_with("/");
    if (directory) path.pop_back();
    if (path.empty() || path.ends_with("/")) return absoluteURL();
    path += "." + addingPercentEncoding(extension, kSegmentChars);
    if (directory) path += "/";
    return withPath(std::move(path));
}

URL URL::deletingLastPathComponent() const {
    std::string path = parts().path;
    if (path.empty() || path == "/") return absoluteURL();
    if (path.ends_with("/")) path.pop_back();
    auto slash = path.rfind('/');
    path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return withPath(std::move(path));
}

URL URL::deletingPathExtension() const {
    std::string path = parts().path;
    bool directory = path.size() > 1 && path.ends_with("/");
    if (directory) path.pop_back();
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    std::size_t segmentStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= segmentStart) return absoluteURL();
    path.erase(dot);
    if (directory) path += "/";
    return withPath(std::move(path));
}

std::string URL::description() const {
    const URL* base = baseURL();
    if (!base) return std::string(relativeStringView());
    return std::string(relativeStringView()) + " -- " + base->absoluteString();
}

bool operator==(const URL& a, const URL& b) {
    if (&a.storage() == &b.storage()) return true;
    if (a.relativeStringView() != b.relativeStringView()) return false;
    const URL* x = a.baseURL();
    const URL* y = b.baseURL();
    if (!x || !y) return !x && !y;
    return *x == *y;
}

}  // namespace foundation
