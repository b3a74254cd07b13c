/*
 * Turns a parsed tree into typed values by answering the reads that a type's decode function
 * makes. decodeTree puts one DecodeState on its stack and hands the root to unboxDecodable, which
 * settles dates, binary data and plain Values itself and gives other types a TreeDecoder. From
 * that the type opens a keyed, unkeyed or single value container, whose reads go through the unbox
 * functions and, for nested types, back into unboxDecodable. Containers and decoders hold a
 * reference to the one DecodeState for its options and arena, so none may be used after decodeTree
 * returns. Failures travel back as Result values.
 */
#pragma once
// The decoding engine over a parsed tree, written once for each tree a format
// hands it: the platform's Value tree (CoderValueTree.cpp) and the JSON parser's
// own document (JSONDecoder.cpp), which the JSON decoder reads without building
// a Value tree first. `N` describes the tree: see ValueTreeNode in
// CoderValueTree.cpp for the members it provides.
//
// Coding paths are built only when asked for (an error, codingPath()): each coder
// holds a link to its place in the decoding's arena, which lives as long as the
// decoding call, as every container and sub-decoder does. Object fields and key
// indexes live in that arena too, so opening a container allocates only itself.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/CoderValueTree.hpp"
#include "Platform/Foundation/KeyHash.hpp"

namespace foundation::tree_decoding {

/// One step of a coding path; the chain runs from a coder up to the top level (null).
struct PathLink {
    // Links point only towards the root, so siblings share their parents' links and adding a step
    // never changes an existing one.
    const PathLink* parent = nullptr;
    std::string_view key;  // held by the arena
    std::size_t index = 0;
    bool isIndex = false;
};

/// The coding path of `link`, top level first.
CodingPath materializePath(const PathLink* link);

// State shared by one decoding call. It keeps a reference to the options, which must outlive it,
// and cannot be copied because the arena points into the object's own buffer.
class DecodeState {
public:
    explicit DecodeState(const ValueDecodingOptions& options)
        : options(options),
          defaultKeys(options.keys.kind == KeyDecodingStrategy::Kind::useDefaultKeys),
          arena_(initial_, sizeof initial_) {}
    DecodeState(const DecodeState&) = delete;
    DecodeState& operator=(const DecodeState&) = delete;

    const ValueDecodingOptions& options;
    // Worked out once, since every keyed container checks it when it opens.
    const bool defaultKeys;

    template <class T>
    T* allocate(std::size_t count) {
        // Returns raw storage: callers construct into it with placement new or fill it themselves.
        // Nothing here is freed singly and no destructor is run on it; the memory goes back when
        // the state is destroyed.
        return static_cast<T*>(arena_.allocate(count * sizeof(T), alignof(T)));
    }
    const PathLink* link(const PathLink* parent, std::string_view key) {
        // The key is copied because a link can outlive the view the caller passed in. The extra
        // byte keeps the request above zero for an empty key; it is not a terminator, so the text
        // must be read by its length.
        char* text = allocate<char>(key.size() + 1);
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!key.empty()) std::memcpy(text, key.data(), key.size());
        return new (allocate<PathLink>(1)) PathLink{parent, std::string_view(text, key.size()), 0, false};
    }
    const PathLink* link(const PathLink* parent, std::size_t index) {
        return new (allocate<PathLink>(1)) PathLink{parent, {}, index, true};
    }

private:
    // Declared before arena_, which is built over it. Small decodings stay within these 4096
    // bytes; once they are used up the resource takes further blocks from the default memory
    // resource.
    alignas(std::max_align_t) std::byte initial_[4096];
    std::pmr::monotonic_buffer_resource arena_;
};

/// A container's path plus a key or index, linked or materialised only when needed.
struct PathRef {
    enum class Step { none, key, index };
    const PathLink* base = nullptr;
    std::string_view key;
    std::size_t index = 0;
    Step step = Step::none;

    static PathRef at(const PathLink* base) { return {base, {}, 0, Step::none}; }
    static PathRef at(const PathLink* base, std::string_view key) { return {base, key, 0, Step::key}; }
    static PathRef at(const PathLink* base, std::size_t index) { return {base, {}, index, Step::index}; }
    CodingPath materialize() const;
    // Turns the reference into an arena link for a sub-decoder that needs a lasting place. With no
    // step the base already is that place, so it is returned without a new link.
    const PathLink* link(DecodeState& state) const {
        switch (step) {
            case Step::key:
                return state.link(base, key);
            case Step::index:
                return state.link(base, index);
            case Step::none:
                break;
        }
        return base;
    }
};

