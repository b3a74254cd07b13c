/*
 * Keeps one session for the process, restored from an archive or newly made, and renews it in
 * place once it has gone unused beyond the timeout. Fetching it through sharedSession() counts as
 * use. User defaults hold the session count, the user identifier and the dated histories from
 * which the time-spent figures are computed; the archive holds the session's own fields.
 * Application life-cycle notifications restart the clock, record time spent and save. One
 * recursive lock, shared by all sessions, guards the instance fields.
 */
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"

#include <cmath>
#include <limits>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"

namespace tervonativesdk {

using foundation::Date;
using foundation::Value;

namespace {

// These two keys name the lists inside the dictionary stored under TervoNativeSessionHistoryKey.
// Renaming one would leave the entries already stored unread.
constexpr std::string_view kTimeSpentHistoryKey = "timeSpent";
constexpr std::string_view kSessionCountHistoryKey = "sessionCount";

const std::shared_ptr<foundation::UserDefaults>& defaults() { return foundation::UserDefaults::standardUserDefaults(); }

// Appends at the end, so a list stays in time order while the clock runs forward; history() relies
// on that order.
void appendToHistory(std::string_view array, Value value) {
    Value entry = Value::Dictionary{{"date", Date::now()}, {"value", std::move(value)}};
    defaults()->update(TervoNativeSessionHistoryKey, [&](const Value& current) {
        // A stored value of another type is replaced by an empty dictionary, and a list of another
        // type by an empty array, so the append can go ahead.
        Value history = current.isDictionary() ? current : Value::dictionary();
        Value list = (*history.asDictionary())[array];
        if (!list.isArray()) list = Value::array();
        list.append(entry);
        // The list is a separate Value, so it has to be put back for the new entry to be stored.
        history.set(std::string(array), std::move(list));
        return history;
    });
}

std::uint64_t truncatedSeconds(double seconds) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0.
    if (!(seconds > 0)) return 0;
    // The literal rounds to 2^64 as a double, the first value too large for the type. Casting it
    // would be undefined, so it is capped; 90.7 simply becomes 90.
    if (seconds >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
}

}  // namespace

// MARK: Class-level

std::recursive_mutex& TervoNativeSession::lockObject() {
    // Recursive because locked methods call each other: reset() holds it while setInitialValues()
    // and encodeWithCoder() may take it again. It is allocated and not deleted, so it stays usable
    // for sessions destroyed at process exit.
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

const std::shared_ptr<TervoNativePersistentStore>& TervoNativeSession::store() {
    // Made on first use and, like the lock, not destroyed at exit.
    static const auto* store = new std::shared_ptr<TervoNativePersistentStore>(
        TervoNativePersistentStore::initWithFilename(std::string(TervoNativeSessionFilename)));
    return *store;
}

std::shared_ptr<TervoNativeSession> TervoNativeSession::sharedSession() {
    std::lock_guard lock(lockObject());
    static std::shared_ptr<TervoNativeSession>* shared = nullptr;  // guarded by the lock object
    if (!shared) {
        // A missing archive, or one that yields no session, gives null here and leads to a fresh
        // session.
        auto session = store()->readObject().objectAs<TervoNativeSession>();
        if (!session) session = init();
        // The opening date is not archived, so a restored session needs it set before
        // elapsedTime() means anything.
        session->setAppOpenedDate(Date::now());
        // Has to wait until a shared_ptr owns the session, because the observers are built on
        // weak_from_this().
        session->startObservingApplicationLifeCycle();
        shared = new std::shared_ptr<TervoNativeSession>(std::move(session));
    }
    const auto& session = *shared;
    // Runs on the first call too: a session restored within the timeout goes on with its
    // identifier and index, an older one is renewed at once. The refresh changes memory and not
    // the archive.
    if (session->isExpired())
        session->reset();
    else
        session->refresh();
    return session;
}

std::optional<std::string> TervoNativeSession::storedUserIdentifier() {
    auto stored = defaults()->stringForKey(TervoNativeSessionUserIdentifierKey);
    // Stored empty text counts as no identifier.
    if (!stored || stored->empty()) return std::nullopt;
    return stored;
}

std::uint64_t TervoNativeSession::sessionIndex() {
    Value stored = defaults()->objectForKey(TervoNativeSessionCountKey);
    if (stored.isNull()) {
        // The first read also writes the 0, so later reads find a number.
        defaults()->set(Value(std::uint64_t{0}), TervoNativeSessionCountKey);
        return 0;
    }
    return stored.asUInt64().value_or(0);
}

// With 4 stored, 5 is written as the count and also appended to the history with the current date.
void TervoNativeSession::increaseSessionIndex() {
    std::uint64_t count = sessionIndex() + 1;
    defaults()->set(Value(count), TervoNativeSessionCountKey);
    saveSessionCountToHistory(count);
}

// Deletes the archive; the shared session in memory stays, and its next save() writes a new one.
void TervoNativeSession::removeFromStore() { (void)store()->deleteObjectWithError(); }

Value::Dictionary TervoNativeSession::timeSpentInLastHour() {
    return timeSpentAfterDate(Date::now().addingTimeInterval(-3600));
}
Value::Dictionary TervoNativeSession::timeSpentInLast24Hours() {
    return timeSpentAfterDate(Date::now().addingTimeInterval(-86400));
}
// 2592000 seconds are 30 times 86400, a sliding window that ends now and not a calendar month.
Value::Dictionary TervoNativeSession::timeSpentInLast30Days() {
    return timeSpentAfterDate(Date::now().addingTimeInterval(-2592000));
}
Value::Dictionary TervoNativeSession::timeSpentTotal() { return timeSpentAfterDate(std::nullopt); }

Value::Dictionary TervoNativeSession::timeSpentAfterDate(std::optional<Date> date) {
    double seconds = 0;
    // Fractions are added up before truncation: two entries of 0.6 give 1.2 and so 1, where
    // truncating each would give 0. An entry without a number adds 0.
    for (const Value& entry : history(timeSpentHistory(), date)) seconds += entry["value"].asDouble().value_or(0);

    Value::Array counts = history(sessionCountHistory(), date);
    std::uint64_t first = counts.empty() ? 0 : counts.front()["value"].asUInt64().value_or(0);
    std::uint64_t last = counts.empty() ? 0 : counts.back()["value"].asUInt64().value_or(0);
    // Entries hold running counts, so the difference counts sessions: 5, 6, 7 give 7 - 5 + 1 = 3.
    // An empty list gives 1.
    return Value::Dictionary{{"timeSpent", truncatedSeconds(seconds)}, {"sessions", last - first + 1}};
}

Value::Array TervoNativeSession::history(const Value::Array& history, std::optional<Date> afterDate) {
    if (!afterDate) return history;
    // Goes from newest to oldest and cuts behind the first entry older than the date. With entries
    // at 10:00, 11:00 and 12:00 and a limit of 10:30, it stops at 10:00 and returns the last two.
    // An entry exactly at the limit is kept, and one without a date does not stop the walk.
    for (std::size_t i = history.size(); i-- > 0;) {
        auto date = history[i]["date"].asDate();
        if (date && *date < *afterDate)
            return Value::Array(history.begin() + static_cast<std::ptrdiff_t>(i) + 1, history.end());
    }
    return history;
}

Value::Dictionary TervoNativeSession::sessionHistory() {
    return defaults()->dictionaryForKey(TervoNativeSessionHistoryKey).value_or(Value::Dictionary{});
}

Value::Array TervoNativeSession::timeSpentHistory() {
    // The dictionary must live in a local, because the pointer taken next points into it; the list
    // is copied out before it goes.
    Value::Dictionary history = sessionHistory();
    const Value::Array* list = history[kTimeSpentHistoryKey].asArray();
    return list ? *list : Value::Array{};
}

Value::Array TervoNativeSession::sessionCountHistory() {
    Value::Dictionary history = sessionHistory();
    const Value::Array* list = history[kSessionCountHistoryKey].asArray();
    return list ? *list : Value::Array{};
}

void TervoNativeSession::saveTimeSpentToHistory(double seconds) {
    // A single NaN or infinity in the history would spoil every sum that includes it.
    if (!std::isfinite(seconds)) return;
    appendToHistory(kTimeSpentHistoryKey, Value(seconds));
}

void TervoNativeSession::saveSessionCountToHistory(std::uint64_t count) {
    appendToHistory(kSessionCountHistoryKey, Value(count));
}

// MARK: Instance

std::shared_ptr<TervoNativeSession> TervoNativeSession::init() {
    std::shared_ptr<TervoNativeSession> session(new TervoNativeSession());
    // Set here and not in setInitialValues(), so that a later reset() keeps the user.
    session->userIdentifier_ = storedUserIdentifier();
    session->setInitialValues();
    return session;
}

// Needs no handler to finish first: the observers hold the session weakly and find nothing once it
// is going away.
TervoNativeSession::~TervoNativeSession() { stopObservingApplicationLifeCycle(); }

// The getters return copies made under the lock, so the caller's value does not change when
// another thread renews the session.
foundation::UUID TervoNativeSession::identifier() const {
    std::lock_guard lock(lockObject());
    return identifier_;
}

std::optional<std::string> TervoNativeSession::userIdentifier() const {
    std::lock_guard lock(lockObject());
    return userIdentifier_;
}

std::uint64_t TervoNativeSession::index() const {
    std::lock_guard lock(lockObject());
    return index_;
}

Date TervoNativeSession::lastRefreshDate() const {
    std::lock_guard lock(lockObject());
    return lastRefreshDate_;
}

void TervoNativeSession::setLastRefreshDate(Date date) {
    std::lock_guard lock(lockObject());
    lastRefreshDate_ = date;
}

Date TervoNativeSession::appOpenedDate() const {
    std::lock_guard lock(lockObject());
    return appOpenedDate_;
}

void TervoNativeSession::setAppOpenedDate(Date date) {
    std::lock_guard lock(lockObject());
    appOpenedDate_ = date;
}

// Counts from the last time the application was opened or came to the foreground, not from the
// start of the session.
double TervoNativeSession::elapsedTime() const { return Date::now().timeIntervalSince(appOpenedDate()); }

bool TervoNativeSession::isExpired() const {
    // The absolute value also expires a session whose refresh date lies far in the future, as
    // after the clock was set back. A distance of exactly the timeout is not yet expired.
    return std::fabs(lastRefreshDate().timeIntervalSinceNow()) > TervoNativeSessionTimeoutInterval;
}

void TervoNativeSession::setInitialValues() {
    // Takes the stored count as it is; raising it is left to reset(). The user identifier and the
    // opening date are not touched.
    std::uint64_t count = sessionIndex();
    std::lock_guard lock(lockObject());
    identifier_ = foundation::UUID();
    index_ = count;
    lastRefreshDate_ = Date::now();
}

void TervoNativeSession::refresh() { setLastRefreshDate(Date::now()); }

void TervoNativeSession::reset() {
    std::lock_guard lock(lockObject());
    // The order matters: the raised count must be stored before setInitialValues() reads it, and
    // save() must archive the new fields. With 4 stored, index_ becomes 5. The object itself
    // stays, so holders of the pointer see the renewed session.
    increaseSessionIndex();
    setInitialValues();
    save();
}

// shared_from_this() requires that a shared_ptr already owns the session.
void TervoNativeSession::save() { (void)store()->saveObject(shared_from_this()); }

void TervoNativeSession::expire() {
    std::lock_guard lock(lockObject());
    // Renews nothing itself; the next sharedSession() call does. The test in isExpired() is
    // strict, so the time passed since the last refresh, however short, tips it over.
    lastRefreshDate_ = lastRefreshDate_.addingTimeInterval(-TervoNativeSessionTimeoutInterval);
}

void TervoNativeSession::setUserIdentifier(const std::optional<std::string>& userIdentifier) {
    {
        std::lock_guard lock(lockObject());
        // Skips the writes when the same identifier is set again; two absent identifiers do not
        // count as equal here.
        if (userIdentifier_ && userIdentifier && *userIdentifier_ == *userIdentifier) return;
        userIdentifier_ = userIdentifier;
    }
    // Written to both places because init() reads the identifier from the defaults and a restored
    // session takes it from the archive. The field is set before save(), which archives it.
    defaults()->set(userIdentifier, TervoNativeSessionUserIdentifierKey);
    save();
}

void TervoNativeSession::saveTimeSpentToHistory() { saveTimeSpentToHistory(elapsedTime()); }

void TervoNativeSession::startObservingApplicationLifeCycle() {
    // Makes a second call replace the registrations, so a notification is not handled twice.
    stopObservingApplicationLifeCycle();
    const auto& center = foundation::NotificationCenter::defaultCenter();
    // The session owns the tokens, so a strong pointer in the callbacks could form a cycle that
    // keeps it alive.
    std::weak_ptr<TervoNativeSession> weak = weak_from_this();
    auto observe = [&](std::string_view name, void (TervoNativeSession::*handler)(const foundation::Notification&)) {
        auto token = center->addObserver(std::string(name), nullptr, nullptr,
                                         [weak, handler](const foundation::Notification& notification) {
                                             if (auto self = weak.lock()) ((*self).*handler)(notification);
                                         });
        std::lock_guard lock(lockObject());
        lifecycleObservers_.push_back(std::move(token));
    };
    observe(uikit::UIApplicationWillEnterForegroundNotification, &TervoNativeSession::applicationWillEnterForeground);
    observe(uikit::UIApplicationDidEnterBackgroundNotification, &TervoNativeSession::applicationDidEnterBackground);
    observe(uikit::UIApplicationWillTerminateNotification, &TervoNativeSession::applicationWillTerminate);
}

void TervoNativeSession::stopObservingApplicationLifeCycle() {
    // Declared outside the locked block, so the tokens are released after the lock is.
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> tokens;
    {
        std::lock_guard lock(lockObject());
        tokens.swap(lifecycleObservers_);
    }
    // Releasing the tokens removes the registrations.
}

void TervoNativeSession::applicationWillEnterForeground(const foundation::Notification&) {
    // Set before the post, so observers see a restarted clock and time in the background is not
    // counted. The refresh date is left alone, so a long stay there can still expire the session.
    setAppOpenedDate(Date::now());
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(TervoNativeSessionApplicationDidResumeNotification), shared_from_this());
}

void TervoNativeSession::applicationDidEnterBackground(const foundation::Notification&) {
    // Opened at 10:00 and sent to the background at 10:05, this records 300 seconds.
    saveTimeSpentToHistory();
    // The pause work may hand the session out again; it neither expires nor extends it.
    Date remembered = lastRefreshDate();
    // Without this, an observer that calls sharedSession() after a long idle stretch would reset
    // the session in the middle of the pause.
    refresh();
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(TervoNativeSessionApplicationDidPauseNotification), shared_from_this());
    // Works because post() returns after its observers have run; it undoes their refreshes as well
    // as the one above.
    setLastRefreshDate(remembered);
}

