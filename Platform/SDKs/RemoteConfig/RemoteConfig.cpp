/*
 * Fetches named text values over HTTP and serves them in two stages: a successful fetch fills
 * fetched_, and activate moves that set into active_, which configValueForKey consults before the
 * defaults. fetchWithExpirationDuration may answer at once from its throttle or freshness check;
 * otherwise finishFetch judges the reply, updates the fields under mutex_ and calls saveLocked.
 * Saves go through a serial queue to a JSON state file, which loadLocked reads when the shared
 * client is made. Completions are queued to the main queue and do not run inside the locked
 * sections. Defaults are not part of the stored state, so each process has to set them again.
 */
#include "Platform/SDKs/RemoteConfig/RemoteConfig.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace remoteconfig {

using foundation::ErrorPtr;
using foundation::NSError;
using foundation::Value;

namespace {

// A message is printed when its level is at most this number: 3 lets the level 3 messages in this
// code through, 2 silences them. It is atomic because messages come from the state queue as well
// as from callers' threads.
std::atomic<int> remoteConfigLoggerLevel{3};
std::atomic<bool> remoteConfigCoreConfigured{false};

void remoteConfigDiagnostic(int level, const std::string& text) {
    if (level <= remoteConfigLoggerLevel.load()) foundation::writeLogLine("[remote-config] " + text);
}

ErrorPtr remoteConfigError(RemoteConfigErrorCode code, const std::string& description) {
    return NSError::withDescription(std::string(RemoteConfigErrorDomain), static_cast<long>(code), description);
}

// Brings a default into the text form that fetched entries have, so RemoteConfigValue can parse
// both alike. For example, true becomes "1", which numberValue reads as 1 and boolValue as true.
// Kinds without a case give nullopt, and setDefaults then leaves the key out.
std::optional<std::string> remoteConfigDefaultText(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::string: return *value.asString();
        case Value::Kind::boolean: return std::string(*value.asBool() ? "1" : "0");
        case Value::Kind::integer: return std::to_string(*value.asInt64());
        case Value::Kind::unsignedInteger: return std::to_string(*value.asUInt64());
        case Value::Kind::real: {
            char text[64];
            // Seventeen significant digits let strtod recover the same double: 0.1 becomes
            // 0.10000000000000001, while 3.0 becomes just 3. The longest finite result takes 24
            // characters, so the buffer has room to spare.
            std::snprintf(text, sizeof text, "%.17g", *value.asDouble());
            return std::string(text);
        }
        case Value::Kind::data: return value.asData()->toString();
        case Value::Kind::date: return foundation::ISO8601DateFormatter().string(*value.asDate());
        default: return std::nullopt;
    }
}

const char* fetchStatusName(RemoteConfigFetchStatus status) {
    switch (status) {
        case RemoteConfigFetchStatus::noFetchYet: return "noFetchYet";
        case RemoteConfigFetchStatus::success: return "success";
        case RemoteConfigFetchStatus::failure: return "failure";
        case RemoteConfigFetchStatus::throttled: return "throttled";
    }
    return "noFetchYet";
}

// Reverses fetchStatusName by comparing with its output, which keeps the spelling used in the
// state file in one place. A new status has to join this list as well, or a stored one would not
// be recognised on loading.
std::optional<RemoteConfigFetchStatus> fetchStatusNamed(const std::string& name) {
    for (auto status : {RemoteConfigFetchStatus::noFetchYet, RemoteConfigFetchStatus::success,
                        RemoteConfigFetchStatus::failure, RemoteConfigFetchStatus::throttled})
        if (name == fetchStatusName(status)) return status;
    return std::nullopt;
}

std::string remoteConfigStatePath() {
    auto folder = sdksupport::sdkStateDirectory();
    // An empty path means there is no state directory. loadLocked then keeps the initial state,
    // and saveLocked skips the write but still runs its callback.
    return folder.ok() ? folder.value() + "/RemoteConfig.json" : std::string();
}

// The map's keys are unique, so each entry is appended without a search.
Value::Dictionary textDictionary(const std::map<std::string, std::string>& texts) {
    Value::Dictionary values;
    values.reserve(texts.size());
    for (const auto& [key, text] : texts) values.appendUnchecked(key, text);
    return values;
}

