#pragma once
// A URL reference (RFC 3986) with an optional base URL it is relative to. The
// text stays as given; accessors read the resolved (absolute) form.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

class URL {
public:
    /// Parses a URL reference; none for text that is no RFC 3986 reference (blanks,
    /// non-ASCII bytes, stray "%" or brackets, a bad port, or an empty text).
    static std::optional<URL> create(std::string_view string);
    /// A reference relative to `base` (resolved by RFC 3986, section 5.2); an absolute
    /// `string` ignores the base.
    static std::optional<URL> create(std::string_view string, const URL& base);
    /// Whether create(string) gives a URL; allocates nothing, so a text can be checked
    /// and kept as text until a URL of it is needed.
    static bool isValid(std::string_view string) { return !string.empty() && parseInto(string, nullptr); }
    /// create(string) for a text whose bytes are known to be escaped as a query allows: each
    /// one in urlQueryAllowed() or part of a well-formed "%XX" escape. Only its structure
    /// is checked (the scheme, the user info's "@", the host's ":", the port, a ":" in a
    /// relative first segment), not each byte again; the same URL or none as create(string).
    static std::optional<URL> createFromQueryEscaped(std::string_view string);
    /// createFromQueryEscaped(string) for a text each byte of which is in urlQueryAllowed(),
    /// which it finds in the same pass: for a text holding any other byte ("%" of an escape
    /// too) none, and `holdsOtherBytes` set, so that the text can be escaped first.
    static std::optional<URL> createFromQueryText(std::string_view string, bool& holdsOtherBytes);

    /// Room for URLs made one after another on one thread and mostly let go together (the
    /// addresses of a page's listings): they are carved out of shared blocks rather than
    /// allocated one by one. A URL made in it is as any other, on any thread, and outlives the
    /// batch; a block is freed with the last URL made in it (and the batch's move to the next).
    class Batch {
    public:
        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();
        /// URL::createFromQueryText(string, holdsOtherBytes), in this batch's room.
        std::optional<URL> createFromQueryText(std::string_view string, bool& holdsOtherBytes);

    private:
        friend class URL;
        struct Block;
        // Room for the storage of `text` in the current block, a new one when it is full; null
        // for a text too long to share a block.
        void* carve(std::size_t bytes);
        static void release(Block* block);
        Block* block_ = nullptr;
        std::size_t used_ = 0;
        // The text of the last URL made, in the current block, and the length of its start that
        // decides its structure (none when it was not kept).
        std::string_view last_;
        std::size_t lastSettled_ = 0;
    };
    /// create(text of `prefix` + `tail`) for a prefix made without a base. A prefix whose text
    /// ends in "/" followed by unreserved characters alone stays a reference whichever component
    /// they end up in, so that text is not checked again; any other is checked whole.
    static std::optional<URL> createAppending(const URL& prefix, std::string_view tail);
    /// A "file://" URL of a path; a relative path is taken from the working directory.
    /// The path is percent-encoded as a URL path requires. A path ending in "/" is a folder.
    static URL fileURLWithPath(std::string_view path);
    static URL fileURLWithPath(std::string_view path, bool isDirectory);

