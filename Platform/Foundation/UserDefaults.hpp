#pragma once
// User defaults: small property-list values under text keys, persisted per
// suite as a property list in the sandbox's preferences folder
// (<home>/Library/Preferences/<suite>.plist; the standard suite is named after
// the main bundle's identifier, else the process name).
//
// Every object of a suite in a process shares one store, so writes through one
// object are seen by all. All operations may be called from any thread.
//
// App-group suites ("group.…") are shared with other processes and live in
// <home>/Shared/AppGroup/<suite>/Library/Preferences/<suite>.plist. Every read
// looks at the file and reloads it when its content changed (so a write of the
// other process is seen even within the same second), every write re-reads the
// file and replaces it atomically while holding an advisory lock
// (<file>.lock, flock), and `update` does a whole read-modify-write under that
// lock, so two processes never lose each other's updates.
//
// Getters coerce as the platform does:
// - objectForKey: the stored value, or a null Value.
// - stringForKey: a text; a number (or bool) as its decimal text; else nullopt.
// - boolForKey: a bool; a number != 0; a text "yes"/"true" (any case) is true,
//   "no"/"false" false, another text by its leading integer != 0; else false.
// - integerForKey: an integer; a double truncated toward zero (clamped); a bool
//   as 1/0; a text by its leading integer ("42abc" is 42); else 0.
// - doubleForKey: a number; a bool as 1/0; a text by its leading decimal number; else 0.
// - dataForKey, arrayForKey, dictionaryForKey: only that kind; stringArrayForKey:
//   an array of texts only.
//
// A write on the main thread reaches the file at the end of the main run loop's
// turn (once for all the writes of that turn), at `synchronize`, when the suite's
// last object goes or when the process exits; a write on another thread, and any
// write of a shared suite, at once.
//
// Writing a null Value removes the key. Values must be property lists (no null
// inside containers, no objects, texts and keys UTF-8 without NUL): anything
// else raises NSInvalidArgumentException.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

class UserDefaultsStore;

/// One change of a key, as observers see it.
struct UserDefaultsChange {
    std::string key;
    Value oldValue;  // null when the key was absent
    Value newValue;  // null when the key was removed
};

/// Keeps an observer registered until invalidated or destroyed.
class UserDefaultsObservation {
public:
    UserDefaultsObservation() = default;
    UserDefaultsObservation(UserDefaultsObservation&&) noexcept;
    UserDefaultsObservation& operator=(UserDefaultsObservation&&) noexcept;
    UserDefaultsObservation(const UserDefaultsObservation&) = delete;
    UserDefaultsObservation& operator=(const UserDefaultsObservation&) = delete;
    ~UserDefaultsObservation();

    /// Removes the observer; it is not called after invalidate returns, unless
    /// a call on another thread is already under way.
    void invalidate();
    bool isValid() const { return id_ != 0; }

private:
    friend class UserDefaults;
    UserDefaultsObservation(std::weak_ptr<UserDefaultsStore> store, std::uint64_t id);
    std::weak_ptr<UserDefaultsStore> store_;
    std::uint64_t id_ = 0;
};

class UserDefaults {
public:
    using Observer = std::function<void(const UserDefaultsChange&)>;

    static constexpr std::string_view appGroupPrefix = "group.";

    /// The application's own suite, created on first use and never destroyed.
    static const std::shared_ptr<UserDefaults>& standardUserDefaults();
    /// A named suite (the platform's initWithSuiteName). Null for a name the
    /// platform refuses ("", "NSGlobalDomain", the main bundle's identifier) and
    /// for names that are no plain file name ("/" inside, "." or "..").
    static std::shared_ptr<UserDefaults> create(const std::string& suiteName);

    /// The suite's name (for the standard suite, the name its file is named after).
    const std::string& suiteName() const;
    /// True for an app-group suite shared with other processes.
    bool isShared() const;
    /// The property-list file that holds the suite.
    const std::string& filePath() const;

    Value objectForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<Value::Array> arrayForKey(std::string_view key) const;
    std::optional<Value::Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;

    /// Stores a copy of `value` under `key`; a null Value removes the key.
    void set(Value value, std::string_view key);
    /// An absent value removes the key.
    template <class T>
    void set(const std::optional<T>& value, std::string_view key) {
        set(value ? Value(*value) : Value(), key);
    }
    void setObject(Value value, std::string_view key) { set(std::move(value), key); }
    void setBool(bool value, std::string_view key) { set(Value(value), key); }
    void setInteger(std::int64_t value, std::string_view key) { set(Value(value), key); }
    void setDouble(double value, std::string_view key) { set(Value(value), key); }
    void removeObject(std::string_view key) { set(Value(), key); }

    /// Reads the current value, stores what `transform` makes of it (null removes)
    /// and returns that, as one step: no write of another thread or (for a shared
    /// suite) another process comes between. `transform` runs under the suite's
    /// locks and must not use this suite.
    Value update(std::string_view key, const std::function<Value(const Value& current)>& transform);

    /// Every key and value of the suite.
    Value::Dictionary dictionaryRepresentation() const;

    /// Writes to the suite's file the values set on the main thread that wait for the end of
    /// its run loop's turn (they are read back from memory at once either way). True.
    bool synchronize();
    /// `synchronize` for every suite of the process.
    static void synchronizeAll();

    /// Calls `observer` on the writing thread after each change of `key` made in
    /// this process (a write that leaves the value equal is no change).
    [[nodiscard]] UserDefaultsObservation addObserver(std::string key, Observer observer);

private:
    explicit UserDefaults(std::shared_ptr<UserDefaultsStore> store) : store_(std::move(store)) {}
    std::shared_ptr<UserDefaultsStore> store_;
};

}  // namespace foundation