// Keeps only entries whose value is a string, so {"a": "1", "b": 2} yields just a. Anything but a
// dictionary gives an empty map, which looks the same as an empty dictionary; where the difference
// matters, callers check the kind first.
std::map<std::string, std::string> textMap(const Value& value) {
    std::map<std::string, std::string> texts;
    if (const auto* dictionary = value.asDictionary()) {
        for (const auto& entry : *dictionary)
            if (const auto* text = entry.value.asString()) texts[entry.key] = *text;
    }
    return texts;
}

// Saves run here, one after the other in the order they were made, and the completions of
// fetches and activations follow their saves: the main thread never waits for the file.
const std::shared_ptr<foundation::DispatchQueue>& remoteConfigStateQueue() {
    // The queue's holder is never freed, so work can still be queued while static objects are
    // being destroyed.
    static const auto* queue = new std::shared_ptr<foundation::DispatchQueue>(
        foundation::DispatchQueue::serial("remoteconfig.state", foundation::QualityOfService::utility));
    return *queue;
}

std::string remoteConfigLanguage() {
    auto languages = foundation::Locale::preferredLanguages();
    std::string language = languages.empty() ? "en" : languages.front();
    // Cuts at the first separator: "pt-BR" and "pt_BR" both give "pt". With no separator the
    // search returns npos and the whole string is kept.
    return language.substr(0, language.find_first_of("-_"));
}

}  // namespace

double RemoteConfigValue::numberValue() const {
    if (bytes_.empty()) return 0;
    char* end = nullptr;
    const double number = std::strtod(bytes_.c_str(), &end);
    // The whole text has to be a finite number. "12abc" stops the parse early, and "1e999"
    // overflows to infinity, so both give 0, the same answer as for a real zero.
    if (end != bytes_.c_str() + bytes_.size() || !std::isfinite(number)) return 0;
    return number;
}

bool RemoteConfigValue::boolValue() const {
    // Case does not matter for these words. All other text goes through numberValue, so "2" is
    // true, while "0.0" and "off" are false.
    for (const char* word : {"true", "yes", "y", "on"})
        if (strcasecmp(bytes_.c_str(), word) == 0) return true;
    return numberValue() != 0;
}

foundation::Data RemoteConfigValue::dataValue() const { return foundation::Data(std::string_view(bytes_)); }

void RemoteConfigCore::setLoggerLevel(int level) { remoteConfigLoggerLevel = level; }
int RemoteConfigCore::loggerLevel() { return remoteConfigLoggerLevel.load(); }
void RemoteConfigCore::configure() {
    // exchange returns the previous value in one step, so of several simultaneous first calls
    // exactly one stays silent and the others report.
    if (remoteConfigCoreConfigured.exchange(true)) remoteConfigDiagnostic(3, "the core is already configured");
}
bool RemoteConfigCore::isConfigured() { return remoteConfigCoreConfigured.load(); }

RemoteConfig& RemoteConfig::remoteConfig() {
    static auto* client = [] {
        // Configures on first use if the application has not. The check avoids the "already
        // configured" message when it has.
        if (!RemoteConfigCore::isConfigured()) RemoteConfigCore::configure();
        auto* made = new RemoteConfig();
        // No other thread can reach the new object yet; the lock is taken because loadLocked
        // expects mutex_ to be held.
        std::lock_guard lock(made->mutex_);
        made->loadLocked();
        return made;
    }();
    return *client;
}

RemoteConfig::RemoteConfig() = default;

void RemoteConfig::loadLocked() {
    const std::string path = remoteConfigStatePath();
    if (path.empty() || !foundation::FileManager::defaultManager().fileExists(path)) return;
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(path);
    auto value = text.ok() ? foundation::JSONSerialization::jsonObject(text.value()) : foundation::Result<Value>(text.error());
    // A damaged state file counts as a fresh installation: defaults until the next fetch.
    if (!value.ok() || !value.value().isDictionary()) {
        remoteConfigDiagnostic(3, "the stored configuration is unreadable; starting afresh");
        return;
    }
    const Value& state = value.value();
    active_ = textMap(state["active"]);
    // A stored empty set still counts as fetched and waiting for activate, whereas an absent one
    // leaves fetched_ without a value. That is why the kind is checked here and not for the active
    // set above.
    if (state["fetched"].isDictionary()) fetched_ = textMap(state["fetched"]);
    if (auto seconds = state["lastFetchTime"].asDouble()) lastFetchTime_ = foundation::Date::withTimeIntervalSince1970(*seconds);
    // An absent or unknown name leaves the status at its initial value.
    if (auto status = fetchStatusNamed(state["lastFetchStatus"].stringOr(""))) lastFetchStatus_ = *status;
    if (auto until = state["throttledUntil"].asDouble()) throttledUntil_ = *until;
}