// The errors, compiled once.
ErrorPtr valueNotFoundError(std::string_view type, const PathRef& path);
ErrorPtr typeMismatchError(std::string_view type, Value::Kind found, const PathRef& path);
// Takes the number as a Value rather than a tree's own reference, so the function needs no
// template; callers convert the node only once the read has failed.
ErrorPtr doesNotFitError(const DecodeState& state, const Value& number, std::string_view type, const PathRef& path);
ErrorPtr keyNotFoundError(const PathLink* container, std::string_view key);
ErrorPtr atEndError(std::string_view type, const PathLink* container, std::size_t index);
ErrorPtr nullContainerError(bool keyed, const PathLink* path);
ErrorPtr notIso8601Error(bool iso, const PathRef& path);
ErrorPtr noCustomDecoderError(bool date, const PathRef& path);
ErrorPtr notBase64Error(const PathRef& path);
std::optional<Date> iso8601Date(const std::string& text);
std::optional<Data> base64Data(std::string_view text);

// Builds the path on the first call and keeps it in the caller's cache, so the returned reference
// stays good as long as the object that owns the cache.
inline const CodingPath& cachedPath(const PathLink* link, std::optional<CodingPath>& cache) {
    if (!cache) cache = materializePath(link);
    return *cache;
}

inline bool isNumberKind(Value::Kind kind) {
    return kind == Value::Kind::integer || kind == Value::Kind::unsignedInteger || kind == Value::Kind::real;
}

template <class N>
using Ref = typename N::Ref;

// The placeholder must be set: isNil checks that before calling. Keeping the string comparison out
// of line leaves the inlined part of isNil small.
template <class N>
[[gnu::noinline]] bool isNilPlaceholder(const DecodeState& state, const Ref<N>& v) {
    return N::kind(v) == Value::Kind::string && *N::asString(v) == *state.options.nilPlaceholder;
}

// Asked twice for every field read: the common answer is inline.
template <class N>
[[gnu::always_inline]] inline bool isNil(const DecodeState& state, const Ref<N>& v) {
    if (N::isNull(v)) return true;
    return state.options.nilPlaceholder && isNilPlaceholder<N>(state, v);
}

// Tries the value as a boolean first, so a successful read skips the null test. Only a failed read
// has to tell a null from a value of another kind.
template <class N>
Result<bool> unboxBool(const DecodeState& state, const Ref<N>& v, const PathRef& path) {
    if (auto b = N::asBool(v)) return *b;
    if (isNil<N>(state, v)) return valueNotFoundError("Bool", path);
    return typeMismatchError("Bool", N::kind(v), path);
}

// The null test has to come first, because the placeholder is itself a string. With a placeholder
// of "N/A", the text "N/A" is reported as a missing value instead of being returned.
template <class N>
Result<std::string> unboxString(const DecodeState& state, const Ref<N>& v, const PathRef& path) {
    if (isNil<N>(state, v)) return valueNotFoundError("String", path);
    if (auto s = N::asString(v)) return std::string(*s);
    return typeMismatchError("String", N::kind(v), path);
}

// Accepts any number kind, and also the configured spellings of infinity and NaN when the strategy
// allows strings. The type name is a parameter so that float and date reads, which come through
// here, name their own type in errors.
template <class N>
Result<double> unboxDouble(const DecodeState& state, const Ref<N>& v, const PathRef& path,
                           std::string_view type = "Double") {
    if (isNumberKind(N::kind(v))) return *N::scalar(v).asDouble();
    // Tested before the special spellings, so a string that is both the null placeholder and one
    // of them counts as null.
    if (isNil<N>(state, v)) return valueNotFoundError(type, path);
    const auto& s = state.options.nonConformingFloats;
    if (auto text = N::asString(v); text && s.kind == NonConformingFloatStrategy::Kind::convertToString) {
        if (*text == s.positiveInfinity) return std::numeric_limits<double>::infinity();
        if (*text == s.negativeInfinity) return -std::numeric_limits<double>::infinity();
        if (*text == s.nan) return std::numeric_limits<double>::quiet_NaN();
    }
    return typeMismatchError(type, N::kind(v), path);
}

// Reads a double and narrows it. A finite value beyond float's range is an error: 1e39 fails, as
// the largest float is about 3.4e38. Infinity and NaN pass through, and digits a float cannot hold
// are rounded away without an error.
template <class N>
Result<float> unboxFloat(const DecodeState& state, const Ref<N>& v, const PathRef& path) {
    auto d = unboxDouble<N>(state, v, path, "Float");
    if (!d) return d.error();
    double x = d.value();
    if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
        return doesNotFitError(state, N::toValue(v), "Float", path);
    return static_cast<float>(x);
}