    URL(const URL& other) noexcept : storage_(other.storage_) { retain(storage_); }
    URL(URL&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
    URL& operator=(const URL& other) noexcept {
        retain(other.storage_);
        release(std::exchange(storage_, other.storage_));
        return *this;
    }
    URL& operator=(URL&& other) noexcept {
        if (this != &other) release(std::exchange(storage_, std::exchange(other.storage_, nullptr)));
        return *this;
    }
    ~URL();

    /// The text as given.
    const std::string& relativeString() const;
    /// The resolved text (the given text when there is no base).
    const std::string& absoluteString() const;
    /// The same texts as views, which never make a text of their own.
    std::string_view relativeStringView() const { return {storage().characters(), storage().size}; }
    std::string_view absoluteStringView() const;
    URL absoluteURL() const;
    /// The base this URL is relative to, or null.
    const URL* baseURL() const;

    std::optional<std::string> scheme() const { return parts().scheme; }
    /// Percent-decoded; IPv6 literals without brackets.
    std::optional<std::string> host() const;
    std::optional<int> port() const { return parts().port; }
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    /// Percent-decoded path without a trailing "/" (except the root "/"); "" when there is none.
    std::string path() const;
    /// The path exactly as written (percent-encoded, trailing "/" kept).
    const std::string& percentEncodedPath() const { return parts().path; }
    /// Percent-encoded, without the "?"; none when there is no "?".
    std::optional<std::string> query() const { return parts().query; }
    std::optional<std::string> fragment() const { return parts().fragment; }

    /// "/" first for an absolute path, then each decoded segment ("/a/b/" gives "/", "a", "b").
    std::vector<std::string> pathComponents() const;
    /// The last of pathComponents(), "" when the path is empty.
    std::string lastPathComponent() const;
    /// The text after the last "." of the last component ("" when none, or when the dot leads).
    std::string pathExtension() const;
    bool hasDirectoryPath() const { return !parts().path.empty() && parts().path.back() == '/'; }
    bool isFileURL() const { return parts().scheme && *parts().scheme == "file"; }

    /// The absolute URL with `component` (percent-encoded as a path requires) added as a segment.
    URL appendingPathComponent(std::string_view component) const;
    URL appendingPathComponent(std::string_view component, bool isDirectory) const;
    URL appendingPathExtension(std::string_view extension) const;
    URL deletingLastPathComponent() const;
    URL deletingPathExtension() const;

    /// The absolute text (for relative URLs the platform's "relative -- base" form).
    std::string description() const;

    /// Equal when the given text and the base are equal (as the platform compares URLs).
    friend bool operator==(const URL& a, const URL& b);
    std::size_t hash() const { return std::hash<std::string_view>()(absoluteStringView()); }

    /// The parsed components of the absolute form.
    struct Pieces {
        std::optional<std::string> scheme;
        bool hasAuthority = false;
        std::optional<std::string> user;      // percent-encoded
        std::optional<std::string> password;  // percent-encoded
        std::string host;                     // percent-encoded, brackets of IPv6 kept
        std::optional<int> port;
        std::string path;  // percent-encoded
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    const Pieces& parts() const;
    /// Parses any RFC 3986 reference into its parts; none when it is not one.
    static std::optional<Pieces> parse(std::string_view string);
    /// The text of parts (recomposition of RFC 3986, section 5.3).
    static std::string compose(const Pieces& parts);

private:
    friend class URLComponents;  // builds a URL from parts it has parsed already

    // What a reference made against a base has besides its text.
    struct Resolved;
    // A URL never changes once made: copies share one storage, so copying and destroying a
    // URL costs a reference count, not its texts. The storage and its text are one block:
    // the text's characters follow the storage. Most URLs of a document are only ever
    // looked at as text, checked once when made; what they are asked for beyond it (the
    // text as a std::string, the parts) is made when first asked for, by whichever thread
    // asks first, and kept.
    struct Storage {
        mutable std::atomic<std::size_t> references{1};
        std::size_t size = 0;
        const Resolved* resolved = nullptr;  // owned; null when made without a base
        mutable std::atomic<const std::string*> text{nullptr};
        mutable std::atomic<const Pieces*> parts{nullptr};
        Batch::Block* block = nullptr;  // the batch's block it was carved out of, if any
        const char* characters() const { return reinterpret_cast<const char*>(this + 1); }
    };

    explicit URL(const Storage* storage) : storage_(storage) {}
    // A new storage holding `text`; `parts` (if any) are its parts already parsed, `absolute`
    // its resolved text when that differs, and `base` the base it was made against.
    static URL make(std::string_view text, std::unique_ptr<Pieces> parts = nullptr, std::string absolute = {},
                    const URL* base = nullptr);
    // A new storage holding `text`, in `batch`'s room when it has some.
    // `settled` is the length of its start that decides its structure, npos when unknown.
    static URL makeIn(Batch& batch, std::string_view text, std::size_t settled);
    // Whether createFromQueryText(string) gives a URL, or the text holds other bytes; `settled`
    // (unless null) is given the length of the start deciding a reference's structure, or npos.
    static bool isQueryText(std::string_view string, bool& holdsOtherBytes, std::size_t* settled = nullptr);
    static void retain(const Storage* storage) {
        if (storage) storage->references.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(const Storage* storage) {
        if (storage && storage->references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(storage);
    }
    static void destroy(const Storage* storage);
    static const std::string& madeText(const Storage& storage);
    URL withPath(std::string path) const;
    // Checks `string` as a reference; its parts go to `parts` unless that is null.
    static bool parseInto(std::string_view string, Pieces* parts);
    // A moved-from URL reads as the empty one.
    const Storage& storage() const { return storage_ ? *storage_ : emptyStorage(); }
    static const Storage& emptyStorage();

    const Storage* storage_;
};

struct URL::Resolved {
    std::string absolute;  // empty when it is the relative text
    std::optional<URL> base;
};

inline const std::string& URL::relativeString() const {
    const Storage& s = storage();
    if (const std::string* made = s.text.load(std::memory_order_acquire)) return *made;
    return madeText(s);
}

inline const std::string& URL::absoluteString() const {
    const Resolved* resolved = storage().resolved;
    return resolved && !resolved->absolute.empty() ? resolved->absolute : relativeString();
}

inline std::string_view URL::absoluteStringView() const {
    const Resolved* resolved = storage().resolved;
    return resolved && !resolved->absolute.empty() ? std::string_view(resolved->absolute) : relativeStringView();
}

inline const URL* URL::baseURL() const {
    const Resolved* resolved = storage().resolved;
    return resolved && resolved->base ? &*resolved->base : nullptr;
}

}  // namespace foundation

template <>
struct std::hash<foundation::URL> {
    std::size_t operator()(const foundation::URL& url) const { return url.hash(); }
};
