#pragma once
// The process's session: a random identifier, the running session count and
// the logged-in user id that every event carries, and the measurement of
// foreground time. The session survives restarts through its stored record and
// is replaced by a new one (new identifier, count + 1) when it is handed out
// more than 30 minutes after its last use. It turns the application's
// lifecycle notifications into the SDK's own pause and resume notifications
// and keeps a history of foreground durations and session counts in the user
// defaults.
//
// Threads: sharedSession and reset run under the re-entrant lock object; the
// fields are read and written under it too, so the event builder may read them
// from any thread. No notification is posted while the lock is held.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSKeyedUnarchiver;
class NotificationObserverToken;
struct Notification;
}  // namespace foundation

namespace tervonativesdk {

class TervoNativePersistentStore;

inline constexpr foundation::TimeInterval TervoNativeSessionTimeoutInterval = 1800;
inline constexpr std::string_view TervoNativeSessionFilename = "ch.velmar.data-analytics.TervoNativeSDK.session";
inline constexpr std::string_view TervoNativeSessionCountKey =
    "ch.velmar.data-analytics.TervoNativeSDK.session.count.key";
inline constexpr std::string_view TervoNativeSessionUserIdentifierKey =
    "ch.velmar.data-analytics.TervoNativeSDK.session.userIdentifier.key";
inline constexpr std::string_view TervoNativeSessionHistoryKey =
    "ch.velmar.data-analytics.TervoNativeSDK.session.history";
inline constexpr std::string_view TervoNativeSessionApplicationDidResumeNotification =
    "TervoNativeSessionApplicationDidResumeNotification";
inline constexpr std::string_view TervoNativeSessionApplicationDidPauseNotification =
    "TervoNativeSessionApplicationDidPauseNotification";

class TervoNativeSession : public std::enable_shared_from_this<TervoNativeSession> {
public:
    // MARK: Class-level

    /// The process's session, refreshed, or reset when it has expired.
    static std::shared_ptr<TervoNativeSession> sharedSession();
    static std::recursive_mutex& lockObject();
    static const std::shared_ptr<TervoNativePersistentStore>& store();

    /// The user id stored in the user defaults; absent when missing or empty.
    static std::optional<std::string> storedUserIdentifier();
    /// The stored session count; 0 (and 0 is stored) when missing.
    static std::uint64_t sessionIndex();
    /// Stores count + 1 and appends it to the "sessionCount" history.
    static void increaseSessionIndex();
    /// Deletes the session file, ignoring errors.
    static void removeFromStore();

    /// {"timeSpent", "sessions"} of the last hour, day, 30 days, and of the whole history.
    static foundation::Value::Dictionary timeSpentInLastHour();
    static foundation::Value::Dictionary timeSpentInLast24Hours();
    static foundation::Value::Dictionary timeSpentInLast30Days();
    static foundation::Value::Dictionary timeSpentTotal();
    /// "timeSpent": the foreground seconds recorded after `date` (all without a date);
    /// "sessions": last minus first session count recorded in that window, plus 1.
    static foundation::Value::Dictionary timeSpentAfterDate(std::optional<foundation::Date> date);
    /// The entries recorded after `date`: those after the last entry dated earlier than it
    /// (all without a date, or when none is earlier).
    static foundation::Value::Array history(const foundation::Value::Array& history,
                                            std::optional<foundation::Date> afterDate);
    static foundation::Value::Dictionary sessionHistory();
    static foundation::Value::Array timeSpentHistory();
    static foundation::Value::Array sessionCountHistory();
    static void saveTimeSpentToHistory(double seconds);
    static void saveSessionCountToHistory(std::uint64_t count);

    // MARK: Instance

    /// A new session: the stored user id, a new identifier, the stored count, refreshed now.
    static std::shared_ptr<TervoNativeSession> init();
    ~TervoNativeSession();

    foundation::UUID identifier() const;
    std::optional<std::string> userIdentifier() const;
    std::uint64_t index() const;
    foundation::Date lastRefreshDate() const;
    void setLastRefreshDate(foundation::Date date);
    foundation::Date appOpenedDate() const;
    void setAppOpenedDate(foundation::Date date);

    /// Seconds since appOpenedDate.
    double elapsedTime() const;
    /// The last refresh lies more than 1800 seconds away from now (either way).
    bool isExpired() const;

    void setInitialValues();
    void refresh();
    /// A new session: count + 1, new identifier and index, refreshed now, saved. The user id and
    /// appOpenedDate carry over.
    void reset();
    void save();
    /// Moves the last refresh back by the timeout, so the next hand-out starts a new session.
    void expire();
    /// Stores a different user id (absent removes it) in the user defaults and saves the session;
    /// an equal value changes nothing.
    void setUserIdentifier(const std::optional<std::string>& userIdentifier);
    /// Appends elapsedTime to the "timeSpent" history.
    void saveTimeSpentToHistory();

    void startObservingApplicationLifeCycle();
    void stopObservingApplicationLifeCycle();
    void applicationWillEnterForeground(const foundation::Notification& notification);
    void applicationDidEnterBackground(const foundation::Notification& notification);
    void applicationWillTerminate(const foundation::Notification& notification);

    // MARK: Keyed archiving
    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    static std::shared_ptr<TervoNativeSession> initWithCoder(foundation::NSKeyedUnarchiver& coder);

    TervoNativeSession(const TervoNativeSession&) = delete;
    TervoNativeSession& operator=(const TervoNativeSession&) = delete;

private:
    TervoNativeSession() = default;

    foundation::UUID identifier_;
    std::optional<std::string> userIdentifier_;
    std::uint64_t index_ = 0;
    foundation::Date lastRefreshDate_;
    foundation::Date appOpenedDate_;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> lifecycleObservers_;
};

}  // namespace tervonativesdk