// Reads any signed width through 64 bits and then checks the range of the requested type. For an
// 8-bit type, 127 and -128 pass, while 128 and -129 give the error that the number does not fit.
template <class N>
Result<std::int64_t> unboxInt(const DecodeState& state, const Ref<N>& v, IntegerType type, const PathRef& path) {
    if (!isNumberKind(N::kind(v))) {
        if (isNil<N>(state, v)) return valueNotFoundError(integerTypeName(type), path);
        return typeMismatchError(integerTypeName(type), N::kind(v), path);
    }
    auto i = N::scalar(v).asInt64();
    // The upper bound is compared as unsigned, and only for positive values: -1 cast to 64
    // unsigned bits would be 18446744073709551615 and would wrongly exceed every maximum. An empty
    // result means that the number has no 64-bit signed form.
    if (!i || *i < integerTypeMin(type) || (*i > 0 && static_cast<std::uint64_t>(*i) > integerTypeMax(type)))
        return doesNotFitError(state, N::toValue(v), integerTypeName(type), path);
    return *i;
}

// The unsigned counterpart of unboxInt. There is no lower bound to test, since a number without an
// unsigned 64-bit form already comes back empty.
template <class N>
Result<std::uint64_t> unboxUInt(const DecodeState& state, const Ref<N>& v, IntegerType type, const PathRef& path) {
    if (!isNumberKind(N::kind(v))) {
        if (isNil<N>(state, v)) return valueNotFoundError(integerTypeName(type), path);
        return typeMismatchError(integerTypeName(type), N::kind(v), path);
    }
    auto u = N::scalar(v).asUInt64();
    if (!u || *u > integerTypeMax(type)) return doesNotFitError(state, N::toValue(v), integerTypeName(type), path);
    return *u;
}

// Declared ahead of the containers because they and this function call each other: a nested value
// leads to a decoder, which opens containers, which read further nested values.
template <class N>
Result<void> unboxDecodable(DecodeState& state, const Ref<N>& v, const PathRef& path, const DecodableSink& sink);

// A place in the tree, offered to a type's decode function. It does no reading of its own: each
// call checks the node's kind and makes a container over the same node and path, so asking twice
// gives two independent containers.
template <class N>
class TreeDecoder final : public Decoder {
public:
    TreeDecoder(DecodeState& state, const Ref<N>& value, const PathLink* path)
        : state_(state), value_(value), path_(path) {}
    const CodingPath& codingPath() const override { return cachedPath(path_, pathCache_); }
    const CodingUserInfo& userInfo() const override { return state_.options.userInfo; }
    Result<KeyedDecodingContainer> container() override;
    Result<UnkeyedDecodingContainer> unkeyedContainer() override;
    Result<SingleValueDecodingContainer> singleValueContainer() override;
    Result<void> withContainer(Result<void> (*body)(void*, KeyedDecodingContainer&), void* context) override;

private:
    // Why the value cannot be read as a keyed container, or null when it can.
    ErrorPtr notAnObject() const;

    DecodeState& state_;
    Ref<N> value_;
    const PathLink* path_;
    mutable std::optional<CodingPath> pathCache_;
};

// Reads an object by key. The constructor copies the entries, as views and node references, into
// an arena table; later reads only search that table. Lookups update hint_ and last_ even though
// they are const, so one container must not be read from two threads at once.
template <class N>
class KeyedDecoder final : public KeyedDecodingContainerProtocol {
    struct Field {
        std::string_view key;
        Ref<N> value;
    };

public:
    KeyedDecoder(DecodeState& state, const PathLink* path, const Ref<N>& object) : state_(state), path_(path) {
        const std::size_t n = N::objectSize(object);
        // Room for every entry, repeated ones included, so add() never has to grow the table and
        // pointers to fields stay valid.
        fields_ = state.allocate<Field>(n);
        // Records read many keys a document leaves out; a hash index keeps those misses
        // from scanning every entry. It also keeps each key once where the tree may
        // repeat one (the last value wins, at the place of the first).
        if (n > 8) {
            // A power of two lets a mask replace the remainder, and doubling keeps the table at
            // most half full: 9 entries get 32 slots, and so do 16. A free slot therefore always
            // exists, and that is what ends each probe.
            slotCount_ = std::bit_ceil(n * 2);
            slots_ = state.allocate<std::uint32_t>(slotCount_);
            // Arena memory is not cleared, and a slot counts as free only when it is zero.
            std::memset(slots_, 0, slotCount_ * sizeof(std::uint32_t));
        }
        N::forEachField(object, [&](std::string_view key, const Ref<N>& value) { add(key, value); });
        // Must follow the filling, so that repeats are merged on the document's own keys before
        // any are renamed.
        if (!state.defaultKeys) convertKeys();
    }

