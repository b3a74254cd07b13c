/*
 * Values of the property-list kinds, and the dictionary that holds them as a plain run of entries
 * in insertion order, searched linearly. An arena can place the entries of many dictionaries in
 * one shared, counted block; each such dictionary holds the block until its release, and one that
 * outgrows its room moves to an allocation of its own. Value and ValueDictionary contain each
 * other, so comparison and description recurse through both. Lookups that find nothing return one
 * shared null value, which lets reads be chained without checks.
 */
#include "Platform/Foundation/Value.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/ValueEntryBlocks.hpp"

#include <algorithm>
#include <memory>

#include <cmath>
#include <cstdio>

namespace foundation {

// MARK: Shared entry blocks

namespace detail {

namespace {
// A hold far beyond any count of dictionaries, which the arena keeps on its current
// block while it hands out room, so that the dictionaries it placed there need no
// atomic count each: it trades the bias for their number when it leaves the block.
constexpr std::size_t kArenaHold = std::size_t(1) << 62;
// Room for about 450 entries: a page's objects share a few dozen blocks, and a block
// stays below the size at which the C allocator's frees consolidate its free lists.
constexpr std::size_t kBlockBytes = 32u << 10;
// The header is counted in, so a full block with its header stays within 32 KiB.
constexpr std::size_t kBlockEntries = (kBlockBytes - EntryBlock::headerSize) / sizeof(ValueDictionary::Entry);
}  // namespace

// Header and entries share one raw allocation. The entries are left unconstructed: whoever
// receives the room constructs them, and must destroy them before giving up its hold.
EntryBlock* EntryBlock::make(std::size_t capacity, std::size_t holders) {
    void* memory = ::operator new(headerSize + capacity * sizeof(ValueDictionary::Entry));
    auto* block = static_cast<EntryBlock*>(memory);
    std::construct_at(&block->holders, holders);
    block->capacity = capacity;
    return block;
}

// Frees memory only and runs no entry destructors. The acquire-release order makes the last holder
// see everything the other holders did to the block before it is freed.
void EntryBlock::release() noexcept {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(this);
}

// Hands `dictionary` unconstructed room for `count` entries and leaves its size alone. The
// dictionary's former pointers are overwritten without being released, so it must own no storage
// when it comes here.
ValueDictionary::Entry* EntryArena::place(ValueDictionary& dictionary, std::size_t count) {
    EntryBlock* block;
    ValueDictionary::Entry* room;
    // With about 450 entries to a block, the limit is about 112. The single hold belongs to the
    // dictionary, and the arena's current block stays in use for later, smaller ones.
    if (count > kBlockEntries / 4) {
        // A large object takes a block of its own rather than leave most of the current one unused.
        block = EntryBlock::make(count, 1);
        room = block->entries();
    } else {
        // Room is handed out front to back and never reused; when the tail is too short for
        // `count`, it stays empty and a new block starts.
        if (!block_ || block_->capacity - used_ < count) {
            if (block_) leave();
            // The test keeps the unsigned subtraction from wrapping once more entries were placed
            // than expected.
            const std::size_t remaining = expected_ > placed_ ? expected_ - placed_ : 0;
            // Sized for what is still to come: with 10 entries expected and 4 asked for, the block
            // gets 10; with 1000 expected, a full block; with none left, exactly `count`.
            block_ = EntryBlock::make(std::max(count, std::min(remaining, kBlockEntries)), kArenaHold);
            used_ = 0;
            taken_ = 0;
        }
        block = block_;
        room = block_->entries() + used_;
        used_ += count;
        // Replaces an atomic increment: the dictionary's hold is already contained in the arena's
        // large one and is settled in leave().
        ++taken_;
    }
    placed_ += count;
    dictionary.entries_ = room;
    dictionary.capacity_ = count;
    dictionary.block_ = block;
    return room;
}

// Needs a current block. `used_` and `taken_` keep their old values, which place() resets when it
// makes the next block.
void EntryArena::leave() noexcept {
    // The arena's bias for the dictionaries it placed, some of which may have let go already.
    const std::size_t exchange = kArenaHold - taken_;
    // Say 3 dictionaries were placed and 1 has let go: the count is hold - 1, and taking off hold
    // - 3 leaves 2, one for each still there. Had all 3 let go, the count would equal the exchange
    // and the block is freed here.
    if (block_->holders.fetch_sub(exchange, std::memory_order_acq_rel) == exchange) ::operator delete(block_);
    block_ = nullptr;
}

}  // namespace detail

// MARK: ValueDictionary

ValueDictionary::ValueDictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    // Reserves for the whole list at once. A key listed twice keeps its first position and takes
    // the last value, since set() replaces.
    reserve(entries.size());
    for (const auto& [key, value] : entries) set(key, value);
}