// Must be called with mutex_ held. The state is copied into a Value here, and only that copy goes
// to the queue, so the file work needs no lock. Queuing under the lock also makes the order of
// saves match the order of changes, so the last file written reflects the latest state.
void RemoteConfig::saveLocked(foundation::UniqueFunction<void()> then) const {
    Value::Dictionary state{{"active", Value(textDictionary(active_))},
                            {"lastFetchStatus", fetchStatusName(lastFetchStatus_)}};
    // Optional fields are left out when unset, which loadLocked reads back as unset.
    if (fetched_) state.set("fetched", Value(textDictionary(*fetched_)));
    if (lastFetchTime_) state.set("lastFetchTime", lastFetchTime_->timeIntervalSince1970());
    if (throttledUntil_) state.set("throttledUntil", *throttledUntil_);
    remoteConfigStateQueue()->async([state = Value(std::move(state)), then = std::move(then)]() mutable {
        const std::string path = remoteConfigStatePath();
        if (!path.empty()) {
            auto text = foundation::JSONSerialization::string(state);
            // Replaced at once and flushed in the background with the other files written at start:
            // a first launch's fetch and activation store twice, and the queue need not wait for the
            // disk either time. The replace is atomic either way.
            if (!text.ok() ||
                !foundation::writePrivateFile(path, text.value(), foundation::PrivateFileFlush::soon).ok())
                remoteConfigDiagnostic(3, "the configuration could not be stored");
        }
        // Runs whether or not the write succeeded, so a full disk or a missing directory cannot
        // leave a completion unanswered.
        if (then) then();
    });
}

// Replaces the earlier defaults as a whole instead of merging: a key absent from the new
// dictionary loses its old default. The texts are converted before the lock is taken, so readers
// are held up only for the move.
void RemoteConfig::setDefaults(const Value::Dictionary& defaults) {
    std::map<std::string, std::string> texts;
    for (const auto& entry : defaults)
        if (auto text = remoteConfigDefaultText(entry.value)) texts[entry.key] = *text;
    std::lock_guard lock(mutex_);
    defaults_ = std::move(texts);
}

// Each failure returns before setDefaults is called, so the previous defaults stay in force.
foundation::Result<void> RemoteConfig::setDefaultsFromPlistFileName(const std::string& name) {
    auto path = foundation::Bundle::mainBundle()->pathForResource(name, "plist");
    if (!path) return remoteConfigError(RemoteConfigErrorCode::internalError, "no property list named " + name);
    auto value = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!value.ok()) return value.error();
    const auto* dictionary = value.value().asDictionary();
    if (!dictionary) return remoteConfigError(RemoteConfigErrorCode::internalError, name + " is not a dictionary");
    setDefaults(*dictionary);
    return {};
}

// A fetched value that has not been activated is not visible here. An activated one hides the
// default even when its text is empty, because only the presence of the key counts. With the key
// in neither map, a default-constructed value is returned.
RemoteConfigValue RemoteConfig::configValueForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto found = active_.find(key); found != active_.end()) return {found->second, RemoteConfigSource::remote};
    if (auto found = defaults_.find(key); found != defaults_.end()) return {found->second, RemoteConfigSource::default_};
    return {};
}

std::optional<foundation::Date> RemoteConfig::lastFetchTime() const {
    std::lock_guard lock(mutex_);
    return lastFetchTime_;
}

RemoteConfigFetchStatus RemoteConfig::lastFetchStatus() const {
    std::lock_guard lock(mutex_);
    return lastFetchStatus_;
}

