/*
 * Feeds operator chains by hand and checks what reaches the sink: values, order, cancellation and
 * completion. Apart from the receiveOn test, which sends from a second thread and then runs the
 * main loop, each test works synchronously, so an expectation can directly follow the send it
 * checks. Probe replaces a subject where a test has to count cancels or push a value after
 * cancellation. The sinks capture locals by reference, so those locals are declared before the
 * subscription handle and outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Combine/Combine.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TestSupport/Harness.hpp"

using namespace combine;
using foundation::ErrorPtr;
using foundation::NSError;

namespace {
using IntPublisher = AnyPublisher<int, Never>;

// Each call builds a new subject and chain, so operators with memory, such as dropFirst, start
// fresh for every row. Delivery is synchronous, so output is complete when the loop ends; no
// completion is sent.
std::vector<int> collect(const std::vector<int>& input, const std::function<IntPublisher(IntPublisher)>& chain) {
    auto subject = PassthroughSubject<int>::create();
    std::vector<int> output;
    auto c = chain(subject->eraseToAnyPublisher()).sink([&](int v) { output.push_back(v); });
    for (int v : input) subject->send(v);
    return output;
}

// A publisher that records how its subscriptions end.
struct Probe final : Publisher<int, Never> {
    struct Sub final : Subscription {
        // A plain pointer, so the probe must outlive its subscriptions. The tests ensure this by
        // declaring the probe before the handle.
        Probe* owner;
        explicit Sub(Probe* o) : owner(o) {}
        // Demand is ignored: values come only when a test calls the recorded subscriber directly.
        void request(Demand) override {}
        void cancel() override { ++owner->cancels; }
    };
    int cancels = 0;
    // Kept even after cancel, which lets a test play an upstream that sends too late.
    std::shared_ptr<Subscriber<int, Never>> subscriber;
    void receive(std::shared_ptr<Subscriber<int, Never>> s) override {
        subscriber = s;
        s->receiveSubscription(std::make_shared<Sub>(this));
    }
};
}  // namespace

TEST(Operators, ValueOperatorsTable) {
    struct Case {
        const char* name;
        std::vector<int> input;
        std::function<IntPublisher(IntPublisher)> chain;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"map", {1, 2, 3}, [](IntPublisher p) { return p.map([](int v) { return v * 10; }); }, {10, 20, 30}},
        {"filter",
         {1, 2, 3, 4},
         [](IntPublisher p) { return p.filter([](const int& v) { return v % 2 == 0; }); },
         {2, 4}},
        {"removeDuplicates keeps non-neighbours",
         {1, 1, 2, 2, 1, 3, 3},
         [](IntPublisher p) { return p.removeDuplicates(); },
         {1, 2, 1, 3}},
        {"dropFirst", {1, 2, 3}, [](IntPublisher p) { return p.dropFirst(); }, {2, 3}},
        {"dropFirst more than sent", {1, 2}, [](IntPublisher p) { return p.dropFirst(5); }, {}},
        {"chained",
         {5, 5, 6, 7, 7, 8},
         [](IntPublisher p) {
             // Traced: dropFirst leaves 5, 6, 7, 7, 8; removeDuplicates makes that 5, 6, 7, 8;
             // adding one gives 6, 7, 8, 9; the filter takes out 8. The order matters, since the
             // filter sees values after the addition.
             return p.dropFirst().removeDuplicates().map([](int v) { return v + 1; }).filter([](const int& v) {
                 return v != 8;
             });
         },
         {6, 7, 9}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect(c.input, c.chain), c.expected) << c.name;
}

TEST(Operators, ReceiveOnDeliversOnTheMainQueueInOrder) {
    auto subject = PassthroughSubject<int>::create();
    std::vector<int> values;
    // Atomic because a delivery on the wrong thread, the very thing being tested, would write it
    // off the main thread.
    std::atomic<bool> allOnMain{true};
    bool finished = false;
    auto c = subject->eraseToAnyPublisher()
                 .receiveOn(Scheduler::mainQueue())
                 .sink([&](Subscribers::Completion<Never>) { finished = true; },
                       [&](int v) {
                           if (!foundation::Thread::isMainThread()) allOnMain = false;
                           values.push_back(v);
                       });
    std::thread sender([&] {
        for (int i = 0; i < 100; ++i) subject->send(i);
        subject->send(Subscribers::Completion<Never>::finished());
    });
    // Joining first means all 100 values and the completion have been sent before the loop is run,
    // so the test also covers a backlog.
    sender.join();
    // The completion is sent last, so waiting for it also waits for the values. A timeout ends the
    // test here, before the checks on values.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return finished; }, 10));
    EXPECT_TRUE(allOnMain.load());
    // An ASSERT rather than an EXPECT, because the loop below indexes 100 elements.
    ASSERT_EQ(values.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(values[i], i);
}

TEST(Operators, SwitchToLatestCancelsTheOlderInnerStream) {
    auto outer = PassthroughSubject<IntPublisher>::create();
    auto first = PassthroughSubject<int>::create();
    auto probe = std::make_shared<Probe>();
    auto last = PassthroughSubject<int>::create();
    std::vector<int> values;
    bool finished = false;
    auto c = outer->eraseToAnyPublisher().switchToLatest().sink(
        [&](Subscribers::Completion<Never>) { finished = true; }, [&](int v) { values.push_back(v); });

    outer->send(first->eraseToAnyPublisher());
    first->send(1);
    outer->send(probe->eraseToAnyPublisher());
    EXPECT_EQ(first->subscriberCount(), 0u);  // the older stream is cancelled
    first->send(2);
    // Goes straight to the subscriber that switchToLatest gave the probe, which shows that the
    // second inner stream is now the live one.
    probe->subscriber->receive(3);
    outer->send(last->eraseToAnyPublisher());
    // The probe has just become the older stream, so it must have been cancelled exactly once.
    EXPECT_EQ(probe->cancels, 1);
    probe->subscriber->receive(4);  // a late value of a cancelled inner is dropped
    last->send(5);
    // An outer completion only rules out further inner streams. The result finishes when the
    // current inner has finished as well.
    outer->send(Subscribers::Completion<Never>::finished());
    EXPECT_FALSE(finished);  // the current inner is still open
    last->send(6);
    last->send(Subscribers::Completion<Never>::finished());
    EXPECT_TRUE(finished);
    // 2 and 4 are missing because each was sent by an inner stream after its replacement had
    // arrived.
    EXPECT_EQ(values, (std::vector<int>{1, 3, 5, 6}));
}

TEST(Operators, CancellingSwitchToLatestCancelsTheCurrentInner) {
    auto outer = PassthroughSubject<IntPublisher>::create();
    auto probe = std::make_shared<Probe>();
    auto c = outer->eraseToAnyPublisher().switchToLatest().sink([](int) {});
    outer->send(probe->eraseToAnyPublisher());
    // One cancel has to travel both ways: to the current inner stream, counted by the probe, and
    // to the outer subject, whose subscriber list must end up empty.
    c.cancel();
    EXPECT_EQ(probe->cancels, 1);
    EXPECT_EQ(outer->subscriberCount(), 0u);
}

TEST(Operators, CatchReplacesAFailureWithAnotherPublisher) {
    auto subject = PassthroughSubject<std::vector<int>, ErrorPtr>::create();
    ErrorPtr seen;
    std::vector<std::vector<int>> values;
    bool finished = false;
    auto c = subject->eraseToAnyPublisher()
                 .catchError([&](const ErrorPtr& error) {
                     seen = error;
                     // The braces make one empty vector, not an absence of values, so the
                     // replacement sends one more element and then finishes.
                     return Just<std::vector<int>>::make({});
                 })
                 .sink([&](Subscribers::Completion<Never>) { finished = true; },
                       [&](std::vector<int> v) { values.push_back(std::move(v)); });
    subject->send({1, 2});
    auto error = NSError::withDescription("Test", 1, "down");
    subject->send(Subscribers::Completion<ErrorPtr>::failure(error));
    EXPECT_EQ(seen, error);
    // The value sent before the failure stays, followed by the empty vector from the replacement.
    EXPECT_EQ(values, (std::vector<std::vector<int>>{{1, 2}, {}}));
    EXPECT_TRUE(finished);
}

TEST(Operators, ZipPairsInOrderAndFinishesWhenASideRunsOut) {
    auto left = PassthroughSubject<int>::create();
    auto right = PassthroughSubject<std::string>::create();
    std::vector<std::pair<int, std::string>> pairs;
    bool finished = false;
    auto c = left->eraseToAnyPublisher()
                 .zip(right->eraseToAnyPublisher())
                 .sink([&](Subscribers::Completion<Never>) { finished = true; },
                       [&](std::pair<int, std::string> p) { pairs.push_back(std::move(p)); });
    left->send(1);
    left->send(2);
    right->send("a");
    // The left side is now ahead: 1 has been paired with "a", while 2 and 3 are buffered.
    left->send(3);
    left->send(Subscribers::Completion<Never>::finished());
    EXPECT_FALSE(finished);  // 2 and 3 still wait for partners
    right->send("b");
    EXPECT_FALSE(finished);
    right->send("c");
    // "b" took 2 and "c" took 3. The left side is finished with nothing buffered, so no further
    // pair can form and zip completes although the right side is still open.
    EXPECT_TRUE(finished);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}, {3, "c"}}));
}

TEST(Operators, AssignOnAWeakObjectStopsOnceItIsGone) {
    struct Target {
        std::vector<int> got;
        void setValue(int v) { got.push_back(v); }
    };
    auto subject = PassthroughSubject<int>::create();
    auto target = std::make_shared<Target>();
    auto c = subject->eraseToAnyPublisher().assign(std::weak_ptr<Target>(target), &Target::setValue);
    subject->send(1);
    EXPECT_EQ(target->got, (std::vector<int>{1}));
    std::weak_ptr<Target> weak = target;
    target.reset();
    // The test held the only strong reference, so expiry shows that the weak form of assign did
    // not keep one of its own.
    EXPECT_TRUE(weak.expired());
    subject->send(2);  // nothing to assign to, and no crash

    auto strong = std::make_shared<Target>();
    auto held = subject->eraseToAnyPublisher().assign(strong, &Target::setValue);
    std::weak_ptr<Target> weakStrong = strong;
    strong.reset();
    // Both subscriptions are still attached, so this send also passes the one whose target is
    // gone.
    subject->send(3);
    ASSERT_FALSE(weakStrong.expired());  // the strong form keeps its object
    // Only 3 appears, because this target was attached after 1 and 2 had been sent.
    EXPECT_EQ(weakStrong.lock()->got, (std::vector<int>{3}));
}