// The copy gets its own allocation of exactly the needed size, even when `other` lives in an arena
// block, so copying never prolongs a block's life.
ValueDictionary::ValueDictionary(const ValueDictionary& other) {
    if (other.size_ == 0) return;
    entries_ = static_cast<Entry*>(::operator new(other.size_ * sizeof(Entry)));
    capacity_ = other.size_;
    for (const Entry& e : other) {
        std::construct_at(entries_ + size_, e);
        // Counted one by one, so `size_` covers only entries that are constructed.
        ++size_;
    }
}

ValueDictionary& ValueDictionary::operator=(const ValueDictionary& other) {
    // The copy is complete before anything here changes, so a failed allocation leaves the old
    // contents, and `other` may be nested inside this dictionary.
    if (this != &other) *this = ValueDictionary(other);
    return *this;
}

ValueDictionary& ValueDictionary::operator=(ValueDictionary&& other) noexcept {
    if (this != &other) {
        // Taken first: `other` may lie inside this dictionary's own entries.
        ValueDictionary taken(std::move(other));
        // The old contents end up in `taken` and go away with it at the end of this scope, after
        // the new ones are in place.
        std::swap(entries_, taken.entries_);
        std::swap(size_, taken.size_);
        std::swap(capacity_, taken.capacity_);
        std::swap(block_, taken.block_);
    }
    return *this;
}

// Entries are destroyed before their memory is given up, because neither branch runs destructors.
// Room in a shared block may only be returned through the block's count; other room is this
// dictionary's own allocation.
void ValueDictionary::release() noexcept {
    std::destroy(entries_, entries_ + size_);
    if (block_)
        block_->release();
    else
        ::operator delete(entries_);
    // The reset leaves an empty dictionary that can be filled again, which reallocate() relies on.
    entries_ = nullptr;
    size_ = capacity_ = 0;
    block_ = nullptr;
}

// Moves the entries to an allocation of the dictionary's own, also out of an arena block, whose
// hold is then dropped. `capacity` must be at least `size_`. Pointers and references to entries
// become invalid.
void ValueDictionary::reallocate(std::size_t capacity) {
    auto* moved = static_cast<Entry*>(::operator new(capacity * sizeof(Entry)));
    std::uninitialized_move(entries_, entries_ + size_, moved);
    // Saved because release() destroys the moved-from entries and sets the size to zero.
    const std::size_t size = size_;
    if (entries_) release();
    entries_ = moved;
    size_ = size;
    capacity_ = capacity;
}

// `hint` is the index to try first and is advanced past each hit, so reading keys in stored order
// costs one comparison each: for a, b, c it goes 0, 1, 2, 3. A hint at or beyond the end starts
// again at 0, and a miss leaves it unchanged.
const Value* ValueDictionary::find(std::string_view key, std::size_t& hint) const {
    const std::size_t n = size_;
    if (n == 0) return nullptr;
    std::size_t start = hint < n ? hint : 0;
    // The next entry in order, then the one found last (a key read twice), then the rest.
    if (entries_[start].key == key) {
        hint = start + 1;
        return &entries_[start].value;
    }
    // The hint already points past this entry, so it needs no update.
    if (start > 0 && entries_[start - 1].key == key) return &entries_[start - 1].value;
    for (std::size_t i = start + 1; i < n; ++i)
        if (entries_[i].key == key) {
            hint = i + 1;
            return &entries_[i].value;
        }
    // Wraps around to the entries before the start, so a wrong hint costs time but never hides a
    // key.
    for (std::size_t i = 0; i < start; ++i)
        if (entries_[i].key == key) {
            hint = i + 1;
            return &entries_[i].value;
        }
    return nullptr;
}

const Value& ValueDictionary::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value::null();
}

// Replacing keeps the entry's position; a new key goes to the end. The search before each append
// is what keeps keys unique.
void ValueDictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    appendUnchecked(std::move(key), std::move(value));
}

// Skips the search for an existing key, so the caller must know that `key` is absent; a duplicate
// would break the uniqueness that comparison counts on.
void ValueDictionary::appendUnchecked(std::string key, Value value) {
    // Capacity doubles, 1, 2, 4, 8, so repeated appends move each entry only a few times on
    // average.
    if (size_ == capacity_) reallocate(capacity_ == 0 ? 1 : capacity_ * 2);
    std::construct_at(entries_ + size_, Entry{std::move(key), std::move(value)});
    ++size_;
}

bool ValueDictionary::remove(std::string_view key) {
    for (Entry* e = entries_; e != entries_ + size_; ++e)
        if (e->key == key) {
            // Later entries shift down one place to keep the order: removing b from a, b, c leaves
            // a, c and a moved-from last slot, which is then destroyed.
            std::move(e + 1, entries_ + size_, e);
            std::destroy_at(entries_ + --size_);
            return true;
        }
    return false;
}

