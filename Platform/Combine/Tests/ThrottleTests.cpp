/*
 * Runs throttled publishers on a manual clock and compares what arrives, and when, with expected
 * lists. Time moves only when a test advances the clock, so deadlines between two events fire in a
 * fixed order. The first test replays one event table for both settings of `latest`, the second
 * cancels while a value is held, and the third joins throttling to a cancellable background
 * search. Times are taken relative to a base read at the start, because the clock is shared and
 * need not begin at zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Combine/Combine.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "TestSupport/Harness.hpp"

using namespace combine;

namespace {
struct Event {
    double at;  // seconds from the start of the row
    enum Kind { send, flush, finish } kind;
    std::string value;
};
struct Delivery {
    double at;
    std::string value;
    // Compares the times exactly, without a tolerance, so table times must be representable in
    // binary.
    bool operator==(const Delivery&) const = default;
};
// Lets the test library print readable entries such as c@1 when the lists differ.
std::ostream& operator<<(std::ostream& os, const Delivery& d) { return os << d.value << "@" << d.at; }
}  // namespace

// Interval 1 s on the main queue. Times are exact binary fractions so the
// manual clock hits them precisely.
TEST(Throttle, DeliveryTable) {
    auto& clock = quelmo::test::useManualClock();
    // "a" passes at 0 and opens an interval; "b" and "c" wait for its end at 1, where `latest`
    // picks "c" and otherwise "b" goes out. "d" waits until 2. Nothing follows for over a second,
    // so "e" passes at once at 3.5. "f" is held until the flush at 4, and "g" goes out at 4.5 just
    // ahead of the completion.
    const std::vector<Event> events = {
        {0, Event::send, "a"},    {0.25, Event::send, "b"}, {0.5, Event::send, "c"},
        {1.25, Event::send, "d"}, {3.5, Event::send, "e"},  {3.75, Event::send, "f"},
        {4.0, Event::flush, ""},  {4.25, Event::send, "g"}, {4.5, Event::finish, ""},
    };
    struct Row {
        bool latest;
        std::vector<Delivery> expected;
    };
    const std::vector<Row> rows = {
        // First at once; the newest of an interval at its end; quiet, then at once;
        // flush delivers the held value now; completion delivers it before finishing.
        {true, {{0, "a"}, {1, "c"}, {2, "d"}, {3.5, "e"}, {4, "f"}, {4.5, "g"}, {4.5, "finished"}}},
        {false, {{0, "a"}, {1, "b"}, {2, "d"}, {3.5, "e"}, {4, "f"}, {4.5, "g"}, {4.5, "finished"}}},
    };
    for (const auto& row : rows) {
        // The second row starts where the first left the clock, so its times need an offset of
        // their own.
        const double base = clock.uptime();
        auto subject = PassthroughSubject<std::string>::create();
        auto flush = ThrottleFlush::create();
        std::vector<Delivery> got;
        auto c = subject->eraseToAnyPublisher()
                     .throttle(1, Scheduler::mainQueue(), row.latest, flush)
                     .sink(
                         [&](Subscribers::Completion<Never>) {
                             got.push_back({clock.uptime() - base, "finished"});
                         },
                         [&](std::string v) {
                             got.push_back({clock.uptime() - base, v});
                         });
        for (const auto& e : events) {
            // The clock takes a step, not a time. Going from 0.5 to 1.25 steps by 0.75 and passes
            // the deadline at 1, so the held value is delivered before "d" is sent.
            clock.advance(base + e.at - clock.uptime());
            switch (e.kind) {
                case Event::send:
                    subject->send(e.value);
                    break;
                case Event::flush:
                    flush->flush();
                    break;
                case Event::finish:
                    subject->send(Subscribers::Completion<Never>::finished());
                    break;
            }
        }
        // Runs on past the end so that a deadline left over after completion would show up as an
        // additional delivery.
        clock.advance(3);
        EXPECT_EQ(got, row.expected) << "latest " << row.latest;
    }
}

TEST(Throttle, CancellingDropsTheHeldValueAndWithdrawsItsDeadline) {
    auto& clock = quelmo::test::useManualClock();
    auto subject = PassthroughSubject<int>::create();
    std::vector<int> got;
    auto c =
        subject->eraseToAnyPublisher().throttle(1, Scheduler::mainQueue(), true).sink([&](int v) { got.push_back(v); });
    subject->send(1);
    clock.advance(0.5);
    subject->send(2);
    // At 0.5 the value 2 is still held, with its deadline at 1. The clock then runs to 2.5, so a
    // deadline that survived the cancel would have delivered it.
    c.cancel();
    clock.advance(2);
    EXPECT_EQ(got, (std::vector<int>{1}));
    EXPECT_EQ(foundation::drainPlatformQueues(1), "");
}

// The shape of a type-ahead search: neighbouring duplicates removed, then
// throttled, each text mapped to a background search whose failure becomes an
// empty list, only the newest search's answer kept, delivered on main.
TEST(Throttle, TypeAheadSearchPipeline) {
    auto& clock = quelmo::test::useManualClock();
    using List = std::vector<std::string>;
    struct ViewModel : ObservableObject {
        Published<std::string> searchTerm{this, ""};
        List matching;
        std::vector<std::pair<double, List>> assignments;
        std::vector<std::string> searched;
        void setMatching(List list) {
            // Records a copy first, since the next line moves the list away.
            assignments.push_back({foundation::Clock::current().uptime(), list});
            matching = std::move(list);
        }
    };
    auto model = std::make_shared<ViewModel>();
    std::weak_ptr<ViewModel> weak = model;
    // Holds the model weakly so that the pipeline does not keep its own source alive.
    auto search = [weak](std::string text) -> AnyPublisher<List, Never> {
        if (auto m = weak.lock()) m->searched.push_back(text);
        return Future<List>::create([text](Promise<List, foundation::ErrorPtr> promise) {
                   // Answers from a background queue, which is why the pipeline needs receiveOn
                   // before it touches the model.
                   foundation::DispatchQueue::global()->async([text, promise] {
                       if (text == "bad") return promise.fail(foundation::NSError::withDescription("Test", 1, "bad"));
                       promise.succeed(text.size() < 2 ? List{} : List{text});
                   });
               })
            ->eraseToAnyPublisher()
            .catchError([](const foundation::ErrorPtr&) { return Just<List>::make({}); });
    };
    const double base = clock.uptime();
    // Duplicates are removed before throttling, so the comparison is with the last text typed and
    // not the last one searched. switchToLatest drops an older search once a newer one starts.
    auto pipeline = model->searchTerm.publisher()
                        .removeDuplicates()
                        .throttle(0.5, Scheduler::mainQueue(), true)
                        .map(search)
                        .switchToLatest()
                        .receiveOn(Scheduler::mainQueue())
                        .assign(weak, &ViewModel::setMatching);
    auto typeAt = [&](double at, const std::string& text) {
        clock.advance(base + at - clock.uptime());
        model->searchTerm.set(text);
    };
    // The empty start text is searched at 0 and "ab" at 0.5. "abc" is held at 0.75 but replaced by
    // "ab" at 0.875, which goes out at 1, so "ab" is searched twice. "bad" comes after a quiet
    // interval and passes at once.
    typeAt(0.25, "ab");
    typeAt(0.75, "abc");
    typeAt(0.875, "ab");
    typeAt(1.25, "ab");  // same as the text before: not searched again
    typeAt(2, "bad");
    clock.advance(1);
    EXPECT_EQ(model->searched, (std::vector<std::string>{"", "ab", "ab", "bad"}));
    std::vector<std::pair<double, List>> expected = {
        {base + 0, {}}, {base + 0.5, {"ab"}}, {base + 1, {"ab"}}, {base + 2, {}}};
    EXPECT_EQ(model->assignments, expected);
}
