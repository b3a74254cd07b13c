#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Timer.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeBatchingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventTracker.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using foundation::Value;

namespace {

std::shared_ptr<TervoNativeEvent> event(const std::string& topic, int n) {
    return TervoNativeEvent::standardEventWithTopic(topic, Value::Dictionary{{"n", n}}, {}, "quelmo-ios");
}

// The "n" of every event in a posted array, in array order.
std::vector<int> numbers(const Value& body) {
    std::vector<int> result;
    if (const Value::Array* array = body.asArray())
        for (const Value& wire : *array)
            result.push_back(static_cast<int>(wire["messageData"]["n"].asInt64().value_or(-1)));
    return result;
}

std::vector<int> numbers(const TervoNativeEventQueue::Events& events) {
    std::vector<int> result;
    for (const auto& e : events) result.push_back(static_cast<int>((*e->payload())["n"].asInt64().value_or(-1)));
    return result;
}

std::vector<int> range(int from, int to) {  // descending: from-1 down to `to`, as queues hold them
    std::vector<int> result;
    for (int i = from - 1; i >= to; --i) result.push_back(i);
    return result;
}

class Endpoints : public TervoNativeEventTrackerDelegate {
public:
    std::optional<std::string> address;
    std::optional<std::string> eventTracker(const TervoNativeEventTracker&, const std::string&) override {
        return address;
    }
};

std::shared_ptr<TervoNativeBatchingConfiguration> batching(Value::Dictionary values) {
    return TervoNativeBatchingConfiguration::initWithDictionary(std::move(values));
}

class TervoNativeEventTrackerTest : public tervotest::ClockedTest {
protected:
    tervotest::EventServer server;
    std::shared_ptr<Endpoints> endpoints = std::make_shared<Endpoints>();

    void SetUp() override { endpoints->address = server.eventsTemplate(); }

    std::shared_ptr<TervoNativeEventTracker> tracker(
        std::shared_ptr<const TervoNativeBatchingConfiguration> config = nullptr,
        TervoNativeDispatchMode mode = TervoNativeDispatchMode::Auto, const std::string& key = "default") {
        auto t = TervoNativeEventTracker::initWithDispatchMode(static_cast<std::uint64_t>(mode), std::move(config), key,
                                                               "quelmo-ios");
        t->setDelegate(endpoints);
        return t;
    }

    // Queues "srp" events 0 to count - 1 as if tracked one by one, in one write: the queue is
    // rewritten whole on every push, which makes hundreds of single pushes slow.
    static void preload(TervoNativeEventTracker& t, int count) {
        TervoNativeEventQueue::Events events;
        for (int i = count - 1; i >= 0; --i) events.push_back(event("srp", i));
        t.eventQueue()->pushFailedEvents(events);
    }

    // Every post begun has ended (its completion ran) and `posts` arrived.
    void waitForPosts(std::size_t posts) {
        ASSERT_TRUE(clock.runUntil([&] {
            return server.postCount() >= posts &&
                   uikit::UIApplication::sharedApplication()->backgroundTaskNames().empty();
        }));
    }
};

}  // namespace

TEST(TervoNativeBatchingConfiguration, ValuesFromTheDictionaryWithDefaultsForTheRest) {
    struct Case {
        std::optional<Value::Dictionary> values;
        std::int32_t size;
        double interval;
        std::int32_t most;
    } cases[] = {
        {std::nullopt, 150, 15, 300},
        {Value::Dictionary{{"batchSize", 10}}, 10, 15, 300},
        {Value::Dictionary{{"batchSize", "20"}, {"timeInterval", "2.5"}, {"maxBatchSize", "many"}}, 20, 2.5, 0},
        {Value::Dictionary{{"batchSize", nullptr}, {"timeInterval", true}, {"maxBatchSize", 0}}, 150, 15, 0},
    };
    for (const auto& c : cases) {
        auto config = TervoNativeBatchingConfiguration::initWithDictionary(c.values);
        EXPECT_EQ(config->autoBatchSize(), c.size);
        EXPECT_EQ(config->autoTimeInterval(), c.interval);
        EXPECT_EQ(config->maxEventsPerRequest(), c.most);
    }
}