void ValueDictionary::reserve(std::size_t capacity) {
    if (capacity > capacity_) reallocate(capacity);
}

// Keeps the capacity, and any hold on a shared block, for refilling.
void ValueDictionary::clear() {
    std::destroy(entries_, entries_ + size_);
    size_ = 0;
}

std::vector<std::string> ValueDictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(size_);
    for (const Entry& e : *this) out.push_back(e.key);
    return out;
}

const ValueDictionary::Entry& ValueDictionary::entryAt(std::size_t index) const {
    if (index >= size_) {
        fatalError("ValueDictionary: entry " + std::to_string(index) + " of " + std::to_string(size_));
    }
    return entries_[index];
}

// Order does not matter: with equal sizes and unique keys, finding each key of `a` in `b` with an
// equal value is enough. The hint makes dictionaries in the same order compare in one pass.
bool operator==(const ValueDictionary& a, const ValueDictionary& b) {
    if (a.size() != b.size()) return false;
    std::size_t hint = 0;
    for (const auto& e : a) {
        const Value* other = b.find(e.key, hint);
        if (!other || !(*other == e.value)) return false;
    }
    return true;
}

// MARK: Value

namespace {

// Exact comparison of a double with an integer: equal only when the double is integral
// and names the same integer.
bool doubleEqualsInt(double d, std::int64_t i) {
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    // The lower bound, -2^63, is a valid integer, but 2^63 is one too many, hence `<` and `>=`.
    // Casting a double outside this range is undefined behaviour.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    return static_cast<std::int64_t>(d) == i;
}

bool doubleEqualsUInt(double d, std::uint64_t u) {
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    // The upper bound is 2^64, one past the largest value. Negative zero passes the test and
    // equals 0.
    if (d < 0 || d >= 18446744073709551616.0) return false;
    return static_cast<std::uint64_t>(d) == u;
}

void appendEscaped(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Without the unsigned cast, where char is signed, the bytes of non-ASCII UTF-8
                // text would be negative and be taken for control characters; as it is they pass
                // through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// Appends to one string throughout the recursion. The outermost value has depth 0, and anything
// nested more than 64 levels down is shown as an ellipsis, which bounds the stack used.
void appendValueDescription(const Value& v, std::string& out, int depth) {
    if (depth > 64) {
        out += "…";
        return;
    }
    switch (v.kind()) {
        case Value::Kind::null:
            out += "null";
            break;
        case Value::Kind::boolean:
            out += *v.asBool() ? "true" : "false";
            break;
        case Value::Kind::integer:
            out += std::to_string(*v.asInt64());
            break;
        case Value::Kind::unsignedInteger:
            out += std::to_string(*v.asUInt64());
            break;
        case Value::Kind::real: {
            char buf[32];
            // 17 significant digits are enough to tell any two doubles apart, at the price of
            // texts such as 0.10000000000000001 for 0.1. A whole number such as 1.0 prints as 1,
            // like an integer.
            std::snprintf(buf, sizeof buf, "%.17g", *v.asDouble());
            out += buf;
            break;
        }
        case Value::Kind::string:
            appendEscaped(out, *v.asString());
            break;
        case Value::Kind::data:
            out += "<" + v.asData()->hexString() + ">";
            break;
        case Value::Kind::date: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "@%.6f", v.asDate()->timeIntervalSinceReferenceDate);
            out += buf;
            break;
        }
        case Value::Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const Value& e : *v.asArray()) {
                if (!first) out.push_back(',');
                first = false;
                appendValueDescription(e, out, depth + 1);
            }
            out.push_back(']');
            break;
        }
        case Value::Kind::dictionary: {
            out.push_back('{');
            bool first = true;
            for (const auto& e : *v.asDictionary()) {
                if (!first) out.push_back(',');
                first = false;
                appendEscaped(out, e.key);
                out.push_back(':');
                appendValueDescription(e.value, out, depth + 1);
            }
            out.push_back('}');
            break;
        }
        case Value::Kind::object:
            out += "<object>";
            break;
    }
}

}  // namespace

const Value& Value::null() {
    // Never deleted, so references handed out stay valid even while static objects are destroyed
    // at exit.
    static const auto* value = new Value();
    return *value;
}

std::optional<bool> Value::asBool() const {
    if (const bool* b = std::get_if<bool>(&storage_)) return *b;
    return std::nullopt;
}