void TervoNativeSession::applicationWillTerminate(const foundation::Notification&) {
    // Comes before save(), so the archive carries the moment of termination and a relaunch within
    // the timeout continues this session.
    refresh();
    save();
    saveTimeSpentToHistory();
}

// MARK: Keyed archiving

void TervoNativeSession::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    // Held throughout, so the four values come from the same state and not from both sides of a
    // reset(). The keys must match those in initWithCoder().
    std::lock_guard lock(lockObject());
    coder.encodeObject(Value::object(std::make_shared<foundation::UUID>(identifier_)), "identifier");
    coder.encodeObject(userIdentifier_ ? Value(*userIdentifier_) : Value(), "userIdentifier");
    coder.encodeObject(Value(lastRefreshDate_), "lastRefreshDate");
    coder.encodeObject(Value(index_), "index");
}

std::shared_ptr<TervoNativeSession> TervoNativeSession::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto identifier =
        coder.decodeObjectOfClasses({foundation::ArchiveClass::NSUUID()}, "identifier").objectAs<foundation::UUID>();
    // Accepts a UUID as well as text; a UUID is turned into its text form below.
    Value user = coder.decodeObjectOfClasses({foundation::ArchiveClass::NSString(), foundation::ArchiveClass::NSUUID()},
                                             "userIdentifier");
    auto lastRefresh = coder.decodeDateForKey("lastRefreshDate");
    Value index = coder.decodeObjectOfClasses({foundation::ArchiveClass::NSNumber()}, "index");
    // These two are required, and null makes sharedSession() start afresh. A missing user
    // identifier stays unset and a missing index becomes 0.
    if (!identifier || !lastRefresh) return nullptr;

    std::shared_ptr<TervoNativeSession> session(new TervoNativeSession());
    session->identifier_ = *identifier;
    if (const std::string* text = user.asString())
        session->userIdentifier_ = *text;
    else if (auto uuid = user.objectAs<foundation::UUID>())
        session->userIdentifier_ = uuid->uuidString();
    session->lastRefreshDate_ = *lastRefresh;
    session->index_ = index.asUInt64().value_or(0);
    return session;
}

}  // namespace tervonativesdk
