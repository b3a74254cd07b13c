#pragma once
// One tracker per endpoint key: it owns the persisted queue of the key and
// decides when to post. Auto mode posts on a repeating timer on the main run
// loop, at the queue's threshold and on the move to the background; Discrete
// posts every event at once; Manual posts only when asked. A pass takes the
// queue by topic and posts each topic as one JSON array to the key's address
// template with "{topic}" filled in.
//
// What counts as delivered: a 2xx answer. A transport error, a 5xx or a 429
// puts the events back at the front of the queue for the next pass; another
// status drops them (logged). While the key has no address yet the events stay
// queued.
//
// Threads: trackEvent and the controls run on the caller's thread; the timer
// fires on the main thread; post completions run on the tracker's URL session
// queue and touch only the queue and the logger.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace foundation {
class Timer;
class URLSession;
}  // namespace foundation

namespace tervonativesdk {

class TervoNativeBatchingConfiguration;
class TervoNativeEvent;
class TervoNativeEventQueue;
class TervoNativeEventTracker;

inline constexpr std::string_view TervoNativeEventTrackerTopicURLPlaceholder = "{topic}";

enum class TervoNativeDispatchMode : std::uint64_t { Auto = 0, Discrete = 1, Manual = 2 };

class TervoNativeEventTrackerDelegate {
public:
    virtual ~TervoNativeEventTrackerDelegate() = default;
    /// The address template for the key, or nothing.
    virtual std::optional<std::string> eventTracker(const TervoNativeEventTracker& tracker,
                                                    const std::string& urlStringForEndPointKey) = 0;
};

class TervoNativeEventTracker : public std::enable_shared_from_this<TervoNativeEventTracker> {
public:
    using Events = std::vector<std::shared_ptr<TervoNativeEvent>>;

    /// Opens the key's queue (file name: the decimal text of the key's stable hash) with the
    /// configuration's batch size as threshold and starts the timer when the mode asks for one.
    static std::shared_ptr<TervoNativeEventTracker> initWithDispatchMode(
        std::uint64_t dispatchMode, std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfiguration,
        std::string endPointKey, std::string applicationID,
        foundation::URLSessionConfiguration sessionConfiguration =
            foundation::URLSessionConfiguration::defaultConfiguration());
    ~TervoNativeEventTracker();

    /// FNV-1a (64 bits) of the key's UTF-8 bytes as decimal text: the same in every launch.
    static std::string queueIdentifierForEndPointKey(std::string_view endPointKey);

    bool isValid() const { return isValid_.load(); }
    std::uint64_t dispatchMode() const;
    const std::string& endPointKey() const { return endPointKey_; }
    const std::string& applicationID() const { return applicationID_; }
    std::shared_ptr<TervoNativeEventTrackerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<TervoNativeEventTrackerDelegate> delegate);
    std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig() const;
    const std::shared_ptr<TervoNativeEventQueue>& eventQueue() const { return eventQueue_; }
    /// The running timer, or null.
    std::shared_ptr<foundation::Timer> dispatchTimer() const;

    /// Queues the event (Auto, Manual) or posts it alone (Discrete); nothing once invalid.
    void trackEvent(std::shared_ptr<TervoNativeEvent> event);
    void setDispatchMode(std::uint64_t dispatchMode);
    /// One pass under the old values, then the new threshold and a new timer.
    void updateBatchingConfig(std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig);
    void dispatchEvents() { dispatchEvents(nullptr); }
    /// One pass; `timer` is the firing timer or null.
    void dispatchEvents(foundation::Timer* timer);
    /// A pass unless the mode is Manual.
    void autoDispatchEvents();
    void dispatchEventsInBackground();
    /// Stops the timer and empties the queue.
    void discardEvents();
    /// Stops for good: lets running posts finish, discards the events and deletes the queue file.
    void invalidate();
    void enqueueEvent(std::shared_ptr<TervoNativeEvent> event);
    /// The template with "{topic}" replaced by the first event's topic; nothing without a
    /// template or when the result is no address.
    std::optional<foundation::URL> endPointURLForEvent(const TervoNativeEvent& event);
    /// One post of a non-empty list of one topic.
    void dispatchTopicEvents(const Events& events);
    void createDispatchTimerIfNeeded();
    void stopDispatchTimer();

    TervoNativeEventTracker(const TervoNativeEventTracker&) = delete;
    TervoNativeEventTracker& operator=(const TervoNativeEventTracker&) = delete;

private:
    TervoNativeEventTracker(std::uint64_t dispatchMode,
                            std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfiguration,
                            std::string endPointKey, std::string applicationID,
                            foundation::URLSessionConfiguration sessionConfiguration);
    std::optional<std::string> urlTemplate();

    std::atomic<bool> isValid_{true};
    const std::string endPointKey_;
    const std::string applicationID_;
    std::shared_ptr<foundation::URLSession> dispatchSession_;
    std::shared_ptr<TervoNativeEventQueue> eventQueue_;

    mutable std::mutex mutex_;
    std::uint64_t dispatchMode_;
    std::weak_ptr<TervoNativeEventTrackerDelegate> delegate_;
    std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig_;
    std::weak_ptr<foundation::Timer> dispatchTimer_;
};

}  // namespace tervonativesdk
