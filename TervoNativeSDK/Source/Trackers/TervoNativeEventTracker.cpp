/*
 * Collects events for one endpoint and posts them in batches by topic. trackEvent either posts at
 * once or puts the event in the queue; the timer, the queue's threshold handler or a direct call
 * then leads to dispatchEvents, which takes events out and hands each topic to
 * dispatchTopicEvents. Events leave the queue before their post starts, so the completion has to
 * put them back when the post should be retried. mutex_ guards the mode, delegate, configuration
 * and timer, and is released before calling the delegate or other methods that lock it. The timer
 * runs only while there is an address.
 */
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventTracker.hpp"

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Timer.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/JSONSerialization/NSJSONSerialization+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSURLRequest+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeUtils.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeBatchingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// Decides between putting a batch back and dropping it: 503 and 429 are retried, 404 is not.
bool isRetryableStatus(long status) { return status == 429 || (status >= 500 && status <= 599); }

}  // namespace

// The result names the file on disk, so a change to this calculation would leave events saved
// under the old name unread. Reading bytes as unsigned keeps those above 127 from being
// sign-extended, and the multiplication wraps modulo 2^64.
std::string TervoNativeEventTracker::queueIdentifierForEndPointKey(std::string_view endPointKey) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : endPointKey) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return std::to_string(hash);
}

// A null configuration becomes a default one, and updateBatchingConfig ignores null, so
// batchingConfig_ can be used without a check.
TervoNativeEventTracker::TervoNativeEventTracker(
    std::uint64_t dispatchMode, std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfiguration,
    std::string endPointKey, std::string applicationID, foundation::URLSessionConfiguration sessionConfiguration)
    : endPointKey_(std::move(endPointKey)),
      applicationID_(std::move(applicationID)),
      dispatchSession_(foundation::URLSession::create(std::move(sessionConfiguration))),
      dispatchMode_(dispatchMode),
      batchingConfig_(batchingConfiguration ? std::move(batchingConfiguration)
                                            : std::make_shared<TervoNativeBatchingConfiguration>()) {}

std::shared_ptr<TervoNativeEventTracker> TervoNativeEventTracker::initWithDispatchMode(
    std::uint64_t dispatchMode, std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfiguration,
    std::string endPointKey, std::string applicationID, foundation::URLSessionConfiguration sessionConfiguration) {
    std::shared_ptr<TervoNativeEventTracker> tracker(
        new TervoNativeEventTracker(dispatchMode, std::move(batchingConfiguration), std::move(endPointKey),
                                    std::move(applicationID), std::move(sessionConfiguration)));
    // The queue keeps this handler and the tracker keeps the queue, so a strong pointer here would
    // form a cycle and the tracker would never be destroyed.
    std::weak_ptr<TervoNativeEventTracker> weak = tracker;
    tracker->eventQueue_ = TervoNativeEventQueue::queueWithIdentifier(
        queueIdentifierForEndPointKey(tracker->endPointKey_), tracker->batchingConfig_->autoBatchSize(), [weak] {
            if (auto strong = weak.lock()) strong->autoDispatchEvents();
        });
    tracker->createDispatchTimerIfNeeded();
    return tracker;
}

// The run loop keeps a scheduled timer alive by itself, so it has to be invalidated here. Posts
// already running may still finish; their completions hold what they need without the tracker.
TervoNativeEventTracker::~TervoNativeEventTracker() {
    if (auto timer = dispatchTimer_.lock()) timer->invalidate();
    dispatchSession_->finishTasksAndInvalidate();
}

std::uint64_t TervoNativeEventTracker::dispatchMode() const {
    std::lock_guard lock(mutex_);
    return dispatchMode_;
}