TEST(TervoNativeEventQueue, PopsTakeTheOldestAndFailedEventsReturnToTheFront) {
    auto queue = TervoNativeEventQueue::queueWithIdentifier("pops", -1, nullptr);
    for (int i = 0; i < 5; ++i) queue->pushEvent(event("srp", i));
    EXPECT_EQ(numbers(queue->events()), range(5, 0)) << "newest first";
    EXPECT_EQ(numbers({queue->pop()}), std::vector<int>{0});
    EXPECT_EQ(numbers(queue->pop(2)), (std::vector<int>{2, 1}));
    EXPECT_TRUE(queue->pop(0).empty());
    queue->pushFailedEvents({event("srp", 8), event("srp", 9)});
    EXPECT_EQ(numbers(queue->events()), (std::vector<int>{8, 9, 4, 3}));
    EXPECT_EQ(numbers(queue->pop(10)), (std::vector<int>{8, 9, 4, 3}));
    EXPECT_FALSE(queue->pop());
}

TEST(TervoNativeEventQueue, ReopenedQueueHasTheStoredEventsAndADamagedFileStartsEmpty) {
    {
        auto queue = TervoNativeEventQueue::queueWithIdentifier("kept", 150, nullptr);
        for (int i = 0; i < 3; ++i) queue->pushEvent(event("pdp", i));
    }
    auto reopened = TervoNativeEventQueue::queueWithIdentifier("kept", 7, nullptr);
    EXPECT_EQ(numbers(reopened->events()), range(3, 0));
    EXPECT_EQ(reopened->dispatchThreshold(), 7) << "the given threshold replaces the stored one";

    auto store = TervoNativeEventQueue::storeWithIdentifier("damaged");
    ASSERT_TRUE(foundation::FileManager::defaultManager()
                    .writeAtomically(store->url().path(), std::string_view("not an archive"))
                    .ok());
    auto damaged = TervoNativeEventQueue::queueWithIdentifier("damaged", 150, nullptr);
    EXPECT_EQ(damaged->count(), 0u);
    damaged->pushEvent(event("pdp", 1));
    EXPECT_EQ(TervoNativeEventQueue::queueWithIdentifier("damaged", 150, nullptr)->count(), 1u)
        << "the next save overwrites the damaged file";
}

TEST(TervoNativeEventQueue, ThresholdHandlerRunsOnceTheQueueReachesIt) {
    const std::pair<std::int32_t, std::vector<int>> cases[] = {
        {3, {0, 0, 1, 1}}, {0, {1, 1, 1, 1}}, {-1, {0, 0, 0, 0}}};
    int identifier = 0;
    for (const auto& [threshold, expected] : cases) {
        int calls = 0;
        auto queue = TervoNativeEventQueue::queueWithIdentifier("threshold" + std::to_string(identifier++), threshold,
                                                                [&] { ++calls; });
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            const int before = calls;
            queue->pushEvent(event("srp", i));
            seen.push_back(calls - before);
        }
        EXPECT_EQ(seen, expected) << "threshold " << threshold;
    }
}

TEST(TervoNativeEventQueue, TakingByTopicKeepsTheOldestBeyondTheMaximum) {
    auto queue = TervoNativeEventQueue::queueWithIdentifier("topics", -1, nullptr);
    for (int i = 0; i < 5; ++i) queue->pushEvent(event(i % 2 ? "pdp" : "srp", i));
    std::size_t popped = 0;
    auto byTopic = queue->popEventsByTopicWithMaxCount(2, &popped);
    EXPECT_EQ(popped, 4u);
    EXPECT_EQ(numbers(byTopic["srp"]), (std::vector<int>{4, 2}));
    EXPECT_EQ(numbers(byTopic["pdp"]), (std::vector<int>{3, 1}));
    EXPECT_EQ(numbers(queue->events()), std::vector<int>{0});
    EXPECT_EQ(queue->popEventsByTopicWithMaxCount(0, &popped)["srp"].size(), 1u);
}

