#pragma once
// The one property-list value of the platform: what JSON documents, property
// lists, user defaults, push payloads and user-info dictionaries hold.
//
// Kinds: null, bool, signed and unsigned 64-bit integers, double, string (UTF-8),
// Data, Date, array, ordered dictionary (insertion order, unique keys) and an
// object case holding any shared object that is never serialised.
//
// Equality: numbers compare by value across the three number kinds (1 == 1u ==
// 1.0, -1 != UINT64_MAX); a bool is not a number (true != 1); dictionaries are
// equal when they hold the same keys with equal values, whatever the order;
// objects are equal when they are the same object.
//
// Mapping to JSON (JSON.hpp): null <-> null, bool <-> true/false, integers <->
// numbers without fraction or exponent (signed when they fit int64, unsigned
// above), double <-> other numbers (and integers too large for 64 bits),
// string, array, dictionary <-> object (document order kept). Data, Date and
// objects have no JSON form: writing them fails; coders turn Data and Date into
// strings or numbers by their strategies first.
//
// Mapping to property lists (PropertyList.hpp, libplist 2.2): bool <-> boolean,
// integers <-> the one integer node (stored as 64 bits; a value above INT64_MAX
// is written as unsigned and read back unsigned, negative values read back
// signed), double <-> real, string (UTF-8, no NUL inside), Data <-> data, Date <-> date
// (seconds since 2001: the binary form keeps the exact double, beyond the
// microsecond; the XML form, like the platform's, whole seconds of the years
// 1 to 9999), array,
// dictionary (keys in order). Null and objects have no property-list form:
// writing them fails. Keyed archives' UIDs read as {"CF$UID": n}.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"

namespace foundation {

class Value;
namespace detail {
struct ValueBuilding;
struct EntryBlock;
class EntryArena;
}  // namespace detail

/// Dictionary of a Value: entries in insertion order, each key at most once.
class ValueDictionary {
public:
    struct Entry;
    using iterator = Entry*;
    using const_iterator = const Entry*;

    ValueDictionary() = default;
    ValueDictionary(std::initializer_list<std::pair<std::string, Value>> entries);
    ValueDictionary(const ValueDictionary&);
    ValueDictionary(ValueDictionary&& other) noexcept
        : entries_(std::exchange(other.entries_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          block_(std::exchange(other.block_, nullptr)) {}
    ValueDictionary& operator=(const ValueDictionary&);
    ValueDictionary& operator=(ValueDictionary&&) noexcept;
    ~ValueDictionary() {
        if (entries_) release();
    }

    std::size_t size() const { return size_; }
    std::size_t count() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// The value under `key`, or null when there is none.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    /// As find(), starting the search at entry `hint` (and wrapping round), which makes a
    /// sequence of lookups in document order linear. `hint` becomes the found entry's index + 1.
    const Value* find(std::string_view key, std::size_t& hint) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    /// The value under `key`, or a null Value when there is none.
    const Value& operator[](std::string_view key) const;

    /// Replaces the value of an existing key in place, else appends the entry.
    void set(std::string key, Value value);
    /// Appends without looking for the key: only for callers that know it is new.
    void appendUnchecked(std::string key, Value value);
    /// Removes the entry; false when there was none.
    bool remove(std::string_view key);
    void reserve(std::size_t capacity);
    void clear();

    std::vector<std::string> keys() const;
    const Entry& entryAt(std::size_t index) const;
    iterator begin() { return entries_; }
    iterator end();
    const_iterator begin() const { return entries_; }
    const_iterator end() const;

    /// Same keys with equal values; the order does not count.
    friend bool operator==(const ValueDictionary& a, const ValueDictionary& b);

private:
    friend struct detail::ValueBuilding;
    friend class detail::EntryArena;
    // Destroys the entries and gives up their storage.
    void release() noexcept;
    // Moves the entries into storage of their own for `capacity` entries.
    void reallocate(std::size_t capacity);

    // Entries [0, size_) of room for capacity_. The JSON reader places the entries of a
    // document's dictionaries side by side in shared blocks: then `block_` is the block
    // this dictionary holds, else null and the storage is the dictionary's own.
    Entry* entries_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    detail::EntryBlock* block_ = nullptr;
};

class Value {
public:
    enum class Kind { null, boolean, integer, unsignedInteger, real, string, data, date, array, dictionary, object };

    using Array = std::vector<Value>;
    using Dictionary = ValueDictionary;
    /// A shared object of any type, carried but never serialised.
    struct Object {
        std::shared_ptr<void> pointer;
        const std::type_info* type = nullptr;
        friend bool operator==(const Object& a, const Object& b) { return a.pointer == b.pointer; }
    };

    Value() = default;
    Value(std::nullptr_t) {}                // NOLINT(implicit)
    Value(bool value) : storage_(value) {}  // NOLINT(implicit)
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>) Value(T value)
        : storage_(static_cast<std::int64_t>(value)) {}  // NOLINT(implicit)
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>) Value(T value)
        : storage_(static_cast<std::uint64_t>(value)) {}             // NOLINT(implicit)
    Value(double value) : storage_(value) {}                         // NOLINT(implicit)
    Value(float value) : storage_(static_cast<double>(value)) {}     // NOLINT(implicit)
    Value(const char* value) : storage_(std::string(value)) {}       // NOLINT(implicit)
    Value(std::string value) : storage_(std::move(value)) {}         // NOLINT(implicit)
    Value(std::string_view value) : storage_(std::string(value)) {}  // NOLINT(implicit)
    Value(Data value) : storage_(std::move(value)) {}                // NOLINT(implicit)
    Value(Date value) : storage_(value) {}                           // NOLINT(implicit)
    Value(Array value) : storage_(std::move(value)) {}               // NOLINT(implicit)
    Value(Dictionary value) : storage_(std::move(value)) {}          // NOLINT(implicit)
    Value(Object value) : storage_(std::move(value)) {}              // NOLINT(implicit)