RemoteConfigSettings RemoteConfig::configSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void RemoteConfig::setConfigSettings(RemoteConfigSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

void RemoteConfig::fetch(FetchCompletion completion) {
    // configSettings returns a copy and has released the lock by the time the call takes it again.
    fetchWithExpirationDuration(configSettings().minimumFetchInterval, std::move(completion));
}

void RemoteConfig::fetchWithExpirationDuration(foundation::TimeInterval expiration, FetchCompletion completion) {
    // Queues the completion instead of calling it, because the early answers below are given with
    // mutex_ held and a completion may well call back into this object.
    auto answerOnMain = [](FetchCompletion completion, RemoteConfigFetchStatus status, ErrorPtr error) {
        foundation::DispatchQueue::main()->async([completion = std::move(completion), status, error]() mutable {
            completion(status, error);
        });
    };
    const double now = foundation::Clock::current().now().timeIntervalSince1970();
    foundation::TimeInterval timeout = 60;
    {
        std::lock_guard lock(mutex_);
        timeout = settings_.fetchTimeout;
        // An answer from here leaves the stored status and times untouched and sends no request.
        // The limit itself is excluded: with throttledUntil_ at 1120, a fetch at 1119 is refused
        // and one at 1120 passes.
        if (throttledUntil_ && now < *throttledUntil_) {
            return answerOnMain(std::move(completion), RemoteConfigFetchStatus::throttled,
                                remoteConfigError(RemoteConfigErrorCode::throttled, "fetches are throttled"));
        }
        // Only a success counts as fresh; after a failure the next call goes out again however
        // recent the last good fetch was. With an expiration of 3600 and a success at 1000, a call
        // at 4599 is answered from here and one at 4600 fetches. An expiration of 0 forces a
        // request once time has not gone backwards.
        if (lastFetchStatus_ == RemoteConfigFetchStatus::success && lastFetchTime_ &&
            now - lastFetchTime_->timeIntervalSince1970() < expiration) {
            return answerOnMain(std::move(completion), RemoteConfigFetchStatus::success, nullptr);
        }
    }
    auto root = sdksupport::loopbackServiceRoot();
    std::optional<foundation::URL> url;
    if (root) {
        const std::string app = foundation::Bundle::mainBundle()->bundleIdentifier().value_or("quelmo");
        url = foundation::URL::create(
            *root + "/remote-config/v1/fetch?app=" +
            foundation::addingPercentEncoding(app, foundation::URLCharacterSet::urlQueryItemAllowed()) +
            "&lang=" + foundation::addingPercentEncoding(remoteConfigLanguage(), foundation::URLCharacterSet::urlQueryItemAllowed()));
    }
    // Covers both a missing service root and a URL that could not be built. Going through
    // finishFetch records and saves the failure like one from the network.
    if (!url) {
        return finishFetch(std::nullopt, 0, std::nullopt,
                           remoteConfigError(RemoteConfigErrorCode::internalError, "no remote-configuration service is reachable"),
                           std::move(completion));
    }
    foundation::URLRequest request(*url);
    request.setTimeoutInterval(timeout);
    auto task = foundation::URLSession::shared()->dataTask(
        request, [this, completion = std::move(completion)](std::optional<foundation::Data> body,
                                                            std::shared_ptr<const foundation::URLResponse> response,
                                                            ErrorPtr error) mutable {
            auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            // Without an HTTP response the status is passed as 0, which matches none of the
            // accepted codes in finishFetch.
            finishFetch(std::move(body), http ? http->statusCode() : 0,
                        http ? http->valueForHTTPHeaderField("Retry-After") : std::nullopt, error, std::move(completion));
        });
    task->resume();
}

// Settles one fetch in two steps: the reply is first judged without the lock, then the outcome is
// stored and saved under it. The order of the tests matters: a transport error wins over any
// status, and the size limit is checked before the body is parsed. The outcome starts as failure,
// so only the branches for throttling and success have to change it.
void RemoteConfig::finishFetch(std::optional<foundation::Data> body, int status, std::optional<std::string> retryAfter,
                               ErrorPtr error, FetchCompletion completion) {
    const double now = foundation::Clock::current().now().timeIntervalSince1970();
    RemoteConfigFetchStatus outcome = RemoteConfigFetchStatus::failure;
    ErrorPtr outcomeError;
    std::optional<std::map<std::string, std::string>> entries;
    if (error) {
        outcomeError = remoteConfigError(RemoteConfigErrorCode::internalError,
                                         "the fetch failed: " + error->localizedDescription());
    } else if (status == 429) {
        outcome = RemoteConfigFetchStatus::throttled;
        outcomeError = remoteConfigError(RemoteConfigErrorCode::throttled, "the service throttled the fetch");
    } else if (status == 200 && body && body->size() > RemoteConfigMaximumAnswerBytes) {
        // Refused before any parsing, so an oversized body never costs the memory of a decoded
        // tree.
        outcomeError = remoteConfigError(RemoteConfigErrorCode::internalError,
                                         "the fetch answer of " + std::to_string(body->size()) +
                                             " bytes is refused (at most " +
                                             std::to_string(RemoteConfigMaximumAnswerBytes) +
                                             "); the values in use stay");
    } else if (status == 200 && body) {
        auto value = foundation::JSONSerialization::jsonObject(*body);
        // Both a "success" status and a dictionary of entries are required; otherwise the pointer
        // is null. It points into value, so it may be used only inside this block, and textMap
        // copies the texts out.
        const Value* fetchedEntries = value.ok() && value.value()["status"].stringOr("") == "success"
                                          ? value.value()["entries"].asDictionary() ? &value.value()["entries"] : nullptr
                                          : nullptr;
        if (!fetchedEntries) {
            outcomeError = remoteConfigError(RemoteConfigErrorCode::internalError, "the fetch answer does not decode");
        } else if (fetchedEntries->count() > RemoteConfigMaximumAnswerEntries) {
            outcomeError = remoteConfigError(RemoteConfigErrorCode::internalError,
                                             "the fetch answer of " + std::to_string(fetchedEntries->count()) +
                                                 " entries is refused (at most " +
                                                 std::to_string(RemoteConfigMaximumAnswerEntries) +
                                                 "); the values in use stay");
        } else {
            entries = textMap(*fetchedEntries);
            outcome = RemoteConfigFetchStatus::success;
        }
    } else {
        // Also reached by a 200 without a body, which is then reported as a failure with status
        // 200.
        outcomeError = remoteConfigError(RemoteConfigErrorCode::internalError,
                                         "the fetch was answered with status " + std::to_string(status));
    }
    {
        std::lock_guard lock(mutex_);
        lastFetchStatus_ = outcome;
        // Only a success replaces the fetched set and its time. After a failure or throttling, a
        // set still waiting for activate remains available.
        if (outcome == RemoteConfigFetchStatus::success) {
            fetched_ = std::move(entries);
            lastFetchTime_ = foundation::Date::withTimeIntervalSince1970(now);
            throttledUntil_.reset();
        }
        if (outcome == RemoteConfigFetchStatus::throttled && retryAfter) {
            char* end = nullptr;
            const double seconds = std::strtod(retryAfter->c_str(), &end);
            // Takes the header as seconds: at time 1000, "120" blocks fetches until 1120. The date
            // form starts with a letter of the weekday, so strtod consumes nothing and any earlier
            // limit stays as it was.
            if (end != retryAfter->c_str() && seconds > 0) throttledUntil_ = now + seconds;
        }
        // The callback runs on the state queue after the save, so by the time the caller hears of
        // the fetch, the write has been attempted and the event appended. It then hops to the main
        // queue for the completion.
        saveLocked([completion = std::move(completion), outcome, outcomeError]() mutable {
            sdksupport::EventSink::named("remoteconfig")
                ->append({{"event", "fetch"}, {"status", fetchStatusName(outcome)}});
            if (outcomeError) remoteConfigDiagnostic(3, outcomeError->localizedDescription());
            foundation::DispatchQueue::main()->async(
                [completion = std::move(completion), outcome, outcomeError]() mutable {
                    completion(outcome, outcomeError);
                });
        });
    }
}

// Swaps in the fetched set as a whole, so a key missing from it falls back to its default. Without
// a fetched set nothing changes and the completion gets false with no error.
void RemoteConfig::activate(ActivateCompletion completion) {
    std::lock_guard lock(mutex_);
    const bool hadFetched = fetched_.has_value();
    bool changed = false;
    if (hadFetched) {
        // Compared before the move below empties the fetched map. An identical set reports false,
        // yet it is still consumed and saved.
        changed = *fetched_ != active_;
        active_ = std::move(*fetched_);
        // Moving from the map leaves the optional engaged, so it has to be reset; otherwise the
        // next activate would install the moved-from map.
        fetched_.reset();
    }
    // Behind any save still being written, so the completion finds the values stored.
    foundation::UniqueFunction<void()> answer = [completion = std::move(completion), changed]() mutable {
        foundation::DispatchQueue::main()->async([completion = std::move(completion), changed]() mutable {
            completion(changed, nullptr);
        });
    };
    if (hadFetched) {
        saveLocked(std::move(answer));
    } else {
        // Nothing needs saving, but the answer still takes its place in the queue behind earlier
        // saves.
        remoteConfigStateQueue()->async(std::move(answer));
    }
}

}  // namespace remoteconfig