TEST_F(TervoNativeEventTrackerTest, OnePassPostsTheNewestOfEachTopicAndKeepsTheOldestWithTheTimerRunning) {
    auto t = tracker(batching({{"batchSize", 1000}}));
    preload(*t, 320);
    for (int i = 0; i < 5; ++i) t->trackEvent(event("pdp", i));
    ASSERT_TRUE(t->dispatchTimer());
    EXPECT_EQ(t->dispatchTimer()->timeInterval(), 15);
    EXPECT_DOUBLE_EQ(t->dispatchTimer()->tolerance(), 1.5);
    EXPECT_EQ(server.postCount(), 0u) << "below the threshold nothing goes";

    t->dispatchEvents();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(2));
    std::map<std::string, std::vector<int>> posted;
    for (const auto& post : server.posts()) {
        posted[post.path] = numbers(post.body);
        EXPECT_EQ(post.appId, "quelmo-ios");
    }
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted["/events/srp"], range(320, 20)) << "the 300 newest, newest first";
    EXPECT_EQ(posted["/events/pdp"], range(5, 0));
    EXPECT_EQ(numbers(t->eventQueue()->events()), range(20, 0)) << "the 20 oldest wait";
    EXPECT_TRUE(t->dispatchTimer()) << "the queue is not empty, so the timer keeps running";

    clock.advance(15);
    ASSERT_NO_FATAL_FAILURE(waitForPosts(3));
    EXPECT_EQ(numbers(server.posts()[2].body), range(20, 0)) << "the timer sends the rest";
    EXPECT_FALSE(t->dispatchTimer()) << "a pass that empties the queue stops the timer";
    t->trackEvent(event("srp", 1));
    EXPECT_TRUE(t->dispatchTimer()) << "the next event starts it again";
}

TEST_F(TervoNativeEventTrackerTest, TheHundredFiftiethEventStartsADispatchTheHundredFortyNinthDoesNot) {
    auto t = tracker();
    for (int i = 0; i < 149; ++i) t->trackEvent(event("srp", i));
    EXPECT_EQ(t->eventQueue()->count(), 149u);
    t->trackEvent(event("srp", 149));
    EXPECT_EQ(t->eventQueue()->count(), 0u);
    ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
    EXPECT_EQ(numbers(server.posts()[0].body), range(150, 0));
}

TEST_F(TervoNativeEventTrackerTest, MaximumOfZeroTakesAllEventsOfATopicIntoOneRequest) {
    auto t = tracker(batching({{"batchSize", 1000}, {"maxBatchSize", 0}}));
    preload(*t, 320);
    t->dispatchEvents();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
    EXPECT_EQ(numbers(server.posts()[0].body).size(), 320u);
    EXPECT_EQ(t->eventQueue()->count(), 0u);
}

TEST_F(TervoNativeEventTrackerTest, ZeroIntervalRunsNoTimerAndAnEmptyPassStopsOne) {
    auto untimed = tracker(batching({{"timeInterval", 0}}), TervoNativeDispatchMode::Auto, "untimed");
    untimed->trackEvent(event("srp", 1));
    EXPECT_FALSE(untimed->dispatchTimer());

    auto timed = tracker(nullptr, TervoNativeDispatchMode::Auto, "timed");
    ASSERT_TRUE(timed->dispatchTimer()) << "a tracker starts its timer";
    timed->dispatchEvents();
    EXPECT_FALSE(timed->dispatchTimer());
    EXPECT_EQ(server.postCount(), 0u);
}

