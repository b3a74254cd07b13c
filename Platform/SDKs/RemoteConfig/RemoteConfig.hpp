#pragma once
// The remote-configuration client. Values are texts by key from three
// sources: the activated remote values, the defaults the application sets,
// and a static empty value for keys in neither. A fetch asks the service's
// "remote-config/v1/fetch" (below the loopback "apiBaseUrl" root) unless the
// last successful fetch is younger than the expiry or the service throttled
// the client within its "Retry-After"; fetched values take effect with
// activate(). Active values, the last fetch time and status live in the
// sandbox ("<Library>/SDKs/RemoteConfig.json"), so a restart keeps them; the
// file is written off the calling thread, before the completion of the fetch or
// activation that changed it. An answer over 1 MB or 10,000 entries is refused.
// Completions run on the main queue.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"

namespace remoteconfig {

inline constexpr std::string_view RemoteConfigErrorDomain = "RemoteConfigErrorDomain";

/// A fetch answer beyond either bound is a failure that keeps the values in use.
inline constexpr std::size_t RemoteConfigMaximumAnswerBytes = 1024 * 1024;
inline constexpr std::size_t RemoteConfigMaximumAnswerEntries = 10000;

enum class RemoteConfigErrorCode : long {
    /// No answer, an unexpected status or an answer that does not decode.
    internalError = 8003,
    /// The service (or its last Retry-After) asks the client to wait.
    throttled = 8002,
};

enum class RemoteConfigFetchStatus { noFetchYet, success, failure, throttled };
enum class RemoteConfigSource { remote, default_, static_ };

/// One value: its bytes as fetched or set, and where it came from.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(std::string bytes, RemoteConfigSource source) : bytes_(std::move(bytes)), source_(source) {}

    const std::string& stringValue() const { return bytes_; }
    /// The text read as a decimal number; 0 when it is not one.
    double numberValue() const;
    /// True for "true", "yes", "y", "on" (letter case ignored) and for numbers other than 0.
    bool boolValue() const;
    foundation::Data dataValue() const;
    RemoteConfigSource source() const { return source_; }

private:
    std::string bytes_;
    RemoteConfigSource source_ = RemoteConfigSource::static_;
};

struct RemoteConfigSettings {
    /// The expiry of plain fetch().
    foundation::TimeInterval minimumFetchInterval = 12 * 3600;
    foundation::TimeInterval fetchTimeout = 60;
};

/// The client's core: configured once before the first use.
class RemoteConfigCore {
public:
    /// 0 (none) to 5 (debug); 3 is errors. Diagnostics at or below the level go to stderr.
    static void setLoggerLevel(int level);
    static int loggerLevel();
    static void configure();
    static bool isConfigured();
};

class RemoteConfig {
public:
    using FetchCompletion = foundation::UniqueFunction<void(RemoteConfigFetchStatus, foundation::ErrorPtr)>;
    using ActivateCompletion = foundation::UniqueFunction<void(bool changed, foundation::ErrorPtr)>;

    /// The shared client (the core configures itself on first use if nobody did).
    static RemoteConfig& remoteConfig();

    /// Replaces the defaults. Texts stay texts, numbers and Booleans become their
    /// decimal text ("1" for true), data its bytes, dates their ISO 8601 text;
    /// other kinds are left out.
    void setDefaults(const foundation::Value::Dictionary& defaults);
    /// Defaults from a flat property-list dictionary in the main bundle.
    foundation::Result<void> setDefaultsFromPlistFileName(const std::string& name);

    RemoteConfigValue configValueForKey(const std::string& key) const;
    std::optional<foundation::Date> lastFetchTime() const;
    RemoteConfigFetchStatus lastFetchStatus() const;

    RemoteConfigSettings configSettings() const;
    void setConfigSettings(RemoteConfigSettings settings);

    void fetchWithExpirationDuration(foundation::TimeInterval expiration, FetchCompletion completion);
    void fetch(FetchCompletion completion);
    /// Makes the last fetched values the active ones; `changed` when there were new ones.
    void activate(ActivateCompletion completion);

private:
    RemoteConfig();
    void loadLocked();
    /// Writes the state as it is now on the state queue, then runs `then` there.
    void saveLocked(foundation::UniqueFunction<void()> then) const;
    void finishFetch(std::optional<foundation::Data> body, int status, std::optional<std::string> retryAfter,
                     foundation::ErrorPtr error, FetchCompletion completion);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> active_;
    std::optional<std::map<std::string, std::string>> fetched_;
    std::optional<foundation::Date> lastFetchTime_;
    RemoteConfigFetchStatus lastFetchStatus_ = RemoteConfigFetchStatus::noFetchYet;
    std::optional<foundation::TimeInterval> throttledUntil_;
    RemoteConfigSettings settings_;
};

}  // namespace remoteconfig
