/*
 * Keeps each suite of defaults as a dictionary in memory, backed by one property-list file. A
 * `UserDefaults` object is thin: it finds its store by file path in a process-wide registry and
 * converts stored values to the type asked for. A change goes through the store's `write`, which
 * checks it, updates the dictionary, has it saved and then calls the observers. A private suite
 * works from memory once loaded; a shared one looks at its file again at each access and holds a
 * lock file while it writes, because other processes change it too.
 */
#include "Platform/Foundation/UserDefaults.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

namespace {

void logDefaultsProblem(const std::string& message) { writeLogLine("UserDefaults: " + message); }

// Walks arrays and dictionaries to the bottom, so one bad element refuses the whole value. Null is
// refused here because it has no place inside a container; at the top level `write` takes it as a
// removal before asking.
bool isPropertyList(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::null:
        case Value::Kind::object:
            return false;
        case Value::Kind::array:
            for (const auto& element : *value.asArray()) {
                if (!isPropertyList(element)) return false;
            }
            return true;
        case Value::Kind::dictionary:
            for (const auto& entry : *value.asDictionary()) {
                if (!PropertyListSerialization::isValidString(entry.key) || !isPropertyList(entry.value)) return false;
            }
            return true;
        // A text libplist cannot write would make the whole suite unreadable or unsavable.
        case Value::Kind::string:
            return PropertyListSerialization::isValidString(*value.asString());
        default:
            return true;
    }
}