TEST_F(TervoNativeEventTrackerTest, WithoutAnAddressEventsWaitWithoutATimerUntilTheSettingsGiveOne) {
    endpoints->address.reset();
    auto t = tracker();
    t->trackEvent(event("srp", 1));
    EXPECT_FALSE(t->dispatchTimer()) << "no address, no timer";
    clock.advance(45);
    t->dispatchEvents();
    EXPECT_EQ(t->eventQueue()->count(), 1u) << "the event stays queued";
    EXPECT_FALSE(t->dispatchTimer());

    endpoints->address = server.eventsTemplate();
    t->updateBatchingConfig(std::make_shared<TervoNativeBatchingConfiguration>());
    waitForPosts(1);
    EXPECT_EQ(numbers(server.posts()[0].body), std::vector<int>{1});
    EXPECT_TRUE(t->dispatchTimer()) << "with an address the timer runs again";
}

TEST_F(TervoNativeEventTrackerTest, RetryableFailuresReturnToTheFrontAndOtherRefusalsAreDropped) {
    struct Case {
        int status;  // 0: no answer at all
        bool kept;
    } cases[] = {{0, true}, {500, true}, {503, true}, {429, true}, {400, false}, {404, false}, {200, false}};
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto t = tracker(batching({{"batchSize", 1000}}), TervoNativeDispatchMode::Auto, "k" + std::to_string(key++));
        if (c.status == 0)
            endpoints->address = "http://127.0.0.1:1/events/{topic}";
        else
            endpoints->address = server.eventsTemplate();
        server.setPostStatus(c.status);
        for (int i = 0; i < 3; ++i) t->trackEvent(event("srp", i));
        const std::size_t before = server.postCount();
        t->dispatchEvents();
        // No look at the queue here: a refused connection can hand the events back before it.
        ASSERT_NO_FATAL_FAILURE(waitForPosts(c.status == 0 ? before : before + 1));
        EXPECT_EQ(numbers(t->eventQueue()->events()), c.kept ? range(3, 0) : std::vector<int>{});
        t->trackEvent(event("srp", 3));
        if (c.kept) {
            EXPECT_EQ(numbers(t->eventQueue()->events()), range(4, 0)) << "kept events stand behind new ones";
        }
    }
}

TEST_F(TervoNativeEventTrackerTest, DiscretePostsEachEventAloneAndQueuesOnlyAFailedOne) {
    auto t = tracker(nullptr, TervoNativeDispatchMode::Discrete);
    EXPECT_FALSE(t->dispatchTimer());
    t->trackEvent(event("pdp", 1));
    EXPECT_EQ(t->eventQueue()->count(), 0u);
    ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
    EXPECT_EQ(server.posts()[0].path, "/events/pdp");
    EXPECT_EQ(numbers(server.posts()[0].body), std::vector<int>{1}) << "one event is still an array";

    server.setPostStatus(500);
    t->trackEvent(event("pdp", 2));
    ASSERT_NO_FATAL_FAILURE(waitForPosts(2));
    EXPECT_EQ(numbers(t->eventQueue()->events()), std::vector<int>{2});

    server.setPostStatus(200);
    t->dispatchEventsInBackground();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(3));
    EXPECT_EQ(numbers(server.posts()[2].body), std::vector<int>{2});
    EXPECT_EQ(t->eventQueue()->count(), 0u);
}

TEST_F(TervoNativeEventTrackerTest, ManualSendsOnlyWhenAskedAndSwitchingToDiscreteSendsTheQueue) {
    auto t = tracker(batching({{"batchSize", 2}}), TervoNativeDispatchMode::Manual);
    for (int i = 0; i < 3; ++i) t->trackEvent(event("srp", i));
    t->dispatchEventsInBackground();
    clock.advance(60);
    EXPECT_FALSE(t->dispatchTimer());
    EXPECT_EQ(t->eventQueue()->count(), 3u) << "neither threshold, timer nor background sends";
    t->dispatchEvents();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
    EXPECT_EQ(numbers(server.posts()[0].body), range(3, 0));

    t->trackEvent(event("srp", 7));
    t->setDispatchMode(static_cast<std::uint64_t>(TervoNativeDispatchMode::Discrete));
    ASSERT_NO_FATAL_FAILURE(waitForPosts(2));
    EXPECT_EQ(numbers(server.posts()[1].body), std::vector<int>{7});
    t->setDispatchMode(static_cast<std::uint64_t>(TervoNativeDispatchMode::Auto));
    EXPECT_TRUE(t->dispatchTimer());
}