    template <class T>
    static Value object(std::shared_ptr<T> pointer) {
        return Value(
            Object{std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(std::move(pointer))),
                   &typeid(std::remove_const_t<T>)});
    }
    static Value array() { return Value(Array{}); }
    static Value dictionary() { return Value(Dictionary{}); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    /// Any of the three number kinds (never a bool).
    bool isNumber() const { return kind() == Kind::integer || kind() == Kind::unsignedInteger || kind() == Kind::real; }
    /// A signed or unsigned integer kind.
    bool isInteger() const { return kind() == Kind::integer || kind() == Kind::unsignedInteger; }
    bool isReal() const { return kind() == Kind::real; }
    bool isString() const { return kind() == Kind::string; }
    bool isData() const { return kind() == Kind::data; }
    bool isDate() const { return kind() == Kind::date; }
    bool isArray() const { return kind() == Kind::array; }
    bool isDictionary() const { return kind() == Kind::dictionary; }
    bool isObject() const { return kind() == Kind::object; }

    std::optional<bool> asBool() const;
    /// The number when it is exactly an int64 (an integral double in range counts).
    std::optional<std::int64_t> asInt64() const;
    /// The number when it is exactly a uint64 (an integral double in range counts).
    std::optional<std::uint64_t> asUInt64() const;
    /// Any number as a double (large integers rounded).
    std::optional<double> asDouble() const;
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    std::optional<Date> asDate() const;
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }
    const Object* asObject() const { return std::get_if<Object>(&storage_); }
    /// The object when it holds exactly a T, else null.
    template <class T>
    std::shared_ptr<T> objectAs() const {
        const Object* o = asObject();
        if (!o || !o->type || *o->type != typeid(std::remove_const_t<T>)) return nullptr;
        return std::static_pointer_cast<T>(o->pointer);
    }

    /// The string, or `fallback` for any other kind.
    std::string stringOr(std::string_view fallback) const;

    /// The element count of an array or dictionary, else 0.
    std::size_t count() const;
    /// The value under `key` of a dictionary; a null Value when missing or not a dictionary.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](const std::string& key) const { return (*this)[std::string_view(key)]; }
    /// The element of an array; a null Value when out of range or not an array.
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) const Value& operator[](I index) const {
        if constexpr (std::is_signed_v<I>) {
            if (index < 0) return null();
        }
        return element(static_cast<std::size_t>(index));
    }
    const Value& element(std::size_t index) const;

    /// Sets `key` of a dictionary (turning a null Value into an empty dictionary first);
    /// false when the value is another kind.
    bool set(std::string key, Value value);
    /// Appends to an array (turning a null Value into an empty array first); false otherwise.
    bool append(Value value);
    /// Makes the value the text `text`: a text held already takes it over in place, without
    /// a further value passing between them; any other kind is replaced.
    /// Makes the value null: only what it held is destroyed, nothing is moved in.
    void reset() noexcept { storage_.template emplace<std::monostate>(); }

    void assignString(std::string&& text) {
        if (auto* held = std::get_if<std::string>(&storage_))
            *held = std::move(text);
        else
            storage_.emplace<std::string>(std::move(text));
    }

    /// A short debugging text (JSON-like; data as <hex>, dates as seconds).
    std::string description() const;
    static const char* kindName(Kind kind);

    /// The shared null Value.
    static const Value& null();

    friend bool operator==(const Value& a, const Value& b);

    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), storage_);
    }

    /// Values of one kind trade their contents in place (a text's buffer, not its characters).
    friend void swap(Value& a, Value& b) noexcept { a.storage_.swap(b.storage_); }

private:
    friend struct detail::ValueBuilding;
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Data, Date, Array, Dictionary,
                 Object>
        storage_;
};

struct ValueDictionary::Entry {
    std::string key;
    Value value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

inline ValueDictionary::iterator ValueDictionary::end() { return entries_ + size_; }
inline ValueDictionary::const_iterator ValueDictionary::end() const { return entries_ + size_; }

// Inline: the JSON reader checks each key of a small object for an earlier one.
inline const Value* ValueDictionary::find(std::string_view key) const {
    for (const Entry& e : *this)
        if (e.key == key) return &e.value;
    return nullptr;
}

inline Value* ValueDictionary::find(std::string_view key) {
    for (Entry& e : *this)
        if (e.key == key) return &e.value;
    return nullptr;
}

}  // namespace foundation
