/*
 * Holds one endpoint's waiting events in memory and mirrors them to a file. Loading unarchives a
 * whole queue object, then prepare adds what the archive does not carry: the handler, the store
 * and the serial queue, without which no locking or saving method can run. Changes edit queue_
 * inside modifyQueue_ and call saveLocked before leaving it, and the archiver then comes back
 * through encodeWithCoder. Code already on the serial queue must use the fields directly, since a
 * public method would sync onto the queue it is running on.
 */
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"

namespace tervonativesdk {

using foundation::Value;

// Used both for the first read and by prepare, so loading and saving reach the same file.
std::shared_ptr<TervoNativePersistentStore> TervoNativeEventQueue::storeWithIdentifier(const std::string& identifier) {
    return TervoNativePersistentStore::initWithFilename(identifier, std::string("queue"));
}

std::shared_ptr<TervoNativeEventQueue> TervoNativeEventQueue::makeEmpty() {
    return std::shared_ptr<TervoNativeEventQueue>(new TervoNativeEventQueue());
}

std::shared_ptr<TervoNativeEventQueue> TervoNativeEventQueue::queueWithIdentifier(std::string identifier,
                                                                                  std::int32_t dispatchThreshold,
                                                                                  ThresholdHandler thresholdHandler) {
    auto queue = storeWithIdentifier(identifier)->readObject().objectAs<TervoNativeEventQueue>();
    // A file of another queue (a hash collision or a renamed file) starts nothing of its own.
    if (!queue || queue->identifier_ != identifier) queue = makeEmpty();
    // Runs for restored and new queues alike; the caller's threshold replaces the archived one.
    queue->prepare(std::move(identifier), dispatchThreshold, std::move(thresholdHandler));
    return queue;
}

void TervoNativeEventQueue::prepare(std::string identifier, std::int32_t dispatchThreshold,
                                    ThresholdHandler thresholdHandler) {
    identifier_ = std::move(identifier);
    dispatchThreshold_ = dispatchThreshold;
    thresholdHandler_ = std::move(thresholdHandler);
    store_ = storeWithIdentifier(identifier_);
    modifyQueue_ = foundation::DispatchQueue::serial("TervoNativeEventQueue " + identifier_);
}

std::int32_t TervoNativeEventQueue::dispatchThreshold() const {
    return modifyQueue_->syncValue([this] { return dispatchThreshold_; });
}

// Neither saves nor calls the handler: a lowered threshold takes effect at the next pushEvent.
void TervoNativeEventQueue::setDispatchThreshold(std::int32_t threshold) {
    modifyQueue_->sync([this, threshold] { dispatchThreshold_ = threshold; });
}

std::size_t TervoNativeEventQueue::count() const {
    return modifyQueue_->syncValue([this] { return queue_.size(); });
}

TervoNativeEventQueue::Events TervoNativeEventQueue::events() const {
    return modifyQueue_->syncValue([this] { return queue_; });
}

void TervoNativeEventQueue::pushEvent(std::shared_ptr<TervoNativeEvent> event) {
    if (!event) return;
    // Copied inside the section but called after it: the tracker's handler asks this queue for its
    // count and pops from it, which would wait forever if the section were still held.
    ThresholdHandler handler;
    modifyQueue_->sync([&] {
        queue_.insert(queue_.begin(), std::move(event));
        saveLocked();
        // The sign is tested first because a negative value cast to size_t would become huge. With
        // a threshold of 3, the push that brings the size to 3 fires, and so does each later push
        // while the size stays at 3 or more.
        if (dispatchThreshold_ >= 0 && queue_.size() >= static_cast<std::size_t>(dispatchThreshold_))
            handler = thresholdHandler_;
    });
    if (handler) handler();
}

// Skipping the threshold matters: a batch that keeps failing would otherwise start a new pass each
// time it came back.
void TervoNativeEventQueue::pushFailedEvents(const Events& events) {
    if (events.empty()) return;
    modifyQueue_->sync([&] {
        queue_.insert(queue_.begin(), events.begin(), events.end());
        saveLocked();
    });
}

std::shared_ptr<TervoNativeEvent> TervoNativeEventQueue::pop() {
    Events popped = pop(1);
    return popped.empty() ? nullptr : popped.front();
}

// Takes from the tail, where the oldest events sit: from [e5, e4, e3, e2, e1], pop(2) returns [e2,
// e1] and leaves [e5, e4, e3]. An empty result writes no file.
TervoNativeEventQueue::Events TervoNativeEventQueue::pop(std::size_t n) {
    return modifyQueue_->syncValue([&] {
        Events popped;
        if (n == 0 || queue_.empty()) return popped;
        const std::size_t taken = std::min(n, queue_.size());
        popped.assign(queue_.end() - static_cast<std::ptrdiff_t>(taken), queue_.end());
        queue_.erase(queue_.end() - static_cast<std::ptrdiff_t>(taken), queue_.end());
        saveLocked();
        return popped;
    });
}

// With maxCount 2 and the queue [a3, b2, a2, a1, b1], a gets [a3, a2], b gets [b2, b1], a1 stays
// and the count is 4. The first event of a topic always fits, so no returned list is empty and
// nothing is removed only when the queue was empty.
std::map<std::string, TervoNativeEventQueue::Events> TervoNativeEventQueue::popEventsByTopicWithMaxCount(
    std::int32_t maxCount, std::size_t* poppedCount) {
    std::map<std::string, Events> byTopic;
    std::size_t removed = 0;
    modifyQueue_->sync([&] {
        Events kept;
        kept.reserve(queue_.size());
        for (auto& event : queue_) {
            Events& list = byTopic[event->topic()];
            if (maxCount > 0 && list.size() == static_cast<std::size_t>(maxCount)) {
                kept.push_back(std::move(event));
                continue;
            }
            list.push_back(std::move(event));
            ++removed;
        }
        // The loop has left null pointers in queue_, so it must be replaced before saveLocked
        // encodes it.
        queue_ = std::move(kept);
        if (removed > 0) saveLocked();
    });
    if (poppedCount) *poppedCount = removed;
    return byTopic;
}

void TervoNativeEventQueue::removeAllEvents() {
    modifyQueue_->sync([this] {
        queue_.clear();
        saveLocked();
    });
}

void TervoNativeEventQueue::saveQueue() {
    modifyQueue_->sync([this] { saveLocked(); });
}

void TervoNativeEventQueue::saveLocked() const {
    // A failed write leaves the in-memory queue as it is; the next change writes again.
    store_->saveObject(Value::object(std::const_pointer_cast<TervoNativeEventQueue>(shared_from_this())));
}

// Deletes only the stored copy; queue_ keeps its events, and a failed delete is ignored.
void TervoNativeEventQueue::destroy() {
    modifyQueue_->sync([this] { (void)store_->deleteObjectWithError(); });
}

void TervoNativeEventQueue::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    // Runs inside saveLocked, on the serial queue.
    coder.encodeInt32(dispatchThreshold_, "dispatchThreshold");
    coder.encodeObject(Value(identifier_), "identifier");
    Value::Array events;
    events.reserve(queue_.size());
    for (const auto& event : queue_) events.push_back(Value::object(event));
    coder.encodeObject(Value(std::move(events)), "queue");
}

// Without an identifier there is no queue, and queueWithIdentifier then starts an empty one. The
// result still needs prepare before use.
std::shared_ptr<TervoNativeEventQueue> TervoNativeEventQueue::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto identifier = coder.decodeStringForKey("identifier");
    if (!identifier) return nullptr;
    auto queue = makeEmpty();
    queue->identifier_ = std::move(*identifier);
    queue->dispatchThreshold_ = coder.decodeInt32ForKey("dispatchThreshold");
    Value events = coder.decodeObjectOfClasses(
        {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::of<TervoNativeEvent>()}, "queue");
    // Elements that are not events are skipped, which keeps null pointers out of queue_.
    if (const Value::Array* array = events.asArray())
        for (const Value& element : *array)
            if (auto event = element.objectAs<TervoNativeEvent>()) queue->queue_.push_back(std::move(event));
    return queue;
}

}  // namespace tervonativesdk