    const CodingPath& codingPath() const override { return cachedPath(path_, pathCache_); }
    std::vector<std::string> allKeys() const override {
        std::vector<std::string> keys;
        keys.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) keys.emplace_back(fields_[i].key);
        return keys;
    }
    bool contains(std::string_view key) const override { return lookup(key) != nullptr; }
    Result<bool> decodeNil(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return isNil<N>(state_, f->value);
    }
    // Unlike decodeNil, a missing key is an answer here and not an error, which suits optional
    // fields.
    Result<bool> isAbsentOrNil(std::string_view key) override {
        const Field* f = lookup(key);
        return !f || isNil<N>(state_, f->value);
    }
    Result<bool> decodeBool(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxBool<N>(state_, f->value, PathRef::at(path_, key));
    }
    Result<std::string> decodeString(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxString<N>(state_, f->value, PathRef::at(path_, key));
    }
    Result<double> decodeDouble(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxDouble<N>(state_, f->value, PathRef::at(path_, key));
    }
    Result<float> decodeFloat(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxFloat<N>(state_, f->value, PathRef::at(path_, key));
    }
    Result<std::int64_t> decodeInt(IntegerType type, std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxInt<N>(state_, f->value, type, PathRef::at(path_, key));
    }
    Result<std::uint64_t> decodeUInt(IntegerType type, std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxUInt<N>(state_, f->value, type, PathRef::at(path_, key));
    }
    Result<void> decodeDecodable(const DecodableSink& sink, std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return unboxDecodable<N>(state_, f->value, PathRef::at(path_, key), sink);
    }
    Result<KeyedDecodingContainer> nestedContainer(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        // The TreeDecoder is a temporary that only checks the node and builds the container. The
        // path link is made in the arena first, because the container keeps it after the temporary
        // is gone.
        return TreeDecoder<N>(state_, f->value, state_.link(path_, key)).container();
    }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer(std::string_view key) override {
        const Field* f = lookup(key);
        if (!f) return keyNotFoundError(path_, key);
        return TreeDecoder<N>(state_, f->value, state_.link(path_, key)).unkeyedContainer();
    }
    Result<std::shared_ptr<Decoder>> superDecoder() override { return superDecoder("super"); }
    // A missing key is not an error here: the decoder stands on a null node, and the type that
    // reads from it decides whether null will do.
    Result<std::shared_ptr<Decoder>> superDecoder(std::string_view key) override {
        const Field* f = lookup(key);
        return std::shared_ptr<Decoder>(
            std::make_shared<TreeDecoder<N>>(state_, f ? f->value : N::nullRef(), state_.link(path_, key)));
    }
    // Returns false without visiting anything when the keys were converted, so the caller has to
    // read another way. Otherwise it returns true, even if the visitor stopped early.
    bool visitKeysInOrder(bool (*visit)(void*, std::string_view), void* context) override {
        if (!converted_.empty()) return false;
        for (std::size_t i = 0; i < count_; ++i) {
            // Set again for each key, because the visitor's own lookups move the hint. A read of
            // the key being visited then matches without a search.
            hint_ = i;
            if (!visit(context, fields_[i].key)) break;
        }
        return true;
    }

