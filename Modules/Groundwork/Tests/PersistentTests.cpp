// Persistent dimensional values in user defaults: restoring at creation, the
// one-second throttle on the main queue, fallbacks for foreign entries, and a
// pending value saved when the last copy goes away.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/Persistent.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TestSupport/Harness.hpp"

using namespace groundwork;

namespace {

// Two fields are enough to show the split the tests rely on: the kind selects a variant, and x is
// the content remembered for that kind.
struct StoredFilter {
    std::string kind;
    double x = 0;

    friend bool operator==(const StoredFilter&, const StoredFilter&) = default;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("kind", &StoredFilter::kind),
                               foundation::field("x", &StoredFilter::x));
    }
};

// Lets a failed comparison print the kind and x in readable form.
std::ostream& operator<<(std::ostream& out, const StoredFilter& f) {
    return out << "(" << f.kind << ", " << f.x << ")";
}

using FilterByKind = decltype(Dimensional(StoredFilter{}, &StoredFilter::kind));

// The observer, the wrappers and the direct reads of the store all use this one key, so a write
// under another key would go uncounted.
constexpr const char* key = "searchFilter";

class PersistentValue : public ::testing::Test {
protected:
    // Time moves only when a test advances this clock, so the one-second throttle can be checked
    // without real waiting.
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<foundation::UserDefaults> store = foundation::UserDefaults::create("persistent-tests");
    // Atomic because the observer counts on whatever thread made the change, while the test reads
    // from its own.
    std::atomic<int> writes{0};
    std::atomic<int> writesOffMain{0};
    // Declared after the counters, so it is destroyed before them; the observer's callback uses
    // them through the captured fixture.
    foundation::UserDefaultsObservation observation;

    void SetUp() override {
        ASSERT_TRUE(store);
        observation = store->addObserver(key, [this](const foundation::UserDefaultsChange&) {
            writes.fetch_add(1);
            if (!foundation::Thread::isMainThread()) writesOffMain.fetch_add(1);
        });
    }
    void TearDown() override {
        // Two seconds outlast the throttle, so a save still pending runs now and is included in
        // the thread check below.
        clock.advance(2);
        EXPECT_EQ(writesOffMain.load(), 0) << "saving runs on the main queue";
    }

    static FilterByKind initial() { return Dimensional(StoredFilter{"A", 0}, &StoredFilter::kind); }
    Persistent<FilterByKind> make() { return Persistent<FilterByKind>(initial(), key, store); }

    // Gives nothing both for an absent entry and for one that does not decode. Tests that must
    // tell the two apart ask the store for the raw data.
    std::optional<FilterByKind::Space> stored() {
        auto data = store->dataForKey(key);
        if (!data) return std::nullopt;
        auto space = sharedJSONDecoder().decode<FilterByKind::Space>(*data);
        if (!space) return std::nullopt;
        return space.value();
    }
    std::optional<StoredFilter> storedSelection() {
        auto space = stored();
        if (!space) return std::nullopt;
        return space->values.at(space->selected);
    }
    static StoredFilter read(const Persistent<FilterByKind>& value) { return value.wrappedValue().wrappedValue(); }
    static void write(Persistent<FilterByKind>& value, StoredFilter filter) {
        // The write goes through the dimensional value's own setter. When the kind changes, the
        // write only switches the variant and its x is not taken: {"B", 2} written over the
        // initial {"A", 0} reads back as {"B", 0}. Setting x for another kind therefore takes two
        // writes.
        value.modifyWrappedValue([&](FilterByKind& dimensional) { dimensional.setWrappedValue(filter); });
    }
};

}  // namespace

TEST_F(PersistentValue, AnEmptyStoreGivesTheInitialValueAndStaysEmptyUntilAnAssignment) {
    auto value = make();
    EXPECT_EQ(value.wrappedValue(), initial());
    // Longer than the throttle interval, so a save scheduled at creation would have shown up by
    // now.
    clock.advance(5);
    EXPECT_FALSE(store->dataForKey(key)) << "creation never saves";

    write(value, {"A", 3});
    // No time passes here; the first save after a quiet period waits only for the main queue to
    // run, not for the interval.
    clock.advance(0);
    EXPECT_EQ(storedSelection(), (StoredFilter{"A", 3}));
    EXPECT_EQ(writes.load(), 1);
}

TEST_F(PersistentValue, ABurstWithinOneSecondWritesOnceWithTheLastValue) {
    auto value = make();
    write(value, {"A", 1});
    clock.advance(0);
    ASSERT_EQ(writes.load(), 1);

    // The write at time 0 opened the interval, so these four are held. At 0.5 s nothing is
    // written, and at 1.0 s only the 5 goes out.
    for (double x : {2.0, 3.0, 4.0, 5.0}) write(value, {"A", x});
    clock.advance(0.5);
    EXPECT_EQ(writes.load(), 1) << "still inside the interval";
    clock.advance(0.5);
    EXPECT_EQ(writes.load(), 2);
    EXPECT_EQ(storedSelection(), (StoredFilter{"A", 5}));
    // With nothing pending, the end of a further interval must not write again.
    clock.advance(3);
    EXPECT_EQ(writes.load(), 2);
}