// Gives a result only when the number is exactly representable: 3.0 gives 3, while 3.5, NaN and
// anything out of range give nullopt. Texts and bools are not converted.
std::optional<std::int64_t> Value::asInt64() const {
    switch (kind()) {
        case Kind::integer:
            return std::get<std::int64_t>(storage_);
        case Kind::unsignedInteger: {
            std::uint64_t u = std::get<std::uint64_t>(storage_);
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case Kind::real: {
            double d = std::get<double>(storage_);
            if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
                return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> Value::asUInt64() const {
    switch (kind()) {
        case Kind::integer: {
            std::int64_t i = std::get<std::int64_t>(storage_);
            if (i < 0) return std::nullopt;
            return static_cast<std::uint64_t>(i);
        }
        case Kind::unsignedInteger:
            return std::get<std::uint64_t>(storage_);
        case Kind::real: {
            double d = std::get<double>(storage_);
            // Tested before the cast, which is undefined for NaN and for values out of range.
            if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d >= 18446744073709551616.0) return std::nullopt;
            return static_cast<std::uint64_t>(d);
        }
        default:
            return std::nullopt;
    }
}

// Unlike the integer accessors this one may round: beyond 2^53 not every integer has a double, so
// 9007199254740993 comes back as 9007199254740992.
std::optional<double> Value::asDouble() const {
    switch (kind()) {
        case Kind::integer:
            return static_cast<double>(std::get<std::int64_t>(storage_));
        case Kind::unsignedInteger:
            return static_cast<double>(std::get<std::uint64_t>(storage_));
        case Kind::real:
            return std::get<double>(storage_);
        default:
            return std::nullopt;
    }
}

std::optional<Date> Value::asDate() const {
    if (const Date* d = std::get_if<Date>(&storage_)) return *d;
    return std::nullopt;
}

std::string Value::stringOr(std::string_view fallback) const {
    if (const std::string* s = asString()) return *s;
    return std::string(fallback);
}

std::size_t Value::count() const {
    if (const Array* a = asArray()) return a->size();
    if (const Dictionary* d = asDictionary()) return d->size();
    return 0;
}

// A missing key and a value that is no dictionary both give the shared null, so v["a"]["b"] works
// whatever `v` holds.
const Value& Value::operator[](std::string_view key) const {
    if (const Dictionary* d = asDictionary()) return (*d)[key];
    return null();
}

const Value& Value::element(std::size_t index) const {
    if (const Array* a = asArray(); a && index < a->size()) return (*a)[index];
    return null();
}

// A null value turns into a dictionary on the first set. Any other kind is left untouched and
// false is returned.
bool Value::set(std::string key, Value value) {
    if (isNull()) storage_ = Dictionary();
    Dictionary* d = asDictionary();
    if (!d) return false;
    d->set(std::move(key), std::move(value));
    return true;
}

// Follows the same rule as set(), with a null value becoming an array.
bool Value::append(Value value) {
    if (isNull()) storage_ = Array();
    Array* a = asArray();
    if (!a) return false;
    a->push_back(std::move(value));
    return true;
}

std::string Value::description() const {
    std::string out;
    appendValueDescription(*this, out, 0);
    return out;
}

const char* Value::kindName(Kind kind) {
    switch (kind) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return "bool";
        case Kind::integer:
            return "integer";
        case Kind::unsignedInteger:
            return "unsigned integer";
        case Kind::real:
            return "real";
        case Kind::string:
            return "string";
        case Kind::data:
            return "data";
        case Kind::date:
            return "date";
        case Kind::array:
            return "array";
        case Kind::dictionary:
            return "dictionary";
        case Kind::object:
            return "object";
    }
    return "unknown";
}

// Numbers compare by mathematical value across kinds, so integer 1, unsigned 1 and real 1.0 are
// equal. Other values must be of the same kind.
bool operator==(const Value& a, const Value& b) {
    using K = Value::Kind;
    const K ka = a.kind(), kb = b.kind();
    if (a.isNumber() && b.isNumber()) {
        if (ka == K::real && kb == K::real) return std::get<double>(a.storage_) == std::get<double>(b.storage_);
        if (ka == K::real)
            return kb == K::integer
                       ? doubleEqualsInt(std::get<double>(a.storage_), std::get<std::int64_t>(b.storage_))
                       : doubleEqualsUInt(std::get<double>(a.storage_), std::get<std::uint64_t>(b.storage_));
        // Swaps the operands so that the real comes first; the second call ends in the branch
        // above.
        if (kb == K::real) return b == a;
        // Both integers: compare as mathematical values.
        if (ka == kb) return a.storage_ == b.storage_;
        // Exactly one operand is signed here, on either side, so each variable picks the operand
        // of its kind.
        std::int64_t i = ka == K::integer ? std::get<std::int64_t>(a.storage_) : std::get<std::int64_t>(b.storage_);
        std::uint64_t u =
            ka == K::unsignedInteger ? std::get<std::uint64_t>(a.storage_) : std::get<std::uint64_t>(b.storage_);
        // Without the sign test, -1 would convert to 18446744073709551615 and equal that unsigned
        // value.
        return i >= 0 && static_cast<std::uint64_t>(i) == u;
    }
    if (ka != kb) return false;
    return a.storage_ == b.storage_;
}

}  // namespace foundation