std::string_view skipLeadingSpace(std::string_view text) {
    auto first = text.find_first_not_of(" \t\n\r\f\v");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The leading integer of a text, as the platform's text-to-integer reading
// does it: leading blanks, an optional sign, digits; clamped; 0 without digits.
std::int64_t leadingInteger(std::string_view text) {
    text = skipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap unnoticed. With
        // 1844674407370955161 read so far, a 5 still fits (18446744073709551615, the largest
        // value), but for a 6 the bound drops to 1844674407370955160 and the number counts as
        // overflowing.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative side reaches one further than the positive one. A magnitude of
        // 9223372036854775808 is the minimum itself, yet does not fit a signed integer before
        // negation, so it is answered apart from the smaller ones.
        if (overflow || magnitude > maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (overflow || magnitude > maxPositive) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(magnitude);
}

// The leading decimal number of a text, read in the POSIX way; 0 without one.
double leadingDouble(std::string_view text) {
    text = skipLeadingSpace(text);
    // `std::from_chars` takes a minus sign but no plus, so a plus has to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // Reading stops at the first character that cannot continue the number, so "2.5kg" gives 2.5.
    // The decimal point is "." whatever the locale.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) return 0;
    return error == std::errc() ? value : 0;
}

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Values outside the range are clamped first,
// because converting them would be undefined behaviour.
std::int64_t truncatedInteger(double value) {
    if (std::isnan(value)) return 0;
    // This literal rounds to 2^63, the first double above the largest integer, so `>=` is needed:
    // 2^63 itself must not reach the cast.
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Folds only the letters A to Z, so the result does not depend on the locale. `a` and `b` must
// match in full: "YES" is "yes", "yes!" is not.
bool defaultsWordIs(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Takes a bool or a number only, as the last step dereferences `asDouble()` unchecked. Sixteen
// significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3", and 3.0 prints as "3".
std::string defaultsNumberText(const Value& value) {
    if (auto b = value.asBool()) return *b ? "1" : "0";
    if (value.kind() == Value::Kind::integer) return std::to_string(*value.asInt64());
    if (value.kind() == Value::Kind::unsignedInteger) return std::to_string(*value.asUInt64());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16g", *value.asDouble());
    return buffer;
}

// An exclusive lock between processes, held for the object's lifetime. It sits on a file of its
// own because the suite file is replaced and removed, and a lock on a removed file would not stop
// a process that opens the new one. `flock` locks belong to the open file, so a second `FileLock`
// on the same path in this process would wait for the first: never nest them.
struct FileLock {
    int fd = -1;
    explicit FileLock(const std::string& path) {
        fd = openPrivateFile(path, O_RDWR);
        if (fd < 0) {
            logDefaultsProblem("cannot open the lock file " + path);
            return;
        }
        // Waits until the present holder lets go. A signal can end the wait early, in which case
        // it starts again.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                logDefaultsProblem("cannot lock " + path);
                break;
            }
        }
    }
    ~FileLock() {
        if (fd >= 0) ::close(fd);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
};

}  // namespace

// The values of one suite file, shared by every UserDefaults object over it.
class UserDefaultsStore : public std::enable_shared_from_this<UserDefaultsStore> {
public:
    // Loads the suite before any caller can see the store. For a private suite this is the only
    // load; later reads use `values_` alone.
    UserDefaultsStore(std::string name, std::string path, bool shared)
        : name_(std::move(name)), path_(std::move(path)), shared_(shared) {
        (void)createPrivateDirectory(std::filesystem::path(path_).parent_path().string());
        // A suite an earlier run wrote open to others is closed before it is read.
        (void)makeFilePrivate(path_, false);
        std::lock_guard lock(mutex_);
        reloadIfChanged();
    }

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool shared() const { return shared_; }

    Value value(std::string_view key) {
        std::lock_guard lock(mutex_);
        // Another process may have written since the last read, so a shared suite compares its
        // file with what it knows before answering.
        if (shared_) reloadIfChanged();
        const Value* found = values_.find(key);
        return found ? *found : Value();
    }

    Value::Dictionary all() {
        std::lock_guard lock(mutex_);
        if (shared_) reloadIfChanged();
        return values_;
    }

    // Reads, transforms and stores one value as a single step, and returns the value now held.
    // `transform` runs with `mutex_` held, which is not recursive, so it must not use the same
    // suite. A null result removes the key.
    Value write(std::string_view key, const std::function<Value(const Value&)>& transform) {
        UserDefaultsChange change;
        {
            std::lock_guard lock(mutex_);
            // Declared after the mutex guard and living to the end of this block, so the file lock
            // still covers the write made by `persistSoon` and is let go before the mutex.
            std::optional<FileLock> fileLock;
            if (shared_) {
                fileLock.emplace(path_ + ".lock");
                // The file is read again under its lock, so that the transform starts from the
                // latest value. If two processes each add 1 to a stored 5, the second one sees 6
                // and stores 7; from memory it would store 6 again.
                reloadIfChanged(true);
            }
            const Value* found = values_.find(key);
            change.key = std::string(key);
            change.oldValue = found ? *found : Value();
            change.newValue = transform(change.oldValue);
            // The key and the value are checked before `values_` is touched, as one entry that
            // cannot be encoded would keep the whole suite from being saved.
            if (!PropertyListSerialization::isValidString(change.key)) {
                NSException::raise(std::string(NSInvalidArgumentException),
                                   "Attempt to use a key that is not UTF-8 or holds NUL");
            }
            if (!change.newValue.isNull() && !isPropertyList(change.newValue)) {
                NSException::raise(std::string(NSInvalidArgumentException),
                                   "Attempt to insert non-property list object " + change.newValue.description() +
                                       " for key " + change.key);
            }
            // Setting an equal value ends here: the file is not rewritten and no observer is
            // called.
            if (change.newValue == change.oldValue) return change.newValue;
            if (change.newValue.isNull()) {
                values_.remove(key);
            } else {
                values_.set(change.key, change.newValue);
            }
            persistSoon();
        }
        // Called after both locks are released, so an observer may read or set defaults of the
        // same suite without blocking itself.
        notify(change);
        return change.newValue;
    }

    /// Writes a change not yet in the file now.
    void synchronize() {
        std::lock_guard lock(mutex_);
        if (dirty_) persist();
    }

    // Covers a private suite dropped before its queued write ran: the queued block holds only a
    // weak pointer and will find the store gone.
    ~UserDefaultsStore() {
        std::lock_guard lock(mutex_);
        if (dirty_) persist();
    }

    // Identifiers start at 1 and are not reused, which leaves 0 free to mean "no registration" in
    // `UserDefaultsObservation`.
    std::uint64_t addObserver(std::string key, UserDefaults::Observer observer) {
        std::lock_guard lock(observersMutex_);
        auto id = nextObserverId_++;
        observers_.emplace(id,
                           Registration{std::move(key), std::make_shared<UserDefaults::Observer>(std::move(observer))});
        return id;
    }

    void removeObserver(std::uint64_t id) {
        std::lock_guard lock(observersMutex_);
        observers_.erase(id);
    }

private:
    struct Registration {
        std::string key;
        std::shared_ptr<UserDefaults::Observer> observer;
    };

    // Copies the matching observers under the lock and calls them without it, so an observer may
    // add or remove registrations. They run in the order they were registered, on the thread that
    // made the change. One added during the round waits for the next change.
    void notify(const UserDefaultsChange& change) {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<UserDefaults::Observer>>> matching;
        {
            std::lock_guard lock(observersMutex_);
            for (const auto& [id, registration] : observers_) {
                if (registration.key == change.key) matching.emplace_back(id, registration.observer);
            }
        }
        for (const auto& [id, observer] : matching) {
            bool stillRegistered;
            {
                std::lock_guard lock(observersMutex_);
                // An earlier observer of this round may have removed a later one. If observers 1
                // and 2 watch the same key and 1 removes 2, then 2 is not called, although it is
                // in `matching`.
                stillRegistered = observers_.count(id) != 0;
            }
            // `matching` shares ownership of the function, so an observer that removes itself is
            // not destroyed while it runs.
            if (stillRegistered) (*observer)(change);
        }
    }

    // Reads the file and adopts it when its bytes differ from the last ones
    // seen. Comparing content, not times, catches a rewrite within the same
    // clock tick and a new file that reuses the old inode number.
    void reloadIfChanged(bool holdingFileLock = false) {
        auto contents = Data::contentsOfFile(path_);
        if (!contents.ok()) {
            if (contents.error()->code() != 260) logDefaultsProblem(contents.error()->localizedDescription());
            // Values that came from a file go when that file can no longer be read, as after
            // another process removed the last key. If none was loaded, `values_` stays as it is.
            if (loaded_) values_.clear();
            loaded_ = false;
            loadedBytes_.clear();
            return;
        }
        const Data& bytes = contents.value();
        // The usual case for a shared suite: the bytes are known, so parsing is skipped. `loaded_`
        // tells an empty file from no file at all.
        if (loaded_ && bytes.view() == loadedBytes_) return;
        auto parsed = PropertyListSerialization::propertyList(bytes);
        if (!parsed.ok() || !parsed.value().isDictionary()) {
            if (shared_ && !holdingFileLock) {
                // Another process may be replacing the file right now: decide under its lock.
                FileLock fileLock(path_ + ".lock");
                // Passing true ends the recursion after one more try, and keeps the inner call
                // from taking the file lock a second time, which would block forever.
                reloadIfChanged(true);
                return;
            }
            // Keep the damaged file for inspection rather than overwriting it
            // with the next write.
            auto aside = path_ + ".corrupt";
            logDefaultsProblem("the file " + path_ + " is no property-list dictionary (" +
                               (parsed.ok() ? std::string("wrong root") : parsed.error()->localizedDescription()) +
                               "); it is kept as " + aside + " and the suite starts empty");
            std::error_code ec;
            // Once the file is moved, the next read finds none at `path_` and does not report the
            // same damage again, and the next write makes a new one.
            std::filesystem::rename(path_, aside, ec);
            values_.clear();
            loaded_ = false;
            loadedBytes_.clear();
            return;
        }
        values_ = std::move(*parsed.value().asDictionary());
        loadedBytes_ = bytes.toString();
        loaded_ = true;
    }

    // The application sets its defaults on the main thread, a dozen times while it starts and
    // mostly within one turn of the main run loop: the file is replaced once, at the end of that
    // turn, with every value set meanwhile. Other threads, and the shared suites (whose file is
    // the other processes' view), replace it at once. Until then the values are read from memory;
    // `synchronize`, the store's end and the process's exit write what waits.
    void persistSoon() {
        dirty_ = true;
        // For a shared suite the caller still holds the file lock at this point, so the write has
        // to happen now and cannot wait for the queue.
        if (shared_ || !Thread::isMainThread()) {
            persist();
            return;
        }
        // One queued block serves the changes made before it runs: ten values set in one turn give
        // one write.
        if (persistQueued_) return;
        persistQueued_ = true;
        std::weak_ptr<UserDefaultsStore> store = weak_from_this();
        DispatchQueue::main()->async([store] {
            auto alive = store.lock();
            if (!alive) return;
            std::lock_guard lock(alive->mutex_);
            // Cleared under the mutex together with the write, so a change made after this block
            // queues a new one and is not left waiting.
            alive->persistQueued_ = false;
            // `synchronize` or a change from another thread may have written the values already,
            // leaving nothing to do.
            if (alive->dirty_) alive->persist();
        });
    }

    // Needs `mutex_` held. A shared suite gets here only from `write`, with its file lock held
    // too: its `dirty_` is cleared before the mutex is released, so `synchronize` and the
    // destructor find nothing to write.
    void persist() {
        dirty_ = false;
        // An empty suite has no file: removing the last key deletes it, and other processes that
        // share the suite take its absence as empty.
        if (values_.empty()) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
            loaded_ = false;
            loadedBytes_.clear();
            return;
        }
        auto encoded = PropertyListSerialization::data(Value(values_), PropertyListFormat::binary);
        if (!encoded.ok()) {
            logDefaultsProblem("cannot encode the suite " + name_ + ": " + encoded.error()->localizedDescription());
            return;
        }
        // The application writes its defaults on the main thread, several times while it
        // starts: the suite is replaced at once and reaches the disk just after, as the
        // platform's defaults do. A shared suite is flushed before its lock is let go.
        auto written =
            writePrivateFile(path_, encoded.value().view(), shared_ ? PrivateFileFlush::now : PrivateFileFlush::soon);
        if (!written.ok()) {
            logDefaultsProblem("cannot write " + path_ + ": " + written.error()->localizedDescription());
            return;
        }
        // Remembering the bytes just written lets the next `reloadIfChanged` recognise them,
        // instead of parsing this process's own change.
        loadedBytes_ = encoded.value().toString();
        loaded_ = true;
    }

    const std::string name_;
    const std::string path_;
    const bool shared_;
    // Guards the members from `values_` to `persistQueued_`. It is taken before the file lock;
    // taking them the other way round could deadlock.
    std::mutex mutex_;
    Value::Dictionary values_;
    // The exact bytes of the file as last read or written, compared by `reloadIfChanged`;
    // meaningful only while `loaded_` is true.
    std::string loadedBytes_;
    bool loaded_ = false;
    // Values set that the file does not hold yet, and whether the main queue will write them.
    bool dirty_ = false;
    bool persistQueued_ = false;

    // Separate from `mutex_` and not held while an observer runs.
    std::mutex observersMutex_;
    std::uint64_t nextObserverId_ = 1;
    std::map<std::uint64_t, Registration> observers_;
};

namespace {

// Stores by file path, held weakly: a suite's store lives while an object uses it,
// so a fresh object after the last one is gone reads the file again.
// Every store of the process by its file, shared by the objects over that file and reached
// again for the writes still waiting when the process exits.
struct StoreRegistry {
    std::mutex mutex;
    // Entries whose store has ended stay in the map, and `storeFor` fills them again when the path
    // is next asked for.
    std::map<std::string, std::weak_ptr<UserDefaultsStore>> stores;
};

// Allocated once and not destroyed, so the exit handler can still use it whatever the order in
// which static objects end.
StoreRegistry& storeRegistry() {
    static auto* registry = new StoreRegistry();
    return *registry;
}

// Gives the one store for a suite's file, making it if none is alive. Shared suites live in a
// directory of their own under the home directory, private ones in the preferences directory.
std::shared_ptr<UserDefaultsStore> storeFor(const std::string& name, bool shared) {
    std::string path;
    if (shared) {
        path = Sandbox::homeDirectory() + "/Shared/AppGroup/" + name + "/Library/Preferences/" + name + ".plist";
    } else {
        path = Sandbox::preferencesDirectory() + "/" + name + ".plist";
    }
    auto& registry = storeRegistry();
    // Held while a new store is made and loaded, so two threads asking for the same path get the
    // same store. Two stores over one file would each write their own dictionary over the other's.
    std::lock_guard lock(registry.mutex);
    auto& slot = registry.stores[path];
    if (auto existing = slot.lock()) return existing;
    auto store = std::make_shared<UserDefaultsStore>(name, path, shared);
    slot = store;
    // A static's initialiser runs once, so the exit handler is registered with the first store and
    // not again for later ones.
    static const bool registered = [] {
        // Whatever waits for the end of a main run loop turn reaches the file before the process ends.
        std::atexit([] { UserDefaults::synchronizeAll(); });
        return true;
    }();
    (void)registered;
    return store;
}

// Falls back from the bundle identifier to the process name and then to a fixed word, so the file
// name is not empty.
std::string standardSuiteName() {
    if (auto identifier = Bundle::mainBundle()->bundleIdentifier(); identifier && !identifier->empty()) {
        return *identifier;
    }
    auto name = ProcessInfo::processInfo().processName();
    return name.empty() ? std::string("standard") : name;
}

}  // namespace

UserDefaultsObservation::UserDefaultsObservation(std::weak_ptr<UserDefaultsStore> store, std::uint64_t id)
    : store_(std::move(store)), id_(id) {}

// Sets the source's identifier to 0, so that its destructor does not remove the registration that
// has just moved here.
UserDefaultsObservation::UserDefaultsObservation(UserDefaultsObservation&& other) noexcept
    : store_(std::move(other.store_)), id_(std::exchange(other.id_, 0)) {}

UserDefaultsObservation& UserDefaultsObservation::operator=(UserDefaultsObservation&& other) noexcept {
    if (this != &other) {
        // The registration held so far is removed before the new one is taken over; otherwise its
        // observer would stay with no one able to remove it.
        invalidate();
        store_ = std::move(other.store_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

UserDefaultsObservation::~UserDefaultsObservation() { invalidate(); }

// May be called repeatedly, and also from inside an observer. The store is held weakly, so an
// observation can outlive it and then has nothing to remove.
void UserDefaultsObservation::invalidate() {
    if (id_ == 0) return;
    if (auto store = store_.lock()) store->removeObserver(id_);
    id_ = 0;
    store_.reset();
}

const std::shared_ptr<UserDefaults>& UserDefaults::standardUserDefaults() {
    // The shared pointer is not destroyed, so this store's destructor does not run at exit. Its
    // waiting values are written by the handler that `storeFor` registers.
    static auto* instance = new std::shared_ptr<UserDefaults>(new UserDefaults(storeFor(standardSuiteName(), false)));
    return *instance;
}

std::shared_ptr<UserDefaults> UserDefaults::create(const std::string& suiteName) {
    // The name becomes part of a file path. A slash or a dot name could lead to another directory,
    // and a NUL would cut the path short in system calls.
    if (suiteName.empty() || suiteName == "NSGlobalDomain" || suiteName == "." || suiteName == ".." ||
        suiteName.find('/') != std::string::npos || suiteName.find('\0') != std::string::npos) {
        return nullptr;
    }
    // The main bundle's identifier names the standard suite, which is reached through
    // `standardUserDefaults` instead.
    if (auto identifier = Bundle::mainBundle()->bundleIdentifier(); identifier && *identifier == suiteName) {
        return nullptr;
    }
    // The name must be longer than the prefix: the prefix alone makes a private suite.
    bool shared =
        suiteName.size() > appGroupPrefix.size() && suiteName.compare(0, appGroupPrefix.size(), appGroupPrefix) == 0;
    return std::shared_ptr<UserDefaults>(new UserDefaults(storeFor(suiteName, shared)));
}

const std::string& UserDefaults::suiteName() const { return store_->name(); }
bool UserDefaults::isShared() const { return store_->shared(); }
const std::string& UserDefaults::filePath() const { return store_->path(); }

Value UserDefaults::objectForKey(std::string_view key) const { return store_->value(key); }

// Bools and numbers are turned into text, so a stored true reads as "1". Data, arrays and
// dictionaries give none.
std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (const auto* text = value.asString()) return *text;
    if (value.isNumber() || value.isBool()) return defaultsNumberText(value);
    return std::nullopt;
}

// Texts are tried as words first, then as an integer. " YES" and "12abc" are true; "yes please" is
// neither a word nor a number, so it reads as 0 and gives false.
bool UserDefaults::boolForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (auto b = value.asBool()) return *b;
    if (value.isNumber()) return *value.asDouble() != 0;
    if (const auto* text = value.asString()) {
        auto trimmed = skipLeadingSpace(*text);
        if (defaultsWordIs(trimmed, "yes") || defaultsWordIs(trimmed, "true")) return true;
        if (defaultsWordIs(trimmed, "no") || defaultsWordIs(trimmed, "false")) return false;
        return leadingInteger(*text) != 0;
    }
    return false;
}

// Values that do not fit are clamped rather than wrapped, and a text gives its leading integer:
// "42px" reads as 42. A missing key or another kind gives 0.
std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (auto b = value.asBool()) return *b ? 1 : 0;
    if (value.kind() == Value::Kind::integer) return *value.asInt64();
    if (value.kind() == Value::Kind::unsignedInteger) {
        auto u = *value.asUInt64();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.isReal()) return truncatedInteger(*value.asDouble());
    if (const auto* text = value.asString()) return leadingInteger(*text);
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (auto b = value.asBool()) return *b ? 1.0 : 0.0;
    if (value.isNumber()) return *value.asDouble();
    if (const auto* text = value.asString()) return leadingDouble(*text);
    return 0;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (const auto* data = value.asData()) return *data;
    return std::nullopt;
}

std::optional<Value::Array> UserDefaults::arrayForKey(std::string_view key) const {
    auto value = store_->value(key);
    // `value` is this call's own object, so its array can be moved out instead of copied.
    if (auto* array = value.asArray()) return std::move(*array);
    return std::nullopt;
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    auto value = store_->value(key);
    if (auto* dictionary = value.asDictionary()) return std::move(*dictionary);
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(std::string_view key) const {
    auto value = store_->value(key);
    const auto* array = value.asArray();
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = element.asString();
        // One element that is not a text makes the whole answer none, rather than a shortened
        // list. An empty array still gives an empty list.
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

void UserDefaults::set(Value value, std::string_view key) {
    // `write` calls the transform once at most, which is why the value may be moved out of it. A
    // null value removes the key.
    store_->write(key, [&value](const Value&) { return std::move(value); });
}

Value UserDefaults::update(std::string_view key, const std::function<Value(const Value& current)>& transform) {
    return store_->write(key, transform);
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const { return store_->all(); }

bool UserDefaults::synchronize() {
    store_->synchronize();
    return true;
}

// Collects the living stores under the registry's lock and writes them after releasing it, so that
// slow file work does not hold up `storeFor`. The strong pointers keep each store alive until its
// turn is over.
void UserDefaults::synchronizeAll() {
    std::vector<std::shared_ptr<UserDefaultsStore>> stores;
    {
        auto& registry = storeRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [path, each] : registry.stores)
            if (auto store = each.lock()) stores.push_back(std::move(store));
    }
    for (const auto& store : stores) store->synchronize();
}

UserDefaultsObservation UserDefaults::addObserver(std::string key, Observer observer) {
    auto id = store_->addObserver(std::move(key), std::move(observer));
    // The caller has to keep the returned object, as its destructor removes the observer. It
    // refers to the store weakly and so does not keep the suite alive.
    return UserDefaultsObservation(store_, id);
}

}  // namespace foundation
