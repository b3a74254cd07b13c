#pragma once
// A persisted list of events for one endpoint key, newest first, rewritten
// whole to "<identifier>.queue" in the documents folder after every change.
// Every read and change runs on the queue's own serial dispatch queue; the
// threshold handler runs after that section, on the pushing thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class DispatchQueue;
class NSKeyedArchiver;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace tervonativesdk {

class TervoNativeEvent;
class TervoNativePersistentStore;

class TervoNativeEventQueue : public std::enable_shared_from_this<TervoNativeEventQueue> {
public:
    using Events = std::vector<std::shared_ptr<TervoNativeEvent>>;
    using ThresholdHandler = std::function<void()>;

    /// The queue stored for `identifier` with the given threshold and handler, or a new, empty one.
    static std::shared_ptr<TervoNativeEventQueue> queueWithIdentifier(std::string identifier,
                                                                      std::int32_t dispatchThreshold,
                                                                      ThresholdHandler thresholdHandler);
    static std::shared_ptr<TervoNativePersistentStore> storeWithIdentifier(const std::string& identifier);

    const std::string& identifier() const { return identifier_; }
    std::int32_t dispatchThreshold() const;
    void setDispatchThreshold(std::int32_t threshold);
    std::size_t count() const;
    /// A copy of the events, newest first.
    Events events() const;

    /// Inserts at the front and saves; then calls the handler when the queue holds at least the
    /// threshold (0 triggers on every push, a negative threshold never).
    void pushEvent(std::shared_ptr<TervoNativeEvent> event);
    /// Puts the list back at the front in its own order and saves; no threshold check.
    void pushFailedEvents(const Events& events);
    /// Removes and returns the oldest event; null when empty.
    std::shared_ptr<TervoNativeEvent> pop();
    /// Removes and returns the `n` oldest events (all when fewer), in queue order.
    Events pop(std::size_t n);
    /// Takes, walking from the newest, up to `maxCount` events per topic (all when `maxCount`
    /// <= 0); each list is newest first. `poppedCount` receives how many were taken.
    std::map<std::string, Events> popEventsByTopicWithMaxCount(std::int32_t maxCount, std::size_t* poppedCount);
    void removeAllEvents();
    /// Writes the whole queue object to its file, replacing it.
    void saveQueue();
    /// Deletes the file.
    void destroy();

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    static std::shared_ptr<TervoNativeEventQueue> initWithCoder(foundation::NSKeyedUnarchiver& coder);

    TervoNativeEventQueue(const TervoNativeEventQueue&) = delete;
    TervoNativeEventQueue& operator=(const TervoNativeEventQueue&) = delete;

private:
    // Made only by queueWithIdentifier and initWithCoder: saving archives the queue through a shared pointer.
    TervoNativeEventQueue() = default;
    static std::shared_ptr<TervoNativeEventQueue> makeEmpty();

    void prepare(std::string identifier, std::int32_t dispatchThreshold, ThresholdHandler thresholdHandler);
    void saveLocked() const;

    std::string identifier_;
    std::int32_t dispatchThreshold_ = 0;
    ThresholdHandler thresholdHandler_;
    Events queue_;  // index 0 is the newest
    std::shared_ptr<TervoNativePersistentStore> store_;
    std::shared_ptr<foundation::DispatchQueue> modifyQueue_;
};

}  // namespace tervonativesdk