TEST_F(TervoNativeEventTrackerTest, AnEventWithoutJSONFormIsDroppedAloneAndTheRestOfTheBatchIsPosted) {
    auto t = tracker(nullptr, TervoNativeDispatchMode::Manual);
    auto unencodable = [](Value value) {
        return TervoNativeEvent::standardEventWithTopic("srp", Value::Dictionary{{"n", -1}, {"bad", std::move(value)}},
                                                        {}, "quelmo-ios");
    };
    t->trackEvent(event("srp", 0));
    t->trackEvent(unencodable(std::nan("")));
    t->trackEvent(event("srp", 1));
    t->trackEvent(unencodable(std::numeric_limits<double>::infinity()));
    t->trackEvent(event("srp", 2));
    t->dispatchEvents();
    waitForPosts(1);
    ASSERT_EQ(server.posts().size(), 1u);
    EXPECT_EQ(numbers(server.posts()[0].body), range(3, 0));
    EXPECT_EQ(t->eventQueue()->count(), 0u) << "the dropped events do not return to the queue";

    // A batch of nothing but such events posts nothing.
    t->trackEvent(unencodable(std::nan("")));
    t->dispatchEvents();
    ASSERT_TRUE(clock.runUntil([&] { return t->eventQueue()->count() == 0; }));
    EXPECT_EQ(server.postCount(), 1u);
}

TEST_F(TervoNativeEventTrackerTest, NothingIsLostOrDuplicatedAcrossARestart) {
    endpoints->address.reset();  // first launch: no settings yet
    {
        auto first = tracker(batching({{"batchSize", 100}}));
        for (int i = 0; i < 6; ++i) first->trackEvent(event("srp", i));
        first->dispatchEvents();
        EXPECT_EQ(first->eventQueue()->count(), 6u) << "without an address the events wait";

        endpoints->address = server.eventsTemplate();
        server.setPostStatus(502);
        first->dispatchEvents();
        ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
        EXPECT_EQ(first->eventQueue()->count(), 6u);
        first->trackEvent(event("pdp", 6));
        first->stopDispatchTimer();
        EXPECT_EQ(first->eventQueue()->count(), 7u);
    }
    server.setPostStatus(200);
    auto second = tracker(batching({{"batchSize", 100}}));
    EXPECT_EQ(second->eventQueue()->count(), 7u) << "the next launch finds the queue";
    second->dispatchEvents();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(3));
    std::multiset<int> delivered;
    for (std::size_t i = 1; i < server.posts().size(); ++i)
        for (int n : numbers(server.posts()[i].body)) delivered.insert(n);
    EXPECT_EQ(delivered, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(TervoNativeEventTracker::queueIdentifierForEndPointKey("default"),
              TervoNativeEventTracker::queueIdentifierForEndPointKey(std::string("default")));
}

TEST_F(TervoNativeEventTrackerTest, TemplateWithoutPlaceholderServesEveryTopicAndInvalidateDeletesTheFile) {
    endpoints->address = server.url("/events/all");
    auto t = tracker(batching({{"batchSize", 1000}}));
    t->trackEvent(event("srp", 1));
    t->trackEvent(event("pdp", 2));
    t->dispatchEvents();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(2));
    for (const auto& post : server.posts()) EXPECT_EQ(post.path, "/events/all");

    t->trackEvent(event("srp", 3));
    const auto path = TervoNativeEventQueue::storeWithIdentifier(t->eventQueue()->identifier())->url().path();
    ASSERT_TRUE(foundation::FileManager::defaultManager().fileExists(path));
    t->invalidate();
    EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(t->dispatchTimer());
    EXPECT_FALSE(foundation::FileManager::defaultManager().fileExists(path));
    t->trackEvent(event("srp", 4));
    EXPECT_EQ(t->eventQueue()->count(), 0u) << "an invalid tracker ignores events";
}
