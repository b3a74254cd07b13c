/*
 * Drives subjects, Just, Future and Published with subscribers under the tests' control, then
 * checks which values, completions and releases result. Recorder keeps the subscription a
 * publisher hands over, so a test can request or cancel at a chosen moment; other tests observe
 * through sink closures and AnyCancellable handles. A Recorder must be attached to a publisher
 * before its subscription is used, since the pointer is empty until then. Delivery happens inside
 * the sending or requesting call, so expectations can follow at once without waiting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/Combine/Combine.hpp"

using namespace combine;
using foundation::ErrorPtr;
using foundation::NSError;

namespace {
// A subscriber that asks for values by hand.
template <class T, class F = Never>
struct Recorder final : Subscriber<T, F> {
    // An owning pointer: if the subscription owns its subscriber in turn, the two keep each other
    // alive until the subscription is cancelled or this is reset.
    std::shared_ptr<Subscription> subscription;
    std::vector<T> values;
    std::optional<Subscribers::Completion<F>> completion;
    // Handed back after each value as additional demand. With none, a delivered value uses up a
    // requested unit and nothing replaces it, so the total comes from explicit request calls
    // alone.
    Demand perValue = Demand::none();

    void receiveSubscription(std::shared_ptr<Subscription> s) override { subscription = std::move(s); }
    Demand receive(T value) override {
        values.push_back(std::move(value));
        return perValue;
    }
    void receiveCompletion(Subscribers::Completion<F> c) override { completion = std::move(c); }
};
}  // namespace

TEST(PassthroughSubject, SendsOnlyWhatEachSubscriberAskedForAndDropsTheRest) {
    auto subject = PassthroughSubject<int>::create();
    auto eager = std::make_shared<Recorder<int>>();
    auto frugal = std::make_shared<Recorder<int>>();
    subject->receive(eager);
    subject->receive(frugal);
    eager->subscription->request(Demand::unlimited());
    // One unit is spent on 1, so 2 finds no demand and is lost to this subscriber. The later
    // request for one more unit buys 3, because a passthrough subject keeps nothing to replay.
    frugal->subscription->request(Demand::max(1));
    subject->send(1);
    subject->send(2);
    frugal->subscription->request(Demand::max(1));
    subject->send(3);
    EXPECT_EQ(eager->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frugal->values, (std::vector<int>{1, 3}));  // 2 came without demand

    subject->send(Subscribers::Completion<Never>::finished());
    // Sending after completion has no effect: eager still holds three values.
    subject->send(4);
    EXPECT_TRUE(eager->completion && eager->completion->isFinished());
    EXPECT_EQ(eager->values.size(), 3u);
    auto late = std::make_shared<Recorder<int>>();
    subject->receive(late);
    EXPECT_TRUE(late->completion.has_value());  // a late subscriber learns of the end at once
}

TEST(PassthroughSubject, CancelledSubscriberGetsNothingMoreAndIsReleased) {
    auto subject = PassthroughSubject<int>::create();
    auto recorder = std::make_shared<Recorder<int>>();
    // Watches the recorder's lifetime without prolonging it.
    std::weak_ptr<Recorder<int>> weak = recorder;
    subject->receive(recorder);
    recorder->subscription->request(Demand::unlimited());
    subject->send(1);
    recorder->subscription->cancel();
    subject->send(2);
    EXPECT_EQ(recorder->values, (std::vector<int>{1}));
    EXPECT_EQ(subject->subscriberCount(), 0u);
    // The test drops its own two references in turn. If the subject still held the cancelled
    // recorder, the weak pointer would not expire.
    recorder->subscription.reset();
    recorder.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(CurrentValueSubject, GivesTheCurrentValueFirstAndKeepsTheNewestUntilDemand) {
    auto subject = CurrentValueSubject<std::string>::create("initial");
    auto recorder = std::make_shared<Recorder<std::string>>();
    subject->receive(recorder);
    EXPECT_TRUE(recorder->values.empty());  // nothing before a request
    recorder->subscription->request(Demand::max(1));
    EXPECT_EQ(recorder->values, (std::vector<std::string>{"initial"}));
    subject->send("a");
    subject->send("b");
    EXPECT_EQ(subject->value(), "b");
    // Only "b" arrives although five units are asked for, since "a" was overwritten while demand
    // was zero. Four units remain, which is why "c" below is delivered as soon as it is set.
    recorder->subscription->request(Demand::max(5));
    EXPECT_EQ(recorder->values, (std::vector<std::string>{"initial", "b"}));
    subject->setValue("c");
    EXPECT_EQ(recorder->values.back(), "c");
    recorder->subscription->cancel();  // ends the subscriber-subscription cycle
}

TEST(Just, SendsItsValueThenFinishesOnFirstDemand) {
    auto recorder = std::make_shared<Recorder<int>>();
    Just<int>::make(5).subscribe(recorder);
    EXPECT_TRUE(recorder->values.empty());
    recorder->subscription->request(Demand::max(1));
    EXPECT_EQ(recorder->values, (std::vector<int>{5}));
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(recorder->completion.has_value());
    EXPECT_TRUE(recorder->completion->isFinished());
}

TEST(Future, RunsItsAttemptOnceAndReplaysTheOutcomeToEverySubscriber) {
    int attempts = 0;
    // Kept outside the closure so that the test can settle the future after the first subscriber
    // has attached.
    std::optional<Promise<int, ErrorPtr>> promise;
    auto future = Future<int>::create([&](Promise<int, ErrorPtr> p) {
        ++attempts;
        promise = p;
    });
    std::vector<int> early, late;
    auto a = future->eraseToAnyPublisher().sink([](auto) {}, [&](int v) { early.push_back(v); });
    promise->succeed(9);
    promise->succeed(10);  // ignored
    auto b = future->eraseToAnyPublisher().sink([](auto) {}, [&](int v) { late.push_back(v); });
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(early, (std::vector<int>{9}));
    EXPECT_EQ(late, (std::vector<int>{9}));

    auto error = NSError::withDescription("Test", 3, "no luck");
    // This attempt fails inside create, before anyone subscribes, so the sink below can only learn
    // of the error by replay.
    auto failing = Future<int>::create([&](Promise<int, ErrorPtr> p) { p.fail(error); });
    ErrorPtr received;
    auto c = failing->eraseToAnyPublisher().sink(
        [&](Subscribers::Completion<ErrorPtr> completion) {
            if (!completion.isFinished()) received = completion.error();
        },
        [](int) { ADD_FAILURE() << "a failed future sends no value"; });
    EXPECT_EQ(received, error);
}

TEST(AnyCancellable, ReleasingTheHandleCancelsTheSubscription) {
    auto subject = PassthroughSubject<int>::create();
    std::vector<int> values;
    {
        std::vector<AnyCancellable> bag;
        // The bag owns the handle, so the end of the block destroys it and thereby cancels. A
        // discarded handle would cancel at once, before 1 was sent.
        subject->eraseToAnyPublisher().sink([&](int v) { values.push_back(v); }).store(bag);
        subject->send(1);
        EXPECT_EQ(subject->subscriberCount(), 1u);
    }
    subject->send(2);
    EXPECT_EQ(values, (std::vector<int>{1}));
    EXPECT_EQ(subject->subscriberCount(), 0u);

    auto handle = subject->eraseToAnyPublisher().sink([&](int v) { values.push_back(v); });
    handle.cancel();
    // An explicit cancel also empties the handle, so it tests false.
    EXPECT_FALSE(handle);
    subject->send(3);
    EXPECT_EQ(values, (std::vector<int>{1}));
}

TEST(Published, AnnouncesTheChangeBeforeStoringAndSendsTheCurrentValueOnSubscribe) {
    struct Model : ObservableObject {
        // Passing the owner lets a change of the title be announced through the model's
        // objectWillChange.
        Published<std::string> title{this, "first"};
    };
    Model model;
    std::vector<std::string> log;
    // Both closures read the stored title while they run, so each log entry shows whether the new
    // value was already in place.
    auto willChange = model.objectWillChange()->eraseToAnyPublisher().sink(
        [&](Void) { log.push_back("will change while " + model.title.get()); });
    auto values = model.title.publisher().sink(
        [&](std::string v) { log.push_back("value " + v + " while " + model.title.get()); });
    // Logs two entries, the announcement and then the new value, both while "first" is still
    // stored; the assignment comes after them.
    model.title.set("second");
    model.title.set("second");  // unchanged values are announced too
    // The edited text is published before it is stored: subscribers receive "second!" while get
    // still returns "second".
    model.title.modify([](std::string& t) { t += "!"; });
    EXPECT_EQ(model.title.get(), "second!");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "value first while first",
                       "will change while first",
                       "value second while first",
                       "will change while second",
                       "value second while second",
                       "will change while second",
                       "value second! while second",
                   }));
}