private:
    static std::size_t hashOf(std::string_view key) { return detail::documentKeyHash(key); }
    // A field table reading the container in order asks with the container's own key view.
    static bool sameKey(std::string_view a, std::string_view b) {
        return a.size() == b.size() && (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

    // Adds one entry, or overwrites the value of an earlier one with the same key. For a tree that
    // may repeat keys, {"a":1,"b":2,"a":3} leaves two fields, a = 3 and then b = 2. Trees with
    // unique keys skip the comparison at compile time.
    void add(std::string_view key, const Ref<N>& value) {
        if (slots_) {
            const std::size_t mask = slotCount_ - 1;
            std::size_t h = hashOf(key) & mask;
            // Linear probing: step to the next slot, wrapping at the end, until a free one turns
            // up.
            for (; slots_[h] != 0; h = (h + 1) & mask) {
                if constexpr (!N::uniqueKeys) {
                    Field& earlier = fields_[slots_[h] - 1];
                    if (earlier.key == key) {
                        earlier.value = value;
                        return;
                    }
                }
            }
            new (&fields_[count_]) Field{key, value};
            // Stores the index plus one, so that the first field does not look like a free slot.
            slots_[h] = static_cast<std::uint32_t>(++count_);
            return;
        }
        if constexpr (!N::uniqueKeys) {
            for (std::size_t i = 0; i < count_; ++i)
                if (fields_[i].key == key) {
                    fields_[i].value = value;
                    return;
                }
        }
        new (&fields_[count_++]) Field{key, value};
    }

    // The type's keys from the document's by the key strategy; looked up in order.
    void convertKeys() {
        const auto& keys = state_.options.keys;
        converted_.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            std::string_view raw = fields_[i].key;
            converted_.push_back(keys.kind == KeyDecodingStrategy::Kind::convertFromSnakeCase
                                     ? KeyDecodingStrategy::fromSnakeCase(raw)
                                 : keys.transform ? keys.transform(appending(codingPath(), CodingKey(raw)))
                                                  : std::string(raw));
        }
        // The views are taken only after every string is in place. A short string keeps its text
        // inside the string object, so if the vector grew afterwards the views would dangle.
        for (std::size_t i = 0; i < count_; ++i) fields_[i].key = converted_[i];
        // The slots were placed by the hashes of the old keys and would miss the new ones; find()
        // falls back to a scan.
        slots_ = nullptr;
    }

    // Inline for the two common answers; the search is out of line.
    [[gnu::always_inline]] const Field* lookup(std::string_view key) const {
        // A field table asks "absent or null?" and then reads the same key.
        if (last_ && sameKey(last_->key, key)) return last_;
        // The next entry in order: lookups in document order, and a visit of the keys, find
        // theirs at once. Converted keys can repeat; the first of them is the one found.
        if (converted_.empty() && hint_ < count_ && sameKey(fields_[hint_].key, key)) return last_ = &fields_[hint_++];
        // A miss leaves last_ alone, so it still names the last field that was found.
        const Field* found = find(key);
        if (found) last_ = found;
        return found;
    }

    // Searches by hash when there is an index and by scan otherwise, and returns null for a
    // missing key.
    [[gnu::noinline]] const Field* find(std::string_view key) const {
        if (slots_) {
            const std::size_t mask = slotCount_ - 1;
            for (std::size_t h = hashOf(key) & mask; slots_[h] != 0; h = (h + 1) & mask) {
                const Field& f = fields_[slots_[h] - 1];
                if (f.key == key) {
                    // The slot already holds the index plus one, which is the entry that follows:
                    // finding field 4 reads 5 here, so field 5 is tried first next time.
                    hint_ = slots_[h];
                    return &f;
                }
            }
            return nullptr;
        }
        // Scans converted keys from the front, without the hint. With keys a, b, a, starting at
        // the third entry would return the second a instead of the first.
        if (!converted_.empty() || count_ == 0) {
            for (std::size_t i = 0; i < count_; ++i)
                if (fields_[i].key == key) return &fields_[i];
            return nullptr;
        }
        // Then the entries after the one found last, then the rest: lookups in document
        // order stay linear.
        std::size_t start = hint_ < count_ ? hint_ : 0;
        // With 5 fields and a hint of 3, the order tried is 3, 4, 0, 1, 2, so each field is
        // compared at most once.
        for (std::size_t i = start; i < count_; ++i)
            if (fields_[i].key == key) {
                hint_ = i + 1;
                return &fields_[i];
            }
        for (std::size_t i = 0; i < start; ++i)
            if (fields_[i].key == key) {
                hint_ = i + 1;
                return &fields_[i];
            }
        return nullptr;
    }

    DecodeState& state_;
    const PathLink* path_;
    mutable std::optional<CodingPath> pathCache_;
    Field* fields_ = nullptr;
    // Can end up below the object's size when repeated keys were merged.
    std::size_t count_ = 0;
    std::uint32_t* slots_ = nullptr;  // field index + 1 by key hash; 0 is free
    std::size_t slotCount_ = 0;
    // Index of the field expected next. It equals count_ after the last one was found, so it is
    // checked before use.
    mutable std::size_t hint_ = 0;
    // Points into fields_, whose entries do not move once the constructor is done.
    mutable const Field* last_ = nullptr;
    // Owns the text that the fields' keys view after a conversion. Being non-empty also marks that
    // the keys were converted, which turns off the hint and the ordered visit.
    std::vector<std::string> converted_;
};

