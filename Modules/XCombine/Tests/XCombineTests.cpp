/*
 * Exercises the task publisher through a table of scenarios and the Observed holder through small
 * owners. In each scenario the operation and the recording subscribers write into one Probe under
 * its mutex, while the test thread plays the steps and waits on the probe's condition variable. A
 * step that depends on a started operation has to follow a wait for the runs, and the result is
 * compared only after the expected number of deliveries has come in.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "Modules/XCombine/Sources/AsyncThrowingTaskPublisher.hpp"
#include "Modules/XCombine/Sources/Observed.hpp"
#include "Platform/Combine/Combine.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Completion;
using foundation::ErrorPtr;
using xcombine::AsyncThrowingTaskPublisher;

// What the operations and the subscribers saw, shared across the pool threads.
struct Probe {
    // Guards the fields below. It is not recursive, so nothing that ends in a Recorder callback
    // may run while it is held.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::stop_token> runs;  // one per started operation
    std::vector<Completion<int>> held;  // completions of operations waiting for release
    std::vector<int> values;
    std::vector<std::string> failures;
    int finished = 0;

    // Runs the change under the lock and wakes the waiters after letting it go, so a woken thread
    // does not block on the notifier's lock. The change must not call update or waitFor itself.
    template <class F>
    void update(F change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    // Returns false when the limit passes with the condition still unmet. The condition is
    // evaluated with the mutex held, so it may read the probe directly but must not lock it.
    bool waitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, quelmo::test::waitLimit, condition);
    }
};

class Recorder final : public combine::Subscriber<int, ErrorPtr> {
public:
    explicit Recorder(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
    // The steps call request and cancel through this pointer, so it has to be set before the first
    // step runs.
    void receiveSubscription(std::shared_ptr<combine::Subscription> subscription) override {
        subscription_ = std::move(subscription);
    }
    combine::Demand receive(int value) override {
        probe_->update([&] { probe_->values.push_back(value); });
        // Adds no demand, so what is outstanding stays exactly what the request steps asked for.
        return combine::Demand::none();
    }
    void receiveCompletion(combine::Subscribers::Completion<ErrorPtr> completion) override {
        probe_->update([&] {
            if (completion.isFinished())
                ++probe_->finished;
            else
                probe_->failures.push_back(completion.error()->domain());
        });
    }
    const std::shared_ptr<combine::Subscription>& subscription() const { return subscription_; }
    /// The subscription holds its subscriber for its life; letting it go ends both.
    void release() { subscription_.reset(); }

private:
    std::shared_ptr<Probe> probe_;
    std::shared_ptr<combine::Subscription> subscription_;
};

class TestError final : public foundation::Error {
public:
    std::string domain() const override { return "Test"; }
    long code() const override { return 1; }
    std::string localizedDescription() const override { return "test failure"; }
};

enum class Op {
    returns,           // answers 7 at once
    fails,             // fails at once
    heldIgnoringStop,  // answers 7 when the test releases it, whatever the stop token says
};

// A request goes to every recorder and a release answers every held operation, while a cancel
// touches the first recorder only.
enum class Step { request, cancel, waitForRuns, release };

struct Outcome {
    std::vector<int> values;
    std::vector<std::string> failures;
    int finished = 0;
    std::vector<bool> stopped;  // per started operation, in start order
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "values " << o.values.size() << ", failures " << o.failures.size() << ", finished " << o.finished
       << ", stopped [";
    for (bool s : o.stopped) os << s << " ";
    return os << "]";
}

// Each row: an operation, how many subscriptions, the steps on the first one
// (or on each, for several), and what must have been seen once all settled.
TEST(AsyncThrowingTaskPublisher, RequestsCancellationsAndDeliveries) {
    struct Row {
        const char* name;
        Op op;
        int subscriptions;
        std::vector<Step> steps;
        Outcome expected;
    };
    const std::vector<Row> rows = {
        {"nothing runs before a request", Op::returns, 1, {}, {{}, {}, 0, {}}},
        {"a returning operation sends one value and no completion",
         Op::returns,
         1,
         {Step::request},
         {{7}, {}, 0, {false}}},
        {"a failing operation sends one failure and no value",
         Op::fails,
         1,
         {Step::request},
         {{}, {"Test"}, 0, {false}}},
        {"two subscriptions run the operation twice", Op::returns, 2, {Step::request}, {{7, 7}, {}, 0, {false, false}}},
        {"cancel before any request does nothing", Op::returns, 1, {Step::cancel}, {{}, {}, 0, {}}},
        {"two requests run two tasks; cancel stops only the second",
         Op::heldIgnoringStop,
         1,
         // Each run waited for, so the runs are recorded in request order.
         {Step::request, Step::waitForRuns, Step::request, Step::waitForRuns, Step::cancel, Step::release},
         {{7, 7}, {}, 0, {false, true}}},
        {"cancel reaches a running operation, which may still answer",
         Op::heldIgnoringStop,
         1,
         {Step::request, Step::waitForRuns, Step::cancel, Step::release},
         {{7}, {}, 0, {true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto probe = std::make_shared<Probe>();
        // The lambda owns a share of the probe and a copy of op, so a run on another thread
        // depends on no local of this loop.
        auto publisher =
            AsyncThrowingTaskPublisher<int>::create([probe, op = row.op](std::stop_token token, Completion<int> done) {
                switch (op) {
                    case Op::returns:
                        // Recorded before answering, so once a delivery is seen its run is already
                        // in the list. The answer is given outside the lock because it can lead to
                        // Recorder::receive, which takes it.
                        probe->update([&] { probe->runs.push_back(token); });
                        done(7);
                        break;
                    case Op::fails:
                        probe->update([&] { probe->runs.push_back(token); });
                        done(ErrorPtr(std::make_shared<TestError>()));
                        break;
                    case Op::heldIgnoringStop:
                        // Token and completion go in under one lock, so a wait that sees the run
                        // also finds its completion there for the release.
                        probe->update([&] {
                            probe->runs.push_back(token);
                            probe->held.push_back(std::move(done));
                        });
                        break;
                }
            });
        std::vector<std::shared_ptr<Recorder>> recorders;
        for (int i = 0; i < row.subscriptions; ++i) {
            recorders.push_back(std::make_shared<Recorder>(probe));
            publisher->eraseToAnyPublisher().subscribe(recorders.back());
        }
        std::size_t requested = 0;
        for (Step step : row.steps) {
            switch (step) {
                case Step::request:
                    for (auto& r : recorders) r->subscription()->request(combine::Demand::max(1));
                    requested += recorders.size();
                    break;
                case Step::cancel:
                    recorders.front()->subscription()->cancel();
                    break;
                case Step::waitForRuns:
                    // In the row with two requests this waits for 1 run and then for 2, so runs[1]
                    // belongs to the second request, the one whose token must read stopped.
                    ASSERT_TRUE(probe->waitFor([&] { return probe->runs.size() == requested; }));
                    break;
                case Step::release: {
                    std::vector<Completion<int>> held;
                    // Swapped out under the lock and called after it, since each answer can come
                    // back through Recorder::receive and lock the same mutex.
                    probe->update([&] { held.swap(probe->held); });
                    for (auto& done : held) done(7);
                    break;
                }
            }
        }
        // Two returning subscriptions give 2 + 0 = 2 deliveries to wait for; a row that expects
        // none gives 0 and passes the wait at once.
        const std::size_t deliveries = row.expected.values.size() + row.expected.failures.size();
        ASSERT_TRUE(probe->waitFor([&] { return probe->values.size() + probe->failures.size() == deliveries; }));
        std::lock_guard lock(probe->mutex);
        Outcome got{probe->values, probe->failures, probe->finished, {}};
        // Copies of a stop token share one state, so a token stored at the start of a run shows a
        // cancel that came later.
        for (const auto& token : probe->runs) got.stopped.push_back(token.stop_requested());
        EXPECT_EQ(got, row.expected);
        for (auto& r : recorders) r->release();
    }
}

// The owner of an Observed property as a view model declares it.
struct Owner : combine::ObservableObject {
    xcombine::Observed<int> count{0};
};

// An owner whose will-change publisher is not the platform's standard one.
struct OwnerWithOwnPublisher {
    // Only the return type matters to the announcement: it does not convert to the standard
    // publisher, so the send branch is compiled out and the null pointer is never touched.
    std::shared_ptr<combine::PassthroughSubject<combine::Void, combine::Never>> objectWillChange() const {
        return nullptr;
    }
    xcombine::Observed<int> count{0};
};

TEST(Observed, EveryWriteThroughTheOwnerAnnouncesAChange) {
    Owner owner;
    int announced = 0;
    auto c = owner.objectWillChange()->eraseToAnyPublisher().sink([&](combine::Void) { ++announced; });
    owner.count.set(owner, 3);
    owner.count.set(owner, 3);
    EXPECT_EQ(announced, 2) << "an equal value is announced too";
    // The change works on a copy, 3 to 4, which is stored with a single set, so the count goes
    // from 2 to 3.
    owner.count.modify(owner, [](int& value) { value += 1; });
    EXPECT_EQ(announced, 3) << "an in-place change is one write";
    owner.count.projected(owner).set(9);
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(owner.count.projected(owner).get(), 9);
    EXPECT_EQ(owner.count.get(owner), 9);

    OwnerWithOwnPublisher other;
    other.count.set(other, 5);
    EXPECT_EQ(other.count.get(other), 5) << "stored without an announcement";
}

TEST(ObservedDeathTest, AccessorsWithoutTheOwnerStopTheProgram) {
    xcombine::Observed<int> holder(1);
    // The statement runs in a child process that has to die. The pattern leaves out the accessor's
    // name, so it fits both messages.
    EXPECT_DEATH((void)holder.wrappedValue(), "only available through the observable object");
    EXPECT_DEATH((void)holder.projectedValue(), "only available through the observable object");
}

}  // namespace