std::shared_ptr<TervoNativeEventTrackerDelegate> TervoNativeEventTracker::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void TervoNativeEventTracker::setDelegate(std::weak_ptr<TervoNativeEventTrackerDelegate> delegate) {
    {
        // The lock ends with this block because createDispatchTimerIfNeeded takes the same
        // non-recursive mutex.
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    // The delegate gives the address, and with one the timer starts.
    createDispatchTimerIfNeeded();
}

std::shared_ptr<const TervoNativeBatchingConfiguration> TervoNativeEventTracker::batchingConfig() const {
    std::lock_guard lock(mutex_);
    return batchingConfig_;
}

std::shared_ptr<foundation::Timer> TervoNativeEventTracker::dispatchTimer() const {
    std::lock_guard lock(mutex_);
    auto timer = dispatchTimer_.lock();
    return timer && timer->isValid() ? timer : nullptr;
}

void TervoNativeEventTracker::trackEvent(std::shared_ptr<TervoNativeEvent> event) {
    if (!isValid() || !event) return;
    if (dispatchMode() == static_cast<std::uint64_t>(TervoNativeDispatchMode::Discrete)) {
        dispatchTopicEvents({std::move(event)});
        return;
    }
    logger()->logMessage("Enqueuing event '%@' for end point %@", event->topic(), endPointKey_);
    // Comes before the enqueue on purpose of order: the push may reach the threshold and run a
    // pass that empties the queue and stops the timer. Done afterwards, this call would start a
    // timer again with nothing waiting.
    createDispatchTimerIfNeeded();
    enqueueEvent(std::move(event));
}

void TervoNativeEventTracker::setDispatchMode(std::uint64_t dispatchMode) {
    {
        std::lock_guard lock(mutex_);
        dispatchMode_ = dispatchMode;
    }
    // A value outside the enum is stored but matches no case, so the timer stays as it was.
    switch (static_cast<TervoNativeDispatchMode>(dispatchMode)) {
        case TervoNativeDispatchMode::Auto:
            createDispatchTimerIfNeeded();
            break;
        case TervoNativeDispatchMode::Discrete:
            stopDispatchTimer();
            // Later events bypass the queue in this mode, so those already waiting are sent now.
            dispatchEvents();
            break;
        case TervoNativeDispatchMode::Manual:
            stopDispatchTimer();
            break;
    }
}

void TervoNativeEventTracker::updateBatchingConfig(
    std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig) {
    if (!batchingConfig) return;
    // Must stop first: createDispatchTimerIfNeeded keeps a valid timer, which would go on with the
    // old interval.
    stopDispatchTimer();
    dispatchEvents();
    // Read before the move below, which leaves batchingConfig null.
    const std::int32_t threshold = batchingConfig->autoBatchSize();
    {
        std::lock_guard lock(mutex_);
        batchingConfig_ = std::move(batchingConfig);
    }
    eventQueue_->setDispatchThreshold(threshold);
    createDispatchTimerIfNeeded();
}

void TervoNativeEventTracker::dispatchEvents(foundation::Timer* timer) {
    if (!isValid()) return;
    // Events wait in the queue, without a timer, until the settings give their key an address.
    if (!urlTemplate()) {
        stopDispatchTimer();
        if (eventQueue_->count() > 0)
            logger()->logMessage("Missing URL for tracking event with end point '%@'.", endPointKey_);
        return;
    }
    // Taken before the pop so the two counts can be compared. With five events of one topic and a
    // maximum of 2, taken is 2 and length 5: the timer keeps running and the other three wait for
    // later passes. When everything was taken the timer stops, and the next tracked event can
    // start it again.
    const std::size_t length = eventQueue_->count();
    std::size_t taken = 0;
    auto byTopic = eventQueue_->popEventsByTopicWithMaxCount(batchingConfig()->maxEventsPerRequest(), &taken);
    if (taken == length) stopDispatchTimer();
    logger()->logMessage("Dispatching %lu total events (%lu topics, in queue %lu) to end point '%@', from timer: %@",
                         taken, byTopic.size(), length, endPointKey_, timer ? "yes" : "no");
    for (const auto& [topic, events] : byTopic) {
        logger()->logMessage("Dispatching %lu events (max %d) for topic '%@'", events.size(),
                             batchingConfig()->maxEventsPerRequest(), topic);
        dispatchTopicEvents(events);
    }
}

// Reached from the queue's threshold handler, so the pass runs on the thread that pushed the
// event.
void TervoNativeEventTracker::autoDispatchEvents() {
    if (dispatchMode() != static_cast<std::uint64_t>(TervoNativeDispatchMode::Manual)) dispatchEvents();
}

void TervoNativeEventTracker::dispatchEventsInBackground() {
    if (dispatchMode() == static_cast<std::uint64_t>(TervoNativeDispatchMode::Manual)) return;
    logger()->logMessage("Dispatching pending events in background");
    dispatchEvents();
}

void TervoNativeEventTracker::discardEvents() {
    stopDispatchTimer();
    eventQueue_->removeAllEvents();
}

// The flag goes first so that later trackEvent and dispatchEvents calls return before they create
// a task on the invalidated session. The file is deleted last, because discarding the events saves
// the emptied queue and would write the file again.
void TervoNativeEventTracker::invalidate() {
    isValid_.store(false);
    dispatchSession_->finishTasksAndInvalidate();
    discardEvents();
    eventQueue_->destroy();
}

// Checks neither validity nor mode. A push that reaches the threshold can run a whole pass before
// this returns.
void TervoNativeEventTracker::enqueueEvent(std::shared_ptr<TervoNativeEvent> event) {
    eventQueue_->pushEvent(std::move(event));
}

// The delegate is called through a strong pointer and without mutex_ held, so it stays alive
// during the call and may use the tracker's getters.
std::optional<std::string> TervoNativeEventTracker::urlTemplate() {
    auto target = delegate();
    if (!target) return std::nullopt;
    return target->eventTracker(*this, endPointKey_);
}

std::optional<foundation::URL> TervoNativeEventTracker::endPointURLForEvent(const TervoNativeEvent& event) {
    auto text = urlTemplate();
    if (!text) return std::nullopt;
    const std::string_view placeholder = TervoNativeEventTrackerTopicURLPlaceholder;
    // The search resumes behind the inserted topic. For "/t/{topic}" and the topic "view", the
    // match is at 3 and the next search starts at 7. Starting again at 3 would never end for a
    // topic that itself contains the placeholder.
    for (std::size_t at = text->find(placeholder); at != std::string::npos;
         at = text->find(placeholder, at + event.topic().size()))
        text->replace(at, placeholder.size(), event.topic());
    auto url = foundation::URL::create(*text);
    // Text such as "/t/view" can parse as a relative URL, but without a scheme it cannot be posted
    // to.
    if (!url || !url->scheme()) return std::nullopt;
    return url;
}

// The first event supplies topic and address for the whole batch, so callers must pass events of
// one topic. Events that can be encoded go into a single request; its completion decides whether
// they return to the queue.
void TervoNativeEventTracker::dispatchTopicEvents(const Events& batch) {
    if (batch.empty()) return;
    const std::string topic = batch.front()->topic();
    auto url = endPointURLForEvent(*batch.front());
    if (!url) {
        logger()->logMessage("Missing URL for tracking event with end point '%@'.", endPointKey_);
        // An address that is not one waits like a missing one: queued, without a timer.
        stopDispatchTimer();
        // This push does not call the threshold handler; if it did, a full queue would start
        // another pass with the same unusable address, and so on without end.
        eventQueue_->pushFailedEvents(batch);
        return;
    }

    // Each event is encoded alone, so one that has no JSON form (a NaN, a text that is
    // not UTF-8) is dropped by itself instead of leaving the whole batch without a body.
    Events events;
    events.reserve(batch.size());
    Value::Array wire;
    wire.reserve(batch.size());
    std::string json = "[";
    for (const auto& event : batch) {
        Value::Dictionary one = event->zba_jsonDictionary();
        // An event rebuilt from an old archive while no core ran lacks the id; it is this tracker's.
        if (!one.contains("appId")) one.set("appId", applicationID_);
        Value dictionary(std::move(one));
        auto encoded = zba_dataWithJSONObject(dictionary);
        if (!encoded) {
            logger()->logMessage("Dropping event '%@' that cannot be encoded as JSON.", topic);
            continue;
        }
        // Tests the events accepted so far, not the loop position: if the first of three cannot be
        // encoded, the result is still "[second,third]" with no leading comma.
        if (!events.empty()) json += ',';
        json.append(encoded->view());
        events.push_back(event);
        wire.push_back(std::move(dictionary));
    }
    // Nothing could be encoded, so no request is made and the batch does not return to the queue.
    if (events.empty()) return;
    json += ']';
    // Serves the log line only; the request carries the json text.
    Value body(std::move(wire));
    auto request = zba_postRequestWithURL(*url, foundation::Data(json), applicationID_);
    if (logger()->isEnabled())
        logger()->logMessage("***Sending event '%@' with payload: %@", topic, body.description());

    const auto& application = uikit::UIApplication::sharedApplication();
    // The expiration handler is created before beginBackgroundTask returns the id, so it reads it
    // from this shared cell. The cell is atomic because the handler and the post's completion can
    // run on different threads.
    auto taskId = std::make_shared<std::atomic<uikit::UIBackgroundTaskIdentifier>>(uikit::UIBackgroundTaskInvalid);
    taskId->store(application->beginBackgroundTask("[TervoNative] dispatch '" + topic + "'", [taskId] {
        const auto id = taskId->load();
        logger()->logMessage("Ended background task %lu: expired", id);
        uikit::UIApplication::sharedApplication()->endBackgroundTask(id);
    }));
    logger()->logMessage("Created bgTaskId %lu for topic '%@'", taskId->load(), topic);

    // A running post does not keep the tracker alive. The queue, key and topic are captured
    // separately so that the completion never needs the tracker itself.
    std::weak_ptr<TervoNativeEventTracker> weak = weak_from_this();
    auto queue = eventQueue_;
    auto key = endPointKey_;
    auto task = dispatchSession_->dataTask(request, [weak, queue, key, topic, events, taskId](
                                                        std::optional<foundation::Data>,
                                                        std::shared_ptr<const foundation::URLResponse> response,
                                                        foundation::ErrorPtr error) {
        auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
        const long status = http ? http->statusCode() : 0;
        // Once the tracker is gone, failed events are not put back. A newer tracker for the same
        // key would have its own queue object on the same file, and a late save from this one
        // would replace its contents.
        const bool tracked = !weak.expired();
        if (error) {
            logger()->logMessage("Failed to dispatch events '%@' to end point '%@': '%@'.", topic, key,
                                 error->localizedDescription());
            if (tracked) queue->pushFailedEvents(events);
        } else if (http && isRetryableStatus(status)) {
            logger()->logMessage("Failed to dispatch events '%@' to end point '%@': status %ld, retrying later.", topic,
                                 key, status);
            if (tracked) queue->pushFailedEvents(events);
        } else if (http && (status < 200 || status > 299)) {
            logger()->logMessage("Dropping events '%@' refused by end point '%@' with status %ld.", topic, key, status);
        } else {
            logger()->logMessage("Events '%@' dispatched to end point '%@'.", topic, key);
        }
        // Ended after any events are put back, so the queue is saved while the background task
        // still gives the app time to run.
        const auto id = taskId->load();
        logger()->logMessage("Ended background task %lu: ok", id);
        uikit::UIApplication::sharedApplication()->endBackgroundTask(id);
    });
    // A data task is created suspended; without this call nothing is sent and the completion does
    // not run.
    task->resume();
}

// Safe to call repeatedly: it does nothing when a valid timer exists, outside Auto mode, with an
// interval of zero or less, without an address or in the background. The lock is dropped in the
// middle because urlTemplate locks mutex_ itself and calls the delegate.
void TervoNativeEventTracker::createDispatchTimerIfNeeded() {
    double interval = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto timer = dispatchTimer_.lock(); timer && timer->isValid()) return;
        if (dispatchMode_ != static_cast<std::uint64_t>(TervoNativeDispatchMode::Auto)) return;
        interval = batchingConfig_->autoTimeInterval();
    }
    if (interval <= 0) return;
    // Without an address a pass could only put the events back.
    if (!urlTemplate()) return;
    if (TervoNativeUtils::applicationState() == kBackgroundState) return;

    std::weak_ptr<TervoNativeEventTracker> weak = weak_from_this();
    auto timer = foundation::Timer::create(interval, true, [weak](foundation::Timer& fired) {
        if (auto strong = weak.lock()) strong->dispatchEvents(&fired);
    });
    // Lets the system shift each firing to group wake-ups: an interval of 30 seconds may fire up
    // to 3 seconds late.
    timer->setTolerance(interval / 10);
    {
        std::lock_guard lock(mutex_);
        // Checked again because another thread may have installed a timer while the lock was
        // released. The one made here is then discarded before it reaches the run loop.
        if (auto running = dispatchTimer_.lock(); running && running->isValid()) return;
        dispatchTimer_ = timer;
    }
    // From here the run loop owns the timer; dispatchTimer_ is weak, and until this call only the
    // local pointer keeps it alive.
    foundation::RunLoop::main().addTimer(timer);
}

// Detaches the timer under the lock and invalidates it outside. Invalidating also makes the run
// loop release it; without a timer this does nothing.
void TervoNativeEventTracker::stopDispatchTimer() {
    std::shared_ptr<foundation::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = dispatchTimer_.lock();
        dispatchTimer_.reset();
    }
    if (timer) timer->invalidate();
}

}  // namespace tervonativesdk