// Reads an array front to back. Each read checks for the end before touching the cursor, and moves
// on only if it succeeds, so after a mismatch the caller can try the same element as another type.
template <class N>
class UnkeyedDecoder final : public UnkeyedDecodingContainerProtocol {
public:
    UnkeyedDecoder(DecodeState& state, const PathLink* path, const typename N::Array& array)
        : state_(state), path_(path), size_(N::size(array)), cursor_(N::begin(array)) {}

    const CodingPath& codingPath() const override { return cachedPath(path_, pathCache_); }
    std::optional<std::size_t> count() const override { return size_; }
    bool isAtEnd() const override { return index_ >= size_; }
    std::size_t currentIndex() const override { return index_; }

    Result<bool> decodeNil() override {
        if (isAtEnd()) return atEndError("Optional<Any>", path_, index_);
        // A value that is not null is left in place, ready for the real read that follows. Only a
        // null is consumed.
        if (!isNil<N>(state_, current())) return false;
        advance();
        return true;
    }
    Result<bool> decodeBool() override {
        if (isAtEnd()) return atEndError("Bool", path_, index_);
        return moveOnSuccess(unboxBool<N>(state_, current(), here()));
    }
    Result<std::string> decodeString() override {
        if (isAtEnd()) return atEndError("String", path_, index_);
        return moveOnSuccess(unboxString<N>(state_, current(), here()));
    }
    Result<double> decodeDouble() override {
        if (isAtEnd()) return atEndError("Double", path_, index_);
        return moveOnSuccess(unboxDouble<N>(state_, current(), here()));
    }
    Result<float> decodeFloat() override {
        if (isAtEnd()) return atEndError("Float", path_, index_);
        return moveOnSuccess(unboxFloat<N>(state_, current(), here()));
    }
    Result<std::int64_t> decodeInt(IntegerType type) override {
        if (isAtEnd()) return atEndError(integerTypeName(type), path_, index_);
        return moveOnSuccess(unboxInt<N>(state_, current(), type, here()));
    }
    Result<std::uint64_t> decodeUInt(IntegerType type) override {
        if (isAtEnd()) return atEndError(integerTypeName(type), path_, index_);
        return moveOnSuccess(unboxUInt<N>(state_, current(), type, here()));
    }
    Result<void> decodeDecodable(const DecodableSink& sink) override {
        if (isAtEnd()) return atEndError(sink.typeName(), path_, index_);
        auto r = unboxDecodable<N>(state_, current(), here(), sink);
        if (r) advance();
        return r;
    }
    Result<KeyedDecodingContainer> nestedContainer() override {
        if (isAtEnd()) return atEndError("KeyedDecodingContainer", path_, index_);
        return moveOnSuccess(TreeDecoder<N>(state_, current(), state_.link(path_, index_)).container());
    }
    Result<UnkeyedDecodingContainer> nestedUnkeyedContainer() override {
        if (isAtEnd()) return atEndError("UnkeyedDecodingContainer", path_, index_);
        return moveOnSuccess(TreeDecoder<N>(state_, current(), state_.link(path_, index_)).unkeyedContainer());
    }
    Result<std::shared_ptr<Decoder>> superDecoder() override {
        if (isAtEnd()) return atEndError("Decoder", path_, index_);
        // The decoder takes the current element and its index before advance() moves both on.
        // Nothing is decoded yet, so the element is consumed whatever the decoder's user later
        // makes of it.
        auto decoder = std::make_shared<TreeDecoder<N>>(state_, current(), state_.link(path_, index_));
        advance();
        return std::shared_ptr<Decoder>(decoder);
    }

private:
    Ref<N> current() const { return N::at(cursor_); }
    PathRef here() const { return PathRef::at(path_, index_); }
    // Moves both positions together: the cursor finds the element, while the index names it in
    // paths and marks the end. Moving one alone would make errors point at the wrong element.
    void advance() {
        ++index_;
        N::advance(cursor_);
    }
    // The read has already run when this is called, since it is the argument; the step forward
    // therefore cannot affect the value or the path it used.
    template <class R>
    R moveOnSuccess(R r) {
        if (r) advance();
        return r;
    }

    DecodeState& state_;
    const PathLink* path_;
    mutable std::optional<CodingPath> pathCache_;
    std::size_t size_;
    typename N::Cursor cursor_;
    std::size_t index_ = 0;
};