TEST_F(PersistentValue, AnAssignmentEqualToTheCurrentValueStillSaves) {
    auto value = make();
    write(value, {"A", 1});
    clock.advance(2);
    // The entry is taken away while the wrapper still holds {"A", 1}, so only a new save can bring
    // it back.
    store->removeObject(key);
    value.setWrappedValue(value.wrappedValue());
    clock.advance(2);
    EXPECT_EQ(storedSelection(), (StoredFilter{"A", 1}));
}

TEST_F(PersistentValue, AForeignEntryFallsBackToTheInitialValueUntilTheFirstSaveReplacesIt) {
    // Three ways to be foreign: JSON of another shape, text that is no JSON, and the right shape
    // with a selected kind that has no value.
    for (const char* foreign : {R"({"a":1})", "not json", R"({"selected":"Z","values":{}})"}) {
        store->setObject(foundation::Value(foundation::Data(foreign)), key);
        auto value = make();
        EXPECT_EQ(value.wrappedValue(), initial()) << foreign;
        clock.advance(2);
        EXPECT_EQ(store->dataForKey(key)->toString(), foreign) << "kept until the first save";

        write(value, {"B", 2});
        clock.advance(2);
        // The x of 2 is dropped because this write changes the kind from A to B.
        EXPECT_EQ(storedSelection(), (StoredFilter{"B", 0})) << foreign;
    }
}

TEST_F(PersistentValue, ASecondWrapperOnTheSameKeyRestoresTheSavedVariants) {
    FilterByKind saved = initial();
    {
        auto first = make();
        write(first, {"A", 5});
        clock.advance(2);
        // The first write only selects B; the second, with the kind unchanged, sets its x to 7.
        write(first, {"B", 0});
        write(first, {"B", 7});
        clock.advance(2);
        saved = first.wrappedValue();
    }
    // Lets work queued when the first wrapper went away finish before the second one reads the
    // store.
    clock.advance(0);
    auto second = make();
    EXPECT_EQ(second.wrappedValue(), saved);
    EXPECT_EQ(read(second), (StoredFilter{"B", 7}));
    // Selecting A again ignores the 0 and brings back the 5 saved by the first wrapper, which
    // shows that unselected variants are stored too.
    write(second, {"A", 0});
    EXPECT_EQ(read(second), (StoredFilter{"A", 5}));
}

TEST_F(PersistentValue, APendingValueIsSavedWhenTheLastCopyGoesAway) {
    {
        auto value = make();
        write(value, {"A", 1});
        clock.advance(0);
        ASSERT_EQ(storedSelection(), (StoredFilter{"A", 1}));
        write(value, {"A", 2});  // held by the throttle
        auto copy = value;
    }
    // The clock has not moved since the first save, so the throttle cannot have released the 2; it
    // was the end of both copies that saved it.
    clock.advance(0);
    EXPECT_EQ(storedSelection(), (StoredFilter{"A", 2}));
    EXPECT_EQ(writes.load(), 2);
}

TEST_F(PersistentValue, CopiesShareTheValueAndSaveOnce) {
    auto value = make();
    auto copy = value;
    write(copy, {"A", 4});
    EXPECT_EQ(read(value), (StoredFilter{"A", 4}));
    clock.advance(2);
    EXPECT_EQ(writes.load(), 1);
}

TEST_F(PersistentValue, AssignmentsFromAnotherThreadAreSavedOnTheMainQueue) {
    auto value = make();
    std::atomic<bool> assigned{false};
    // The block borrows the test's locals, and the flag is raised after the write, so the wait
    // below ends only once the assignment is complete.
    foundation::DispatchQueue::global()->async([&] {
        write(value, {"A", 6});
        assigned = true;
    });
    ASSERT_TRUE(clock.runUntil([&] { return assigned.load(); }));
    // Runs the save; the check that it happened on the main thread is made in TearDown.
    clock.advance(2);
    EXPECT_EQ(storedSelection(), (StoredFilter{"A", 6}));
}

TEST_F(PersistentValue, AValueThatCannotBeEncodedRemovesTheEntry) {
    auto value = make();
    write(value, {"A", 1});
    clock.advance(2);
    // Proves that there is an entry to lose, or the final check would pass without any removal.
    ASSERT_TRUE(store->dataForKey(key));
    // The failed encoding must not leave the older {"A", 1} behind, as a later wrapper would
    // restore it.
    write(value, {"A", std::numeric_limits<double>::quiet_NaN()});
    clock.advance(2);
    EXPECT_FALSE(store->dataForKey(key)) << "JSON has no NaN";
}