// Reads the node itself with no position to move, so the same value can be read repeatedly, for
// instance as one type after another fails. Its path is the decoder's own, with no step added.
template <class N>
class SingleDecoder final : public SingleValueDecodingContainerProtocol {
public:
    SingleDecoder(DecodeState& state, const PathLink* path, const Ref<N>& value)
        : state_(state), path_(path), value_(value) {}
    const CodingPath& codingPath() const override { return cachedPath(path_, pathCache_); }
    bool decodeNil() override { return isNil<N>(state_, value_); }
    Result<bool> decodeBool() override { return unboxBool<N>(state_, value_, PathRef::at(path_)); }
    Result<std::string> decodeString() override { return unboxString<N>(state_, value_, PathRef::at(path_)); }
    Result<double> decodeDouble() override { return unboxDouble<N>(state_, value_, PathRef::at(path_)); }
    Result<float> decodeFloat() override { return unboxFloat<N>(state_, value_, PathRef::at(path_)); }
    Result<std::int64_t> decodeInt(IntegerType type) override {
        return unboxInt<N>(state_, value_, type, PathRef::at(path_));
    }
    Result<std::uint64_t> decodeUInt(IntegerType type) override {
        return unboxUInt<N>(state_, value_, type, PathRef::at(path_));
    }
    Result<void> decodeDecodable(const DecodableSink& sink) override {
        return unboxDecodable<N>(state_, value_, PathRef::at(path_), sink);
    }

private:
    DecodeState& state_;
    const PathLink* path_;
    mutable std::optional<CodingPath> pathCache_;
    Ref<N> value_;
};

template <class N>
ErrorPtr TreeDecoder<N>::notAnObject() const {
    // Null is tested before the kind, so a null, or a string equal to the placeholder, gets the
    // null container error rather than a type mismatch.
    if (isNil<N>(state_, value_)) return nullContainerError(true, path_);
    if (!N::isObject(value_)) return typeMismatchError("Dictionary<String, Any>", N::kind(value_), PathRef::at(path_));
    return nullptr;
}

template <class N>
Result<KeyedDecodingContainer> TreeDecoder<N>::container() {
    if (ErrorPtr error = notAnObject()) return error;
    return KeyedDecodingContainer(std::make_shared<KeyedDecoder<N>>(state_, path_, value_));
}

// The container lives on this frame, not in a shared block of its own: a record opens
// one for each object of the document. The handle owns nothing.
template <class N>
Result<void> TreeDecoder<N>::withContainer(Result<void> (*body)(void*, KeyedDecodingContainer&), void* context) {
    if (ErrorPtr error = notAnObject()) return error;
    KeyedDecoder<N> keyed(state_, path_, value_);
    // The aliasing constructor with an empty owner gives a pointer that neither counts nor
    // deletes. Copies of the handle are just as unowned, so the body must not keep one: the
    // container ends with this frame.
    KeyedDecodingContainer handle(std::shared_ptr<KeyedDecodingContainerProtocol>(std::shared_ptr<void>(), &keyed));
    return body(context, handle);
}

template <class N>
Result<UnkeyedDecodingContainer> TreeDecoder<N>::unkeyedContainer() {
    if (isNil<N>(state_, value_)) return nullContainerError(false, path_);
    // Filled in by asArray, which returns false for a node that is not an array; the container
    // then starts its cursor from it.
    typename N::Array array;
    if (!N::asArray(value_, array)) return typeMismatchError("Array<Any>", N::kind(value_), PathRef::at(path_));
    return UnkeyedDecodingContainer(std::make_shared<UnkeyedDecoder<N>>(state_, path_, array));
}

template <class N>
Result<SingleValueDecodingContainer> TreeDecoder<N>::singleValueContainer() {
    return SingleValueDecodingContainer(std::make_shared<SingleDecoder<N>>(state_, path_, value_));
}

// Reads a date by the configured strategy. Strategies that run other code get a child decoder at
// this value's path; the rest read a number, a string or the tree's own date directly.
template <class N>
Result<void> decodeDate(DecodeState& state, const Ref<N>& v, const PathRef& path, const DecodableSink& sink) {
    const auto& s = state.options.dates;
    auto store = [&](Result<Date> r) -> Result<void> {
        if (!r) return r.error();
        sink.set<Date>(r.value());
        return {};
    };
    // Reads a count since 1970 and divides it by the units in a second: 1500 with a scale of 1000
    // becomes 1.5 seconds. Errors name Date, not Double.
    auto seconds = [&](double scale) -> Result<void> {
        auto d = unboxDouble<N>(state, v, path, "Date");
        if (!d) return d.error();
        sink.set<Date>(Date::withTimeIntervalSince1970(d.value() / scale));
        return {};
    };
    switch (s.kind) {
        case DateDecodingStrategy::Kind::deferredToDate: {
            TreeDecoder<N> child(state, v, path.link(state));
            return store(CodingTraits<Date>::decode(child));
        }
        case DateDecodingStrategy::Kind::secondsSince1970:
            return seconds(1);
        case DateDecodingStrategy::Kind::millisecondsSince1970:
            return seconds(1000);
        case DateDecodingStrategy::Kind::iso8601:
        case DateDecodingStrategy::Kind::formatted: {
            auto text = unboxString<N>(state, v, path);
            if (!text) return text.error();
            const bool iso = s.kind == DateDecodingStrategy::Kind::iso8601;
            // A formatted strategy without a parse function counts as a failed parse, and so ends
            // in the error below instead of a call through an empty function.
            std::optional<Date> date = iso ? iso8601Date(text.value()) : s.parse ? s.parse(text.value()) : std::nullopt;
            if (!date) return notIso8601Error(iso, path);
            sink.set<Date>(*date);
            return {};
        }
        case DateDecodingStrategy::Kind::custom: {
            TreeDecoder<N> child(state, v, path.link(state));
            if (!s.decode) return noCustomDecoderError(true, path);
            return store(s.decode(child));
        }
        case DateDecodingStrategy::Kind::native:
            // Takes a date only where the tree holds one as such; strings and numbers are not
            // interpreted here and end as mismatches.
            if (auto d = N::asDate(v)) {
                sink.set<Date>(*d);
                return {};
            }
            if (isNil<N>(state, v)) return valueNotFoundError("Date", path);
            return typeMismatchError("Date", N::kind(v), path);
    }
    return {};
}

// The binary counterpart of decodeDate: the strategy picks between a child decoder, base64 text
// and the tree's own data.
template <class N>
Result<void> decodeData(DecodeState& state, const Ref<N>& v, const PathRef& path, const DecodableSink& sink) {
    const auto& s = state.options.data;
    auto store = [&](Result<Data> r) -> Result<void> {
        if (!r) return r.error();
        // Moved out of the result, as the bytes may be many and the result is not used again.
        sink.set<Data>(std::move(r).value());
        return {};
    };
    switch (s.kind) {
        case DataDecodingStrategy::Kind::deferredToData: {
            TreeDecoder<N> child(state, v, path.link(state));
            return store(CodingTraits<Data>::decode(child));
        }
        case DataDecodingStrategy::Kind::base64: {
            auto text = unboxString<N>(state, v, path);
            if (!text) return text.error();
            auto data = base64Data(text.value());
            if (!data) return notBase64Error(path);
            sink.set<Data>(std::move(*data));
            return {};
        }
        case DataDecodingStrategy::Kind::custom: {
            TreeDecoder<N> child(state, v, path.link(state));
            if (!s.decode) return noCustomDecoderError(false, path);
            return store(s.decode(child));
        }
        case DataDecodingStrategy::Kind::native:
            if (const Data* d = N::asData(v)) {
                sink.set<Data>(*d);
                return {};
            }
            if (isNil<N>(state, v)) return valueNotFoundError("Data", path);
            return typeMismatchError("Data", N::kind(v), path);
    }
    return {};
}

template <class N>
Result<void> unboxDecodable(DecodeState& state, const Ref<N>& v, const PathRef& path, const DecodableSink& sink) {
    // These three are caught before the general case: dates and data so that the configured
    // strategies apply at any depth, and Value because it takes the whole subtree as it is, a null
    // included.
    if (sink.is<Date>()) return decodeDate<N>(state, v, path, sink);
    if (sink.is<Data>()) return decodeData<N>(state, v, path, sink);
    if (sink.is<Value>()) {
        sink.set<Value>(N::toValue(v));
        return {};
    }
    // Only now is a link needed, since the child's containers extend the path from it. The child
    // lives on this frame, so the type's decode function must be done with it on return.
    TreeDecoder<N> child(state, v, path.link(state));
    return sink.decode(child);
}

/// Decodes the sink's type from the tree's root.
template <class N>
Result<void> decodeTree(const Ref<N>& root, const DecodableSink& sink, const ValueDecodingOptions& options) {
    // Everything allocated for the decoding is released when this goes out of scope, after the
    // result has been stored through the sink.
    DecodeState state(options);
    // A null base with no step is the empty path of the top level.
    return unboxDecodable<N>(state, root, PathRef::at(nullptr), sink);
}

}  // namespace foundation::tree_decoding
